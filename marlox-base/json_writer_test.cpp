/*
 * Checks that streaming a document through JsonWriter yields the same bytes as dumping it whole.
 * The helper streamed opens the top-level object itself, opens array members and objects marked
 * "streamed", and feeds everything below them through the writer's scalar and whole-value calls.
 * It runs over a CountingSink that tallies the sink writes. Other tests cover block output,
 * finishing with containers still open, the lines layout, and stopping after the first write
 * error.
 */
#include "marlox-base/json_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "marlox-base/failing_sink_testing.h"

namespace marlox {
namespace {

using Json = JsonWriter::Json;
using Layout = JsonWriter::Layout;

// The reference bytes. Compact layout dumps on one line; any other layout is treated as pretty,
// with a two-space indent and a closing line break. That is why only pretty and compact are
// compared through it.
std::string whole(const Json& document, Layout layout) {
  if (layout == Layout::compact) {
    return document.dump(-1, ' ', false, Json::error_handler_t::replace);
  }
  return document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

// Counts the writes that reach it.
class CountingSink final : public TextSink {
 public:
  std::error_code write(std::string_view text) override {
    ++writes;
    // Each write is counted before it is passed on, so the count also includes a final write of an
    // empty buffer.
    return inner.write(text);
  }
  StringSink inner;
  int writes = 0;
};

// Streams `document` with its top-level object and the arrays of its members opened here
// and everything below them given as pieces, the way the reports stream theirs.
std::string streamed(const Json& document, Layout layout, int* writes = nullptr) {
  CountingSink sink;
  {
    // The writer lives in its own scope and is finished inside it, so every byte has reached the
    // sink before the sink's text is taken.
    JsonWriter out(layout, sink);
    out.open_object();
    for (const auto& [key, value] : document.items()) {
      // Array elements go through the cheapest fitting call: strings through text, integers
      // through number, and everything else through element as a whole value.
      if (value.is_array()) {
        out.open_array(key);
        for (const Json& element : value) {
          if (element.is_string()) {
            out.text(element.get_ref<const std::string&>());
          } else if (element.is_number_integer()) {
            out.number(element.get<std::int64_t>());
          } else {
            out.element(element);
          }
        }
        out.close();
      } else if (value.is_object() && value.contains("streamed")) {
        out.open_object(key);
        for (const auto& [inner, piece] : value.items()) {
          if (piece.is_string()) {
            out.text_member(inner, piece.get_ref<const std::string&>());
          } else if (piece.is_number_unsigned()) {
            out.number_member(inner, piece.get<std::uint64_t>());
          } else {
            out.member(inner, piece);
          }
        }
        out.close();
      } else {
        out.member(key, value);
      }
    }
    EXPECT_FALSE(out.finish());
  }
  if (writes) *writes = sink.writes;
  return sink.inner.take();
}

TEST(JsonWriter, GivesTheBytesOfTheWholeDumpInEitherLayout) {
  const Json nested = Json::parse(R"({"a": {"b": [1, {"c": []}, {}], "d": null}, "e": true})");
  // The cases cover empty containers, nesting inside dumped values, escapes, line breaks inside
  // strings and keys, invalid UTF-8, and the largest uint64 written through number_member.
  const struct {
    const char* name;
    Json document;
  } cases[] = {
      {"empty document", Json::object()},
      {"empty containers", Json::parse(R"({"o": {}, "list": []})")},
      {"scalars", Json::parse(R"({"n": 3, "s": "x", "t": false, "z": null})")},
      {"nested pieces in an array", Json{{"list", Json::array({nested, nested, 7})}}},
      {"an object opened by the stream",
       Json{{"o", Json{{"streamed", 1}, {"inner", nested}}}, {"after", 2}}},
      // Escapes, control characters, a line break and bytes that are not UTF-8.
      {"strings", Json{{"list", Json::array({"a\nb\t\"q\"\\", std::string("bad \xff byte"),
                                             std::string("\x01 ok \xc3\xa9")})},
                       {"k\ney", "v"}}},
      // The same written as scalar members, and the numbers a record holds.
      {"scalar members", Json{{"o", Json{{"streamed", 0u},
                                         {"plain", "src/a.go"},
                                         {"escaped", "a\nb\t\"q\"\\"},
                                         {"not UTF-8", std::string("bad \xff byte")},
                                         {"UTF-8", std::string("\x01 ok \xc3\xa9")},
                                         {"largest", std::numeric_limits<std::uint64_t>::max()}}}}},
  };
  for (const auto& c : cases) {
    // Lines layout is left out, since whole has no form for it.
    for (const Layout layout : {Layout::pretty, Layout::compact}) {
      EXPECT_EQ(streamed(c.document, layout), whole(c.document, layout)) << c.name;
    }
  }
}

// More than one block of output, so that it leaves in several writes.
TEST(JsonWriter, LongDocumentsLeaveInBlocks) {
  Json list = Json::array();
  // Twenty thousand small objects take well over 200 KiB pretty-printed, so the output must cross
  // several 64 KiB blocks.
  for (int i = 0; i < 20000; ++i) list.push_back(Json{{"path", "dir/file.go"}, {"line", i}});
  const Json document{{"findings", list}, {"end", 1}};
  int writes = 0;
  const std::string out = streamed(document, Layout::pretty, &writes);
  EXPECT_GT(out.size(), 200u * 1024);
  EXPECT_GT(writes, 2);
  EXPECT_EQ(out, whole(document, Layout::pretty));
}

TEST(JsonWriter, FinishClosesWhatIsOpen) {
  StringSink sink;
  JsonWriter out(Layout::pretty, sink);
  out.open_object();
  out.open_array("runs");
  out.open_object();
  out.member("a", 1);
  EXPECT_FALSE(out.finish());
  // finish closes the inner object, then the array, then the top-level object, each on its own
  // line at its parent's indent, and ends with a line break.
  EXPECT_EQ(sink.text(), "{\n  \"runs\": [\n    {\n      \"a\": 1\n    }\n  ]\n}\n");
}

// Each value outside a container is one compact line, whether given whole or in pieces;
// what finish closes ends its line too.
TEST(JsonWriter, LinesAreCompactDocumentsEachEndingItsLine) {
  const Json first = Json::parse(R"({"message": "a\nb", "range": {"start": {"line": 3}}})");
  StringSink sink;
  JsonWriter out(Layout::lines, sink);
  out.element(first);
  out.open_object();
  // The 0xFF byte leaves as U+FFFD (EF BF BD), as the expected line shows.
  out.text_member("path", std::string("bad \xff byte"));
  out.open_array("list");
  out.number(1);
  out.close();
  out.close();
  out.text("plain");
  // Left open on purpose: finish closes it, and close's end_entry ends this last line.
  out.open_object();
  out.number_member("open", 1);
  EXPECT_FALSE(out.finish());
  EXPECT_EQ(sink.text(), whole(first, Layout::compact) + "\n" +
                             "{\"path\":\"bad \xef\xbf\xbd byte\",\"list\":[1]}\n"
                             "\"plain\"\n{\"open\":1}\n");
}

TEST(JsonWriter, TheFirstWriteErrorIsKeptAndNothingMoreIsWritten) {
  testing::FailingSink sink;
  JsonWriter out(Layout::pretty, sink);
  out.open_object();
  // About a megabyte of members, so blocks fill long before finish. The test expects only the
  // first write to reach the sink and its broken_pipe error to come back from finish.
  for (int i = 0; i < 10000; ++i) out.member("k", std::string(100, 'x'));
  EXPECT_EQ(out.finish(), std::errc::broken_pipe);
  EXPECT_EQ(sink.writes, 1);
}

}  // namespace
}  // namespace marlox
