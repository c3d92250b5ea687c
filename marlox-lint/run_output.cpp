/*
 * Turns the run's reports into output: write errors on standard output are told apart from a
 * closed pipe, the report needs of every format are merged, and the --output files are opened
 * before the scan and committed after it. OutputFiles::open makes each parent directory and a
 * ReplacingFile, then write fills and commits the files in order. write_failure commits only the
 * files whose format has text for a failure report.
 */
#include "marlox-lint/run_output.h"

#include <utility>

#include "marlox-base/files.h"
#include "marlox-base/paths.h"
#include "marlox-lint/output.h"

namespace marlox {

namespace {

Error write_error(const std::filesystem::path& path, std::string message) {
  return Error{ErrorKind::Write, path_text(path), {}, {}, std::move(message)};
}

Result<void> make_parent(const std::filesystem::path& path) {
  // A bare file name such as `report.sarif` has no parent directory to make.
  if (!path.has_parent_path()) return {};
  std::error_code error;
  std::filesystem::create_directories(path.parent_path(), error);
  if (error) return write_error(path, os_error_text(error));
  return {};
}

}  // namespace

Result<void> output_failure(std::error_code error) {
  if (!error || error == std::errc::broken_pipe) return {};
  return Error{ErrorKind::Output, {}, {}, {}, "writing output: " + os_error_text(error)};
}

ReportNeeds needs_of(const Args& args) {
  ReportNeeds needs = args.format->needs();
  for (const OutputFile& output : args.outputs) {
    const ReportNeeds more = output.format->needs();
    // Each need is a flag, and one format asking for it is enough, so the flags are or-ed
    // together.
    needs.explanations = needs.explanations || more.explanations;
    needs.sources = needs.sources || more.sources;
    needs.history = needs.history || more.history;
  }
  return needs;
}

Result<OutputFiles> OutputFiles::open(const std::vector<OutputFile>& outputs) {
  OutputFiles files;
  for (const OutputFile& output : outputs) {
    if (auto made = make_parent(output.path); !made) return made.error();
    auto file = ReplacingFile::open(output.path);
    if (!file) return file.error();
    files.files_.push_back(Open{output.format, output.path, std::move(*file)});
  }
  return files;
}

Result<void> OutputFiles::write(const RunResults& results, const ReportOptions& options) {
  for (Open& open : files_) {
    (void)open.format->write(results, options, *open.file);
    // commit returns a message only when it fails, and the first failure returns before the later
    // files are committed.
    if (auto failure = open.file->commit()) return write_error(open.path, *failure);
  }
  return {};
}

void OutputFiles::write_failure(const RunNotes& notes, std::string_view error) {
  for (Open& open : files_) {
    StringSink report;
    (void)open.format->write_failure(notes, error, report);
    // A format with no failure report leaves its file uncommitted.
    if (report.text().empty()) continue;
    (void)open.file->write(report.text());
    (void)open.file->commit();
  }
}

}  // namespace marlox
