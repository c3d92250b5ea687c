#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace marlox {

// Appends numbers (as LEB128 varints) and length-prefixed texts to one byte string.
class RecordWriter {
 public:
  RecordWriter() = default;
  explicit RecordWriter(std::string bytes) : bytes_(std::move(bytes)) {}  // appends to `bytes`

  void number(std::uint64_t value);
  void text(std::string_view value);
  void flag(bool value) { number(value ? 1 : 0); }

  const std::string& bytes() const { return bytes_; }
  std::string take() { return std::move(bytes_); }

 private:
  std::string bytes_;
};

// Reads what a RecordWriter wrote. Every read answers nothing once the bytes run out or do not
// hold what is asked for, and the reader stays failed from then on.
class RecordReader {
 public:
  explicit RecordReader(std::string_view bytes) : bytes_(bytes) {}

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

}  // namespace marlox
