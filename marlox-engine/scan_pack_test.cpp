/*
 * Packs sample units, seals them, and checks that unpack gives back equal units in the same order,
 * with each language view pointing into the registry's ids. A second test checks that a unit whose
 * language is missing from the list makes unpack throw logic_error.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "marlox-engine/registry.h"
#include "marlox-engine/scan.h"

namespace marlox {
namespace {

// Units that differ in every field the records carry; the codec's own tests cover each
// field's encoding.
std::vector<Unit> sample_units() {
  std::vector<Unit> units(3);
  for (std::uint32_t i = 0; i < units.size(); ++i) {
    units[i].name = "unit" + std::to_string(i);
    // Only unit 1 is php, so read-back looks up two different language ids.
    units[i].language = i == 1 ? "php" : "go";
    units[i].line = 10 * i + 1;
    units[i].score = i;
  }
  units[1].container = "Outer::Inner";
  units[1].suppression = Suppression{SuppressionState::Marked, "parser table"};
  units[1].increments = {Increment{11, 3, 1, 0, IncrementKind::If, ""}};
  units[2].origin = NameOrigin::Anonymous;
  return units;
}

TEST(PackedUnits, GiveBackEveryUnitWholeAndInOrder) {
  PackedUnits packed;
  for (const Unit& unit : sample_units()) packed.add(unit);
  packed.seal();
  EXPECT_EQ(packed.size(), 3u);

  const std::vector<std::string_view> languages = language_ids();
  std::vector<Unit> back;
  packed.unpack(languages, [&](Unit&& unit) { back.push_back(std::move(unit)); });
  // The comparison uses a fresh sample_units() call, because the vector that was packed was a
  // temporary.
  EXPECT_EQ(back, sample_units());
  // The language points into the registry's ids, which outlive every record.
  const auto php = std::find(languages.begin(), languages.end(), "php");
  ASSERT_NE(php, languages.end());
  // This compares pointers, not text, so a copy of "php" held elsewhere would fail.
  EXPECT_EQ(back[1].language.data(), php->data());
}

TEST(PackedUnits, AUnitOfALanguageOutsideTheListIsACallersMistake) {
  PackedUnits packed;
  packed.add(sample_units()[0]);
  const std::vector<std::string_view> only_php = {"php"};
  // Unit 0 is "go", which is not in only_php, so read_unit gives nothing and unpack throws.
  EXPECT_THROW(packed.unpack(only_php, [](Unit&&) {}), std::logic_error);
}

}  // namespace
}  // namespace marlox
