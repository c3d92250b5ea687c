#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "marlox-engine/baseline.h"
#include "marlox-engine/finding.h"
#include "marlox-engine/report.h"
#include "marlox-engine/workspace.h"
#include "marlox-lint/args.h"

namespace marlox {

struct Judgement {
  std::vector<ReportedLooseEntry> loose;
  std::vector<std::string> annotations;  // github format: rendered lines for the report
  std::optional<std::string> warning;    // the warning about baselines not judged, if printed
};

// Finds and reports the loose entries of every baseline the run can judge. Messages go
// to standard error (text, json) or become annotations (github).
Judgement judge_baselines(const BaselineMap& baselines, const std::vector<Located>& findings,
                          const Workspace& workspace, const Args& args,
                          const std::vector<std::filesystem::path>& resolved_paths);

}  // namespace marlox
