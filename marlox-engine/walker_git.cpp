// Where the user's global git excludes file lives.

#include <cstdlib>

#include "marlox-base/text.h"
#include "marlox-engine/walker_ignore.h"

namespace marlox::walker {

namespace {

// An unset variable and an empty one both count as absent.
std::optional<std::string> environment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // Lowercases ASCII only; git matches section and key names without regard to case.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// The white space git trims around names and values.
constexpr std::string_view kGitSpace = " \t\r";

// A git configuration value: quotes removed, escapes applied, a comment ends it.
std::string config_value(std::string_view raw) {
  // Example: a b # c gives "a b". Leading spaces are dropped because the value is still empty, the
  // spaces before the comment stay pending and are discarded at the break, and a quoted # would
  // have been kept.
  std::string value;
  bool quoted = false;
  std::size_t pending_spaces = 0;  // unquoted spaces are kept only between words
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c == '"') {
      quoted = !quoted;
    } else if (c == '\\' && i + 1 < raw.size()) {
      const char next = raw[++i];
      value.append(pending_spaces, ' ');
      pending_spaces = 0;
      // \n and \t become a newline and a tab; any other escaped character stands for itself.
      value.push_back(next == 'n' ? '\n' : next == 't' ? '\t' : next);
    } else if (!quoted && (c == '#' || c == ';')) {
      break;
    } else if (!quoted && (c == ' ' || c == '\t')) {
      if (!value.empty()) ++pending_spaces;
    } else {
      value.append(pending_spaces, ' ');
      pending_spaces = 0;
      value.push_back(c);
    }
  }
  return value;
}

// The first line of a small git file, without surrounding white space.
std::string first_line(std::string_view text) {
  // With no newline, find gives npos and the whole text is used.
  return std::string(trim(text.substr(0, text.find('\n')), kGitSpace));
}

// `path` taken relative to `directory` unless it is absolute.
std::string relative_to(const std::string& directory, const std::string& path) {
  if (path.starts_with('/')) return path;
  return directory + "/" + path;
}

std::string expand_home(std::string path, const std::optional<std::string>& home) {
  // substr(1) keeps the slash: "~/x" with HOME "/h" gives "/h/x". Other forms of "~" are left as
  // they are.
  if (home && path.starts_with("~/")) return *home + path.substr(1);
  return path;
}

// Git follows includes this deep at most.
constexpr int kIncludeDepth = 10;

std::optional<std::string> excludes_file_in(const std::string& config_path,
                                            const std::optional<std::string>& home, int depth = 0) {
  const auto text = read_whole_file(config_path);
  // Depth is checked after reading, so a file reached at depth 11 is not used, which also ends
  // include cycles.
  if (!text || depth > kIncludeDepth) return std::nullopt;
  const std::string directory = config_path.substr(0, config_path.rfind('/'));
  return excludes_file_setting(*text, [&](const std::string& path) {
    // An include path has "~/" expanded first, then is resolved against the including file's
    // directory.
    return excludes_file_in(relative_to(directory, expand_home(path, home)), home, depth + 1);
  });
}

}  // namespace

std::optional<std::string> excludes_file_setting(std::string_view gitconfig,
                                                 const IncludedSetting& included) {
  std::optional<std::string> result;
  std::string section;
  // Settings are read in file order and each match overwrites the last, so the final
  // core.excludesfile or productive include wins.
  while (!gitconfig.empty()) {
    const std::size_t end = gitconfig.find('\n');
    std::string_view line = trim(gitconfig.substr(0, end), kGitSpace);
    gitconfig = end == std::string_view::npos ? std::string_view() : gitconfig.substr(end + 1);
    if (line.starts_with('[')) {
      const std::size_t close = line.find(']');
      // A subsection such as [core "x"] is another section than [core].
      section =
          close == std::string_view::npos ? "" : lower(trim(line.substr(1, close - 1), kGitSpace));
      continue;
    }
    const std::size_t equals = line.find('=');
    // Lines without "=" are skipped, including bare keys.
    if (equals == std::string_view::npos) continue;
    const std::string key = lower(trim(line.substr(0, equals), kGitSpace));
    if (section == "core" && key == "excludesfile") {
      result = config_value(trim(line.substr(equals + 1), kGitSpace));
    } else if (section == "include" && key == "path" && included) {
      if (auto setting = included(config_value(trim(line.substr(equals + 1), kGitSpace))))
        result = setting;
    }
  }
  return result;
}

std::optional<std::string> global_excludes_path() {
  const auto home = environment("HOME");
  const auto xdg = environment("XDG_CONFIG_HOME");
  const std::optional<std::string> config_home =
      xdg    ? xdg
      : home ? std::optional<std::string>(*home + "/.config")
             : std::nullopt;

  std::optional<std::string> setting;
  if (home) setting = excludes_file_in(*home + "/.gitconfig", home);
  // The XDG config is consulted only when ~/.gitconfig yields no setting.
  if (!setting && config_home) setting = excludes_file_in(*config_home + "/git/config", home);
  if (setting) {
    // An empty setting switches the global excludes off.
    if (setting->empty()) return std::nullopt;
    // Only a leading "~/" is expanded; a relative setting is returned as it stands.
    return expand_home(*setting, home);
  }
  // With no setting, git's default location under the config home is used.
  if (config_home) return *config_home + "/git/ignore";
  return std::nullopt;
}

std::string repository_exclude_file(const std::string& root) {
  const std::string dot_git = root + "/.git";
  const auto link = read_whole_file(dot_git);  // only a ".git" file reads as text
  // A ".git" directory fails to read, so the default path is used. A ".git" file pointing
  // elsewhere starts with "gitdir:".
  if (!link || !link->starts_with("gitdir:")) return dot_git + "/info/exclude";
  // substr(7) skips "gitdir:", and a relative target is resolved against the root.
  const std::string git_dir = relative_to(root, first_line(link->substr(7)));
  const auto common = read_whole_file(git_dir + "/commondir");
  // A commondir file redirects to the shared git directory, where the exclude file lives.
  const std::string common_dir = common ? relative_to(git_dir, first_line(*common)) : git_dir;
  return common_dir + "/info/exclude";
}

}  // namespace marlox::walker
