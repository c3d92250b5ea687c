#include "marlox-lint/run_baseline.h"

#include <algorithm>
#include <span>
#include <string_view>
#include <system_error>

#include "marlox-base/paths.h"
#include "marlox-base/quote.h"
#include "marlox-engine/baseline.h"
#include "marlox-engine/finding.h"
#include "marlox-engine/registry.h"
#include "marlox-lint/output.h"
#include "marlox-lint/run_output.h"

namespace marlox {

namespace {

namespace fs = std::filesystem;

// Which file keys of one baseline file the run judged, and may therefore rewrite. Keys
// are relative to `root`: a domain's root, or the workspace root for a workspace baseline.
class Coverage {
 public:
  Coverage(const WriteScope& scope, const Workspace& workspace, fs::path root, bool workspace_keys)
      : scope_(scope),
        workspace_(workspace),
        root_(std::move(root)),
        workspace_keys_(workspace_keys) {
    if (scope.buffer) {
      buffer_key_ = scope.buffer->key;
      if (workspace_keys) {
        const fs::path& domain_root = workspace.domains[scope.buffer->domain].root;
        buffer_key_ = normalize_key(domain_root / buffer_key_, workspace.root);
      }
    }
  }

  bool covers(const std::string& key) const {
    if (!file_was_scored(key)) return false;
    // A domain's own file holds only that domain; a workspace file holds every domain.
    if (!workspace_keys_ || !scope_.domain) return true;
    return workspace_.domain_for(root_ / key) == *scope_.domain;
  }

 private:
  bool file_was_scored(const std::string& key) const {
    // Standard input is scored whatever --lang says: only its own file was looked at.
    if (scope_.buffer) return key == buffer_key_;
    return in_scanned_language(key) && below_scanned_path(root_ / key);
  }

  bool in_scanned_language(const std::string& key) const {
    if (scope_.languages.empty()) return true;
    const LanguageDescriptor* language = for_path(key);
    if (language == nullptr) return false;
    const std::string_view id = language->spec().name;
    return std::find(scope_.languages.begin(), scope_.languages.end(), id) !=
           scope_.languages.end();
  }

  bool below_scanned_path(const fs::path& file) const { return is_covered(file, scope_.paths); }

  const WriteScope& scope_;
  const Workspace& workspace_;
  fs::path root_;
  bool workspace_keys_;
  std::string buffer_key_;
};

// The baseline to write to `path`: the findings, plus, for a narrowed run, the entries of
// the present file that the run did not judge.
Result<Baseline> baseline_to_write(std::span<const Located* const> findings, const fs::path& path,
                                   bool file_exists, const Coverage& coverage, bool narrowed) {
  Baseline baseline = Baseline::from_findings(findings);
  if (!narrowed || !file_exists) return baseline;
  auto loaded = Baseline::load(path);
  if (!loaded) return loaded.error();
  for (const auto& [file, units] : loaded->entries) {
    if (!coverage.covers(file)) baseline.entries.emplace(file, units);
  }
  return baseline;
}

std::size_t unit_entry_count(const Baseline& baseline) {
  std::size_t count = 0;
  for (const auto& [file, units] : baseline.entries) count += units.size();
  return count;
}

Result<void> save_and_announce(const Baseline& baseline, const fs::path& path,
                               const std::optional<fs::path>& confine_to) {
  if (auto saved = baseline.save(path, confine_to); !saved) return saved;
  return output_failure(write_stdout("recorded " + std::to_string(unit_entry_count(baseline)) +
                                     " finding(s) in " + quote_controls(path_text(path)) + "\n"));
}

// A baseline named by the workspace (a domain's default file or the "baseline" key of a
// configuration) is written only inside the workspace root: a repository under review
// must not be able to point a write at the user's other files. `confine_to` is that
// root, or nothing for the user's own --baseline.
Result<void> write_file(std::span<const Located* const> findings, const fs::path& path,
                        bool file_exists, const Coverage& coverage, bool narrowed,
                        const std::optional<fs::path>& confine_to) {
  if (auto allowed = check_baseline_target(path, confine_to); !allowed) return allowed;
  auto baseline = baseline_to_write(findings, path, file_exists, coverage, narrowed);
  if (!baseline) return baseline.error();
  return save_and_announce(*baseline, path, confine_to);
}

// Whether the run looked at any file of the domain; a narrowed run leaves the baselines
// of the other domains alone. The domain of a scanned path, and every domain below one,
// was looked at.
bool looked_at(const WriteScope& scope, const Workspace& workspace, std::size_t domain) {
  if (scope.domain && *scope.domain != domain) return false;
  if (scope.buffer) return scope.buffer->domain == domain;
  if (scope.covers_whole(workspace.domains[domain].root)) return true;
  return std::any_of(scope.paths.begin(), scope.paths.end(),
                     [&](const fs::path& path) { return workspace.domain_for(path) == domain; });
}

Result<std::uint8_t> write_domain_baselines(const std::vector<const Located*>& over,
                                            const Workspace& workspace, const WriteScope& scope) {
  bool wrote_any = false;
  for (std::size_t index = 0; index < workspace.domains.size(); ++index) {
    std::vector<const Located*> findings;
    for (const Located* finding : over) {
      if (finding->domain == index) findings.push_back(finding);
    }
    const Domain& domain = workspace.domains[index];
    const bool file_exists = baseline_file_exists(domain.baseline);
    if (findings.empty() && !(file_exists && looked_at(scope, workspace, index))) continue;
    const Coverage coverage(scope, workspace, domain.root, false);
    if (auto written = write_file(findings, domain.baseline, file_exists, coverage,
                                  scope.narrowed(domain.root), workspace.root);
        !written) {
      return written.error();
    }
    wrote_any = true;
  }
  if (!wrote_any) {
    auto printed =
        output_failure(write_stdout("nothing above the threshold; no baseline written\n"));
    if (!printed) return printed.error();
  }
  return std::uint8_t{0};
}

}  // namespace

bool baseline_file_exists(const std::filesystem::path& path) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  return !error && fs::exists(status);
}

Result<std::uint8_t> write_baselines(const std::vector<const Located*>& over,
                                     const Workspace& workspace,
                                     const std::optional<std::filesystem::path>& workspace_baseline,
                                     const WriteScope& scope) {
  if (!workspace_baseline) return write_domain_baselines(over, workspace, scope);
  const Coverage coverage(scope, workspace, workspace.root, true);
  const bool narrowed = scope.narrowed(workspace.root);
  const bool file_exists = narrowed && baseline_file_exists(*workspace_baseline);
  if (auto written =
          write_file(over, *workspace_baseline, file_exists, coverage, narrowed, std::nullopt);
      !written) {
    return written.error();
  }
  return std::uint8_t{0};
}

bool WriteScope::covers_whole(const std::filesystem::path& root) const {
  return is_covered(root, paths);
}

bool WriteScope::narrowed(const std::filesystem::path& root) const {
  return domain || !languages.empty() || buffer || !covers_whole(root);
}

}  // namespace marlox
