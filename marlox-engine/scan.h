#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "marlox-core/descriptor.h"
#include "marlox-engine/finding.h"
#include "marlox-engine/workspace.h"

namespace marlox {

// One tree-sitter parser per compiled language, created on demand. One thread at a time.
class Parsers {
 public:
  Parsers() = default;
  Parsers(const Parsers&) = delete;
  Parsers& operator=(const Parsers&) = delete;
  Parsers(Parsers&&) noexcept = default;
  Parsers& operator=(Parsers&&) noexcept = default;
  ~Parsers();

  TSParser* get(const CompiledLanguage& compiled);

 private:
  std::map<const CompiledLanguage*, TSParser*> parsers_;
};

struct ScanOutcome {
  std::vector<Located> findings;  // ranked
  std::vector<std::string> errors;
  std::vector<std::string> warnings;
  std::size_t scanned = 0;
  std::size_t unreadable = 0;
  std::set<std::size_t> scanned_domains;
};

class Scanner {
 public:
  explicit Scanner(std::size_t jobs) : jobs_(jobs) {}

  // `languages`: the --lang ids, or nothing for every language.
  ScanOutcome scan(const std::vector<std::filesystem::path>& paths, const Workspace& workspace,
                   const std::optional<std::vector<std::string>>& languages);

  Parsers& parsers() { return parsers_; }  // for standard-input mode

 private:
  Parsers parsers_;
  std::size_t jobs_;
};

// Scores one decoded text; warnings name `display`.
std::vector<Unit> score_source(Parsers& parsers, const LanguageDescriptor& language,
                               std::string_view text, bool toplevel, std::string_view display,
                               std::vector<std::string>& warnings);

// Nothing when `bytes` are valid UTF-8 (use them as they are); otherwise the lossy
// conversion, with a warning naming `display`.
std::optional<std::string> decode(std::string_view bytes, std::string_view display,
                                  std::vector<std::string>& warnings);

// Report order: score descending, display path by components, line; stable.
void rank(std::vector<Located>& findings);

}  // namespace marlox
