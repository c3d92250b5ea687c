#pragma once

// The first steps of a run: the language ids of the command line, the workspace discovered
// from where configuration discovery starts, the command line's thresholds and flags
// applied to its domains, and the domain of --domain.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "marlox-base/error.h"
#include "marlox-engine/workspace.h"
#include "marlox-lint/args.h"
#include "marlox-report/annotation.h"
#include "marlox-report/report.h"

namespace marlox {

// The discovered workspace with the command line applied to it.
struct Setting {
  Workspace workspace;
  std::optional<std::size_t> selected_domain;  // --domain
  std::vector<std::filesystem::path> resolved_paths;
};

// Prints a message about the run, and keeps it for the invocation of a SARIF log.
void tell(const Args& args, RunNotes& notes, Level level, const std::string& text);

// The setting of the run, its workspace warnings printed; the first error of the command
// line or of the configuration ends the run.
Result<Setting> set_up(const Args& args, RunNotes& notes);

}  // namespace marlox
