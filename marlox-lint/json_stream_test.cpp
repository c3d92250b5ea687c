/*
 * Checks that JsonStream, fed piece by piece, writes exactly the bytes of dumping the whole
 * document at once. `streamed` rebuilds a document through the stream's calls while standard
 * output is captured. `whole` gives the expected bytes with the same indent, ensure_ascii off and
 * replace error handler as the stream's own dump. Further tests cover output longer than one
 * block, finish closing what is still open, and a write error kept until finish.
 */
#include "marlox-lint/json_stream.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <limits>
#include <string>

#include "marlox-lint/capture_for_test.h"

namespace marlox {
namespace {

using Json = JsonStream::Json;

// finish ends the document with one line break, so the reference gets one too.
std::string whole(const Json& document) {
  return document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

// Streams `document` with its top-level object and the arrays of its members opened here
// and everything below them given as pieces, the way the reports stream theirs.
std::string streamed(const Json& document) {
  // finish runs inside the lambda, so its last block is written before the capture ends.
  return testing::capture_stdout([&] {
    JsonStream out;
    out.open_object();
    for (const auto& [key, value] : document.items()) {
      if (value.is_array()) {
        out.open_array(key);
        for (const Json& element : value) out.element(element);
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
    // An empty error_code, meaning every write succeeded, converts to false.
    EXPECT_FALSE(out.finish());
  });
}

TEST(JsonStream, GivesTheBytesOfTheWholeDump) {
  // Containers below the pieces, empty ones included, make append_value re-indent every line of a
  // multi-line dump to the depth it is placed at.
  const Json nested = Json::parse(R"({"a": {"b": [1, {"c": []}, {}], "d": null}, "e": true})");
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
  // Bytes that are not UTF-8 take the replace handler in both dumps, and the key holding a line
  // break takes append_text's fallback to a full dump.
  for (const auto& c : cases) {
    EXPECT_EQ(streamed(c.document), whole(c.document)) << c.name;
  }
}

// More than one block of output, so that it leaves in several writes.
TEST(JsonStream, LongDocumentsLeaveInBlocks) {
  Json list = Json::array();
  // At dozens of bytes per record, 20000 records pass 200 KiB, several times the 64 KiB block, so
  // flush_when_full writes more than once before finish.
  for (int i = 0; i < 20000; ++i) list.push_back(Json{{"path", "dir/file.go"}, {"line", i}});
  const Json document{{"findings", list}, {"end", 1}};
  const std::string out = streamed(document);
  EXPECT_GT(out.size(), 200u * 1024);
  EXPECT_EQ(out, whole(document));
}

// Three containers are left open, each with one entry, so finish closes them innermost first and
// puts each bracket on its own line at the enclosing indent.
TEST(JsonStream, FinishClosesWhatIsOpen) {
  const std::string out = testing::capture_stdout([] {
    JsonStream out;
    out.open_object();
    out.open_array("runs");
    out.open_object();
    out.member("a", 1);
    EXPECT_FALSE(out.finish());
  });
  EXPECT_EQ(out, "{\n  \"runs\": [\n    {\n      \"a\": 1\n    }\n  ]\n}\n");
}

TEST(JsonStream, AWriteErrorIsKept) {
  ::signal(SIGPIPE, SIG_IGN);  // as the program does
  // With SIGPIPE ignored and the read end closed, writes to the pipe fail with EPIPE instead of
  // ending the process.
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  ::close(pipe_ends[0]);
  // Standard output is saved and pointed at the pipe, then restored before the check so the test's
  // own output still arrives.
  const int saved = ::dup(STDOUT_FILENO);
  ::dup2(pipe_ends[1], STDOUT_FILENO);
  std::error_code error;
  {
    JsonStream out;
    out.open_object();
    // About 1 MB of members passes the block size, so the error comes from a flush mid-stream and
    // must last until finish returns it.
    for (int i = 0; i < 10000; ++i) out.member("k", std::string(100, 'x'));
    error = out.finish();
  }
  ::dup2(saved, STDOUT_FILENO);
  ::close(saved);
  ::close(pipe_ends[1]);
  EXPECT_EQ(error, std::errc::broken_pipe);
}

}  // namespace
}  // namespace marlox
