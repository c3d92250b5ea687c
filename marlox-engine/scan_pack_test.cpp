#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "marlox-engine/registry.h"
#include "marlox-engine/scan.h"

namespace marlox {
namespace {

std::vector<Unit> sample_units() {
  Unit plain;
  plain.name = "f";
  plain.language = "go";
  plain.line = 1;
  plain.end_line = 2;

  Unit full;
  full.name = "aNameLongerThanAnyInlineBuffer";
  full.container = "Outer::Inner";
  full.suppression = Suppression{SuppressionState::Marked, "parser table, generated"};
  full.language = "php";
  full.line = 70000;
  full.end_line = 90000;
  full.score = 4'000'000;
  full.origin = NameOrigin::Anonymous;
  full.increments = {Increment{70001, 3, 1, 0, IncrementKind::If, ""},
                     Increment{70002, 5, 2, 1, IncrementKind::Loop, "for"}};

  Unit empty_reason = plain;
  empty_reason.suppression.state = SuppressionState::MarkedWithoutReason;
  empty_reason.container = "";
  return {plain, full, empty_reason};
}

TEST(PackedUnits, GiveBackEveryUnitWholeAndInOrder) {
  PackedUnits packed;
  for (const Unit& unit : sample_units()) packed.add(unit);
  packed.seal();
  EXPECT_EQ(packed.size(), 3u);

  const std::vector<std::string_view> languages = language_ids();
  std::vector<Unit> back;
  packed.unpack(languages, [&](Unit&& unit) { back.push_back(std::move(unit)); });
  EXPECT_EQ(back, sample_units());
  // The language points into the registry's ids, which outlive every record.
  const auto php = std::find(languages.begin(), languages.end(), "php");
  ASSERT_NE(php, languages.end());
  EXPECT_EQ(back[1].language.data(), php->data());
}

TEST(PackedUnits, AUnitOfALanguageOutsideTheListIsACallersMistake) {
  PackedUnits packed;
  packed.add(sample_units()[0]);
  const std::vector<std::string_view> only_php = {"php"};
  EXPECT_THROW(packed.unpack(only_php, [](Unit&&) {}), std::logic_error);
}

}  // namespace
}  // namespace marlox
