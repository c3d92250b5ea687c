/*
 * Tests `FrameReader` by feeding streams in pieces of several sizes. They check that mixed-case
 * and extra headers are read, that broken headers give their error, and that oversized bodies and
 * endless headers are cut off. After each error, reading must resume at the next message.
 */
#include "marlox-lsp/framing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace marlox::lsp {
namespace {

// Everything the reader yields for `stream` fed in pieces of `piece` bytes.
std::vector<Frame> read_all(std::string_view stream, std::size_t piece) {
  // Drains the reader after every feed, as the serving loop does; `substr` shortens the last
  // piece.
  FrameReader reader;
  std::vector<Frame> frames;
  for (std::size_t at = 0; at < stream.size(); at += piece) {
    reader.feed(stream.substr(at, piece));
    while (auto frame = reader.next()) frames.push_back(std::move(*frame));
  }
  return frames;
}

// Errors become "error: " text, so that bodies and errors compare as strings.
std::string body_of(const Frame& frame) {
  const auto* body = std::get_if<std::string>(&frame);
  return body ? *body : "error: " + std::get<FrameError>(frame).message;
}

TEST(FrameReader, ReadsBodiesWhateverPiecesTheyArriveIn) {
  // Combines a lowercase header name, an extra header and a two-byte UTF-8 body, whose length must
  // count bytes.
  const std::string stream = frame("{\"a\":1}") +
                             "content-length: 2\r\nContent-Type: application/json\r\n\r\n{}" +
                             frame("\xc3\xa9");
  // Pieces of 1 split "\r\n\r\n" across feeds, while 1000 delivers the whole stream at once.
  for (std::size_t piece : {1u, 3u, 7u, 1000u}) {
    const std::vector<Frame> frames = read_all(stream, piece);
    ASSERT_EQ(frames.size(), 3u) << piece;
    EXPECT_EQ(body_of(frames[0]), "{\"a\":1}");
    EXPECT_EQ(body_of(frames[1]), "{}");
    EXPECT_EQ(body_of(frames[2]), "\xc3\xa9");
  }
}

TEST(FrameReader, BrokenHeadersAreReportedAndSkipped) {
  struct Case {
    std::string header;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"Content-Type: x\r\n\r\n", "header without `Content-Length`"},
      {"Content-Length: twelve\r\n\r\n", "`Content-Length` is not a number"},
      {"Content-Length: -1\r\n\r\n", "`Content-Length` is not a number"},
      {"Content-Length: 99999999999999999999999\r\n\r\n", "`Content-Length` is not a number"},
      {"garbage\r\n\r\n", "header line without a colon"},
  };
  for (const Case& c : cases) {
    // A piece size of 5 splits each header, and a valid frame follows to show that reading
    // recovers.
    const std::vector<Frame> frames = read_all(c.header + frame("{}"), 5);
    ASSERT_EQ(frames.size(), 2u) << c.header;
    EXPECT_EQ(body_of(frames[0]), "error: " + c.error);
    EXPECT_EQ(body_of(frames[1]), "{}") << "the next message is read again";
  }
}

TEST(FrameReader, OversizedBodyIsSkippedWithoutBeingHeld) {
  FrameReader reader;
  // A length one over the limit gives the error before any body byte arrives.
  reader.feed("Content-Length: " + std::to_string(kMaxMessageBytes + 1) + "\r\n\r\n");
  auto first = reader.next();
  ASSERT_TRUE(first);
  EXPECT_TRUE(std::holds_alternative<FrameError>(*first));
  const std::string chunk(1 << 20, 'x');
  // Feeds exactly limit+1 bytes: 64 full 1 MiB chunks, then a final single byte. `next` stays
  // empty throughout.
  for (std::size_t fed = 0; fed <= kMaxMessageBytes; fed += chunk.size()) {
    const std::size_t left = kMaxMessageBytes + 1 - fed;
    reader.feed(std::string_view(chunk).substr(0, std::min(left, chunk.size())));
    EXPECT_FALSE(reader.next());
  }
  // The frame is read whole only if exactly the declared bytes were skipped.
  reader.feed(frame("{}"));
  auto next = reader.next();
  ASSERT_TRUE(next);
  EXPECT_EQ(body_of(*next), "{}");
}

TEST(FrameReader, EndlessHeaderIsCutOff) {
  FrameReader reader;
  // Ten bytes over the header limit, with no terminator.
  reader.feed(std::string(kMaxHeaderBytes + 10, 'h'));
  auto frame_read = reader.next();
  ASSERT_TRUE(frame_read);
  EXPECT_TRUE(std::holds_alternative<FrameError>(*frame_read));
  // The three kept bytes join the terminator as one more header without a colon, so an extra error
  // may precede "[]", and only the last body is checked.
  reader.feed("\r\n\r\n" + frame("[]"));
  std::vector<std::string> bodies;
  while (auto more = reader.next()) bodies.push_back(body_of(*more));
  ASSERT_FALSE(bodies.empty());
  EXPECT_EQ(bodies.back(), "[]");
}

}  // namespace
}  // namespace marlox::lsp
