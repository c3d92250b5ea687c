#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "marlox-engine/baseline.h"
#include "marlox-engine/finding.h"
#include "marlox-engine/report.h"
#include "marlox-engine/workspace.h"
#include "marlox-lint/annotation.h"
#include "marlox-lint/args.h"
#include "marlox-lint/unused_markers.h"

namespace marlox {

// A warning or error of the run, kept for the log's invocation as it goes to standard
// error.
struct Notification {
  Level level = Level::warning;
  std::string text;
  std::optional<std::string> path;  // the file it is about, relative to the workspace root
  std::uint32_t line = 0;           // with a path

  bool operator==(const Notification&) const = default;
};

// What a run has said so far, for a SARIF log; the workspace root once it is known.
struct RunNotes {
  std::vector<Notification> notifications;
  std::optional<std::filesystem::path> root;
  bool report_started = false;  // standard output carries the run's own output from here on
};

// The path of a file relative to the workspace root, "/" separators, from its finding
// key: `key` is relative to its domain's root, or already to the workspace root with a
// workspace baseline. A file outside the workspace keeps its absolute path.
std::string workspace_path(std::string_view key, std::size_t domain, const Workspace& workspace,
                           bool workspace_baseline);

// What the SARIF log lists besides the findings.
struct SarifExtras {
  const std::vector<ReportedLooseEntry>& loose;
  const std::vector<UnusedMarker>& unused;
  const RunNotes& notes;
};

// The run's SARIF 2.1.0 log on standard output: breaches as errors, accepted units as
// errors with their suppressions, other units as notes with `all`, loose baseline entries
// as warnings on the baseline file, unused markers as notes.
std::error_code write_sarif_report(const std::vector<Located>& findings, const Args& args,
                                   const Workspace& workspace, const BaselineMap& baselines,
                                   const SarifExtras& extras);

// The log of a run that ended with `error`: no results, and an unsuccessful invocation
// whose notifications end with the error.
std::error_code write_sarif_failure(const RunNotes& notes, std::string_view error);

}  // namespace marlox
