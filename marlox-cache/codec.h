#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "marlox-core/suppression.h"
#include "marlox-core/unit.h"

namespace marlox::cache {

// Appends numbers (as LEB128 varints) and length-prefixed texts to one byte string.
class Writer {
 public:
  Writer() = default;
  explicit Writer(std::string bytes) : bytes_(std::move(bytes)) {}  // appends to `bytes`

  void number(std::uint64_t value);
  void text(std::string_view value);
  void flag(bool value) { number(value ? 1 : 0); }

  const std::string& bytes() const { return bytes_; }
  std::string take() { return std::move(bytes_); }

 private:
  std::string bytes_;
};

// Reads what a Writer wrote. Every read answers nothing once the bytes run out or do not
// hold what is asked for, and the reader stays failed from then on.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}

  std::optional<std::uint64_t> number();
  std::optional<std::uint32_t> number32();
  std::optional<std::string> text();
  std::optional<bool> flag();

  bool at_end() const { return !failed_ && bytes_.empty(); }
  bool failed() const { return failed_; }

 private:
  std::optional<std::uint64_t> fail();

  std::string_view bytes_;
  bool failed_ = false;
};

// One unit record with its increments. The file's path and key are not part of it: they
// are the current run's, attached when the record is loaded.
void write_unit(Writer& out, const Unit& unit);
// `languages`: the language ids a record may name; a record's `language` points into them.
std::optional<Unit> read_unit(Reader& in, std::span<const std::string_view> languages);

void write_marker(Writer& out, const StrayMarker& marker);
std::optional<StrayMarker> read_marker(Reader& in);

}  // namespace marlox::cache
