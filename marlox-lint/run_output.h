#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "marlox-base/error.h"
#include "marlox-base/replacing_file.h"
#include "marlox-lint/args.h"
#include "marlox-report/report.h"

namespace marlox {

// Success when the report reached standard output or its reader closed the pipe (which
// ends the output quietly); otherwise the `Output` error that ends the run.
Result<void> output_failure(std::error_code error);

// What the run's reports need, on standard output and in the files of --output together:
// the one scan computes it once for all of them.
ReportNeeds needs_of(const Args& args);

// The files of --output, made (with their directories) before the scan so that a path that
// cannot take a report ends the run before it has spent its time. Each is written in full
// or not at all.
class OutputFiles {
 public:
  static Result<OutputFiles> open(const std::vector<OutputFile>& outputs);

  // Writes each report and names its file, in the order given; the first that fails ends
  // the run, and the files not yet named stay untouched.
  Result<void> write(const RunResults& results, const ReportOptions& options);
  // The reports of a run that ended with `error` before its report, where their formats
  // have one (SARIF).
  void write_failure(const RunNotes& notes, std::string_view error);

 private:
  struct Open {
    const ReportFormat* format = nullptr;
    std::filesystem::path path;
    std::unique_ptr<ReplacingFile> file;
  };
  std::vector<Open> files_;
};

}  // namespace marlox
