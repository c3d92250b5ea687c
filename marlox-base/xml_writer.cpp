/*
 * Writes indented XML into a buffer that goes to a TextSink in blocks. Each element starts on a
 * new line, indented by the number of open elements; open pushes a tag name, and close and finish
 * pop it. Text and attribute values pass through xml_escaped, which decodes UTF-8 and replaces
 * what XML cannot carry. Once a sink write fails, later blocks are dropped and finish returns that
 * first error.
 */
#include "marlox-base/xml_writer.h"

#include "marlox-base/utf8.h"

namespace marlox {
namespace {

constexpr std::size_t kIndent = 2;
// A 64 KiB threshold, checked only after whole elements, so a block may pass it by one element.
constexpr std::size_t kBlockBytes = std::size_t{64} << 10;
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// The escape of an ASCII character, or nothing when it stands for itself.
std::string_view ascii_escape(char c, bool attribute) {
  switch (c) {
    case '&':
      return "&amp;";
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    case '\r':
      // A carriage return is escaped everywhere, since XML parsers normalize a literal one away as
      // a line ending.
      return "&#13;";
    case '"':
      return attribute ? "&quot;" : "";
    case '\t':
      // Inside attributes, literal tabs and newlines would be normalized to spaces by a parser, so
      // they are escaped there.
      return attribute ? "&#9;" : "";
    case '\n':
      return attribute ? "&#10;" : "";
    default:
      return "";
  }
}

bool is_forbidden_control(char32_t c) {
  return c < 0x20 && c != '\t' && c != '\n' && c != '\r';
}

void append_character(std::string& out, std::string_view bytes, const Utf8Step& step,
                      bool attribute) {
  // Ill-formed bytes and the noncharacters U+FFFE and U+FFFF become U+FFFD.
  if (!step.value || *step.value == 0xFFFE || *step.value == 0xFFFF) {
    out += kReplacement;
  } else if (is_forbidden_control(*step.value)) {
    // Maps a control character to its visible symbol at U+2400 plus its value, e.g. U+0001 becomes
    // U+2401.
    append_utf8(out, 0x2400 + *step.value);
  } else if (const std::string_view escape = ascii_escape(bytes[0], attribute); !escape.empty()) {
    out += escape;
  } else {
    out += bytes.substr(0, step.length);
  }
}

}  // namespace

std::string xml_escaped(std::string_view text, bool attribute) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const Utf8Step step = decode_utf8(text, at);
    append_character(out, text.substr(at), step, attribute);
    at += step.length;
  }
  return out;
}

XmlWriter::XmlWriter(TextSink& sink) : sink_(sink) {
  buffer_ = R"(<?xml version="1.0" encoding="UTF-8"?>)";
}

void XmlWriter::start_tag(std::string_view tag, Attributes attributes) {
  buffer_ += '\n';
  buffer_.append(kIndent * open_.size(), ' ');
  buffer_ += '<';
  buffer_ += tag;
  for (const XmlAttribute& attribute : attributes) {
    buffer_ += ' ';
    buffer_ += attribute.name;
    buffer_ += "=\"";
    buffer_ += xml_escaped(attribute.value, true);
    buffer_ += '"';
  }
}

void XmlWriter::open(std::string_view tag, Attributes attributes) {
  start_tag(tag, attributes);
  buffer_ += '>';
  // Open does not flush, so flushing happens only after an element is complete.
  open_.emplace_back(tag);
}

void XmlWriter::empty(std::string_view tag, Attributes attributes) {
  start_tag(tag, attributes);
  buffer_ += "/>";
  flush_when_full();
}

void XmlWriter::text_element(std::string_view tag, Attributes attributes, std::string_view text) {
  start_tag(tag, attributes);
  buffer_ += '>';
  buffer_ += xml_escaped(text, false);
  buffer_ += "</";
  buffer_ += tag;
  buffer_ += '>';
  flush_when_full();
}

void XmlWriter::close() {
  if (open_.empty()) return;
  buffer_ += '\n';
  // The closing tag is indented like its start tag, written when one fewer element was open.
  buffer_.append(kIndent * (open_.size() - 1), ' ');
  buffer_ += "</";
  buffer_ += open_.back();
  buffer_ += '>';
  open_.pop_back();
  flush_when_full();
}

void XmlWriter::flush_when_full() {
  if (buffer_.size() < kBlockBytes) return;
  // The buffer is cleared even after an error, so memory does not grow while output is dropped.
  if (!error_) error_ = sink_.write(buffer_);
  buffer_.clear();
}

std::error_code XmlWriter::finish() {
  while (!open_.empty()) close();
  buffer_ += '\n';
  if (!error_) error_ = sink_.write(buffer_);
  buffer_.clear();
  return error_;
}

}  // namespace marlox
