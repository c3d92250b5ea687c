#pragma once

// Ignore rules for the directory walk: the rules of one ignore file, and the stack of
// ignore files that apply to the directory being read. Internal to the walker.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "marlox-base/files.h"
#include "marlox-engine/glob.h"

namespace marlox::walker {

// The rules of one ignore file in gitignore syntax.
class IgnoreRules {
 public:
  static IgnoreRules parse(std::string_view text);

  bool empty() const { return rules_.empty(); }

  // None when no rule matches; otherwise whether the last matching rule ignores the entry
  // (false for a "!" rule). `relative` is the path below the file's directory and `name`
  // its last component.
  std::optional<bool> match(std::string_view relative, std::string_view name, bool is_dir) const;

 private:
  struct Rule {
    GlobPattern pattern;
    bool negated;   // "!pattern": re-includes
    bool dir_only;  // "pattern/": directories only
    bool anchored;  // holds a "/": matched against the relative path, else the name
  };

  std::vector<Rule> rules_;
};

// The ignore files of one directory.
struct IgnoreLevel {
  std::size_t prefix_length = 0;  // bytes of the absolute path up to and including its "/"
  bool repository_root = false;   // holds a ".git" or ".jj" entry
  IgnoreRules ignore;             // ".ignore"
  IgnoreRules gitignore;          // ".gitignore"
  IgnoreRules exclude;            // ".git/info/exclude"

  bool inert() const {
    return !repository_root && ignore.empty() && gitignore.empty() && exclude.empty();
  }
};

// The levels that apply to the entries being read, outermost first. Precedence: any
// ".ignore" match beats any ".gitignore" match, which beats the repository's exclude file,
// which beats the global excludes; within one kind the deepest matching file wins.
// ".gitignore" files count only up to the innermost repository root, and nothing but
// ".ignore" counts outside a repository.
class IgnoreStack {
 public:
  void push(IgnoreLevel level) { levels_.push_back(std::move(level)); }
  void pop() { levels_.pop_back(); }

  bool is_ignored(std::string_view absolute, std::string_view name, bool is_dir);

 private:
  const IgnoreRules& global();

  std::vector<IgnoreLevel> levels_;
  std::optional<IgnoreRules> global_;  // read on first use inside a repository
};

// The contents of a file, or none when it cannot be read.
std::optional<std::string> read_whole_file(const std::string& path,
                                           LinkPolicy links = LinkPolicy::Follow);

// The exclude file of the repository whose root is `root`: ".git/info/exclude", or, when
// ".git" is a file naming the git directory (worktrees, submodules, separate git
// directories), the exclude file of that directory's common directory.
std::string repository_exclude_file(const std::string& root);

// The user's global excludes file: git's core.excludesFile from ~/.gitconfig, else from
// $XDG_CONFIG_HOME/git/config (~/.config/git/config), else $XDG_CONFIG_HOME/git/ignore
// (~/.config/git/ignore).
std::optional<std::string> global_excludes_path();

// The core.excludesFile setting of the configuration file that an "[include] path = ..."
// names (the path as written), or nothing.
using IncludedSetting = std::function<std::optional<std::string>(const std::string& path)>;

// The last core.excludesFile value of a git configuration text, "~/" not yet expanded;
// an included file's value counts at the place of its include line.
std::optional<std::string> excludes_file_setting(std::string_view gitconfig,
                                                 const IncludedSetting& included = {});

}  // namespace marlox::walker
