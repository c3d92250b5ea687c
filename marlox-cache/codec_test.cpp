/*
 * Checks the cache's binary records and its helpers. Units and markers must come back from a
 * Writer's bytes as they went in, and cut or damaged records must be refused without reading past
 * their bytes. Unknown languages and out-of-range flags must be refused, and key parts must keep
 * their boundaries. The build identity must be stable, and the cache directory must follow its
 * order of sources.
 */
#include "marlox-cache/codec.h"

#include <gtest/gtest.h>

#include <array>
#include <map>

#include "marlox-cache/build_id.h"
#include "marlox-cache/directory.h"
#include "marlox-cache/key.h"

namespace marlox::cache {
namespace {

constexpr std::array<std::string_view, 2> kLanguages = {"go", "vue"};

// Sets every field, so a field the codec loses or alters shows up in the comparison.
Unit every_field() {
  Unit unit;
  unit.name = "Handle#1";
  unit.container = "Server::inner";
  unit.suppression = Suppression{SuppressionState::Marked, "kept flat on purpose"};
  unit.language = "vue";
  unit.line = 48;
  // Above the signed 32-bit range but within 32 unsigned bits, so this checks that such a line
  // number survives the round trip.
  unit.end_line = 4000000000u;
  unit.score = 300;
  unit.origin = NameOrigin::Toplevel;
  unit.increments = {Increment{49, 3, 1, 0, IncrementKind::If, ""},
                     Increment{50, 7, 3, 2, IncrementKind::Recursion, "Handle"}};
  return unit;
}

TEST(Codec, RecordsComeBackAsTheyWere) {
  Unit plain;
  plain.name = "<toplevel>";
  plain.language = "go";
  Writer out;
  write_unit(out, every_field());
  write_unit(out, plain);
  write_marker(out, StrayMarker{7, "why"});
  write_marker(out, StrayMarker{8, std::nullopt});
  Reader in(out.bytes());
  const std::optional<Unit> first = read_unit(in, kLanguages);
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, every_field());
  // read_unit does not copy the language; it answers a view of the matching entry of kLanguages,
  // so those ids must outlive the unit.
  EXPECT_EQ(first->language.data(), kLanguages[1].data());  // points into the known ids
  EXPECT_EQ(read_unit(in, kLanguages), plain);
  EXPECT_EQ(read_marker(in), (StrayMarker{7, "why"}));
  EXPECT_EQ(read_marker(in), (StrayMarker{8, std::nullopt}));
  // Nothing is left over, so each read took exactly the bytes its write gave.
  EXPECT_TRUE(in.at_end());
}

// Whatever the bytes, reading answers a record or nothing; it never reads past them.
TEST(Codec, EveryShortenedOrChangedRecordIsRefusedOrReadWithinItsBytes) {
  Writer out;
  write_unit(out, every_field());
  const std::string whole = out.bytes();
  // Every proper prefix, from no bytes up to all but the last, must be refused.
  for (std::size_t size = 0; size < whole.size(); ++size) {
    Reader in(std::string_view(whole).substr(0, size));
    EXPECT_EQ(read_unit(in, kLanguages), std::nullopt) << size;
  }
  for (std::size_t at = 0; at < whole.size(); ++at) {
    std::string changed = whole;
    // As a varint byte, 0xff has its high bit set and so always says more follows. Only that no
    // read goes past the end is checked here, not the answer.
    changed[at] = static_cast<char>(0xff);
    Reader in(changed);
    (void)read_unit(in, kLanguages);
  }
}

TEST(Codec, AnUnknownLanguageOrKindIsRefused) {
  Unit unit = every_field();
  unit.language = "cobol";
  Writer out;
  write_unit(out, unit);
  Reader in(out.bytes());
  EXPECT_EQ(read_unit(in, kLanguages), std::nullopt);

  Writer numbers;
  // 1 << 20 takes three varint bytes and still fits 32 bits, so number32 accepts it.
  numbers.number(1u << 20);
  numbers.number(2);
  Reader flags(numbers.bytes());
  EXPECT_EQ(flags.number32(), 1u << 20);
  EXPECT_EQ(flags.flag(), std::nullopt);  // 2 is no flag
  EXPECT_TRUE(flags.failed());
}

TEST(Key, EveryPartAndItsBoundaryCounts) {
  EXPECT_EQ(make_key({"ab", "c"}), make_key({"ab", "c"}));
  // Parts are not simply joined: "ab","c" and "a","bc" would both join to "abc".
  EXPECT_NE(make_key({"ab", "c"}), make_key({"a", "bc"}));
  EXPECT_NE(make_key({"ab", "c"}), make_key({"abc"}));
  // One empty part must still differ from no parts at all.
  EXPECT_NE(make_key({""}), make_key({}));
  // 32 hex digits, a 128-bit key.
  EXPECT_EQ(make_key({"x"}).hex().size(), 32u);
}

TEST(BuildIdentity, IsTheVersionAndTheLinkersBuildId) {
  const std::optional<std::string> identity = build_identity();
  ASSERT_TRUE(identity);
  EXPECT_EQ(identity, build_identity());
  // The test binary is linked with a GNU build id, as the program is: SHA-1, 40 digits.
  EXPECT_TRUE(identity->starts_with(MARLOX_VERSION "/")) << *identity;
  EXPECT_EQ(identity->size(), std::string_view(MARLOX_VERSION "/").size() + 40) << *identity;
}

TEST(CacheDirectory, TheOptionThenTheVariablesInOrder) {
  using Env = std::map<std::string, std::string>;
  struct Case {
    std::optional<std::filesystem::path> option;
    Env env;
    std::string expected;
  } cases[] = {
      {"opt", {{"MARLOX_LINT_CACHE_DIR", "/m"}}, "opt"},
      {std::nullopt, {{"MARLOX_LINT_CACHE_DIR", "m"}, {"XDG_CACHE_HOME", "/x"}}, "m"},
      {std::nullopt, {{"MARLOX_LINT_CACHE_DIR", ""}, {"XDG_CACHE_HOME", "/x"}}, "/x/marlox-lint"},
      {std::nullopt, {{"XDG_CACHE_HOME", "rel"}, {"HOME", "/h"}}, "/h/.cache/marlox-lint"},
      {std::nullopt, {{"HOME", "/h"}}, "/h/.cache/marlox-lint"},
      {std::nullopt,
       {{"HOME", ""}},
       "no cache directory: none of `--cache-dir`, `MARLOX_LINT_CACHE_DIR`, `XDG_CACHE_HOME` "
       "and `HOME` is set"},
  };
  for (const Case& c : cases) {
    // Serves the case's map as the environment, so the process's real variables play no part.
    const Environment environment = [&c](std::string_view name) -> std::optional<std::string> {
      const auto found = c.env.find(std::string(name));
      if (found == c.env.end()) return std::nullopt;
      return found->second;
    };
    const auto directory = cache_directory(c.option, environment);
    // Compares the path, or on error its message, with the one expected string.
    EXPECT_EQ(directory ? directory->string() : directory.error().text(), c.expected);
  }
}

}  // namespace
}  // namespace marlox::cache
