/*
 * Scores standard input as though it were the file named by --stdin-path. scan_stdin checks the
 * path and the language it selects, then reads the bytes up to a size limit. It finds the buffer's
 * domain and key from the resolved path. Only when the workspace does not exclude that path does
 * it pass the bytes to score_buffer, which builds a PlannedFile from the domain's settings,
 * analyzes the text and collects a single scored file. Whether or not scoring happened, the
 * outcome counts one scanned file in the buffer's domain.
 */
#include "marlox-lint/run_stdin.h"

#include <unistd.h>

#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include "marlox-base/files.h"
#include "marlox-base/paths.h"
#include "marlox-engine/finding.h"
#include "marlox-engine/registry.h"
#include "marlox-lint/run_output.h"

namespace marlox {

namespace {

// The outcome of the buffer, unless the language calls it generated.
ScanOutcome score_buffer(const Args& args, const Workspace& workspace, Parsers& parsers,
                         const LanguageDescriptor& language, std::string_view bytes,
                         const StdinBuffer& buffer, bool explain, bool suggest) {
  // scan_stdin has already checked that stdin_path is set, so dereferencing it here cannot meet an
  // empty optional.
  const std::filesystem::path& typed = *args.stdin_path;
  const Domain& domain = workspace.domains[buffer.domain];
  PlannedFile file;
  file.display = display_path(typed);
  file.key = buffer.key;
  file.language = &language;
  file.domain = buffer.domain;
  file.toplevel = domain.toplevel;
  file.stray_markers = domain.report_unused_markers;
  file.parse_warnings = domain.parse_warnings;
  file.threshold = domain.threshold_for(language.spec().name);
  // Undecodable bytes are told under the path as typed, the rest under its display path.
  std::vector<std::string> warnings;
  // When decode returns no replacement, the original bytes are analyzed as they are.
  const std::optional<std::string> replaced = decode(bytes, path_text(typed), warnings);
  TextAnalysis analysis = analyze_text(
      parsers, language, replaced ? std::string_view(*replaced) : bytes, file.display,
      AnalysisOptions{.toplevel = file.toplevel,
                      .explain = explain,
                      .stray_markers = file.stray_markers,
                      .parse_warnings = file.parse_warnings,
                      .suggest_above = suggest ? std::optional(file.threshold) : std::nullopt});
  // The decoding warnings go in front of the analysis's own, so they come first in the list.
  analysis.warnings.insert(analysis.warnings.begin(), warnings.begin(), warnings.end());
  std::vector<Scored> scored;
  // collect takes a list of scored files; here the list always holds exactly one.
  scored.push_back(attach(file, std::move(analysis)));
  return collect(std::move(scored));
}

}  // namespace

Result<StdinScan> scan_stdin(const Args& args, const Workspace& workspace, Parsers& parsers,
                             bool explain, bool suggest) {
  // Without a path there is nothing to pick a language by, so this is a usage error.
  if (!args.stdin_path) {
    return Error{
        ErrorKind::Usage, {}, {}, {}, "--stdin needs --stdin-path to know which language to use"};
  }
  const LanguageDescriptor* language = for_path(*args.stdin_path);
  if (language == nullptr) {
    return Error{ErrorKind::Usage,
                 path_text(*args.stdin_path),
                 {},
                 {},
                 "no language handles this extension"};
  }
  // At most kSourceFileLimit bytes are read; on failure the error gets "reading stdin: " put in
  // front of its message.
  auto read = read_fd(STDIN_FILENO, kSourceFileLimit, "source file");
  if (!read) {
    read.error().message = "reading stdin: " + read.error().message;
    return read.error();
  }
  const std::string& bytes = *read;

  // The resolved path decides the domain, the key and exclusion, while the path as typed stays the
  // display name.
  const std::filesystem::path resolved = resolve(*args.stdin_path);
  StdinScan result;
  result.buffer.domain = workspace.domain_for(resolved);
  result.buffer.key = normalize_key(resolved, workspace.domains[result.buffer.domain].root);
  // An excluded path leaves the outcome default-constructed, with no findings, but it is still
  // counted below.
  if (!workspace.is_excluded(resolved)) {
    result.outcome =
        score_buffer(args, workspace, parsers, *language, bytes, result.buffer, explain, suggest);
  }
  // These are set after the branch, so an excluded buffer is also counted as scanned, and whatever
  // collect set for them is overwritten.
  result.outcome.scanned = 1;
  result.outcome.scanned_domains = {result.buffer.domain};
  return result;
}

}  // namespace marlox
