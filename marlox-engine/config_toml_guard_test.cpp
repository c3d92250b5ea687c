#include "marlox-engine/config_toml_guard.h"

#include <gtest/gtest.h>
#include <toml++/impl/version.h>

namespace marlox {
namespace {

// The guard is written for one toml++ release. When the linked one is another, see whether
// its reader answers for every character of `has_undefined_whitespace_answer`
// (config_toml_guard.cpp): if it does, delete the guard; if not, check the ranges against
// the new release and name it here.
TEST(TomlGuard, NamesTheTomlReleaseItGuards) {
  EXPECT_EQ(TOML_LIB_MAJOR, kGuardedTomlMajor);
  EXPECT_EQ(TOML_LIB_MINOR, kGuardedTomlMinor);
  EXPECT_EQ(TOML_LIB_PATCH, kGuardedTomlPatch);
}

// "é" (U+00E9) has no answer; outside strings it is replaced by a bare-key character of
// the text's own unused ones, and put back in what was read.
TEST(TomlGuard, StandInsReplaceAndRestore) {
  const auto bare_key = [](char32_t c) { return c >= 0x80; };
  const StandIns stand_ins("[caf\xC3\xA9]\nname = \"caf\xC3\xA9\"", bare_key);
  ASSERT_TRUE(stand_ins.complete());
  const std::string applied = stand_ins.apply("[caf\xC3\xA9]\nname = \"caf\xC3\xA9\"");
  EXPECT_EQ(applied, "[caf\xF0\x90\x80\x80]\nname = \"caf\xC3\xA9\"");  // U+10000, strings kept
  std::string read = "caf\xF0\x90\x80\x80";
  stand_ins.restore(read);
  EXPECT_EQ(read, "caf\xC3\xA9");
  EXPECT_TRUE(StandIns("name = \"caf\xC3\xA9\"", bare_key).empty());
}

}  // namespace
}  // namespace marlox
