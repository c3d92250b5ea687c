/*
 * Parses gitignore-style files into ordered rules and decides whether a path is ignored across a
 * stack of directory levels. IgnoreRules::match scans its rules from last to first, so later lines
 * win. IgnoreStack::is_ignored first consults ".ignore" files from the innermost level outward.
 * Only inside a repository does it go on to ".gitignore" files down to the innermost repository
 * root, then that root's exclude file, then the global excludes. The global excludes are loaded
 * once, on first use. The first level that gives a verdict decides.
 */
#include "marlox-engine/walker_ignore.h"

namespace marlox::walker {

namespace {

// Trailing spaces go unless escaped with a backslash ("a\ " keeps its space).
std::string_view trim_trailing_spaces(std::string_view line) {
  while (line.ends_with(' ')) {
    std::size_t backslashes = 0;
    for (std::size_t i = line.size() - 1; i > 0 && line[i - 1] == '\\'; --i) ++backslashes;
    if (backslashes % 2 == 1) break;
    line.remove_suffix(1);
  }
  return line;
}

}  // namespace

IgnoreRules IgnoreRules::parse(std::string_view text) {
  IgnoreRules result;
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);  // as git does
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    // Comments are recognised before any trimming, so only a line starting with "#" is one.
    if (line.empty() || line.front() == '#') continue;
    line = trim_trailing_spaces(line);

    Rule rule{GlobPattern(), false, false, false};
    if (line.starts_with('!')) {
      rule.negated = true;
      line.remove_prefix(1);
    }
    if (line.ends_with('/')) {
      rule.dir_only = true;
      line.remove_suffix(1);
    }
    // Any slash left after the trailing one is removed anchors the rule, a leading slash included.
    // "/build" and "a/b" match relative paths, while "build" matches a name at any depth.
    rule.anchored = line.find('/') != std::string_view::npos;
    if (line.starts_with('/')) line.remove_prefix(1);
    // Lines reduced to nothing, such as "!" or "/", are dropped.
    if (line.empty()) continue;

    auto compiled = GlobPattern::compile(line, GlobSyntax::Ignore);
    if (auto* pattern = std::get_if<GlobPattern>(&compiled)) {  // git skips broken patterns
      rule.pattern = std::move(*pattern);
      result.rules_.push_back(std::move(rule));
    }
  }
  return result;
}

std::optional<bool> IgnoreRules::match(std::string_view relative, std::string_view name,
                                       bool is_dir) const {
  for (auto rule = rules_.rbegin(); rule != rules_.rend(); ++rule) {
    if (rule->dir_only && !is_dir) continue;
    // Anchored rules match the path relative to the level; the others match only the entry's name.
    if (rule->pattern.matches(rule->anchored ? relative : name)) return !rule->negated;
  }
  return std::nullopt;
}

bool IgnoreStack::is_ignored(std::string_view absolute, std::string_view name, bool is_dir) {
  const auto relative = [&](const IgnoreLevel& level) {
    return absolute.substr(level.prefix_length);
  };
  std::optional<std::size_t> repository;  // index of the innermost repository root
  for (std::size_t i = levels_.size(); i-- > 0;) {
    if (levels_[i].repository_root) {
      repository = i;
      break;
    }
  }

  for (std::size_t i = levels_.size(); i-- > 0;) {
    // ".ignore" applies at every level, outside repositories too, and its verdict takes precedence
    // over ".gitignore".
    if (auto verdict = levels_[i].ignore.match(relative(levels_[i]), name, is_dir)) return *verdict;
  }
  if (!repository) return false;
  // ".gitignore" files count only from the innermost repository root inward.
  for (std::size_t i = levels_.size(); i-- > *repository;) {
    if (auto verdict = levels_[i].gitignore.match(relative(levels_[i]), name, is_dir)) {
      return *verdict;
    }
  }
  const IgnoreLevel& root = levels_[*repository];
  if (auto verdict = root.exclude.match(relative(root), name, is_dir)) return *verdict;
  // The global excludes match relative to the repository root; with no match at all, the entry is
  // kept.
  return global().match(relative(root), name, is_dir).value_or(false);
}

const IgnoreRules& IgnoreStack::global() {
  // Read on first use and cached for the life of the stack; a missing file leaves empty rules.
  if (!global_) {
    const auto path = global_excludes_path();
    const auto text = path ? read_whole_file(*path) : std::nullopt;
    global_ = IgnoreRules::parse(text ? *text : std::string_view());
  }
  return *global_;
}

std::optional<std::string> read_whole_file(const std::string& path, LinkPolicy links) {
  auto read = read_file(path, ReadOptions{.links = links});
  if (!read) return std::nullopt;
  return std::move(read).value();
}

}  // namespace marlox::walker
