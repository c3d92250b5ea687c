/*
 * Turns glob text into the tokens that matching is built from. Parser walks the text one UTF-8
 * unit at a time through next_unit and pushes literal, wildcard, class and brace-group tokens;
 * classes and groups are stored apart in Parsed, and their tokens refer to them by index. While a
 * brace group is open, tokens go to its current alternative instead of the main list. Bytes that
 * are not valid UTF-8 become units at or above kInvalidByteBase, which append_unit writes back as
 * the same byte, so every path byte survives.
 */
#include <optional>

#include "marlox-base/utf8.h"
#include "marlox-engine/glob_program.h"

namespace marlox::glob {

namespace {

// UTF-8 continuation bytes have the form 10xxxxxx.
bool is_continuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

// Character sets of the POSIX bracket expressions that ignore files may use (ASCII only).
std::optional<std::vector<ClassRange>> posix_class(std::string_view name) {
  using R = std::vector<ClassRange>;
  // Each class is a list of inclusive ranges; an unknown name gives nothing, and the caller then
  // reads "[:" as ordinary members.
  if (name == "alnum") return R{{'0', '9'}, {'A', 'Z'}, {'a', 'z'}};
  if (name == "alpha") return R{{'A', 'Z'}, {'a', 'z'}};
  if (name == "blank") return R{{' ', ' '}, {'\t', '\t'}};
  if (name == "cntrl") return R{{0, 0x1F}, {0x7F, 0x7F}};
  if (name == "digit") return R{{'0', '9'}};
  if (name == "graph") return R{{0x21, 0x7E}};
  if (name == "lower") return R{{'a', 'z'}};
  if (name == "print") return R{{0x20, 0x7E}};
  if (name == "punct") return R{{0x21, 0x2F}, {0x3A, 0x40}, {0x5B, 0x60}, {0x7B, 0x7E}};
  if (name == "space") return R{{'\t', '\r'}, {' ', ' '}};
  if (name == "upper") return R{{'A', 'Z'}};
  if (name == "xdigit") return R{{'0', '9'}, {'A', 'F'}, {'a', 'f'}};
  return std::nullopt;
}

// Wraps one unit in single quotes for error messages, as in 'z'.
std::string quoted_unit(char32_t unit) {
  std::string text = "'";
  append_unit(text, unit);
  return text + "'";
}

class Parser {
 public:
  Parser(std::string_view text, GlobSyntax syntax) : text_(text), syntax_(syntax) {}

  // Parsing stops at the first step that reports an error; a brace group still open at the end is
  // an error of its own.
  std::variant<Parsed, std::string> run() {
    while (pos_ < text_.size()) {
      if (auto error = step()) return *std::move(error);
    }
    if (in_braces_)
      return std::string("unclosed alternate group; missing '}' (maybe escape '{' with '[{]'?)");
    return std::move(out_);
  }

 private:
  using Error = std::optional<std::string>;

  // While braces are open, tokens land in the last alternative of group_, so "{a,b}" fills two
  // alternatives.
  std::vector<Token>& tokens() { return in_braces_ ? group_.back() : out_.tokens; }
  void push(Token::Kind kind, char32_t unit = 0, std::size_t index = 0) {
    tokens().push_back(Token{kind, unit, index});
  }
  bool at(char byte) const { return pos_ < text_.size() && text_[pos_] == byte; }

  Error step() {
    const std::size_t start = pos_;
    const char32_t unit = next_unit(text_, pos_);
    const bool braces = syntax_ == GlobSyntax::Config;
    switch (unit) {
      // A backslash makes the next unit a literal, even "*" or "{"; at the end of the text it is
      // an error.
      case '\\':
        if (pos_ == text_.size()) return std::string("dangling '\\'");
        push(Token::Kind::Literal, next_unit(text_, pos_));
        return std::nullopt;
      case '?':
        push(Token::Kind::AnyChar);
        return std::nullopt;
      case '*':
        star(start);
        return std::nullopt;
      case '[':
        return char_class();
      case '{':
        // In ignore syntax braces and commas break out to the literal push at the end.
        if (!braces) break;
        if (in_braces_) return std::string("nested alternate groups are not allowed");
        in_braces_ = true;
        // A new group starts with one empty alternative; each "," adds another.
        group_.assign(1, {});
        return std::nullopt;
      case '}':
        if (!braces) break;
        if (!in_braces_) {
          return std::string(
              "unopened alternate group; missing '{' (maybe escape '}' with '[}]'?)");
        }
        in_braces_ = false;
        // in_braces_ is cleared first, so the Alternates token goes to the main list.
        out_.alternates.push_back(std::move(group_));
        push(Token::Kind::Alternates, 0, out_.alternates.size() - 1);
        return std::nullopt;
      case ',':
        if (!braces || !in_braces_) break;
        group_.emplace_back();
        return std::nullopt;
      default:
        break;
    }
    push(Token::Kind::Literal, unit);
    return std::nullopt;
  }

  // "**" is recursive only as a whole component: at the start followed by "/", between
  // two "/", at the end after "/", or as the whole glob. Inside braces the neighbours are
  // "{", "," or "}", so there it is always a plain "*".
  void star(std::size_t start) {
    if (!at('*')) {
      push(Token::Kind::Star);
      return;
    }
    ++pos_;
    const bool after_separator = start == 0 || text_[start - 1] == '/';
    const bool before_separator = pos_ == text_.size() || text_[pos_] == '/';
    if (!after_separator || !before_separator) {
      push(Token::Kind::Star);
    } else if (pos_ == text_.size()) {
      push(Token::Kind::AnyRun);  // the "/" before it is already a literal
    } else {
      ++pos_;  // the "/" after it belongs to the token; a "/" before it stays a literal
      push(Token::Kind::DirsOpt);
    }
  }

  // A unit of a class, with backslash escapes. None at the end of the text.
  std::optional<char32_t> class_unit() {
    if (pos_ >= text_.size()) return std::nullopt;
    char32_t unit = next_unit(text_, pos_);
    if (unit == '\\') {
      if (pos_ >= text_.size()) return std::nullopt;
      unit = next_unit(text_, pos_);
    }
    return unit;
  }

  // "[" has been read. A "]" right after "[" or "[!" is a member, not the end: "[]a]"
  // holds "]" and "a", "[!]]" is everything but "]", and "[]" alone is unclosed. A "-"
  // first or last is a member. Ignore files may also write "[^...]" and "[:alpha:]".
  Error char_class() {
    const std::string unclosed = "unclosed character class; missing ']'";
    CharClass result;
    // In Config syntax only "!" negates, so "[^a]" there holds "^" and "a".
    if (at('!') || (syntax_ == GlobSyntax::Ignore && at('^'))) {
      result.negated = true;
      ++pos_;
    }
    for (bool first = true;; first = false) {
      if (pos_ >= text_.size()) return unclosed;
      // `first` is true only for the unit right after "[" or "[!", so a "]" there is a member.
      if (at(']') && !first) {
        ++pos_;
        break;
      }
      // "[:name:]" is tried only in ignore syntax; an unknown name or a missing ":]" falls through
      // and "[" is read as a member.
      if (syntax_ == GlobSyntax::Ignore && text_.substr(pos_, 2) == "[:") {
        const std::size_t end = text_.find(":]", pos_ + 2);
        if (end != std::string_view::npos) {
          if (auto ranges = posix_class(text_.substr(pos_ + 2, end - pos_ - 2))) {
            result.ranges.insert(result.ranges.end(), ranges->begin(), ranges->end());
            pos_ = end + 2;
            continue;
          }
        }
      }
      const auto low = class_unit();
      if (!low) return unclosed;
      char32_t high = *low;
      // A "-" starts a range only when a unit other than "]" follows, so "[a-]" holds "a" and "-",
      // "[a-c]" is one range, and "[c-a]" is an error.
      if (at('-') && pos_ + 1 < text_.size() && text_[pos_ + 1] != ']') {
        ++pos_;
        const auto end = class_unit();
        if (!end) return unclosed;
        high = *end;
        if (*low > high) return "invalid range; " + quoted_unit(*low) + " > " + quoted_unit(high);
      }
      result.ranges.push_back(ClassRange{*low, high});
    }
    out_.classes.push_back(std::move(result));
    push(Token::Kind::Class, 0, out_.classes.size() - 1);
    return std::nullopt;
  }

  std::string_view text_;
  GlobSyntax syntax_;
  std::size_t pos_ = 0;
  Parsed out_;
  bool in_braces_ = false;
  std::vector<std::vector<Token>> group_;  // alternatives of the open brace group
};

}  // namespace

// Decodes one UTF-8 sequence at `pos`, which must lie inside `text`, and moves past it. Leads 0xC2
// to 0xDF, 0xE0 to 0xEF and 0xF0 to 0xF4 give lengths 2, 3 and 4; a cut-off sequence, a bad
// continuation byte, a value below `minimum` (an overlong form), a surrogate or a value above
// 0x10FFFF consumes only the lead byte. For example 0xC3 0xA9 gives (0x03 << 6) | 0x29 = 0xE9, at
// least 0x80, and advances by two.
char32_t next_unit(std::string_view text, std::size_t& pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(pos);
  std::size_t length = 0;
  char32_t value = 0;
  char32_t minimum = 0;
  if (lead < 0x80) {
    ++pos;
    return lead;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, value = lead & 0x1F, minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, value = lead & 0x0F, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, value = lead & 0x07, minimum = 0x10000;
  }
  bool valid = length != 0 && pos + length <= text.size();
  for (std::size_t i = 1; valid && i < length; ++i) {
    valid = is_continuation(byte(pos + i));
    value = (value << 6) | (byte(pos + i) & 0x3F);
  }
  valid = valid && value >= minimum && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF);
  if (!valid) {
    ++pos;
    return kInvalidByteBase + lead;
  }
  pos += length;
  return value;
}

// Units made from invalid bytes go back as that single byte and all others as UTF-8, so parsing
// and then appending reproduces the original bytes.
void append_unit(std::string& out, char32_t unit) {
  if (unit >= kInvalidByteBase) {
    out.push_back(static_cast<char>(unit - kInvalidByteBase));
  } else {
    append_utf8(out, unit);
  }
}

// A unit is in the class when any range holds it, inclusive at both ends; negation flips the
// answer.
bool CharClass::contains(char32_t unit) const {
  bool found = false;
  for (const ClassRange& range : ranges) {
    if (unit >= range.first && unit <= range.last) {
      found = true;
      break;
    }
  }
  return found != negated;
}

// Each call uses a fresh Parser, so no state carries over between globs.
std::variant<Parsed, std::string> parse(std::string_view glob, GlobSyntax syntax) {
  return Parser(glob, syntax).run();
}

}  // namespace marlox::glob
