// Arbitrary bytes as a file of one registered language (MARLOX_FUZZ_LANGUAGE), scored the
// way the scanner scores a file it has read: decoded, tested for a generated header, then
// extracted, parsed and analysed by `analyze_text`. Scoring with an explanation must give
// the same units, each with increments that add up to its score.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "fuzz_languages.h"
#include "marlox-engine/analysis.h"

namespace {

constexpr const marlox::LanguageDescriptor* descriptor_named(std::string_view name) {
  for (const auto& language : marlox::fuzz::kFuzzLanguages) {
    if (language.name == name) return language.descriptor;
  }
  return nullptr;
}

constexpr const marlox::LanguageDescriptor* kLanguage = descriptor_named(MARLOX_FUZZ_LANGUAGE);
static_assert(kLanguage != nullptr, "MARLOX_FUZZ_LANGUAGE names a registered descriptor");

std::uint32_t explained_score(const marlox::Unit& unit) {
  std::uint64_t sum = 0;
  for (const marlox::Increment& increment : unit.increments) sum += increment.increment;
  return static_cast<std::uint32_t>(
      std::min<std::uint64_t>(sum, std::numeric_limits<std::uint32_t>::max()));
}

void check_explanation(const std::vector<marlox::Unit>& plain,
                       const std::vector<marlox::Unit>& explained) {
  marlox::fuzz::check(plain.size() == explained.size(), "explaining keeps the units");
  for (std::size_t i = 0; i < plain.size(); ++i) {
    marlox::Unit without = explained[i];
    without.increments.clear();
    marlox::fuzz::check(without == plain[i], "explaining changes no unit");
    marlox::fuzz::check(explained_score(explained[i]) == explained[i].score,
                        "the increments add up to the score");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static marlox::Parsers parsers;
  const std::string_view bytes = marlox::fuzz::as_text(data, size);
  std::vector<std::string> warnings;
  const std::optional<std::string> decoded = marlox::decode(bytes, "fuzz", warnings);
  const std::string_view text = decoded ? std::string_view(*decoded) : bytes;

  const marlox::TextAnalysis plain = marlox::analyze_text(parsers, *kLanguage, text, "fuzz", {});
  for (const marlox::ParseWarning& warning : plain.parse_warnings) {
    marlox::fuzz::check(warning.places > 0 && warning.line > 0 && warning.column > 0,
                        "a parse warning names its first place");
  }
  const marlox::TextAnalysis explained =
      marlox::analyze_text(parsers, *kLanguage, text, "fuzz", {.explain = true});
  check_explanation(plain.units, explained.units);
  return 0;
}
