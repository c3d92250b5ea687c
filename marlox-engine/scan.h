#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <variant>
#include <vector>

#include "marlox-core/descriptor.h"
#include "marlox-core/suppression.h"
#include "marlox-core/unit_codec.h"
#include "marlox-engine/analysis.h"
#include "marlox-engine/finding.h"
#include "marlox-engine/workspace.h"

namespace marlox {

struct ScanCache;

// A marker comment of a scanned file that no unit took up.
struct LocatedMarker {
  SharedText display;
  SharedText key;
  StrayMarker marker;
  std::size_t domain = 0;

  bool operator==(const LocatedMarker&) const = default;
};

// A parse warning about a scanned file.
struct LocatedParseWarning {
  SharedText display;
  SharedText key;
  ParseWarning warning;
  std::size_t domain = 0;

  bool operator==(const LocatedParseWarning&) const = default;
};

// A warning of the scan: a text that names its file first, or a parse warning.
using ScanWarning = std::variant<std::string, LocatedParseWarning>;

// The warning as one line of standard error, its file first.
std::string warning_text(const ScanWarning& warning);

struct ScanOutcome {
  std::vector<Located> findings;  // ranked
  std::vector<std::string> errors;
  std::vector<ScanWarning> warnings;  // in job order, then in the order raised
  std::size_t scanned = 0;
  std::size_t unreadable = 0;
  std::set<std::size_t> scanned_domains;
  // Absolute directories in which the walk met a configuration file, so that the check
  // for undeclared configuration needs no walk of its own.
  std::vector<std::filesystem::path> config_directories;
  // Of the files whose domain reports unused markers only; in job order, then source order.
  std::vector<LocatedMarker> stray_markers;
};

// A supported file to score.
struct PlannedFile {
  // As walked; the file is read through it. Kept as text: a path object would hold each of
  // its parts besides, for every file of the scan.
  std::string path;
  SharedText display;  // shared with the records of the file
  SharedText key;
  const LanguageDescriptor* language = nullptr;
  std::size_t domain = 0;
  bool toplevel = true;
  bool stray_markers = false;  // look for marker comments that no unit takes up
  bool parse_warnings = true;  // warn about code the parser could not read
  // Scanning the staged content: the file's content in the index, when it differs from the
  // work tree copy; the scan's StagedContent holds it.
  const std::string* staged = nullptr;
};

// What `git commit` would record, for a scan of the staged content instead of the work tree.
struct StagedContent {
  std::unordered_set<std::string> files;         // absolute paths of the index's files
  std::map<std::string, std::string> differing;  // absolute path: staged content
};

// A path that could not be enumerated; its message becomes an error in job order.
struct PlannedError {
  std::string message;
};

// One job of a scan, in enumeration order.
using Planned = std::variant<PlannedFile, PlannedError>;

// The units of one file packed into a single byte string, a fraction of the size of their
// records: a scan keeps every file's units this way until the last file is scored, so that
// they do not add to the peak of the parses still to come.
class PackedUnits {
 public:
  void add(const Unit& unit);
  // No unit is added after this: the bytes are cut to their size.
  void seal();

  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  std::size_t bytes() const { return out_.bytes().capacity(); }

  // Each unit, in the order added. `languages`: the language ids of the registry, which
  // every unit's language is one of.
  void unpack(std::span<const std::string_view> languages,
              const std::function<void(Unit&&)>& take) const;

 private:
  RecordWriter out_;
  std::size_t count_ = 0;
};

// The result of one job.
struct Scored {
  std::optional<std::size_t> scanned;  // the domain, when the file was read and scored
  PackedUnits units;                   // of the file named below
  SharedText display;
  SharedText key;
  std::vector<std::string> warnings;
  std::vector<LocatedParseWarning> parse_warnings;  // after `warnings`
  std::optional<std::string> error;
  std::vector<LocatedMarker> stray_markers;

  // The units with the file's texts and domain attached, in source order.
  std::vector<Located> findings() const;
};

// How far a scan has got, for a front end that shows it. The scanner writes it as it goes;
// any thread may read it.
struct ScanProgress {
  std::atomic<std::size_t> files{0};   // files to score; 0 until the paths have been walked
  std::atomic<std::size_t> scored{0};  // files scored (or found unreadable) so far
};

class Scanner {
 public:
  // With `explain`, every unit carries the increments of its score.
  explicit Scanner(std::size_t jobs, bool explain = false) : jobs_(jobs), explain_(explain) {}

  // Scans then count their files in `progress`, which must outlive them.
  void report_progress(ScanProgress* progress) { progress_ = progress; }

  // `paths`: the command-line paths as typed, which findings are displayed under.
  // `languages`: the --lang ids, or nothing for every language.
  ScanOutcome scan(const std::vector<std::filesystem::path>& paths, const Workspace& workspace,
                   const std::optional<std::vector<std::string>>& languages);

  Parsers& parsers() { return parsers_; }  // for standard-input mode

  // Files whose result the cache holds are not parsed, and new results are stored in it.
  void use_cache(const ScanCache* cache) { cache_ = cache; }

  // Scans score the files of the index as staged, and no other file; `staged` must outlive
  // them.
  void use_staged(const StagedContent* staged) { staged_ = staged; }

 private:
  Parsers parsers_;
  std::size_t jobs_;
  bool explain_;
  const ScanCache* cache_ = nullptr;
  const StagedContent* staged_ = nullptr;
  ScanProgress* progress_ = nullptr;
};

// What walking the command-line paths found.
struct Plan {
  std::vector<Planned> jobs;                              // each supported file once, in walk order
  std::vector<std::filesystem::path> config_directories;  // as in ScanOutcome
};

// Walks the command-line `paths` as typed; each is resolved only to compute keys and domains.
Plan plan(const std::vector<std::filesystem::path>& paths, const Workspace& workspace,
          const std::optional<std::vector<std::string>>& languages);

// Receives the jobs of a walk one at a time, in walk order, as they are found.
using PlanSink = std::function<void(Planned&&)>;

// Walks as `plan` does, handing each job to `take` at once; answers the configuration
// directories met. With `staged`, only the files of the index are planned, those the work
// tree lacks too, each with its staged content where that differs.
std::vector<std::filesystem::path> plan_each(
    const std::vector<std::filesystem::path>& paths, const Workspace& workspace,
    const std::optional<std::vector<std::string>>& languages, const PlanSink& take,
    const StagedContent* staged = nullptr);

// The result of a job whose file gave `result`, with the file's path, key and domain
// attached to what it found.
Scored attach(const PlannedFile& file, TextAnalysis&& result);

// Reads, decodes and scores one job with the worker's parsers; with a cache, takes the
// file's result from it when it holds one, and stores it there otherwise.
Scored score(Parsers& parsers, const Planned& job, bool explain = false,
             const ScanCache* cache = nullptr);

// Gathers the job results, in job order, into a ranked outcome.
ScanOutcome collect(std::vector<Scored>&& results);

// Report order: score descending, display path by components, line; stable.
void rank(std::vector<Located>& findings);

}  // namespace marlox
