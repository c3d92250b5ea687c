#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "marlox-core/unit.h"

namespace marlox {

// A text that the records of one file share: copies share one allocation, and the text
// reads as a const std::string. Never changed in place; assigning replaces it.
class SharedText {
 public:
  SharedText() = default;
  SharedText(std::string text) : text_(std::make_shared<const std::string>(std::move(text))) {}
  SharedText(const char* text) : SharedText(std::string(text)) {}

  const std::string& str() const { return text_ ? *text_ : no_text(); }
  operator const std::string&() const { return str(); }
  operator std::string_view() const { return str(); }

  bool empty() const { return str().empty(); }
  std::size_t size() const { return str().size(); }
  const char* c_str() const { return str().c_str(); }

  bool operator==(const SharedText& other) const {
    return text_ == other.text_ || str() == other.str();
  }
  friend bool operator==(const SharedText& a, const std::string& b) { return a.str() == b; }
  friend bool operator==(const SharedText& a, std::string_view b) { return a.str() == b; }
  friend bool operator==(const SharedText& a, const char* b) { return a.str() == b; }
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

// A scored unit with where it came from. The records of one file share its texts.
struct Located {
  SharedText display;  // how the file is shown and ordered
  SharedText key;      // path relative to the domain root, "/" separators
  Unit unit;
  std::size_t domain = 0;  // index into Workspace::domains

  bool operator==(const Located&) const = default;
};

// A path as users see it in messages: its bytes as they are, invalid UTF-8 replaced.
std::string path_text(const std::filesystem::path& path);

// Display text of a path as walked or given: "." components dropped, "/" separators.
std::string display_path(const std::filesystem::path& path);

// `path` relative to `base` when base is a component-wise prefix, else the whole path.
std::string normalize_key(const std::filesystem::path& path, const std::filesystem::path& base);

// Absolute path with symbolic links resolved as far as the path exists.
std::filesystem::path resolve(const std::filesystem::path& path);

// Whether `prefix` is `path` or one of its ancestors, compared component by component.
bool is_component_prefix(const std::filesystem::path& prefix, const std::filesystem::path& path);

// Whether one of `paths` is `path` or one of its ancestors: a scan of `paths` covers it.
bool is_covered(const std::filesystem::path& path, const std::vector<std::filesystem::path>& paths);

// Orders paths component by component: root before "..", ".." before names, names
// byte-wise, a prefix first. Negative, zero or positive like strcmp.
int compare_paths(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace marlox
