/*
 * Round-trips numbers, texts (including an embedded NUL) and flags through the codec, and checks
 * that a read of the wrong kind fails the reader for good. Also checks that hash128 tells part
 * boundaries apart and renders 32 hex digits.
 */
#include "marlox-base/record_codec.h"

#include <gtest/gtest.h>

#include "marlox-base/hash.h"

namespace marlox {
namespace {

TEST(RecordCodec, NumbersTextsAndFlagsComeBackAndAWrongOneFailsTheReader) {
  RecordWriter out;
  out.number(0);
  out.number(1u << 20);
  out.number(UINT64_MAX);
  out.text("");
  out.text(std::string_view("a\0b", 3));
  out.flag(true);
  out.number(2);
  RecordReader in(out.bytes());
  EXPECT_EQ(in.number(), 0u);
  EXPECT_EQ(in.number32(), 1u << 20);
  EXPECT_EQ(in.number32(), std::nullopt);  // too large for 32 bits
  EXPECT_TRUE(in.failed());

  // A fresh reader is needed because the first one stays failed; the two discarded reads skip 0
  // and 1 << 20.
  RecordReader again(out.bytes());
  (void)again.number();
  (void)again.number();
  EXPECT_EQ(again.number(), UINT64_MAX);
  EXPECT_EQ(again.text(), "");
  EXPECT_EQ(again.text(), std::string("a\0b", 3));
  EXPECT_EQ(again.flag(), true);
  EXPECT_EQ(again.flag(), std::nullopt);  // 2 is no flag
  EXPECT_TRUE(again.failed());
  EXPECT_EQ(again.number(), std::nullopt);  // a failed reader stays failed
}

TEST(Hash128, EveryPartAndItsBoundaryCounts) {
  EXPECT_EQ(hash128({"ab", "c"}), hash128({"ab", "c"}));
  EXPECT_NE(hash128({"ab", "c"}), hash128({"a", "bc"}));
  EXPECT_NE(hash128({"ab", "c"}), hash128({"abc"}));
  // One empty part differs from no parts at all, so the number of parts affects the hash.
  EXPECT_NE(hash128({""}), hash128({}));
  EXPECT_EQ(hash128({"x"}).hex().size(), 32u);
}

}  // namespace
}  // namespace marlox
