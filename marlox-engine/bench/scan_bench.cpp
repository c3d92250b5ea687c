// Throughput of a full scan against the speed limit of the grammars: a raw pass that only
// reads each file, parses it and walks its tree once with a cursor. Both handle the same
// files (generated ones, which the scan reads but does not parse, are left out of the raw
// pass). Every measurement runs in a forked child so that peak memory figures do not mix;
// CPU time is printed beside wall time because it stays meaningful on a busy machine.
//
//   scan_bench [corpus directory] [repetitions] [worker count] [explain]
//
// With a fifth argument "explain" the scan also records every increment (--explain).

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tree_sitter/api.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "marlox-base/paths.h"
#include "marlox-engine/finding.h"
#include "marlox-engine/pool.h"
#include "marlox-engine/registry.h"
#include "marlox-engine/scan.h"
#include "marlox-engine/workspace.h"

namespace fs = std::filesystem;

namespace {

struct Measurement {
  double seconds = 0;
  double cpu_seconds = 0;
  double serial_cpu_seconds = 0;  // spent on the calling thread, outside the workers
  std::size_t files = 0;
  long peak_kib = 0;
  bool ok = false;
};

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double seconds(const timeval& time) {
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

// Peak resident memory and CPU time of this process and of the calling thread so far.
void add_usage(Measurement& m) {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  m.peak_kib = usage.ru_maxrss;
  m.cpu_seconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  getrusage(RUSAGE_THREAD, &usage);
  m.serial_cpu_seconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void subtract_usage(Measurement& m, const Measurement& before) {
  m.cpu_seconds -= before.cpu_seconds;
  m.serial_cpu_seconds -= before.serial_cpu_seconds;
}

Measurement measure_scan(const fs::path& corpus, std::size_t workers, bool explain) {
  Measurement m;
  const auto workspace = marlox::discover(marlox::resolve(corpus), marlox::language_ids());
  if (!workspace) return m;
  Measurement before;
  add_usage(before);
  const auto start = std::chrono::steady_clock::now();
  marlox::Scanner scanner(workers, explain);
  const marlox::ScanOutcome outcome = scanner.scan({corpus}, *workspace, std::nullopt);
  m.seconds = seconds_since(start);
  m.files = outcome.scanned;
  m.ok = outcome.errors.empty();
  add_usage(m);
  subtract_usage(m, before);  // not the discovery
  return m;
}

std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The supported files below `corpus`, as a plain recursive listing (hidden entries and
// ignore files do not matter for a prepared corpus).
std::vector<fs::path> list_supported_files(const fs::path& corpus) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(corpus)) {
    if (entry.is_regular_file() && marlox::for_path(entry.path())) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The files that a scan parses: the supported files that are not generated.
std::vector<fs::path> list_parsed_files(const fs::path& corpus) {
  std::vector<fs::path> files = list_supported_files(corpus);
  std::erase_if(files, [](const fs::path& path) {
    return marlox::for_path(path)->is_generated(read_all(path));
  });
  return files;
}

std::size_t visit_every_node(TSTree* tree) {
  TSTreeCursor cursor = ts_tree_cursor_new(ts_tree_root_node(tree));
  std::size_t nodes = 1;
  for (;;) {
    if (ts_tree_cursor_goto_first_child(&cursor) || ts_tree_cursor_goto_next_sibling(&cursor)) {
      ++nodes;
      continue;
    }
    bool moved = false;
    while (ts_tree_cursor_goto_parent(&cursor)) {
      if (ts_tree_cursor_goto_next_sibling(&cursor)) {
        moved = true;
        ++nodes;
        break;
      }
    }
    if (!moved) break;
  }
  ts_tree_cursor_delete(&cursor);
  return nodes;
}

// Parses `text` restricted to `ranges` (none: the whole text) and visits every node once.
std::size_t parse_and_visit(TSParser* parser, const std::string& text,
                            const std::vector<TSRange>& ranges) {
  ts_parser_set_included_ranges(parser, ranges.data(), static_cast<std::uint32_t>(ranges.size()));
  TSTree* tree =
      ts_parser_parse_string(parser, nullptr, text.data(), static_cast<std::uint32_t>(text.size()));
  const std::size_t count = tree ? visit_every_node(tree) : 0;
  ts_tree_delete(tree);
  return count;
}

// What any tool built on these grammars must do for one file: read it, find its code
// regions (host files such as Vue components), parse each and walk it once.
std::size_t raw_pass(marlox::Parsers& parsers, const fs::path& path) {
  const std::string text = read_all(path);
  const marlox::LanguageDescriptor& language = *marlox::for_path(path);
  const std::optional<marlox::Extraction> extraction = language.extract(text);
  if (!extraction) return parse_and_visit(parsers.get(language.compiled()), text, {});
  std::size_t count = 0;
  TSParser* parser = parsers.get(*extraction->compiled);
  for (const TSRange& region : extraction->regions)
    count += parse_and_visit(parser, text, {region});
  return count;
}

Measurement measure_raw(const fs::path& corpus, std::size_t workers) {
  Measurement m;
  const std::vector<fs::path> files = list_parsed_files(corpus);
  Measurement before;
  add_usage(before);
  const auto start = std::chrono::steady_clock::now();
  const auto nodes = marlox::pool::map(
      files, workers, [] { return marlox::Parsers(); },
      [](marlox::Parsers& parsers, const fs::path& path) { return raw_pass(parsers, path); });
  m.seconds = seconds_since(start);
  m.files = nodes.size();
  m.ok = true;
  add_usage(m);
  subtract_usage(m, before);  // not the listing
  return m;
}

std::size_t corpus_bytes(const fs::path& corpus) {
  std::size_t bytes = 0;
  for (const auto& path : list_supported_files(corpus)) bytes += fs::file_size(path);
  return bytes;
}

// Runs `measure` in a child process and returns what it measured, with its own peak.
template <class Measure>
Measurement in_child(const Measure& measure) {
  int channel[2];
  if (pipe(channel) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    const Measurement m = measure();
    const ssize_t written = write(channel[1], &m, sizeof m);
    _exit(written == static_cast<ssize_t>(sizeof m) ? 0 : 1);
  }
  close(channel[1]);
  Measurement m;
  if (child < 0 || read(channel[0], &m, sizeof m) != static_cast<ssize_t>(sizeof m)) m = {};
  close(channel[0]);
  if (child > 0) waitpid(child, nullptr, 0);
  return m;
}

// Keeps the fastest run, with the highest peak of all runs.
void keep_best(Measurement& best, const Measurement& m) {
  const long peak = std::max(best.peak_kib, m.peak_kib);
  if (!best.ok || m.seconds < best.seconds) best = m;
  best.peak_kib = peak;
}

void print(const char* what, std::size_t workers, const Measurement& m, std::size_t bytes) {
  std::printf(
      "%-4s workers=%zu files=%zu wall=%.2fs cpu=%.2fs (serial %.2fs) files/s=%.0f MB/s=%.1f "
      "peak=%.1fMB\n",
      what, workers, m.files, m.seconds, m.cpu_seconds, m.serial_cpu_seconds,
      static_cast<double>(m.files) / m.seconds, static_cast<double>(bytes) / 1e6 / m.seconds,
      static_cast<double>(m.peak_kib) / 1024.0);
}

}  // namespace

// An exception ends the benchmark with the runtime's message, which is all it needs.
int main(int argc, char** argv) {  // NOLINT(bugprone-exception-escape)
  const fs::path corpus = argc > 1 ? argv[1] : "bench-corpus";
  const int repetitions =
      argc > 2 ? std::max(1, static_cast<int>(std::strtol(argv[2], nullptr, 10))) : 3;
  std::vector<std::size_t> worker_counts = {1, 2};
  if (argc > 3)
    worker_counts = {
        static_cast<std::size_t>(std::max(1, static_cast<int>(std::strtol(argv[3], nullptr, 10))))};
  const bool explain = argc > 4 && std::string(argv[4]) == "explain";
  if (!fs::is_directory(corpus)) {
    std::fprintf(stderr, "scan_bench: %s is not a directory\n", corpus.c_str());
    return 1;
  }
  const std::size_t bytes = corpus_bytes(corpus);
  std::printf("corpus %s: %.1f MB of supported files, best of %d%s\n", corpus.c_str(),
              static_cast<double>(bytes) / 1e6, repetitions, explain ? ", explaining" : "");

  double scan_one = 0;
  for (const std::size_t workers : worker_counts) {
    // Alternating the two keeps a change in the machine's load from favouring one of them.
    Measurement scan, raw;
    for (int i = 0; i < repetitions; ++i) {
      const Measurement scan_run = in_child([&] { return measure_scan(corpus, workers, explain); });
      const Measurement raw_run = in_child([&] { return measure_raw(corpus, workers); });
      if (!scan_run.ok || !raw_run.ok) {
        std::fprintf(stderr, "scan_bench: a measurement failed at %zu workers\n", workers);
        return 1;
      }
      keep_best(scan, scan_run);
      keep_best(raw, raw_run);
    }
    print("scan", workers, scan, bytes);
    print("raw", workers, raw, bytes);
    const double peak_target =
        static_cast<double>(raw.peak_kib) / 1024.0 + 8.0 * static_cast<double>(workers);
    std::printf(
        "     scan/raw wall=%.2f cpu=%.2f (target <= 1.20), peak %.1f MB (target <= %.1f MB: "
        "raw + 8 MB per worker)\n",
        scan.seconds / raw.seconds, scan.cpu_seconds / raw.cpu_seconds,
        static_cast<double>(scan.peak_kib) / 1024.0, peak_target);
    if (workers == 1) {
      scan_one = scan.seconds;
    } else if (scan_one > 0) {
      // What the work allows on idle processors: the serial part plus an even share.
      const double parallel = scan.cpu_seconds - scan.serial_cpu_seconds;
      const double bound =
          scan.cpu_seconds / (scan.serial_cpu_seconds + parallel / static_cast<double>(workers));
      std::printf("     speed-up %zu vs 1 workers=%.2f, %.2f by cpu shares (target >= 1.80)\n",
                  workers, scan_one / scan.seconds, bound);
    }
  }
  return 0;
}
