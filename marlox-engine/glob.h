#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace marlox {

// A compiled list of globs matched against whole relative paths with "/" separators.
// Immutable once built; safe to query from many threads at once; cheap to copy.
class GlobSet {
 public:
  GlobSet();  // matches nothing

  bool matches(std::string_view relative_path) const;
  bool empty() const;

  struct Impl;

 private:
  friend struct GlobSetBuilder;
  std::shared_ptr<const Impl> impl_;
};

struct GlobParseError {
  std::string glob;
  std::string message;  // "error parsing glob '<glob>': <reason>" or the negation text
};

// Compiles every glob; the first one rejected is the error.
std::variant<GlobSet, GlobParseError> compile_globs(const std::vector<std::string>& globs);

}  // namespace marlox
