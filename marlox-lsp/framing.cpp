/*
 * Splits an incoming byte stream into `Content-Length` framed bodies and frames outgoing ones.
 * `FrameReader` keeps one growing buffer with a read cursor `start_`. `feed` appends bytes, and
 * `next` alternates between reading a header block, which sets `body_` to the declared length, and
 * reading that many bytes as a body. An oversized body is never buffered: its remaining length is
 * counted down in `skipping_`, and `next` yields nothing until all of it has been dropped.
 */
#include "marlox-lsp/framing.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "marlox-base/text.h"

namespace marlox::lsp {

namespace {

constexpr std::string_view kHeaderEnd = "\r\n\r\n";
constexpr std::string_view kLengthField = "content-length";

// Header names match in any case, so "content-length" counts too; the casts keep negative `char`
// values away from `tolower`.
bool equals_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// The optional white space around a header's name and value.
constexpr std::string_view kHeaderSpace = " \t";

std::variant<std::size_t, std::string> parse_length(std::string_view value) {
  std::size_t length = 0;
  // `from_chars` rejects a sign, leading space and overflow, and the `end` check rejects trailing
  // bytes: "12x" stops at `x` and fails.
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), length);
  if (error != std::errc() || end != value.data() + value.size() || value.empty()) {
    return "`Content-Length` is not a number";
  }
  return length;
}

}  // namespace

// Splits on CRLF, and a last line without one is taken whole. Any line without a colon fails the
// whole block, other headers are ignored, and when the length appears twice the last one wins.
std::variant<std::size_t, std::string> content_length(std::string_view headers) {
  std::optional<std::size_t> length;
  while (!headers.empty()) {
    const std::size_t end = headers.find("\r\n");
    const std::string_view line = headers.substr(0, end);
    // With no CRLF left, the rest was the last line, so the loop ends.
    headers = end == std::string_view::npos ? std::string_view() : headers.substr(end + 2);
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return "header line without a colon";
    if (!equals_ignoring_case(trim(line.substr(0, colon), kHeaderSpace), kLengthField)) continue;
    auto parsed = parse_length(trim(line.substr(colon + 1), kHeaderSpace));
    if (auto* error = std::get_if<std::string>(&parsed)) return *error;
    length = std::get<std::size_t>(parsed);
  }
  if (!length) return std::string("header without `Content-Length`");
  return *length;
}

// Bytes of an oversized body are dropped before they reach the buffer. When every buffered byte
// has been read, the buffer is cleared rather than erased, which moves nothing.
void FrameReader::feed(std::string_view bytes) {
  if (skipping_ > 0) {
    const std::size_t dropped = std::min(skipping_, bytes.size());
    skipping_ -= dropped;
    bytes.remove_prefix(dropped);
  }
  if (start_ > 0 && start_ == buffer_.size()) {
    buffer_.clear();
    start_ = 0;
  }
  buffer_.append(bytes);
}

std::optional<Frame> FrameReader::next() {
  // While skipping, the buffer holds nothing unread, because `read_header` consumed all of it when
  // it started the skip.
  if (skipping_ > 0) return std::nullopt;
  std::optional<Frame> frame = body_ ? read_body() : read_header();
  // Read bytes are erased only once they make up at least half the buffer, so each byte is moved a
  // bounded number of times. With a buffer of 100 bytes, `start_` 60 compacts and `start_` 30 does
  // not.
  if (start_ > 0 && start_ * 2 >= buffer_.size()) {
    buffer_.erase(0, start_);
    start_ = 0;
  }
  return frame;
}

std::optional<Frame> FrameReader::read_header() {
  const std::string_view unread = std::string_view(buffer_).substr(start_);
  const std::size_t end = unread.find(kHeaderEnd);
  if (end == std::string_view::npos) {
    // Only the bytes past the cursor count, so a short header behind earlier frames still waits.
    // Past the limit the error is reported once, and the last three bytes are kept because
    // "\r\n\r\n" may straddle the next feed.
    if (unread.size() <= kMaxHeaderBytes) return std::nullopt;
    // Keep the last bytes: they may begin the end of the block.
    start_ = buffer_.size() - (kHeaderEnd.size() - 1);
    return FrameError{"header longer than " + std::to_string(kMaxHeaderBytes) + " bytes"};
  }
  // The cursor moves past the header before it is parsed, so a broken header is skipped and the
  // next call starts after it.
  start_ += end + kHeaderEnd.size();
  auto length = content_length(unread.substr(0, end));
  if (auto* error = std::get_if<std::string>(&length)) return FrameError{*error};
  const std::size_t bytes = std::get<std::size_t>(length);
  // The part of the body already held is consumed, and the rest goes to `skipping_`. For limit+1
  // declared bytes with 10 held, `start_` grows by 10 and `skipping_` becomes limit+1-10.
  if (bytes > kMaxMessageBytes) {
    const std::size_t held = std::min(bytes, buffer_.size() - start_);
    start_ += held;
    skipping_ = bytes - held;
    return FrameError{"message of " + std::to_string(bytes) + " bytes is over the limit of " +
                      std::to_string(kMaxMessageBytes)};
  }
  // The length is kept so that later calls go straight to `read_body` while the body is
  // incomplete.
  body_ = bytes;
  return read_body();
}

std::optional<Frame> FrameReader::read_body() {
  if (buffer_.size() - start_ < *body_) return std::nullopt;
  std::string body = buffer_.substr(start_, *body_);
  start_ += *body_;
  body_.reset();
  return Frame(std::move(body));
}

// The length counts bytes, not characters.
std::string frame(std::string_view body) {
  std::string out = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  out += body;
  return out;
}

}  // namespace marlox::lsp
