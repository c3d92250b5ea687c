/*
 * Checks that build_identity is stable and carries the version and a 40-digit build id. It also
 * checks that cache_directory takes the option first, then each variable in its order, skipping
 * empty and relative values. When nothing is set, cache_directory must fail with a usage message.
 */
#include "marlox-cache/directory.h"

#include <gtest/gtest.h>

#include <map>

#include "marlox-cache/build_id.h"

namespace marlox::cache {
namespace {

TEST(BuildIdentity, IsTheVersionAndTheLinkersBuildId) {
  const std::optional<std::string> identity = build_identity();
  ASSERT_TRUE(identity);
  // Two calls must agree, since the answer depends only on the running binary.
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
    // Each case's map stands in for the environment; a name it lacks counts as unset.
    const Environment environment = [&c](std::string_view name) -> std::optional<std::string> {
      const auto found = c.env.find(std::string(name));
      if (found == c.env.end()) return std::nullopt;
      return found->second;
    };
    const auto directory = cache_directory(c.option, environment);
    // One string covers both outcomes: the path, or the error's text.
    EXPECT_EQ(directory ? directory->string() : directory.error().text(), c.expected);
  }
}

}  // namespace
}  // namespace marlox::cache
