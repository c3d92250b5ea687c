#include "marlox-engine/scan.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <iterator>
#include <limits>

#include "marlox-engine/pool.h"
#include "marlox-engine/registry.h"

namespace marlox {

namespace {

template <class T>
void move_append(std::vector<T>& to, std::vector<T>& from) {
  to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

// Hands freed memory back to the system while the per-file units are unpacked into one
// list: freed blocks in the middle of the heap stay with the process until they are
// trimmed. The holes that the workers' syntax trees left go back first, so that the joined
// list does not come on top of them; then the packed units as they are used up.
class Releaser {
 public:
  Releaser() { trim(); }

  void freed(std::size_t bytes) {
    pending_ += bytes;
    if (pending_ < kTrimBytes) return;
    pending_ = 0;
    trim();
  }

 private:
  static void trim() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
  }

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
    config_directories = plan_each(
        paths, workspace, languages,
        [&](Planned&& job) {
          files += std::holds_alternative<PlannedFile>(job) ? 1 : 0;
          feed.push(std::move(job));
        },
        staged_);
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
  for (const Scored& result : results) finding_count += result.units.size();
  outcome.findings.reserve(finding_count);
  const std::vector<std::string_view> languages = language_ids();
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
      result.units.unpack(languages, [&](Unit&& unit) {
        outcome.findings.push_back(
            Located{result.display, result.key, std::move(unit), *result.scanned});
      });
      releaser.freed(result.units.bytes());
      result.units = {};
    }
    move_append(outcome.stray_markers, result.stray_markers);
  }
  rank(outcome.findings);
  return outcome;
}

}  // namespace marlox
