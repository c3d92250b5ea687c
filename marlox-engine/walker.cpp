/*
 * Walks a directory tree depth first and hands each entry to a visitor. Names starting with a dot
 * are skipped, as are entries the ignore rules exclude. walk_directory stats and reports the root,
 * then starts a Walk. The Walk first pushes ignore levels for every ancestor of the root's
 * resolved absolute path. It then lists each directory once, keeps that directory's ignore level
 * on the stack while its children are visited, and pops it afterwards. A single absolute path
 * string is extended with each child's name and cut back after it, and the ignore stack matches
 * against that string. Listing and stat failures become error entries, and the walk continues.
 */
#include "marlox-engine/walker.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <vector>

#include "marlox-base/files.h"
#include "marlox-base/paths.h"
#include "marlox-engine/finding.h"
#include "marlox-engine/walker_ignore.h"

namespace marlox {

namespace {

using walker::IgnoreLevel;
using walker::IgnoreRules;
using walker::IgnoreStack;

// Error entries carry type Other and depth 0; callers that know the depth overwrite it.
WalkEntry error_entry(const std::filesystem::path& path, int error) {
  return WalkEntry{path, WalkEntry::Type::Other, 0, error};
}

WalkEntry::Type type_of_mode(mode_t mode) {
  if (S_ISREG(mode)) return WalkEntry::Type::File;
  if (S_ISDIR(mode)) return WalkEntry::Type::Directory;
  if (S_ISLNK(mode)) return WalkEntry::Type::Symlink;
  return WalkEntry::Type::Other;
}

// DT_UNKNOWN maps to nothing, so child() falls back to lstat for the type.
std::optional<WalkEntry::Type> type_of_dirent(unsigned char type) {
  switch (type) {
    case DT_REG:
      return WalkEntry::Type::File;
    case DT_DIR:
      return WalkEntry::Type::Directory;
    case DT_LNK:
      return WalkEntry::Type::Symlink;
    case DT_UNKNOWN:
      return std::nullopt;
    default:
      return WalkEntry::Type::Other;
  }
}

bool exists(const std::string& path) {
  struct stat info;
  // lstat, so a dangling symbolic link still counts as existing.
  return ::lstat(path.c_str(), &info) == 0;
}

IgnoreRules rules_from(const std::string& path, LinkPolicy links = LinkPolicy::Follow) {
  const auto text = walker::read_whole_file(path, links);
  // A missing or unreadable file parses as empty text, giving no rules.
  return IgnoreRules::parse(text ? *text : std::string_view());
}

// What one directory read told us: its visible children and its special entries.
struct Listing {
  struct Child {
    std::string name;
    unsigned char type;
  };
  std::vector<Child> children;  // hidden names already dropped
  bool has_repository_marker = false;
  bool has_ignore = false;
  bool has_gitignore = false;
};

// Reads a directory once; the ignore files and repository markers come from the same read.
std::variant<Listing, int> list_directory(const std::string& absolute) {
  DIR* dir = ::opendir(absolute.c_str());
  if (dir == nullptr) return errno;
  Listing listing;
  for (;;) {
    // readdir returns null both at the end and on failure, so errno is cleared before each call to
    // tell the two apart.
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) break;
    const std::string_view name = entry->d_name;
    // Dot entries never become children, but the four names are noted so that level_of needs no
    // extra stat calls.
    if (name.starts_with('.')) {
      if (name == ".git" || name == ".jj") listing.has_repository_marker = true;
      if (name == ".ignore") listing.has_ignore = true;
      if (name == ".gitignore") listing.has_gitignore = true;
      continue;
    }
    listing.children.push_back(Listing::Child{std::string(name), entry->d_type});
  }
  // Taken before closedir, which may overwrite errno.
  const int error = errno;
  ::closedir(dir);
  if (error != 0) return error;
  return listing;
}

std::string join(const std::string& directory, std::string_view name) {
  std::string out = directory;
  if (!out.ends_with('/')) out.push_back('/');
  out.append(name);
  return out;
}

std::size_t prefix_length(const std::string& directory) {
  // The length to strip from a descendant's absolute path to make it relative to this directory.
  // "/ws" gives 4, so "/ws/a/b" becomes "a/b"; "/" gives 1.
  return directory.ends_with('/') ? directory.size() : directory.size() + 1;
}

IgnoreLevel level_of(const std::string& absolute, bool repository_root, bool has_ignore,
                     bool has_gitignore) {
  IgnoreLevel level;
  level.prefix_length = prefix_length(absolute);
  level.repository_root = repository_root;
  if (has_ignore) level.ignore = rules_from(join(absolute, ".ignore"));
  // Like git, a ".gitignore" that is a symbolic link is not followed.
  if (has_gitignore) {
    level.gitignore = rules_from(join(absolute, ".gitignore"), LinkPolicy::DoNotFollow);
  }
  // The repository's exclude file is read only at a repository root.
  if (repository_root) level.exclude = rules_from(walker::repository_exclude_file(absolute));
  return level;
}

class Walk {
 public:
  Walk(const WalkOptions& options, const std::function<void(WalkEntry&&)>& visit)
      : options_(options), visit_(visit) {}

  void run(const std::filesystem::path& root, std::string absolute) {
    push_ancestors(absolute);
    absolute_ = std::move(absolute);
    directory(root, 0);
  }

 private:
  // The ignore files of the directories above the walked path.
  void push_ancestors(const std::string& absolute) {
    std::vector<std::string> ancestors;
    std::filesystem::path p = absolute;
    // Climbs until only the root is left: "/ws/api" yields "/ws" and then "/". The walked
    // directory itself is left out, because directory() pushes its level from the listing.
    while (p.has_relative_path()) {
      p = p.parent_path();
      ancestors.push_back(p.string());
    }
    std::reverse(ancestors.begin(), ancestors.end());  // from the root down
    for (const std::string& dir : ancestors) {
      // Ancestors are not listed, so their markers and ignore files are checked with lstat.
      IgnoreLevel level = level_of(dir, exists(join(dir, ".git")) || exists(join(dir, ".jj")),
                                   exists(join(dir, ".ignore")), exists(join(dir, ".gitignore")));
      // Only levels that are not inert go on the stack, matching directory(), which pops only what
      // it pushed.
      if (!level.inert()) ignores_.push(std::move(level));
    }
  }

  // Produces the children of a directory whose absolute path is in `absolute_`.
  void directory(const std::filesystem::path& path, std::size_t depth) {
    // A listing failure is reported as a further entry for the same path and depth, after child()
    // has already reported the directory itself.
    auto listed = list_directory(absolute_);
    if (const int* error = std::get_if<int>(&listed)) {
      WalkEntry entry = error_entry(path, *error);
      entry.depth = depth;
      visit_(std::move(entry));
      return;
    }
    const Listing& listing = std::get<Listing>(listed);
    IgnoreLevel level = level_of(absolute_, listing.has_repository_marker, listing.has_ignore,
                                 listing.has_gitignore);
    const bool pushed = !level.inert();
    // Pushed before the children are visited so that their matches see this directory's rules, and
    // popped once they are done.
    if (pushed) ignores_.push(std::move(level));

    const std::size_t length = absolute_.size();
    for (const Listing::Child& child : listing.children) {
      // The separator is checked on each pass because resize restores the string without it; a
      // root of "/" already ends with one.
      if (!absolute_.ends_with('/')) absolute_.push_back('/');
      absolute_.append(child.name);
      this->child(path, child, depth + 1);
      absolute_.resize(length);
    }
    if (pushed) ignores_.pop();
  }

  void child(const std::filesystem::path& parent, const Listing::Child& child, std::size_t depth) {
    std::optional<WalkEntry::Type> type = type_of_dirent(child.type);
    if (!type) {
      struct stat info;
      // absolute_ now holds the child's path, and lstat does not follow a link.
      if (::lstat(absolute_.c_str(), &info) != 0) {
        WalkEntry entry = error_entry(parent / child.name, errno);
        entry.depth = depth;
        visit_(std::move(entry));
        return;
      }
      type = type_of_mode(info.st_mode);
    }
    const bool is_dir = *type == WalkEntry::Type::Directory;
    // An ignored entry is neither reported nor descended into.
    if (ignores_.is_ignored(absolute_, child.name, is_dir)) return;

    std::filesystem::path path = parent / child.name;
    // With max_depth 1 the root's children have depth 1 and 1 < 1 fails, so subdirectories at the
    // limit are reported but not entered.
    const bool descend = is_dir && (!options_.max_depth || depth < *options_.max_depth);
    if (!descend) {
      visit_(WalkEntry{std::move(path), *type, depth, std::nullopt});
      return;
    }
    // The path is copied here, because it is still needed for the recursive call.
    visit_(WalkEntry{path, *type, depth, std::nullopt});
    // Recursion uses the child's depth, and absolute_ already names the child.
    directory(path, depth);
  }

  // Both members are references to the caller's objects; a Walk lives only for the duration of
  // walk_directory.
  const WalkOptions& options_;
  const std::function<void(WalkEntry&&)>& visit_;
  IgnoreStack ignores_;
  std::string absolute_;  // absolute path of the entry at hand, extended and cut as we go
};

// The absolute, link-free form of an existing directory for ignore-file lookups.
std::string absolute_directory(const std::filesystem::path& root) {
  // realpath resolves links so that ignore prefixes line up with real paths. If it fails, the
  // lexical absolute path is used and any error is dropped.
  if (char* resolved = ::realpath(root.c_str(), nullptr)) {
    std::string out = resolved;
    std::free(resolved);
    return out;
  }
  std::error_code ignored;
  return std::filesystem::absolute(root, ignored).lexically_normal().string();
}

}  // namespace

void walk_directory(const std::filesystem::path& root, const WalkOptions& options,
                    const std::function<void(WalkEntry&&)>& visit) {
  struct stat info;
  // stat rather than lstat, so a root that is a link is followed.
  if (::stat(root.c_str(), &info) != 0) {
    visit(error_entry(root, errno));
    return;
  }
  const WalkEntry::Type type = type_of_mode(info.st_mode);
  visit(WalkEntry{root, type, 0, std::nullopt});
  if (type != WalkEntry::Type::Directory) return;
  // A max_depth of 0 produces only the root entry.
  if (options.max_depth && *options.max_depth == 0) return;
  Walk(options, visit).run(root, absolute_directory(root));
}

std::string walk_error_text(const std::string& shown, int error) {
  return shown + ": " + os_error_text(error);
}

std::string walk_error_text(const WalkEntry& entry) {
  // An entry without an error number is shown with error 0.
  return walk_error_text(path_text(entry.path), entry.error.value_or(0));
}

}  // namespace marlox
