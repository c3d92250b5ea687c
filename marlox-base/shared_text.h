/*
 * Holds an immutable string behind a shared pointer so that copies share one allocation. A
 * default-constructed value has no pointer and reads as one static empty string; comparisons,
 * concatenation and streaming all go through str().
 */
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <string_view>

namespace marlox {

// A text that the records of one file share: copies share one allocation, and the text
// reads as a const std::string. Never changed in place; assigning replaces it.
class SharedText {
 public:
  SharedText() = default;
  // Implicit, so a std::string or a literal converts wherever a SharedText is expected.
  SharedText(std::string text) : text_(std::make_shared<const std::string>(std::move(text))) {}
  SharedText(const char* text) : SharedText(std::string(text)) {}

  // Returning a static empty string lets a reference be returned even when no text is held.
  const std::string& str() const { return text_ ? *text_ : no_text(); }
  operator const std::string&() const { return str(); }
  operator std::string_view() const { return str(); }

  bool empty() const { return str().empty(); }
  std::size_t size() const { return str().size(); }
  const char* c_str() const { return str().c_str(); }

  bool operator==(const SharedText& other) const {
    // The same allocation answers at once; otherwise contents decide, so a default value equals
    // SharedText("").
    return text_ == other.text_ || str() == other.str();
  }
  friend bool operator==(const SharedText& a, const std::string& b) { return a.str() == b; }
  friend bool operator==(const SharedText& a, std::string_view b) { return a.str() == b; }
  friend bool operator==(const SharedText& a, const char* b) { return a.str() == b; }
  // Orders by contents alone, e.g. "ab" before "b", whichever allocations hold them.
  friend auto operator<=>(const SharedText& a, const SharedText& b) { return a.str() <=> b.str(); }
  friend std::string operator+(const SharedText& a, std::string_view b) {
    std::string text = a.str();
    text += b;
    return text;
  }
  friend std::string operator+(const SharedText& a, const char* b) {
    return a + std::string_view(b);
  }
  friend std::string operator+(std::string_view a, const SharedText& b) {
    std::string text(a);
    text += b.str();
    return text;
  }
  friend std::ostream& operator<<(std::ostream& out, const SharedText& text) {
    return out << text.str();
  }

 private:
  static const std::string& no_text() {
    static const std::string text;
    return text;
  }

  std::shared_ptr<const std::string> text_;
};

}  // namespace marlox
