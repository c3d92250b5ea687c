#include "marlox-engine/since.h"

#include <map>
#include <utility>

#include "marlox-base/paths.h"
#include "marlox-engine/git_repository.h"
#include "marlox-engine/pool.h"
#include "marlox-engine/registry.h"
#include "marlox-engine/scan.h"

namespace marlox {
namespace {

namespace fs = std::filesystem;

// A file of the revision to score, and where its scores go.
struct Wanted {
  PlannedFile file;
  std::size_t index = 0;  // of the baseline its scores join
  std::string object;     // "<commit>:<path>"
};

std::size_t baseline_index(const SinceRequest& request, std::size_t domain) {
  return request.workspace_baseline ? 0 : domain;
}

// Where the file of a finding is: the domain's root, or the workspace's for a workspace
// baseline, joined with its key.
fs::path absolute_of(const Located& finding, const Workspace& workspace, bool workspace_baseline) {
  const fs::path& base =
      workspace_baseline ? workspace.root : workspace.domains[finding.domain].root;
  return (base / fs::path(finding.key.str())).lexically_normal();
}

// The file as the scan planned it, so that its result is the scan's cache entry when the
// bytes are the same.
PlannedFile planned(const fs::path& absolute, SharedText display, SharedText key,
                    const LanguageDescriptor& language, const Workspace& workspace) {
  const std::size_t domain = workspace.domain_for(absolute);
  const Domain& owner = workspace.domains[domain];
  PlannedFile file;
  file.path = absolute.native();
  file.display = std::move(display);
  file.key = std::move(key);
  file.language = &language;
  file.domain = domain;
  file.toplevel = owner.toplevel;
  file.stray_markers = owner.report_unused_markers;
  file.parse_warnings = owner.parse_warnings;
  return file;
}

struct Changes {
  std::map<std::string, FileChange> by_path;  // by where the file is now
  std::vector<FileChange> deleted;
};

Changes index_changes(std::vector<FileChange>&& list) {
  Changes changes;
  for (FileChange& change : list) {
    if (change.kind == FileChange::Kind::deleted) {
      changes.deleted.push_back(std::move(change));
    } else {
      std::string path = change.path;
      changes.by_path.emplace(std::move(path), std::move(change));
    }
  }
  return changes;
}

// What the revision holds of a file that is in the current tree.
struct Before {
  enum class Kind { same, changed, none } kind = Kind::none;
  std::string path;  // where the revision holds it (changed)
};

// The file at `path` (relative to the repository's root, or nothing outside it) as the
// revision holds it: the same bytes, other bytes (perhaps under another name), or none.
Before before_of(const std::optional<std::string>& path, const Changes& changes,
                 const std::set<std::string>& tracked) {
  if (!path) return {};
  const auto change = changes.by_path.find(*path);
  if (change == changes.by_path.end()) {
    return tracked.contains(*path) ? Before{Before::Kind::same, *path} : Before{};
  }
  if (change->second.kind == FileChange::Kind::added) return {};
  return Before{Before::Kind::changed, change->second.old_path};
}

// Sorts the files of the findings into those whose scores stand as they are now (copied
// into `since`) and those to read from the revision (added to `wanted`). A buffer may differ
// from its file, so it is compared with the revision's file even where that is the same.
void sort_current_files(const SinceRequest& request, const std::vector<Located>& findings,
                        const Workspace& workspace, const Repository& repository,
                        const std::string& commit, const Changes& changes,
                        const std::set<std::string>& tracked, Since& since,
                        std::vector<Wanted>& wanted) {
  std::map<std::pair<std::size_t, std::string>, bool> same;  // by file: its scores stand
  for (const Located& finding : findings) {
    const std::size_t index = baseline_index(request, finding.domain);
    auto [at, added] = same.try_emplace({index, finding.key.str()}, false);
    if (added) {
      const fs::path absolute = absolute_of(finding, workspace, request.workspace_baseline);
      Before before = before_of(repository_path(repository, absolute), changes, tracked);
      if (before.kind == Before::Kind::same && request.buffer) before.kind = Before::Kind::changed;
      const LanguageDescriptor* language = for_path(absolute);
      if (before.kind == Before::Kind::changed && language) {
        wanted.push_back(
            Wanted{planned(absolute, finding.display, finding.key, *language, workspace), index,
                   commit + ":" + before.path});
      }
      at->second = before.kind == Before::Kind::same;
    }
    if (at->second) {
      since.scores[index].entries[finding.key][qualified_name(finding.unit)] = finding.unit.score;
    }
  }
}

bool language_wanted(const LanguageDescriptor& language,
                     const std::optional<std::vector<std::string>>& languages) {
  if (!languages) return true;
  for (const std::string& id : *languages) {
    if (id == language.spec().name) return true;
  }
  return false;
}

// The files deleted since the revision that the scan would have scored: their units are
// gone.
void add_deleted_files(const SinceRequest& request, const Workspace& workspace,
                       const Repository& repository, const std::string& commit,
                       const Changes& changes, std::vector<Wanted>& wanted) {
  for (const FileChange& change : changes.deleted) {
    const fs::path absolute = repository.root / fs::path(change.path);
    const LanguageDescriptor* language = for_path(absolute);
    if (!language || !language_wanted(*language, request.languages)) continue;
    if (!is_covered(absolute, request.resolved_paths) || workspace.is_excluded(absolute)) continue;
    const std::size_t domain = workspace.domain_for(absolute);
    const fs::path& base =
        request.workspace_baseline ? workspace.root : workspace.domains[domain].root;
    const std::string key = normalize_key(absolute, base);
    wanted.push_back(Wanted{
        planned(absolute, normalize_key(absolute, workspace.root), key, *language, workspace),
        baseline_index(request, domain), commit + ":" + change.path});
  }
}

// Reads the wanted files from the revision and scores them as the scan does.
Result<void> score_wanted(const SinceRequest& request, const Repository& repository,
                          std::vector<Wanted>& wanted, Since& since) {
  std::vector<std::string> names;
  for (const Wanted& file : wanted) names.push_back(file.object);
  auto contents = read_objects(repository, names);
  if (!contents) return contents.error();
  std::vector<Planned> jobs;
  std::vector<std::size_t> indexes;
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    if (!(*contents)[i]) continue;
    wanted[i].file.staged = &*(*contents)[i];
    jobs.emplace_back(wanted[i].file);
    indexes.push_back(wanted[i].index);
  }
  const std::size_t workers =
      pool::worker_count(request.jobs, jobs.size(), pool::available_processors());
  std::vector<Scored> results = pool::map(
      jobs, workers, [] { return Parsers(); },
      [&request](Parsers& parsers, const Planned& job) {
        return score(parsers, job, request.explain, request.cache);
      });
  const std::vector<std::string_view> languages = language_ids();
  for (std::size_t i = 0; i < results.size(); ++i) {
    Baseline& baseline = since.scores[indexes[i]];
    const std::string key = results[i].key;
    results[i].units.unpack(
        languages, [&](Unit&& unit) { baseline.entries[key][qualified_name(unit)] = unit.score; });
  }
  return {};
}

}  // namespace

Result<Since> scores_since(const SinceRequest& request, const std::vector<Located>& findings,
                           const Workspace& workspace) {
  auto repository = find_repository(workspace.root, "--new-from-rev");
  if (!repository) return repository.error();
  auto commit = resolve_commit(*repository, request.revision);
  if (!commit) return commit.error();
  auto changed = changes_since(*repository, *commit, request.staged);
  if (!changed) return changed.error();
  auto tracked = files_at(*repository, *commit);
  if (!tracked) return tracked.error();
  const Changes changes = index_changes(std::move(*changed));

  Since since;
  since.revision = request.revision;
  std::vector<Wanted> wanted;
  sort_current_files(request, findings, workspace, *repository, *commit, changes, *tracked, since,
                     wanted);
  add_deleted_files(request, workspace, *repository, *commit, changes, wanted);
  if (auto scored = score_wanted(request, *repository, wanted, since); !scored) {
    return scored.error();
  }
  return since;
}

}  // namespace marlox
