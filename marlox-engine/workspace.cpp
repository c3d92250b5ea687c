/*
 * Locates the workspace that a start path belongs to and builds its domains. It lists the start
 * directory and all its ancestors, then `find_root_config` picks the configuration file that
 * defines the root. If there is none, the root is the nearest ancestor holding a baseline file, or
 * else the start directory, with one default domain. Otherwise the root config builds the
 * workspace exclusions and the "root" domain. When it declares `domains`, the root is walked for
 * matching directories, each becoming a domain whose own file is merged over the root's. One
 * `ConfigCache` is shared by both steps, so no file is parsed twice, and domain names are checked
 * for clashes last.
 */
#include "marlox-engine/workspace.h"

#include <algorithm>

#include "marlox-base/paths.h"
#include "marlox-engine/finding.h"
#include "marlox-engine/walker.h"
#include "marlox-engine/workspace_paths.h"

namespace marlox {

namespace {

namespace fs = std::filesystem;
using workspace::kBaselineFileName;
using workspace::kConfigFileName;
using workspace::names_regular_file;
using workspace::parent_of;

// Every configuration file is read at most once per discovery.
class ConfigCache {
 public:
  // Returns a pointer into the map. Nodes of a `std::map` do not move when others are inserted, so
  // earlier pointers stay valid for as long as the cache lives.
  Result<const Config*> load(const fs::path& file) {
    if (auto it = loaded_.find(file); it != loaded_.end()) return &it->second;
    auto result = Config::load(file);
    // A failed load is not cached; the error goes straight back to the caller.
    if (!result) return result.error();
    return &loaded_.emplace(file, std::move(result).value()).first->second;
  }

 private:
  std::map<fs::path, Config> loaded_;
};

// `config` points into a `ConfigCache` and is valid only while that cache is alive.
struct Found {
  fs::path directory;
  const Config* config;
};

// `first` and its ancestors, nearest first.
std::vector<fs::path> self_and_ancestors(const fs::path& first) {
  std::vector<fs::path> out;
  // The loop ends when `parent_of` gives none: "/w/sub" yields "/w/sub", "/w", "/". A relative "a"
  // yields "a" and then an empty path, which later loops skip.
  for (std::optional<fs::path> dir = first; dir; dir = parent_of(*dir)) out.push_back(*dir);
  return out;
}

// A directory is returned as given, except that "/w/" becomes "/w"; "/" has no relative path and
// is kept. Anything else, including a file or a missing path, gives its parent by components, and
// "a.go", whose parent is empty, gives ".".
fs::path start_directory(const fs::path& start) {
  if (workspace::names_directory(start)) {
    // "/w/" and "/w" are the same directory; keep the form without the separator.
    return start.has_filename() || !start.has_relative_path() ? start : start.parent_path();
  }
  const auto parent = parent_of(start);
  return parent && !parent->empty() ? *parent : fs::path(".");
}

// The nearest configuration file, unless one further up declares "domains": then the
// outermost such file. Every file met is loaded, so a broken one fails discovery.
Result<std::optional<Found>> find_root_config(const std::vector<fs::path>& directories,
                                              ConfigCache& cache) {
  std::optional<Found> candidate;
  // Directories run nearest first. The first file found becomes the candidate, and an outer file
  // replaces it only when it declares `domains`. For example, a start in "/r/sub" with files in
  // "/r/sub" and "/r", where only "/r" has `domains`, picks "/r". Outer files are loaded even when
  // they do not win, so a broken one still fails discovery.
  for (const fs::path& dir : directories) {
    // The empty path that a relative start can produce is not treated as a directory.
    if (dir.empty()) continue;
    const fs::path file = dir / kConfigFileName;
    if (!names_regular_file(file)) continue;
    auto loaded = cache.load(file);
    if (!loaded) return loaded.error();
    const Config* config = *loaded;
    if (!candidate || config->domains) candidate = Found{dir, config};
  }
  return candidate;
}

// Only name, root and baseline are set; the other settings keep the defaults from `Domain`.
Domain default_root_domain(const fs::path& root) {
  Domain domain;
  domain.name = "root";
  domain.root = root;
  domain.baseline = root / kBaselineFileName;
  return domain;
}

// The settings of a domain: its own file first, then the root's, then the defaults.
Domain build_domain(const Config& own, const Config& root_config, std::string default_name,
                    const fs::path& root, GlobSet exclude,
                    const std::vector<std::string_view>& language_ids) {
  Domain domain;
  domain.name = own.name.value_or(std::move(default_name));
  domain.root = root;
  // A configured baseline is joined to the domain's own root, so a relative one is read from the
  // domain's directory.
  domain.baseline = root / (own.baseline ? *own.baseline : fs::path(kBaselineFileName));
  domain.exclude = std::move(exclude);
  domain.threshold = own.threshold.value_or(root_config.threshold.value_or(15));
  const auto section_threshold = [](const Config& config, std::string_view id) {
    const auto it = config.languages.find(std::string(id));
    return it == config.languages.end() ? std::nullopt : it->second.threshold;
  };
  // For each language, the value comes from the first source that has one. For example, `own` with
  // threshold 20 and a root with a language section threshold of 10 gives that language 20, and
  // with neither set anywhere the value is 15.
  for (std::string_view id : language_ids) {
    // The domain's global threshold goes before the root's threshold for the language.
    std::optional<std::uint32_t> threshold = section_threshold(own, id);
    if (!threshold) threshold = own.threshold;
    if (!threshold) threshold = section_threshold(root_config, id);
    if (!threshold) threshold = root_config.threshold;
    domain.thresholds.emplace(std::string(id), threshold.value_or(15));
  }
  domain.toplevel = own.toplevel.value_or(root_config.toplevel.value_or(true));
  domain.strict_baseline =
      own.strict_baseline.value_or(root_config.strict_baseline.value_or(false));
  domain.report_unused_markers =
      own.report_unused_markers.value_or(root_config.report_unused_markers.value_or(false));
  domain.parse_warnings = own.parse_warnings.value_or(root_config.parse_warnings.value_or(true));
  return domain;
}

// How deep the walk for domain directories must go: none when a glob holds "**".
std::optional<std::size_t> domain_depth_limit(const std::vector<std::string>& globs) {
  std::size_t limit = 0;
  for (std::string_view glob : globs) {
    if (glob.find("**") != std::string_view::npos) return std::nullopt;
    while (glob.starts_with('/')) glob.remove_prefix(1);
    while (glob.ends_with('/')) glob.remove_suffix(1);
    limit =
        std::max(limit, static_cast<std::size_t>(std::count(glob.begin(), glob.end(), '/')) + 1);
  }
  return limit;
}

// The directories below `root` that the domain globs select, in path order.
std::vector<fs::path> domain_directories(const fs::path& root, const GlobSet& globs,
                                         std::optional<std::size_t> depth_limit) {
  std::vector<fs::path> found;
  // The walk starts at the workspace root, so ignore rules hide directories from domain matching.
  // The root itself (depth 0), error entries and non-directories are skipped; a linked directory
  // is reported as a Symlink, so it is never a domain.
  walk_directory(root, WalkOptions{depth_limit}, [&](WalkEntry&& entry) {
    if (entry.error || entry.depth == 0 || entry.type != WalkEntry::Type::Directory) return;
    // Globs are matched against the root-relative key of the directory, so patterns are written
    // relative to the workspace root.
    if (globs.matches(normalize_key(entry.path, root))) found.push_back(std::move(entry.path));
  });
  // Sorting with `compare_paths` fixes the domain order, and `unique` then collapses neighbours
  // that `compare_paths` treats as equal.
  std::sort(found.begin(), found.end(),
            [](const fs::path& a, const fs::path& b) { return compare_paths(a, b) < 0; });
  found.erase(
      std::unique(found.begin(), found.end(),
                  [](const fs::path& a, const fs::path& b) { return compare_paths(a, b) == 0; }),
      found.end());
  return found;
}

Result<void> add_domains(Workspace& workspace, const Config& root_config,
                         const std::vector<std::string_view>& language_ids, ConfigCache& cache) {
  auto globs = build_globs(*root_config.domains);
  if (!globs) return globs.error();
  const auto limit = domain_depth_limit(*root_config.domains);

  // Directories without their own file use this empty config, so every setting falls through to
  // the root config.
  static const Config kNoConfig;
  for (const fs::path& dir : domain_directories(workspace.root, *globs, limit)) {
    const fs::path file = dir / kConfigFileName;
    const Config* own = &kNoConfig;
    if (names_regular_file(file)) {
      auto loaded = cache.load(file);
      if (!loaded) return loaded.error();
      own = *loaded;
      check_sections(*own, file, language_ids, workspace.warnings);
      // Only the root config's `domains` selects directories; a nested declaration adds a warning
      // and has no effect.
      if (own->domains) {
        workspace.warnings.push_back(path_text(file) +
                                     ": `domains` is only read from the root config, ignoring");
      }
    }
    auto exclude = build_globs(own->exclude.value_or(std::vector<std::string>{}));
    if (!exclude) return exclude.error();
    // Without a `name` in its file, a domain is named by its root-relative path, such as
    // "services/api".
    workspace.domains.push_back(build_domain(*own, root_config, normalize_key(dir, workspace.root),
                                             dir, std::move(exclude).value(), language_ids));
  }
  return {};
}

// Each pair is compared once. The error names the later domain's configuration file and describes
// the earlier one either as the workspace root or by its relative path.
Result<void> check_domain_names(const Workspace& workspace) {
  const auto& domains = workspace.domains;
  for (std::size_t later = 1; later < domains.size(); ++later) {
    for (std::size_t earlier = 0; earlier < later; ++earlier) {
      if (domains[earlier].name != domains[later].name) continue;
      const std::string other =
          compare_paths(domains[earlier].root, workspace.root) == 0
              ? "the workspace root"
              : "`" + normalize_key(domains[earlier].root, workspace.root) + "`";
      return Error{ErrorKind::Config,
                   path_text(domains[later].root / kConfigFileName),
                   {},
                   {},
                   "the domain name `" + domains[later].name + "` is also the name of " + other};
    }
  }
  return {};
}

}  // namespace

Result<Workspace> discover(const fs::path& start,
                           const std::vector<std::string_view>& language_ids) {
  // `directories` is never empty, since `self_and_ancestors` always keeps its first argument, so
  // `front()` below is the start directory.
  const std::vector<fs::path> directories = self_and_ancestors(start_directory(start));
  ConfigCache cache;
  auto searched = find_root_config(directories, cache);
  if (!searched) return searched.error();
  const std::optional<Found>& found = *searched;

  Workspace workspace;
  if (!found) {
    const auto with_baseline =
        std::find_if(directories.begin(), directories.end(), [](const fs::path& dir) {
          return !dir.empty() && names_regular_file(dir / kBaselineFileName);
        });
    // The nearest ancestor holding a baseline file becomes the root, so a baseline can fix the
    // root even without any configuration.
    workspace.root = with_baseline != directories.end() ? *with_baseline : directories.front();
    workspace.domains.push_back(default_root_domain(workspace.root));
    return workspace;
  }

  const Config& root_config = *found->config;
  workspace.root = found->directory;
  check_sections(root_config, workspace.root / kConfigFileName, language_ids, workspace.warnings);
  auto exclude = build_globs(root_config.exclude.value_or(std::vector<std::string>{}));
  if (!exclude) return exclude.error();
  workspace.exclude = std::move(exclude).value();
  workspace.domains.push_back(
      build_domain(root_config, root_config, "root", workspace.root, GlobSet(), language_ids));
  if (root_config.domains) {
    if (auto added = add_domains(workspace, root_config, language_ids, cache); !added) {
      return added.error();
    }
  }
  // This check runs on every path that found a config, and a workspace with only the root domain
  // passes trivially.
  if (auto checked = check_domain_names(workspace); !checked) return checked.error();
  return workspace;
}

}  // namespace marlox
