/*
 * Checks the unit codec in three ways. A unit with every field set and a default unit, followed by
 * two markers, must read back equal. Every truncated prefix of a record must be refused, and a
 * record naming an unknown language must be refused too. Every single-byte change must be read
 * without the reader failing the test.
 */
#include "marlox-core/unit_codec.h"

#include <gtest/gtest.h>

#include <array>

namespace marlox {
namespace {

// The known language ids; a unit read back must point its language into this array.
constexpr std::array<std::string_view, 2> kLanguages = {"go", "vue"};

Unit every_field() {
  Unit unit;
  unit.name = "Handle#1";
  unit.container = "Server::inner";
  unit.suppression = Suppression{SuppressionState::Marked, "kept flat on purpose"};
  unit.language = "vue";
  unit.line = 48;
  // A line number near the top of the 32-bit range.
  unit.end_line = 4000000000u;
  unit.score = 300;
  unit.origin = NameOrigin::Toplevel;
  unit.increments = {Increment{49, 3, 1, 0, IncrementKind::If, ""},
                     Increment{50, 7, 3, 2, IncrementKind::Recursion, "Handle"}};
  return unit;
}

TEST(UnitCodec, RecordsComeBackAsTheyWere) {
  Unit plain;
  plain.name = "<toplevel>";
  plain.language = "go";
  RecordWriter out;
  write_unit(out, every_field());
  write_unit(out, plain);
  write_marker(out, StrayMarker{7, "why"});
  write_marker(out, StrayMarker{8, std::nullopt});
  RecordReader in(out.bytes());
  const std::optional<Unit> first = read_unit(in, kLanguages);
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, every_field());
  EXPECT_EQ(first->language.data(), kLanguages[1].data());  // points into the known ids
  EXPECT_EQ(read_unit(in, kLanguages), plain);
  EXPECT_EQ(read_marker(in), (StrayMarker{7, "why"}));
  EXPECT_EQ(read_marker(in), (StrayMarker{8, std::nullopt}));
  EXPECT_TRUE(in.at_end());
}

// Whatever the bytes, reading answers a record or nothing; it never reads past them.
TEST(UnitCodec, EveryShortenedOrChangedRecordIsRefusedOrReadWithinItsBytes) {
  RecordWriter out;
  write_unit(out, every_field());
  const std::string whole = out.bytes();
  // Every prefix, from empty to one byte short, must be refused, because each field of the record
  // is required.
  for (std::size_t size = 0; size < whole.size(); ++size) {
    RecordReader in(std::string_view(whole).substr(0, size));
    EXPECT_EQ(read_unit(in, kLanguages), std::nullopt) << size;
  }
  for (std::size_t at = 0; at < whole.size(); ++at) {
    // One byte at a time is set to 0xff, and the result is ignored.
    std::string changed = whole;
    changed[at] = static_cast<char>(0xff);
    RecordReader in(changed);
    (void)read_unit(in, kLanguages);
  }
}

TEST(UnitCodec, AnUnknownLanguageIsRefused) {
  Unit unit = every_field();
  unit.language = "cobol";
  RecordWriter out;
  write_unit(out, unit);
  RecordReader in(out.bytes());
  EXPECT_EQ(read_unit(in, kLanguages), std::nullopt);
}

}  // namespace
}  // namespace marlox
