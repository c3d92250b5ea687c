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

// Scores the decoded buffer into `outcome`, unless the language calls it generated.
void score_buffer(const Args& args, const Workspace& workspace, Parsers& parsers,
                  const LanguageDescriptor& language, std::string_view bytes,
                  const StdinBuffer& buffer, ScanOutcome& outcome) {
  const std::filesystem::path& typed = *args.stdin_path;
  std::vector<std::string> warnings;
  const std::optional<std::string> replaced = decode(bytes, path_text(typed), warnings);
  const std::string_view text = replaced ? std::string_view(*replaced) : bytes;
  if (language.is_generated(text)) return;

  const Domain& domain = workspace.domains[buffer.domain];
  const SharedText display = display_path(typed);
  const SharedText key = buffer.key;
  std::vector<StrayMarker> strays;
  std::vector<ParseWarning> parse_warnings;
  std::vector<Unit> units =
      score_source(parsers, language, text, domain.toplevel, display, warnings, args.explain,
                   domain.report_unused_markers ? &strays : nullptr,
                   domain.parse_warnings ? &parse_warnings : nullptr);
  for (std::string& warning : warnings) outcome.warnings.emplace_back(std::move(warning));
  for (const ParseWarning& warning : parse_warnings) {
    outcome.warnings.emplace_back(LocatedParseWarning{display, key, warning, buffer.domain});
  }
  for (Unit& unit : units) {
    outcome.findings.push_back(Located{display, key, std::move(unit), buffer.domain});
  }
  for (StrayMarker& marker : strays) {
    outcome.stray_markers.push_back(LocatedMarker{display, key, std::move(marker), buffer.domain});
  }
  rank(outcome.findings);
}

}  // namespace

Result<StdinScan> scan_stdin(const Args& args, const Workspace& workspace, Parsers& parsers) {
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
  auto read = read_fd(STDIN_FILENO, kSourceFileLimit, "source file");
  if (!read) {
    read.error().message = "reading stdin: " + read.error().message;
    return read.error();
  }
  const std::string& bytes = *read;

  const std::filesystem::path resolved = resolve(*args.stdin_path);
  StdinScan result;
  result.buffer.domain = workspace.domain_for(resolved);
  result.buffer.key = normalize_key(resolved, workspace.domains[result.buffer.domain].root);
  result.outcome.scanned = 1;
  result.outcome.scanned_domains.insert(result.buffer.domain);
  if (!workspace.is_excluded(resolved)) {
    score_buffer(args, workspace, parsers, *language, bytes, result.buffer, result.outcome);
  }
  return result;
}

}  // namespace marlox
