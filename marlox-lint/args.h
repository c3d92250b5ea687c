#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "marlox-base/error.h"
#include "marlox-report/annotation.h"
#include "marlox-report/report.h"
#include "marlox-report/text_report.h"

namespace CLI {
class App;
}

namespace marlox {

// When the text report is coloured: `automatic` on a terminal unless NO_COLOR is set.
enum class ColorMode { automatic, always, never };

// A further report of the run: --output FORMAT:PATH.
struct OutputFile {
  const ReportFormat* format = nullptr;
  std::filesystem::path path;

  bool operator==(const OutputFile&) const = default;
};

struct Args {
  std::vector<std::filesystem::path> paths;  // never empty
  std::vector<std::string> over;
  std::vector<std::string> lang;
  std::optional<std::filesystem::path> baseline;
  std::optional<std::string> domain;
  std::optional<std::filesystem::path> config;
  std::optional<std::filesystem::path> stdin_path;
  std::size_t jobs = 0;
  bool all = false;
  bool write_baseline = false;
  bool strict_baseline = false;
  bool allow_no_files = false;
  bool no_toplevel = false;
  bool stdin = false;
  bool explain = false;                     // list the increments of every reported unit
  bool report_unused_markers = false;       // warn about marker comments that suppress nothing
  bool no_parse_warnings = false;           // keep quiet about code the parser could not read
  bool cache = false;                       // reuse and store per-file results (not with --stdin)
  bool staged = false;                      // score the content of git's index
  std::optional<std::string> new_from_rev;  // judge against this git revision
  std::optional<std::filesystem::path> cache_dir;  // --cache-dir; implies `cache`
  const ReportFormat* format = &text_format();     // --format
  std::vector<OutputFile> outputs;                 // --output, in the order given
  ColorMode color = ColorMode::automatic;
};

// The command line's one option table: the application that parse_command_line runs,
// with every option, its description, value name, default and possible values, for the
// language ids `ids`. The manual page and the shell completions are generated from it.
std::unique_ptr<CLI::App> command_line_app(const std::vector<std::string_view>& ids);

// Parses the process arguments. Help and version are printed here and give no Args; a
// usage error is a `Usage` error whose text is the parser's message with the usage, ended
// by a line break, for the caller to print on standard error before exiting with 2.
Result<std::optional<Args>> parse_command_line(int argc, const char* const* argv);

// One message about the run on standard error, as `format` shows the run's messages.
void print_message(const ReportFormat& format, Level level, std::string_view text);

// A `Usage` error for the first --lang or --over language that is not in `ids`.
Result<void> check_languages(const Args& args, const std::vector<std::string_view>& ids);

struct OverThresholds {
  std::optional<std::uint32_t> overall;
  std::map<std::string, std::uint32_t> languages;
};

// The thresholds of --over, or a `Usage` error for the first number that is none.
Result<OverThresholds> parse_over(const Args& args);

}  // namespace marlox
