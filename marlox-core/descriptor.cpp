#include "marlox-core/descriptor.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace marlox {

std::optional<Extraction> LanguageDescriptor::extract(std::string_view) const {
  return std::nullopt;
}

bool LanguageDescriptor::is_generated(std::string_view) const {
  return false;
}

ExtensionList LanguageDescriptor::unscored() const {
  return {};
}

CompiledLanguage compile_or_stop(const LanguageSpec& spec, const TSLanguage* language,
                                 std::string_view stop_message) {
  auto result = compile(spec, language);
  if (auto* compiled = std::get_if<CompiledLanguage>(&result)) return std::move(*compiled);

  // A spec that no longer matches its grammar would score silently wrong: stop here.
  std::string message(stop_message);
  message.append(": ").append(std::get<SpecErrors>(result).to_string()).append("\n");
  std::fputs(message.c_str(), stderr);
  std::fflush(stderr);
  std::abort();
}

}  // namespace marlox
