/*
 * Wraps the git commands a run needs into typed results: each function builds an argument vector,
 * runs git through run_git in the repository's root, and parses what it prints, mostly
 * NUL-separated output from -z so path bytes arrive unquoted. find_repository comes first and
 * fixes the root that every later call runs in, and resolve_commit turns a user's revision into a
 * full object name. Every error carries the Repository's option, so messages name the flag that
 * needed git. staged_files chains ls-files, diff and read_objects to pair the index's paths with
 * their staged content.
 */
#include "marlox-engine/git_repository.h"

#include <charconv>
#include <utility>

#include "marlox-base/paths.h"
#include "marlox-engine/git.h"

namespace marlox {
namespace {

namespace fs = std::filesystem;

// An error for input refused before git runs; the three braced fields stay empty and the message
// is prefixed with the option, as in "--new-from-rev: ...".
Error usage(const std::string& option, std::string message) {
  return Error{ErrorKind::Usage, {}, {}, {}, option + ": " + std::move(message)};
}

// An error for git that could not start, failed, or printed output that does not parse.
Error failure(const std::string& option, std::string message) {
  return Error{ErrorKind::Read, {}, {}, {}, option + ": " + std::move(message)};
}

// All of `text` when it has no newline, since find gives npos and substr clamps it; git's stderr
// may run to several lines and only the first goes into a message.
std::string first_line(std::string_view text) {
  return std::string(text.substr(0, text.find('\n')));
}

// The output of a git command that must succeed, or the error naming what git said.
Result<std::string> output_of(const Repository& repository,
                              const std::vector<std::string>& arguments,
                              std::string_view input = {}) {
  std::optional<GitOutput> output = run_git(repository.root, arguments, input);
  if (!output) return failure(repository.option, "`git` could not be started");
  // A non-zero status becomes an error naming the subcommand, taken from arguments.front(), so
  // `arguments` must not be empty, plus git's first line of stderr.
  if (output->status != 0) {
    return failure(repository.option,
                   "git " + arguments.front() + " failed: " + first_line(output->err));
  }
  return std::move(output->out);
}

// The NUL-separated fields of `text`.
std::vector<std::string_view> fields(std::string_view text) {
  // A NUL that ends the text, as -z output does, adds no empty last field, but two NULs in a row
  // give an empty field that callers skip; for example "a\0b\0" gives {"a", "b"} and an empty text
  // gives none.
  std::vector<std::string_view> parts;
  while (!text.empty()) {
    const std::size_t end = text.find('\0');
    parts.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return parts;
}

// Consumes from `rest` the path fields that follow one --name-status status field: old then new
// path for a rename, whose status carries a score such as "R087" so only its first letter is read,
// and one path otherwise. Nothing when the fields run out, which ends the caller's loop.
std::optional<FileChange> change_of(std::string_view status, std::vector<std::string_view>& rest) {
  if (status.empty() || rest.empty()) return std::nullopt;
  FileChange change;
  switch (status.front()) {
    case 'A':
      change.kind = FileChange::Kind::added;
      break;
    case 'D':
      change.kind = FileChange::Kind::deleted;
      break;
    case 'R':
      change.kind = FileChange::Kind::renamed;
      change.old_path = std::string(rest.front());
      rest.erase(rest.begin());
      if (rest.empty()) return std::nullopt;
      break;
    default:  // modified, type changed, unmerged
      change.kind = FileChange::Kind::modified;
  }
  change.path = std::string(rest.front());
  rest.erase(rest.begin());
  // Anything not renamed keeps old_path equal to path, so callers can always read old_path.
  if (change.old_path.empty()) change.old_path = change.path;
  return change;
}

// The header git cat-file prints before an object's content: "<name> <type> <size>".
struct ObjectHeader {
  std::string_view type;
  std::size_t size = 0;
};

// Splits at the first and the last space so the middle is the type, and refuses a line with fewer
// than two spaces or a size that is not all digits; "abc blob 12" gives type "blob" and size 12.
// The type points into `line`.
std::optional<ObjectHeader> header_of(std::string_view line) {
  const std::size_t first = line.find(' ');
  const std::size_t second = line.rfind(' ');
  if (first == std::string_view::npos || second == first) return std::nullopt;
  ObjectHeader header{line.substr(first + 1, second - first - 1), 0};
  const std::string_view size = line.substr(second + 1);
  const auto [end, error] = std::from_chars(size.data(), size.data() + size.size(), header.size);
  if (error != std::errc() || end != size.data() + size.size()) return std::nullopt;
  return header;
}

}  // namespace

Result<Repository> find_repository(const fs::path& directory, std::string option) {
  Repository repository{directory, std::move(option)};
  std::optional<GitOutput> top = run_git(directory, {"rev-parse", "--show-toplevel"});
  if (!top) return failure(repository.option, "`git` could not be started");
  if (top->status != 0) {
    return failure(repository.option, "`" + path_text(directory) + "` is not in a git work tree");
  }
  // rev-parse ends its output with a newline, which is stripped before the path goes to resolve.
  std::string root = top->out;
  while (!root.empty() && (root.back() == '\n' || root.back() == '\r')) root.pop_back();
  repository.root = resolve(root);
  return repository;
}

Result<std::string> resolve_commit(const Repository& repository, std::string_view revision) {
  const std::string quoted = "`" + std::string(revision) + "`";
  // An empty revision, or one starting with "-", is refused before git sees it, on top of the
  // --end-of-options passed below.
  if (revision.empty() || revision.starts_with('-')) {
    return usage(repository.option, quoted + " is not a revision");
  }
  // The "^{commit}" suffix peels a tag to its commit and makes a tree or blob name fail; --quiet
  // keeps the failure silent.
  std::optional<GitOutput> commit =
      run_git(repository.root, {"rev-parse", "--verify", "--quiet", "--end-of-options",
                                std::string(revision) + "^{commit}"});
  if (!commit) return failure(repository.option, "`git` could not be started");
  if (commit->status == 0) return first_line(commit->out);
  // Asked only after a failed lookup: a shallow clone may simply lack the commit, so the error
  // then says how to fetch it; if this second query fails too, the plain message is used.
  std::optional<GitOutput> shallow =
      run_git(repository.root, {"rev-parse", "--is-shallow-repository"});
  if (shallow && shallow->status == 0 && first_line(shallow->out) == "true") {
    return failure(repository.option,
                   quoted +
                       " is not in this shallow clone; fetch the history it needs (in "
                       "GitHub Actions, `fetch-depth: 0` on actions/checkout; elsewhere "
                       "`git fetch --unshallow`)");
  }
  return failure(repository.option, quoted + " is not a commit of this repository");
}

Result<std::vector<FileChange>> changes_since(const Repository& repository, std::string_view commit,
                                              bool staged) {
  // Paths are relative to the root whatever directory git runs in (--no-relative), -M pairs a
  // deletion and an addition into a rename, and external diff and textconv settings are kept out.
  // Without --cached the commit is compared with the work tree.
  std::vector<std::string> arguments = {"diff",          "--name-status", "-z",           "-M",
                                        "--no-relative", "--no-ext-diff", "--no-textconv"};
  if (staged) arguments.emplace_back("--cached");
  arguments.emplace_back(commit);
  // "--" ends the revisions, so a commit name that is also a file name is never read as a path.
  arguments.emplace_back("--");
  auto listed = output_of(repository, arguments);
  if (!listed) return listed.error();
  std::vector<std::string_view> rest = fields(*listed);
  std::vector<FileChange> changes;
  // Each record is a status field followed by its paths; an empty status field is skipped, and a
  // record whose paths are cut short ends the list with what was read so far.
  while (!rest.empty()) {
    const std::string_view status = rest.front();
    rest.erase(rest.begin());
    if (status.empty()) continue;
    std::optional<FileChange> change = change_of(status, rest);
    if (!change) break;
    changes.push_back(std::move(*change));
  }
  return changes;
}

Result<std::set<std::string>> files_at(const Repository& repository, std::string_view commit) {
  auto listed = output_of(
      repository, {"ls-tree", "-r", "-z", "--name-only", "--full-tree", std::string(commit)});
  if (!listed) return listed.error();
  std::set<std::string> files;
  for (std::string_view path : fields(*listed)) {
    if (!path.empty()) files.emplace(path);
  }
  return files;
}

Result<std::vector<std::optional<std::string>>> read_objects(
    const Repository& repository, const std::vector<std::string>& names) {
  std::vector<std::optional<std::string>> objects;
  // With no names git is not run at all.
  if (names.empty()) return objects;
  // With -z, cat-file --batch reads NUL-terminated names from standard input and answers each in
  // order: a header line, the content and a newline, or a single "missing" or "ambiguous" line.
  std::string input;
  for (const std::string& name : names) {
    input += name;
    input += '\0';
  }
  auto read = output_of(repository, {"cat-file", "--batch", "-z"}, input);
  if (!read) return read.error();
  std::string_view out = *read;
  for (const std::string& name : names) {
    // Answers come in input order, so each name is matched only against the front of the remaining
    // output.
    const std::string missing = name + " missing\n";
    const std::string ambiguous = name + " ambiguous\n";
    if (out.starts_with(missing) || out.starts_with(ambiguous)) {
      out.remove_prefix(out.starts_with(missing) ? missing.size() : ambiguous.size());
      objects.emplace_back();
      continue;
    }
    const std::size_t end = out.find('\n');
    const std::optional<ObjectHeader> header =
        end == std::string_view::npos ? std::nullopt : header_of(out.substr(0, end));
    // The header's size must fit: header line, content, then one newline; for a header "x blob 3"
    // at end 8 that needs at least 8 + 1 + 3 + 1 = 13 bytes.
    if (!header || out.size() < end + 1 + header->size + 1) {
      return failure(repository.option, "git cat-file gave output it cannot have given");
    }
    const std::string_view content = out.substr(end + 1, header->size);
    // Trees, commits and tags are read past but give nothing, so every name still gets exactly one
    // slot.
    objects.emplace_back(header->type == "blob" ? std::optional<std::string>(content)
                                                : std::nullopt);
    out.remove_prefix(end + 1 + header->size + 1);
  }
  return objects;
}

// First the index entries, then the paths whose work tree copy differs, then those paths' staged
// blobs through ":<path>" names.
Result<StagedFiles> staged_files(const Repository& repository) {
  auto listed = output_of(repository, {"ls-files", "-z", "--stage", "--full-name"});
  if (!listed) return listed.error();
  StagedFiles staged;
  for (std::string_view entry : fields(*listed)) {
    // "<mode> <object> <stage>\t<path>": regular files of stage 0 only.
    const std::size_t tab = entry.find('\t');
    if (tab == std::string_view::npos) continue;
    const std::string_view info = entry.substr(0, tab);
    // A mode starting with 100 is a regular file, so symlinks and submodules are skipped; a stage
    // other than 0 belongs to an unresolved merge.
    if (!info.starts_with("100") || !info.ends_with(" 0")) continue;
    staged.paths.emplace(entry.substr(tab + 1));
  }
  // Without --cached, git diff compares the index with the work tree, so these are index paths
  // whose copy on disk differs or is gone.
  auto differing = output_of(repository, {"diff", "--name-only", "-z", "--no-relative", "--"});
  if (!differing) return differing.error();
  std::vector<std::string> paths;
  std::vector<std::string> names;
  for (std::string_view path : fields(*differing)) {
    // Paths dropped above are skipped here too, so `paths` and `names` stay in step with
    // read_objects' answers.
    if (path.empty() || !staged.paths.contains(std::string(path))) continue;
    paths.emplace_back(path);
    names.push_back(":" + std::string(path));
  }
  auto contents = read_objects(repository, names);
  if (!contents) return contents.error();
  // read_objects answers in the order of `names`, one per path, so index i pairs them; a path it
  // reports missing is left out of `differing`.
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if ((*contents)[i]) staged.differing.emplace(paths[i], std::move(*(*contents)[i]));
  }
  return staged;
}

std::optional<std::string> repository_path(const Repository& repository, const fs::path& path) {
  // A path outside the root gives nothing; inside it, normalize_key gives the key relative to the
  // root.
  if (!is_component_prefix(repository.root, path)) return std::nullopt;
  return normalize_key(path, repository.root);
}

}  // namespace marlox
