/*
 * Tests the escaping, the rendering and the GITHUB_WORKSPACE-dependent path handling of the
 * annotation code. GithubWorkspace is a scope guard that sets or unsets the variable and restores
 * the earlier state on destruction, so each test that touches it leaves the environment as it
 * found it.
 */
#include "marlox-report/annotation.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "marlox-base/scratch_testing.h"

namespace marlox {
namespace {

namespace fs = std::filesystem;

// Sets GITHUB_WORKSPACE for one test and restores the previous state afterwards.
class GithubWorkspace {
 public:
  explicit GithubWorkspace(const char* value) {
    // The earlier value is copied into a string before setenv runs, because setenv may invalidate
    // the pointer getenv returned.
    if (const char* old = std::getenv("GITHUB_WORKSPACE")) old_ = old;
    if (value) {
      ::setenv("GITHUB_WORKSPACE", value, 1);
    } else {
      ::unsetenv("GITHUB_WORKSPACE");
    }
  }
  ~GithubWorkspace() {
    // A variable that was unset beforehand is unset again, not left set to an empty string.
    if (old_) {
      ::setenv("GITHUB_WORKSPACE", old_->c_str(), 1);
    } else {
      ::unsetenv("GITHUB_WORKSPACE");
    }
  }

 private:
  std::optional<std::string> old_;
};

TEST(Annotation, EscapesDataThenProperties) {
  // "%" goes first, so an escape already in the text is not taken for one.
  EXPECT_EQ(escape_data("50% a\r\nb %0A"), "50%25 a%0D%0Ab %250A");
  // The backslash is left as it is; colon and comma are escaped only after the data escapes.
  EXPECT_EQ(escape_property("C:\\a,b%\n"), "C%3A\\a%2Cb%25%0A");
  EXPECT_EQ(escape_data("a:b,c"), "a:b,c");
}

TEST(Annotation, RendersWithAndWithoutAFile) {
  // The aggregate fields run message, file, line, level, column; the "%" of the message becomes
  // "%25".
  EXPECT_EQ(render_annotation({"too complex: 20%", "src/a,b.go", 12, Level::error, std::nullopt}),
            "::error file=src/a%2Cb.go,line=12,title=marlox-lint::too complex: 20%25");
  EXPECT_EQ(render_annotation({"two\nlines", std::nullopt, 7, Level::warning, std::nullopt}),
            "::warning title=marlox-lint::two%0Alines");
  EXPECT_EQ(render_annotation({"n", std::nullopt, 0, Level::notice, std::nullopt}),
            "::notice title=marlox-lint::n");
}

TEST(Annotation, FilesWithoutAGithubWorkspaceAreThePathAsGiven) {
  // A null value and an empty string must both behave as an unset variable.
  for (const char* value : {static_cast<const char*>(nullptr), ""}) {
    GithubWorkspace env(value);
    EXPECT_EQ(github_file("src\\win\\a.go"), "src/win/a.go");
    // The invalid byte 0xFF is replaced by the UTF-8 encoding of U+FFFD.
    EXPECT_EQ(github_file("bad\xff.go"), "bad\xEF\xBF\xBD.go");
    EXPECT_EQ(annotate(Level::error, "./x/a.go", 3, "f scores 20"),
              "::error file=./x/a.go,line=3,title=marlox-lint::./x/a.go:3: f scores 20");
    // A column follows the line, in the properties and in the message.
    EXPECT_EQ(annotate(Level::warning, "a.ts", 4, "odd", 17),
              "::warning file=a.ts,line=4,col=17,title=marlox-lint::a.ts:4:17: odd");
  }
}

TEST(Annotation, FilesAreRelativeToTheGithubWorkspace) {
  const fs::path checkout = testing::scratch_directory("marlox-gh");
  fs::create_directories(checkout / "src");
  // The trailing "/" checks that the base's empty final component is skipped when stripping the
  // prefix.
  GithubWorkspace env((checkout.string() + "/").c_str());

  EXPECT_EQ(github_file(checkout / "src" / "a.go"), "src/a.go");
  // Resolving removes the "..", so the file lands directly in the checkout.
  EXPECT_EQ(github_file(checkout / "src" / ".." / "b.go"), "b.go");
  // Sharing a string prefix is not enough: "-other" makes a different component.
  EXPECT_EQ(github_file(checkout.string() + "-other/a.go"), std::nullopt);
  // Outside the checkout: no file property, but the message still names the place.
  EXPECT_EQ(annotate(Level::warning, "/elsewhere/a.go", 9, "why"),
            "::warning title=marlox-lint::/elsewhere/a.go:9: why");
  EXPECT_EQ(annotate(Level::warning, "/elsewhere/a.go", 9, "why", 2),
            "::warning title=marlox-lint::/elsewhere/a.go:9:2: why");
  // The scratch directory is removed here, and the guard restores the variable when the test's
  // scope ends.
  fs::remove_all(checkout);
}

}  // namespace
}  // namespace marlox
