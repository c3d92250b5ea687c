/*
 * Compiles glob text into patterns and pattern sets and answers whether a relative path matches.
 * compile parses once, then sorts the tokens into three shapes: all literals compare whole
 * strings, a leading "*" followed by literals checks a suffix, and anything else builds a
 * GlobProgram held through a shared pointer so copies share it. compile_globs compiles a list in
 * Config syntax and wraps the patterns in a GlobSet, which tries them in order.
 */
#include "marlox-engine/glob.h"

#include "marlox-engine/glob_program.h"

namespace marlox {

namespace {

bool all_literal(const std::vector<glob::Token>& tokens, std::size_t from) {
  for (std::size_t i = from; i < tokens.size(); ++i) {
    if (tokens[i].kind != glob::Token::Kind::Literal) return false;
  }
  return true;
}

std::string literal_text(const std::vector<glob::Token>& tokens, std::size_t from) {
  std::string text;
  for (std::size_t i = from; i < tokens.size(); ++i) glob::append_unit(text, tokens[i].unit);
  return text;
}

}  // namespace

std::variant<GlobPattern, std::string> GlobPattern::compile(std::string_view glob,
                                                            GlobSyntax syntax) {
  auto parsed = glob::parse(glob, syntax);
  if (auto* reason = std::get_if<std::string>(&parsed)) return std::move(*reason);
  const auto& tokens = std::get<glob::Parsed>(parsed).tokens;

  GlobPattern pattern;
  if (all_literal(tokens, 0)) {
    pattern.shape_ = Shape::Literal;
    pattern.literal_ = literal_text(tokens, 0);
  } else if (tokens.front().kind == glob::Token::Kind::Star && all_literal(tokens, 1)) {
    pattern.shape_ = Shape::StarSuffix;
    pattern.literal_ = literal_text(tokens, 1);
  } else {
    pattern.shape_ = Shape::General;
    pattern.program_ =
        std::make_shared<const GlobProgram>(GlobProgram::from(std::get<glob::Parsed>(parsed)));
  }
  return pattern;
}

bool GlobPattern::matches(std::string_view path) const {
  switch (shape_) {
    case Shape::Literal:
      return path == literal_;
    case Shape::StarSuffix: {
      // The part before the suffix stands for the "*", which may not hold "/": "*.go" matches
      // "x.go" and ".go" but not "dir/x.go".
      if (!path.ends_with(literal_)) return false;
      const std::string_view head = path.substr(0, path.size() - literal_.size());
      return head.find('/') == std::string_view::npos;
    }
    case Shape::General:
      break;
  }
  return program_->matches(path);
}

struct GlobSet::Impl {
  std::vector<GlobPattern> patterns;
};

struct GlobSetBuilder {
  static GlobSet build(std::vector<GlobPattern> patterns) {
    GlobSet set;
    // An empty list leaves impl_ null, which is what empty() and the early false in matches test.
    if (!patterns.empty())
      set.impl_ = std::make_shared<const GlobSet::Impl>(GlobSet::Impl{std::move(patterns)});
    return set;
  }
};

GlobSet::GlobSet() = default;

bool GlobSet::matches(std::string_view relative_path) const {
  if (!impl_) return false;
  for (const GlobPattern& pattern : impl_->patterns) {
    if (pattern.matches(relative_path)) return true;
  }
  return false;
}

bool GlobSet::empty() const {
  return !impl_;
}

std::variant<GlobSet, GlobParseError> compile_globs(const std::vector<std::string>& globs) {
  std::vector<GlobPattern> patterns;
  patterns.reserve(globs.size());
  for (const std::string& glob : globs) {
    // A leading "!" is refused outright rather than parsed as a literal.
    if (glob.starts_with('!')) return GlobParseError{glob, "negated patterns are not supported"};
    auto compiled = GlobPattern::compile(glob, GlobSyntax::Config);
    if (auto* reason = std::get_if<std::string>(&compiled)) {
      return GlobParseError{glob, "error parsing glob '" + glob + "': " + *reason};
    }
    patterns.push_back(std::get<GlobPattern>(std::move(compiled)));
  }
  return GlobSetBuilder::build(std::move(patterns));
}

}  // namespace marlox
