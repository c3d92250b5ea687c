#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace marlox::lsp {

// The largest message body the server reads; a larger one is skipped whole and answered
// with an error, so that a runaway client cannot make the server hold unbounded memory.
inline constexpr std::size_t kMaxMessageBytes = 64u << 20;
// The longest header block (all header lines together) before the block counts as broken.
inline constexpr std::size_t kMaxHeaderBytes = 8u << 10;

// A header block that could not be read; the reader has already skipped past it.
struct FrameError {
  std::string message;
};

using Frame = std::variant<std::string, FrameError>;

// Cuts a byte stream into `Content-Length` framed message bodies. Bytes are pushed in as
// they arrive, in pieces of any size; complete frames are taken out with `next`.
class FrameReader {
 public:
  void feed(std::string_view bytes);
  // The next complete body or header error, or nothing until more bytes arrive.
  std::optional<Frame> next();
  // Whether bytes of an unfinished frame are held.
  bool partial() const { return buffer_.size() > start_ || skipping_ > 0 || body_.has_value(); }

 private:
  std::optional<Frame> read_header();
  std::optional<Frame> read_body();

  std::string buffer_;
  std::size_t start_ = 0;            // where unread bytes of `buffer_` begin
  std::optional<std::size_t> body_;  // the length of the body being read
  std::size_t skipping_ = 0;         // bytes of an oversized body still to drop
};

// The header and body of one outgoing message.
std::string frame(std::string_view body);

// The value of a `Content-Length` header block, or the reason it is unusable.
std::variant<std::size_t, std::string> content_length(std::string_view headers);

}  // namespace marlox::lsp
