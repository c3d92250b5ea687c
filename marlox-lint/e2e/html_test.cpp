// The HTML format end to end: one page on standard output with the summary on standard
// error, the same bytes for the same files, names kept as data, and no source kept from
// standard input.

#include <nlohmann/json.hpp>
#include <string>

#include "harness.h"

namespace marlox::e2e {
namespace {

using Json = nlohmann::json;

// The tag that opens the page's embedded JSON; both helpers below find the data block by it.
constexpr std::string_view kDataStart = "<script type=\"application/json\" id=\"marlox-data\">";
const std::string kHostile = "<img src=x onerror=alert(1)>.go";

// Parses the text between that tag and the next `</script>`; with no data block it returns JSON
// null, so the tests' is_object assertions fail rather than a parse throwing.
Json page_data(const std::string& page) {
  const std::size_t start = page.find(kDataStart);
  if (start == std::string::npos) return nullptr;
  const std::size_t from = start + kDataStart.size();
  return Json::parse(page.substr(from, page.find("</script>", from) - from));
}

// The page without its data block: the program's own markup, style and script.
std::string own_markup(const std::string& page) {
  const std::size_t start = page.find(kDataStart);
  if (start == std::string::npos) return page;
  // Keeps the closing `</script>` so only the data is cut, leaving the markup the program itself
  // wrote.
  return page.substr(0, start) + page.substr(page.find("</script>", start));
}

void write_workspace(const ScratchDir& dir) {
  // Two Go breaches, Route at 18 and Hostile at 16 under the hostile name, one Go unit within the
  // threshold and one TypeScript unit; the comment's link is source text, not markup.
  dir.write("svc/handler.go", "package p\n// see https://example.com/docs\n" +
                                  go_func("Route", 18) + "\n" + go_func("small", 2));
  dir.write("svc/" + kHostile, go_file({go_func("Hostile", 16)}));
  dir.write("web/app.ts", "export function f() { return 1; }\n");
}

TEST(Html, OnePageWithTheSummaryOnStandardError) {
  ScratchDir dir;
  write_workspace(dir);
  const Outcome one = run_linter({.args = {"--format", "html", "-j", "1"}, .cwd = dir.root()});
  EXPECT_EQ(one.status, 1);
  EXPECT_TRUE(one.out.starts_with("<!DOCTYPE html>\n")) << one.out.substr(0, 100);
  EXPECT_TRUE(one.out.ends_with("</html>\n"));
  EXPECT_EQ(one.err, "\n2 unit(s) over the threshold\n");
  const Outcome four = run_linter({.args = {"--format", "html", "-j", "4"}, .cwd = dir.root()});
  // Four workers must give the same bytes as one.
  EXPECT_EQ(one.out, four.out);

  const Json data = page_data(one.out);
  ASSERT_TRUE(data.is_object());
  // Listed rows are arrays: index 3 holds the name, 4 the score, 10 the increments and 0 an index
  // into `files`.
  ASSERT_EQ(data["listed"].size(), 2u);  // the breaches only
  EXPECT_EQ(data["listed"][0][3], "Route");
  EXPECT_EQ(data["listed"][0][4], 18);
  EXPECT_EQ(data["listed"][0][10].size(), 18u);  // its increments
  EXPECT_EQ(data["files"][data["listed"][1][0].get<std::size_t>()][0], "svc/" + kHostile);
  EXPECT_EQ(data["sources"].size(), 2u);

  // The hostile name must be escaped everywhere, data included, so no raw `<img` survives.
  EXPECT_EQ(one.out.find("<img"), std::string::npos);
  const std::string markup = own_markup(one.out);
  EXPECT_EQ(markup.find("http://"), std::string::npos);
  EXPECT_EQ(markup.find("https://"), std::string::npos);
  EXPECT_NE(one.out.find("https://example.com/docs"), std::string::npos);  // as source text
}

TEST(Html, TakesTheOptionsOfEveryFormat) {
  ScratchDir dir;
  write_workspace(dir);
  const Outcome all =
      run_linter({.args = {"--format", "html", "--all", "--explain"}, .cwd = dir.root()});
  EXPECT_EQ(all.status, 1);
  // --all adds the two units within the threshold to the two breaches.
  EXPECT_EQ(page_data(all.out)["listed"].size(), 4u);
  const Outcome clean =
      run_linter({.args = {"--format", "html", "--over", "50"}, .cwd = dir.root()});
  EXPECT_EQ(clean.status, 0);
  EXPECT_EQ(clean.err, "");
  EXPECT_EQ(page_data(clean.out)["listed"].size(), 0u);
}

TEST(Html, StandardInputHasNoSourceView) {
  ScratchDir dir;
  dir.write("a.go", "package p\n");  // the buffer, not this file, is scored
  const Outcome outcome =
      run_linter({.args = {"--format", "html", "--stdin", "--stdin-path", "a.go"},
                  .cwd = dir.root(),
                  .stdin_bytes = go_file({go_func("Buffered", 20)})});
  EXPECT_EQ(outcome.status, 1);
  const Json data = page_data(outcome.out);
  ASSERT_TRUE(data.is_object());
  EXPECT_EQ(data["listed"][0][3], "Buffered");
  // A buffer from standard input has no file to show, so the page carries no source and a flag
  // instead.
  EXPECT_EQ(data["sources"], Json::array());
  EXPECT_EQ(data["standardInput"], true);
}

}  // namespace
}  // namespace marlox::e2e
