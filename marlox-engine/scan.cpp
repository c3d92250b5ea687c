#include "marlox-engine/scan.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <iterator>
#include <limits>

#include "marlox-engine/pool.h"

namespace marlox {

namespace {

template <class T>
void move_append(std::vector<T>& to, std::vector<T>& from) {
  to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

// Hands the memory of the per-file lists back to the system while they are joined, so that
// the joined list and the lists it comes from are never held whole at the same time: freed
// blocks in the middle of the heap stay with the process until they are trimmed.
class Releaser {
 public:
  void freed(std::size_t bytes) {
    pending_ += bytes;
    if (pending_ < kTrimBytes) return;
    pending_ = 0;
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
  }

 private:
  static constexpr std::size_t kTrimBytes = std::size_t{2} << 20;
  std::size_t pending_ = 0;
};

}  // namespace

ScanOutcome Scanner::scan(const std::vector<std::filesystem::path>& paths,
                          const Workspace& workspace,
                          const std::optional<std::vector<std::string>>& languages) {
  std::vector<std::filesystem::path> config_directories;
  // The workers score the first files while the walk goes on.
  const auto walk = [&](pool::JobFeed<Planned>& feed) {
    std::size_t files = 0;
    config_directories = plan_each(paths, workspace, languages, [&](Planned&& job) {
      files += std::holds_alternative<PlannedFile>(job) ? 1 : 0;
      feed.push(std::move(job));
    });
    if (progress_) progress_->files.store(files, std::memory_order_relaxed);
  };
  const std::size_t workers = pool::worker_count(jobs_, std::numeric_limits<std::size_t>::max(),
                                                 pool::available_processors());
  auto results = pool::map_fed<Planned>(
      workers, [] { return Parsers(); },
      [this](Parsers& parsers, const Planned& job) {
        Scored scored = score(parsers, job, explain_, cache_);
        if (progress_ && std::holds_alternative<PlannedFile>(job)) {
          progress_->scored.fetch_add(1, std::memory_order_relaxed);
        }
        return scored;
      },
      walk);
  ScanOutcome outcome = collect(std::move(results));
  outcome.config_directories = std::move(config_directories);
  return outcome;
}

ScanOutcome collect(std::vector<Scored>&& results) {
  ScanOutcome outcome;
  std::size_t finding_count = 0;
  for (const Scored& result : results) finding_count += result.findings.size();
  outcome.findings.reserve(finding_count);
  Releaser releaser;
  for (Scored& result : results) {
    for (std::string& warning : result.warnings) outcome.warnings.emplace_back(std::move(warning));
    for (LocatedParseWarning& warning : result.parse_warnings) {
      outcome.warnings.emplace_back(std::move(warning));
    }
    if (result.error) {
      outcome.errors.push_back(std::move(*result.error));
      ++outcome.unreadable;
      continue;
    }
    if (result.scanned) {
      ++outcome.scanned;
      outcome.scanned_domains.insert(*result.scanned);
    }
    move_append(outcome.findings, result.findings);
    releaser.freed(result.findings.capacity() * sizeof(Located));
    result.findings = {};  // the moved-from records would otherwise stay until the end
    move_append(outcome.stray_markers, result.stray_markers);
  }
  rank(outcome.findings);
  return outcome;
}

}  // namespace marlox
