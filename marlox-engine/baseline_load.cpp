// Reading a baseline file. nlohmann's SAX parser reads the JSON; the handler below accepts
// exactly the documented shape and describes every problem with its line and column
// (baseline_syntax.h), so that a hand-edited file can be mended.

#include <limits>
#include <nlohmann/json.hpp>
#include <variant>
#include <vector>

#include "marlox-base/files.h"
#include "marlox-base/paths.h"
#include "marlox-base/utf8.h"
#include "marlox-engine/baseline.h"
#include "marlox-engine/baseline_syntax.h"

namespace marlox {
namespace {

using baseline_syntax::error_at;
using baseline_syntax::Step;

constexpr std::uint32_t kSupportedVersion = 1;

// ---- the text as the parser reads it ----

// Iterates over the text for the parser and counts the bytes it has read, which places the
// values it reports. One space follows the text, so that the parser always reads one byte
// past a number before reporting it: a number ends one byte before the count. A NUL byte
// reads as another control character, since the parser takes NUL for the end of its input.
class CountingIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = char;

  CountingIterator(std::string_view text, std::size_t index, std::size_t* read)
      : text_(text), index_(index), read_(read) {}

  char operator*() const {
    if (index_ >= text_.size()) return ' ';
    return text_[index_] == '\0' ? '\x01' : text_[index_];
  }
  CountingIterator& operator++() {
    ++index_;
    ++*read_;
    return *this;
  }
  bool operator==(const CountingIterator& other) const { return index_ == other.index_; }

 private:
  std::string_view text_;
  std::size_t index_;
  std::size_t* read_;
};

// What the parser says of a problem, without its preamble ("[json.exception...] parse
// error at line L, column C: syntax error while parsing value - ") and the bytes it read.
std::string_view parser_words(std::string_view what) {
  const std::size_t start = what.find(" - ");
  if (start != std::string_view::npos) what.remove_prefix(start + 3);
  return what.substr(0, what.find("; last read"));
}

// ---- the shape of a baseline ----

using UnitScores = std::map<std::string, std::uint32_t>;

// A number as the parser reports it: a non-negative or a negative integer, or any other.
using Number = std::variant<std::uint64_t, std::int64_t, double>;

// How messages name a number: "integer `-1`", "floating point `1.5`".
std::string number_text(const Number& number) {
  if (const double* value = std::get_if<double>(&number)) {
    return baseline_syntax::float_text(*value);
  }
  return baseline_syntax::integer_text(
      std::visit([](auto value) { return std::to_string(value); }, number));
}

// What the next value must be.
enum class Want {
  Baseline,  // an object or an array
  U32,       // the version or a score
  Files,     // the entries: an object of file keys
  Units,     // one file's entries: an object of unit keys
  Anything,  // a field the reader does not know, checked and dropped
  Nothing,   // a third element of a baseline written as an array
};

// The enclosing objects and arrays.
enum class Open : std::uint8_t { Fields, Elements, Files, Units, SkippedObject, SkippedArray };

bool is_object(Open open) {
  return open != Open::Elements && open != Open::SkippedArray;
}

// Builds a Baseline from the parser's events. A baseline is an object with the fields
// "version" and "entries", in any order, each once (other fields are skipped), or an array
// of the version and the entries. A repeated key in the entries keeps its last value.
//
// Every event first checks that its value may stand where it does; the first problem is
// kept and stops the parser.
class BaselineHandler {
 public:
  BaselineHandler(std::string_view text, const std::size_t& read) : text_(text), read_(read) {}

  // The baseline, or its first problem (a `Json` error without path).
  Result<Baseline> result() && {
    if (problem_) return *std::move(problem_);
    return std::move(baseline_);
  }

  bool null() { return scalar("null"); }
  bool boolean(bool value) { return scalar(value ? "boolean `true`" : "boolean `false`"); }
  bool string(std::string& value) {
    if (want_ == Want::Anything) return value_read(read_);
    return misplaced(read_, "string " + debug_quoted(value));
  }
  bool binary(nlohmann::json::binary_t&) { return true; }  // never met in JSON text

  bool number_unsigned(std::uint64_t value) { return number(value); }
  // Only a negative integer, or "-0", which is read as floating point.
  bool number_integer(std::int64_t value) { return value == 0 ? number(-0.0) : number(value); }
  bool number_float(double value, const std::string&) { return number(value); }

  bool start_object(std::size_t) {
    switch (want_) {
      case Want::Baseline:
        return open(Open::Fields);
      case Want::Files:
        return open(Open::Files);
      case Want::Units:
        return open(Open::Units);
      case Want::Anything:
        return open(Open::SkippedObject);
      default:
        return container_misplaced("map");
    }
  }
  bool start_array(std::size_t) {
    switch (want_) {
      case Want::Baseline:
        want_ = Want::U32;
        target_ = &baseline_.version;
        return open(Open::Elements);
      case Want::Anything:
        return open(Open::SkippedArray);
      default:
        return container_misplaced("sequence");
    }
  }

  bool key(std::string& key) {
    end_ = read_;
    step_ = Step::KeyRead;
    switch (open_.back()) {
      case Open::Fields:
        return field(key);
      case Open::Files:
        units_ = &baseline_.entries[key];
        units_->clear();
        want_ = Want::Units;
        return true;
      case Open::Units:
        want_ = Want::U32;
        target_ = &(*units_)[key];
        return true;
      default:
        want_ = Want::Anything;
        return true;
    }
  }

  bool end_object() {
    end_ = read_;
    if (open_.back() == Open::Fields) {
      if (!version_seen_) return fail(error_at(text_, end_, "missing field `version`"));
      if (!entries_seen_) return fail(error_at(text_, end_, "missing field `entries`"));
    }
    return close();
  }
  bool end_array() {
    end_ = read_;
    if (open_.back() == Open::Elements && elements_ < 2) {
      return fail(error_at(text_, end_,
                           "invalid length " + std::to_string(elements_) +
                               ", expected struct Baseline with 2 elements"));
    }
    return close();
  }

  bool parse_error(std::size_t position, const std::string&,
                   const nlohmann::json::exception& problem) {
    const baseline_syntax::ParserStop stop{.position = position,
                                           .words = parser_words(problem.what()),
                                           .number_out_of_range = problem.id == 406};
    return fail(baseline_syntax::syntax_problem(text_, step_, end_, stop));
  }

 private:
  bool fail(Error problem) {
    problem_ = std::move(problem);
    return false;
  }

  // What is named `found` stands where a value of the wanted kind should, and ends at `end`.
  bool misplaced(std::size_t end, const std::string& found) {
    if (want_ == Want::Nothing) return fail(baseline_syntax::misplaced_value(text_, step_, end_));
    const std::string_view expected = want_ == Want::Baseline ? "struct Baseline"
                                      : want_ == Want::U32    ? "u32"
                                                              : "a map";
    return fail(
        error_at(text_, end, "invalid type: " + found + ", expected " + std::string(expected)));
  }
  // An object or array, placed before its opening bracket.
  bool container_misplaced(const std::string& found) { return misplaced(read_ - 1, found); }

  // null or a boolean, named `found`.
  bool scalar(const char* found) {
    if (want_ != Want::Anything) return misplaced(read_, found);
    return value_read(read_);
  }

  // A number, which ends one byte before the parser's count. A number with a leading zero
  // ("01") is read as "0", and the digit after it is what is wrong.
  bool number(Number value) {
    const std::size_t end = read_ - 1;
    if (want_ == Want::Nothing) return misplaced(end, number_text(value));
    if (end < text_.size() && text_[end] >= '0' && text_[end] <= '9') {
      return fail(error_at(text_, end + 1, "invalid number"));
    }
    if (want_ == Want::Anything) return value_read(end);
    if (want_ != Want::U32) return misplaced(end, number_text(value));
    const std::uint64_t* integer = std::get_if<std::uint64_t>(&value);
    if (!integer || *integer > std::numeric_limits<std::uint32_t>::max()) {
      const char* kind =
          std::holds_alternative<double>(value) ? "invalid type: " : "invalid value: ";
      return fail(error_at(text_, end, kind + number_text(value) + ", expected u32"));
    }
    *target_ = static_cast<std::uint32_t>(*integer);
    return value_read(end);
  }

  bool field(const std::string& key) {
    want_ = Want::Anything;
    if (key != "version" && key != "entries") return true;
    bool& seen = key == "version" ? version_seen_ : entries_seen_;
    if (seen) {
      // Placed where the object would have closed: past its "}" if that is next.
      std::size_t place = baseline_syntax::skip_white_space(text_, end_);
      if (place < text_.size() && text_[place] == '}') ++place;
      return fail(error_at(text_, place, "duplicate field `" + key + "`"));
    }
    seen = true;
    want_ = key == "version" ? Want::U32 : Want::Files;
    if (want_ == Want::U32) target_ = &baseline_.version;
    return true;
  }

  bool open(Open container) {
    end_ = read_;
    open_.push_back(container);
    step_ = is_object(container) ? Step::ObjectOpened : Step::ArrayOpened;
    if (container == Open::Fields || container == Open::Files || container == Open::Units) {
      want_ = Want::Anything;  // until a key says otherwise
    }
    return true;
  }

  bool close() {
    open_.pop_back();
    return value_read(end_);
  }

  // A whole value ends at `end`: the next one is wanted by what encloses it.
  bool value_read(std::size_t end) {
    end_ = end;
    if (open_.empty()) {
      step_ = Step::Done;
      return true;
    }
    const Open enclosing = open_.back();
    step_ = is_object(enclosing) ? Step::ObjectValueRead : Step::ArrayValueRead;
    if (enclosing == Open::Elements) {
      ++elements_;
      want_ = elements_ == 1 ? Want::Files : Want::Nothing;
      if (elements_ == 2) step_ = Step::ElementsRead;
    } else if (enclosing == Open::SkippedObject || enclosing == Open::SkippedArray) {
      want_ = Want::Anything;
    }
    return true;
  }

  std::string_view text_;
  const std::size_t& read_;  // the bytes the parser has read
  Baseline baseline_;
  std::vector<Open> open_;
  Want want_ = Want::Baseline;
  std::uint32_t* target_ = nullptr;  // where a wanted u32 goes
  UnitScores* units_ = nullptr;      // the entries of the file whose key was read last
  bool version_seen_ = false;
  bool entries_seen_ = false;
  std::size_t elements_ = 0;  // of a baseline written as an array
  Step step_ = Step::TopValue;
  std::size_t end_ = 0;  // where the last value, key or bracket ended
  std::optional<Error> problem_;
};

Result<Baseline> read_baseline(std::string_view text) {
  // The parser takes a leading 0xEF for a byte order mark, and skips or refuses it; no
  // JSON value starts with that byte.
  if (text.starts_with('\xEF')) return error_at(text, 1, "expected value");
  std::size_t read = 0;
  BaselineHandler handler(text, read);
  nlohmann::json::sax_parse(CountingIterator(text, 0, &read),
                            CountingIterator(text, text.size() + 1, nullptr), &handler);
  return std::move(handler).result();
}

}  // namespace

Result<Baseline> Baseline::load(const std::filesystem::path& path) {
  auto read = read_file(path, ReadOptions{.limit = kBaselineFileLimit, .kind = "baseline file"});
  if (!read) {
    read.error().path = path_text(path);
    return read.error();
  }
  if (!is_valid_utf8(*read)) {
    return Error{ErrorKind::Read, path_text(path), {}, {}, "stream did not contain valid UTF-8"};
  }
  auto baseline = read_baseline(*read);
  if (!baseline) {
    baseline.error().path = path_text(path);
    return baseline;
  }
  if (baseline->version != kSupportedVersion) {
    return Error{ErrorKind::Json,
                 path_text(path),
                 {},
                 {},
                 "baseline format version " + std::to_string(baseline->version) +
                     " is not supported (expected " + std::to_string(kSupportedVersion) +
                     "); regenerate with --write-baseline"};
  }
  return baseline;
}

}  // namespace marlox
