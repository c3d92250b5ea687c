#pragma once

// The findings of a run: the scan of the command-line paths, or the standard-input buffer,
// with the messages of the scan printed, the domain of --domain kept, a scan that cannot
// be trusted refused, and markers without a reason warned about.

#include <optional>

#include "marlox-base/error.h"
#include "marlox-engine/scan.h"
#include "marlox-engine/since.h"
#include "marlox-lint/args.h"
#include "marlox-lint/run_setup.h"
#include "marlox-lint/run_stdin.h"
#include "marlox-report/report.h"

namespace marlox {

// The findings of the scan or of standard input, ready for judging.
struct Gathered {
  ScanOutcome outcome;
  std::optional<StdinBuffer> buffer;
  std::optional<Since> since;  // with --new-from-rev: the units' scores at the revision
};

Result<Gathered> gather(const Args& args, const Setting& setting, RunNotes& notes);

}  // namespace marlox
