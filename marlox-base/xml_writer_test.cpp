/*
 * Checks that xml_escaped turns any input into well-formed character data, both in element text
 * and in attributes. It also checks that XmlWriter puts nested elements on lines of their own and
 * stops at the first failed write. The escape cases run as a table, and each input is checked both
 * ways.
 */
#include "marlox-base/xml_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "marlox-base/failing_sink_testing.h"

namespace marlox {
namespace {

struct EscapeCase {
  std::string name;
  std::string text;
  std::string in_text;       // as element text
  std::string in_attribute;  // as an attribute value
};

TEST(XmlEscaped, EveryTextBecomesWellFormedCharacterData) {
  // The controls input is built with explicit lengths because a NUL inside a literal would end it.
  // In invalid_utf8, the lone \xff and the \xc3 not followed by a continuation byte each become
  // one U+FFFD, and the '(' after them survives.
  const std::vector<EscapeCase> cases = {
      {"plain", "a.go", "a.go", "a.go"},
      {"markup", "<a href=\"x\">&'</a>", "&lt;a href=\"x\"&gt;&amp;'&lt;/a&gt;",
       "&lt;a href=&quot;x&quot;&gt;&amp;'&lt;/a&gt;"},
      // Attribute-value normalisation would turn these into spaces; a parser turns a
      // carriage return in text into a line feed.
      {"white_space", "a\tb\nc\rd", "a\tb\nc&#13;d", "a&#9;b&#10;c&#13;d"},
      // XML 1.0 allows no other C0 control character, not even as a reference.
      {"controls", std::string("x\x01y\x1b\x1f", 5) + std::string(1, '\0'),
       "x\u2401y\u241b\u241f\u2400", "x\u2401y\u241b\u241f\u2400"},
      {"invalid_utf8", "a\xff\xc3(b", "a\uFFFD\uFFFD(b", "a\uFFFD\uFFFD(b"},
      {"noncharacters", "\uFFFE\uFFFF", "\uFFFD\uFFFD", "\uFFFD\uFFFD"},
      {"unicode_kept", "caf\u00e9 \u2028 \U0001F600 \u0085", "caf\u00e9 \u2028 \U0001F600 \u0085",
       "caf\u00e9 \u2028 \U0001F600 \u0085"},
  };
  for (const EscapeCase& c : cases) {
    EXPECT_EQ(xml_escaped(c.text, false), c.in_text) << c.name;
    EXPECT_EQ(xml_escaped(c.text, true), c.in_attribute) << c.name;
  }
}

TEST(XmlWriter, ElementsOnLinesOfTheirOwnClosedByFinish) {
  StringSink sink;
  XmlWriter out(sink);
  out.open("suites", {{"name", "a&b"}, {"tests", "2"}});
  out.open("suite");
  out.empty("case", {{"name", "x\ny"}});
  out.text_element("failure", {{"message", "m"}}, "line 1\nline <2>");
  // A false error code means every write succeeded. finish also closes suite and suites, which the
  // calls above left open.
  EXPECT_FALSE(out.finish());
  EXPECT_EQ(sink.text(),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<suites name=\"a&amp;b\" tests=\"2\">\n"
            "  <suite>\n"
            "    <case name=\"x&#10;y\"/>\n"
            "    <failure message=\"m\">line 1\nline &lt;2&gt;</failure>\n"
            "  </suite>\n"
            "</suites>\n");
}

TEST(XmlWriter, TheFirstWriteErrorIsKeptAndNothingMoreIsWritten) {
  testing::FailingSink sink;
  XmlWriter out(sink);
  out.open("a");
  // About a megabyte of elements, far more than one block, so several flushes would reach the sink
  // unless the writer stops after the first failure.
  for (int i = 0; i < 10000; ++i) out.empty("b", {{"v", std::string(100, 'x')}});
  EXPECT_EQ(out.finish(), std::errc::broken_pipe);
  EXPECT_EQ(sink.writes, 1);
}

}  // namespace
}  // namespace marlox
