#pragma once

#include <string>
#include <string_view>
#include <system_error>

namespace marlox {

// Where a report or a message goes: standard output, a file, or a string. The front end
// decides; writers only write.
class TextSink {
 public:
  virtual ~TextSink() = default;
  // Writes all of `text`; the first failure is the caller's to keep.
  virtual std::error_code write(std::string_view text) = 0;
};

// A sink that keeps what it is given.
class StringSink final : public TextSink {
 public:
  std::error_code write(std::string_view text) override {
    text_ += text;
    return {};
  }
  const std::string& text() const { return text_; }
  std::string take() { return std::move(text_); }

 private:
  std::string text_;
};

}  // namespace marlox
