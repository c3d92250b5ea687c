#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "marlox-base/sink.h"

namespace marlox {

// `text` as XML 1.0 character data, well-formed whatever it holds: & < > escaped, and in an
// attribute also quotes and the white space that attribute-value normalisation would turn
// into spaces (tab, line feed, carriage return), as character references. A carriage return
// is a reference in element text too, which a parser would otherwise turn into a line feed.
// XML 1.0 has no way to carry the other C0 control characters, not even as references: each
// is replaced by its picture (U+2400 + code, so U+0001 reads "␁"); undecodable bytes and
// the noncharacters U+FFFE and U+FFFF become U+FFFD.
std::string xml_escaped(std::string_view text, bool attribute);

struct XmlAttribute {
  std::string_view name;
  std::string_view value;  // any text: escaped when written
};

// Writes one XML document element by element: the declaration, then each element on a
// line of its own, indented two spaces per level. Output goes to the sink in blocks, each
// ending between two elements; the first write error stops all further output and is kept
// for `finish`.
class XmlWriter {
 public:
  using Attributes = std::initializer_list<XmlAttribute>;

  explicit XmlWriter(TextSink& sink);
  XmlWriter(const XmlWriter&) = delete;
  XmlWriter& operator=(const XmlWriter&) = delete;

  void open(std::string_view tag, Attributes attributes = {});   // <tag ...>, closed by close()
  void empty(std::string_view tag, Attributes attributes = {});  // <tag .../>
  // <tag ...>text</tag>, the text as it is (line breaks kept) after escaping.
  void text_element(std::string_view tag, Attributes attributes, std::string_view text);
  void close();  // the innermost open element

  // Closes what is still open, ends the document with a line break, writes what is left
  // and answers the first write error, if any.
  std::error_code finish();

 private:
  void start_tag(std::string_view tag, Attributes attributes);
  void flush_when_full();

  TextSink& sink_;
  std::vector<std::string> open_;
  std::string buffer_;
  std::error_code error_;
};

}  // namespace marlox
