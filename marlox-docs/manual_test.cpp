/*
 * Tests the roff output: roff_text's escapes case by case, and manual_page on command tables built
 * by hand, searched for exact fragments, so the wrapping width, escapes and option paragraphs are
 * pinned down byte for byte.
 */
#include "marlox-docs/manual.h"

#include <gtest/gtest.h>

namespace marlox {
namespace {

TEST(RoffText, EscapesWhatRoffWouldRead) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain words", "plain words"},
      {"--format", "\\-\\-format"},
      {"a\\b", "a\\eb"},
      {".starts with a dot", "\\&.starts with a dot"},
      {"'starts with a quote", "\\&'starts with a quote"},
      {"`json` is what editors read", "\\fBjson\\fR is what editors read"},
      {"`php=15`, `go`", "\\fBphp=15\\fR, \\fBgo\\fR"},
      {"an `open quote", "an \\fBopen quote\\fR"},
  };
  // An unclosed backtick is closed with \fR at the end, so bold never runs past the text.
  for (const auto& [text, roff] : cases) EXPECT_EQ(roff_text(text), roff) << text;
}

TEST(ManualPage, LongDescriptionsAreWrappedWithoutMakingRequests) {
  OptionEntry option;
  option.long_names = {"long"};
  // The paragraph text is this description plus a dot. The 78 a's fill a line, since adding " .b"
  // would make 81 bytes, over 79; the 91-byte word of c's cannot join .b and stands alone
  // unbroken, so .b gets a line of its own and is protected with \&.
  option.description = std::string(78, 'a') + " .b " + std::string(90, 'c');
  std::string page =
      manual_page(CommandTable{"tool", "A tool", {option}}, {"1", "2026-01-02", "Go and Vue"});
  std::string expected = ".TP\n\\fB\\-\\-long\\fR\n" + std::string(78, 'a') + "\n\\&.b\n" +
                         std::string(90, 'c') + ".\n";
  EXPECT_NE(page.find(expected), std::string::npos) << page;
}

TEST(ManualPage, OptionsWithValuesDefaultsAndRepeats) {
  CommandTable table{"tool", "A tool", {}};
  OptionEntry format;
  format.long_names = {"format"};
  format.value_name = "FORMAT";
  format.values = {"text", "json", "sarif"};
  format.default_value = "text";
  format.description = "Output format";
  OptionEntry jobs;
  jobs.short_names = {"j"};
  jobs.long_names = {"jobs"};
  jobs.value_name = "N";
  jobs.repeatable = true;
  jobs.description = "Workers";
  OptionEntry paths;
  paths.positional = true;
  paths.value_name = "PATHS";
  paths.description = "Files";
  table.options = {format, jobs, paths};

  std::string page = manual_page(table, {"1.2.3", "2026-01-02", "Go and Vue"});
  EXPECT_NE(page.find(".TH TOOL 1 2026-01-02 \"tool 1.2.3\" \"User Commands\"\n"),
            std::string::npos);
  EXPECT_NE(page.find(".SH NAME\ntool \\- a tool\n"), std::string::npos);
  EXPECT_NE(page.find("[\\fIOPTIONS\\fR] [\\fIPATHS\\fR ...]\n"), std::string::npos);
  // Escapes count toward the 79 bytes: the line up to Default: is 72, and the 11-byte \fBtext\fR.
  // would make 84, so it wraps.
  EXPECT_NE(page.find(".TP\n\\fB\\-\\-format\\fR \\fIFORMAT\\fR\nOutput format. FORMAT is "
                      "\\fBtext\\fR, \\fBjson\\fR or \\fBsarif\\fR. Default:\n\\fBtext\\fR.\n"),
            std::string::npos)
      << page;
  EXPECT_NE(page.find(".TP\n\\fB\\-j\\fR, \\fB\\-\\-jobs\\fR \\fIN\\fR\nWorkers. May be given "
                      "more than once.\n"),
            std::string::npos)
      << page;
  EXPECT_NE(page.find(".TP\n\\fIPATHS\\fR ...\nFiles.\n"), std::string::npos) << page;
  // The line ending in "by how" is 77 bytes; adding " hard" would make 82.
  EXPECT_NE(page.find(".B marlox-lint\nscores every function, method and function literal of Go "
                      "and Vue files by how\nhard its"),
            std::string::npos)
      << page;
}

}  // namespace
}  // namespace marlox
