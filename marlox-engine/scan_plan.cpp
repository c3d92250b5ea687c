#include <algorithm>
#include <unordered_set>

#include "marlox-base/paths.h"
#include "marlox-engine/registry.h"
#include "marlox-engine/scan.h"
#include "marlox-engine/walker.h"

namespace marlox {

namespace {

// The components of `path` as path comparisons see them: no empty components (repeated or
// trailing separators) and no "." except a leading one.
std::vector<std::filesystem::path> components(const std::filesystem::path& path) {
  std::vector<std::filesystem::path> parts;
  for (const auto& part : path) {
    if (part.empty()) continue;
    if (part == "." && !parts.empty()) continue;
    parts.push_back(part);
  }
  return parts;
}

bool language_wanted(const LanguageDescriptor& language,
                     const std::optional<std::vector<std::string>>& languages) {
  if (!languages) return true;
  const std::string_view id = language.spec().name;
  return std::find(languages->begin(), languages->end(), id) != languages->end();
}

// Plans the files below one command-line path.
class PathPlanner {
 public:
  PathPlanner(const std::filesystem::path& given, const Workspace& workspace,
              const std::optional<std::vector<std::string>>& languages,
              std::unordered_set<std::string>& planned, const PlanSink& take,
              std::vector<std::filesystem::path>& config_directories, const StagedContent* staged)
      : given_path_(given),
        given_(components(given)),
        base_(resolve(given)),
        workspace_(workspace),
        languages_(languages),
        planned_(planned),
        take_(take),
        config_directories_(config_directories),
        staged_(staged) {}

  void visit(WalkEntry&& entry) {
    if (entry.error) {
      // The scan's messages name a path by its display path, like the files it scores.
      take_(PlannedError{walk_error_text(display_path(entry.path), *entry.error)});
      return;
    }
    note_config_file(entry);
    if (entry.type != WalkEntry::Type::File && entry.type != WalkEntry::Type::Other) return;
    const LanguageDescriptor* language = for_path(entry.path);
    if (!language || !language_wanted(*language, languages_)) return;
    if (entry.type == WalkEntry::Type::Other) {
      // A named pipe or device met on the walk is passed over like any other special
      // file; one named on the command line is refused, as it would be scanned otherwise.
      if (entry.depth == 0) {
        take_(PlannedError{display_path(entry.path) + ": not a regular file"});
      }
      return;
    }
    plan_file(entry.path, absolute_path(entry.path), *language);
  }

  // The files of the index below the walked path that the work tree lacks: scored as
  // staged, shown as the walk would have shown them.
  void visit_staged_only() {
    if (!staged_) return;
    for (const auto& [absolute, content] : staged_->differing) {
      const std::filesystem::path path(absolute);
      if (planned_.contains(absolute) || !is_component_prefix(base_, path)) continue;
      const LanguageDescriptor* language = for_path(path);
      if (!language || !language_wanted(*language, languages_)) continue;
      const std::filesystem::path below(normalize_key(path, base_));
      plan_file(path == base_ ? given_path_ : given_path_ / below, path, *language);
    }
  }

 private:
  void plan_file(const std::filesystem::path& walked, const std::filesystem::path& absolute,
                 const LanguageDescriptor& language) {
    if (staged_ && !staged_->files.contains(absolute.native())) return;
    if (!planned_.insert(absolute.native()).second) return;
    if (workspace_.is_excluded(absolute)) return;

    const std::size_t domain = workspace_.domain_for(absolute);
    const Domain& owner = workspace_.domains[domain];
    PlannedFile file;
    file.display = display_path(walked);
    file.key = normalize_key(absolute, owner.root);
    file.path = walked.native();
    file.language = &language;
    file.domain = domain;
    file.toplevel = owner.toplevel;
    file.stray_markers = owner.report_unused_markers;
    file.parse_warnings = owner.parse_warnings;
    if (staged_) {
      const auto found = staged_->differing.find(absolute.native());
      if (found != staged_->differing.end()) file.staged = &found->second;
    }
    take_(std::move(file));
  }

  // Notes the directory of a configuration file met on the walk, for the check of
  // undeclared configuration. The walked path itself counts under its resolved name, as
  // if the resolved path had been walked: a link named on the command line counts under
  // its target's name.
  void note_config_file(const WalkEntry& entry) {
    const std::filesystem::path name = entry.depth == 0 ? base_.filename() : entry.path.filename();
    if (name != kConfigFileName) return;
    const std::filesystem::path absolute = entry.depth == 0 ? base_ : absolute_path(entry.path);
    if (absolute.has_relative_path()) config_directories_.push_back(absolute.parent_path());
  }

  // Joins the resolved command-line path with the entry's part below it, so walking
  // costs no system call per file; an entry outside the walked path is resolved itself.
  std::filesystem::path absolute_path(const std::filesystem::path& entry) const {
    const auto parts = components(entry);
    if (parts.size() < given_.size() || !std::equal(given_.begin(), given_.end(), parts.begin())) {
      return resolve(entry);
    }
    std::filesystem::path absolute = base_;
    const auto below = parts.begin() + static_cast<std::ptrdiff_t>(given_.size());
    for (auto part = below; part != parts.end(); ++part) absolute /= *part;
    return absolute;
  }

  std::filesystem::path given_path_;
  std::vector<std::filesystem::path> given_;
  std::filesystem::path base_;
  const Workspace& workspace_;
  const std::optional<std::vector<std::string>>& languages_;
  std::unordered_set<std::string>& planned_;
  const PlanSink& take_;
  std::vector<std::filesystem::path>& config_directories_;
  const StagedContent* staged_;
};

}  // namespace

std::vector<std::filesystem::path> plan_each(
    const std::vector<std::filesystem::path>& paths, const Workspace& workspace,
    const std::optional<std::vector<std::string>>& languages, const PlanSink& take,
    const StagedContent* staged) {
  std::vector<std::filesystem::path> config_directories;
  std::unordered_set<std::string> planned;
  for (const auto& given : paths) {
    PathPlanner planner(given, workspace, languages, planned, take, config_directories, staged);
    walk_directory(given, WalkOptions{},
                   [&planner](WalkEntry&& entry) { planner.visit(std::move(entry)); });
    planner.visit_staged_only();
  }
  return config_directories;
}

Plan plan(const std::vector<std::filesystem::path>& paths, const Workspace& workspace,
          const std::optional<std::vector<std::string>>& languages) {
  Plan result;
  result.config_directories = plan_each(paths, workspace, languages, [&result](Planned&& job) {
    result.jobs.push_back(std::move(job));
  });
  return result;
}

}  // namespace marlox
