/*
 * Gives the default answers of LanguageDescriptor's optional hooks, plus two startup checks. Each
 * check returns what the grammar provides, or prints the spec errors to stderr and aborts.
 */
#include "marlox-core/descriptor.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace marlox {

// These defaults mean no extraction, no generated files and no unscored suffixes; DataDescriptor
// overrides the last two from its facts.
std::optional<Extraction> LanguageDescriptor::extract(std::string_view) const {
  return std::nullopt;
}

bool LanguageDescriptor::is_generated(std::string_view) const {
  return false;
}

ExtensionList LanguageDescriptor::unscored() const {
  return {};
}

namespace {

// A table that no longer matches its grammar would score silently wrong: stop here.
[[noreturn]] void stop(std::string_view stop_message, const SpecErrors& errors) {
  std::string message(stop_message);
  message.append(": ").append(errors.to_string()).append("\n");
  std::fputs(message.c_str(), stderr);
  // The flush puts the message out before abort ends the process.
  std::fflush(stderr);
  std::abort();
}

}  // namespace

CompiledLanguage compile_or_stop(const LanguageSpec& spec, const TSLanguage* language,
                                 std::string_view stop_message) {
  auto result = compile(spec, language);
  // When compile fails, stop never returns, so no value is needed after it.
  if (auto* compiled = std::get_if<CompiledLanguage>(&result)) return std::move(*compiled);
  stop(stop_message, std::get<SpecErrors>(result));
}

std::vector<TSSymbol> kinds_or_stop(NameList kinds, const TSLanguage* language,
                                    std::string_view stop_message) {
  std::vector<TSSymbol> symbols;
  SpecErrors errors;
  for (std::string_view kind : kinds) {
    // With true, only named kinds are looked up, and 0 is returned when the grammar has no such
    // kind.
    symbols.push_back(ts_language_symbol_for_name(language, kind.data(),
                                                  static_cast<std::uint32_t>(kind.size()), true));
    if (symbols.back() == 0) errors.missing_kinds.emplace_back(kind);
  }
  if (errors.missing_kinds.empty()) return symbols;
  // Sorting and deduplicating list each missing kind once, so b, a, b is reported as a, b.
  std::sort(errors.missing_kinds.begin(), errors.missing_kinds.end());
  errors.missing_kinds.erase(std::unique(errors.missing_kinds.begin(), errors.missing_kinds.end()),
                             errors.missing_kinds.end());
  stop(stop_message, errors);
}

}  // namespace marlox
