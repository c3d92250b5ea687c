#pragma once

#include <cstddef>
#include <string>
#include <variant>

#include "marlox-engine/scan.h"
#include "marlox-engine/workspace.h"
#include "marlox-lint/args.h"

namespace marlox {

// Where the standard-input buffer belongs: its domain and its file key in that domain.
struct StdinBuffer {
  std::size_t domain = 0;
  std::string key;
};

struct StdinScan {
  ScanOutcome outcome;
  StdinBuffer buffer;
};

// Scores standard input as the file named by --stdin-path, with the scanner's own
// parsers; with `explain`, every unit carries its increments. The buffer always counts as
// scanned, even when it is excluded or generated.
Result<StdinScan> scan_stdin(const Args& args, const Workspace& workspace, Parsers& parsers,
                             bool explain, bool suggest);

}  // namespace marlox
