#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace marlox {

// The two dialects of glob text that the engine reads.
enum class GlobSyntax {
  Config,  // configuration globs: braces, "[!...]" negation, every error reported
  Ignore,  // ignore-file rules: no braces, "[!...]" or "[^...]" negation, POSIX classes
};

struct GlobProgram;

// One compiled glob, matched against a whole path with "/" separators. "*", "?" and
// classes never match "/"; "**" forming a whole component matches any number of
// directories (elsewhere it is a plain "*"). Immutable; safe to share between threads.
class GlobPattern {
 public:
  // The pattern, or the reason it does not compile (the reason texts of the glob errors).
  static std::variant<GlobPattern, std::string> compile(std::string_view glob, GlobSyntax syntax);

  bool matches(std::string_view path) const;

 private:
  // Most real patterns are a plain name or "*.ext"; they skip the automaton.
  enum class Shape : std::uint8_t { Literal, StarSuffix, General };

  Shape shape_ = Shape::Literal;  // a default pattern matches only the empty path
  std::string literal_;           // the whole text (Literal) or the suffix (StarSuffix)
  std::shared_ptr<const GlobProgram> program_;
};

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
