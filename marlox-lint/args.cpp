/*
 * Turns the process arguments into Args. parse_command_line builds a CommandLine, which is a CLI11
 * App that owns a Parsed record its options write into. It rewrites argv with parser_arguments,
 * parses, checks combinations of formats and flags, and finish then converts the raw texts into
 * typed fields. Help, version and usage errors end in parse_end. Validators attached to options
 * reject malformed text during parsing, so finish can assume each value has its expected shape.
 * check_languages and parse_over are later passes over the finished Args against the registered
 * language ids.
 */
#include "marlox-lint/args.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <limits>
#include <memory>
#include <sstream>

#include "marlox-base/text.h"
#include "marlox-base/utf8.h"
#include "marlox-engine/registry.h"
#include "marlox-lint/output.h"

namespace marlox {
namespace {

// The values of --format, in the order the formats are listed.
std::vector<std::string> format_names() {
  std::vector<std::string> names;
  for (const ReportFormat* format : report_formats()) names.emplace_back(format->name());
  return names;
}

// The same names as views, the form joined takes.
std::vector<std::string_view> format_names_views() {
  std::vector<std::string_view> names;
  for (const ReportFormat* format : report_formats()) names.push_back(format->name());
  return names;
}

constexpr std::string_view kVersion = MARLOX_VERSION;  // the CMake project version

// The digits of an unsigned decimal number, with an optional leading "+", or nothing.
template <typename Unsigned>
std::optional<Unsigned> parse_unsigned(std::string_view text) {
  // A lone "+" becomes empty here and is rejected; a sign, a space or any other non-digit also
  // fails.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  Unsigned value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    auto digit = static_cast<Unsigned>(c - '0');
    // value*10+digit fits exactly when value <= (max-digit)/10 under integer division. For uint32
    // (max 4294967295), value 429496729 with digit 5 passes and gives the max, while digit 6 makes
    // the bound 429496728 and fails.
    if (value > (std::numeric_limits<Unsigned>::max() - digit) / 10) return std::nullopt;
    value = static_cast<Unsigned>(value * 10 + digit);
  }
  return value;
}

// Items are separated by ", " and each is wrapped in quote; an empty list gives the empty string.
std::string joined(const std::vector<std::string_view>& ids, std::string_view quote) {
  std::string out;
  for (std::string_view id : ids) {
    if (!out.empty()) out += ", ";
    out += quote;
    out += id;
    out += quote;
  }
  return out;
}

std::string lang_help(const std::vector<std::string_view>& ids) {
  std::string listed = ids.empty() ? "none are built into this binary" : joined(ids, "`");
  return "Restrict the scan to these languages (" + listed + ")";
}

// Text options must be UTF-8; paths may hold any bytes.
const CLI::Validator& utf8_text() {
  // CLI11 treats a returned empty string as a pass and any other text as the error; the empty
  // second argument adds no description to the help.
  static const CLI::Validator validator(
      [](std::string& value) -> std::string {
        return is_valid_utf8(value) ? "" : "invalid UTF-8 was detected in one or more arguments";
      },
      "");
  return validator;
}

const CLI::Validator& jobs_number() {
  static const CLI::Validator validator(
      [](std::string& value) -> std::string {
        // finish later parses the same text with the same function, so an accepted value always
        // converts.
        if (parse_unsigned<std::size_t>(value)) return "";
        return "invalid value `" + value + "` for --jobs: expected an unsigned integer";
      },
      "");
  return validator;
}

// A path option given as the empty text names no directory.
CLI::Validator non_empty_path(std::string_view option) {
  // The option name is copied into an owned string so the lambda does not outlive the caller's
  // view.
  return {[option = std::string(option)](std::string& value) -> std::string {
            return value.empty() ? "invalid value `` for " + option + ": expected a path" : "";
          },
          ""};
}

// FORMAT:PATH: a known format, a colon and a path.
const CLI::Validator& output_spec() {
  static const CLI::Validator validator(
      [](std::string& value) -> std::string {
        // Only the first colon splits, so a path may hold colons: "sarif:C:/r.sarif" gives the
        // name "sarif" and the path "C:/r.sarif". A value with no colon, or one ending at the
        // colon such as "sarif:", gets the FORMAT:PATH error.
        const std::size_t colon = value.find(':');
        const std::string name = value.substr(0, colon);
        if (colon == std::string::npos || colon + 1 == value.size()) {
          return "invalid value `" + value + "` for --output: expected FORMAT:PATH, e.g. " +
                 "sarif:results.sarif";
        }
        if (find_report_format(name) == nullptr) {
          return "invalid value `" + value + "` for --output: `" + name +
                 "` is not a format; expected one of " + joined(format_names_views(), "`");
        }
        return "";
      },
      "");
  return validator;
}

// The help as users read it elsewhere: the paths as "[PATHS]..." with their default in
// the description, not CLI11's "PATHS PATHS=. ...".
class HelpFormatter final : public CLI::Formatter {
 public:
  std::string make_option_name(const CLI::Option* option, bool positional) const override {
    if (!positional) return CLI::Formatter::make_option_name(option, positional);
    // A positional is named by its usage form, such as "[PATHS]...", and shows no type column.
    return make_option_usage(option);
  }

  std::string make_option_opts(const CLI::Option* option) const override {
    return option->get_positional() ? "" : CLI::Formatter::make_option_opts(option);
  }

  std::string make_option_desc(const CLI::Option* option) const override {
    std::string description = CLI::Formatter::make_option_desc(option);
    // The positional's default is shown in its description because its opts column is left blank.
    if (option->get_positional() && !option->get_default_str().empty()) {
      description += " (default `" + option->get_default_str() + "`)";
    }
    return description;
  }

  std::string make_option_usage(const CLI::Option* option) const override {
    const std::string name = option->get_name(true, false);
    // An optional option is wrapped in brackets, and "..." marks one that may take more than one
    // item.
    std::string usage = option->get_required() ? name : "[" + name + "]";
    if (option->get_items_expected_max() > 1) usage += "...";
    return usage;
  }
};

// The error, a blank line, the usage line and a pointer to --help, in that order.
std::string usage_failure(const CLI::App* app, const CLI::Error& error) {
  return "error: " + std::string(error.what()) + "\n\n" +
         HelpFormatter().make_usage(app, app->get_name()) +
         "\nFor more information, try '--help'.\n";
}

// Where each parsed value goes, and the raw texts that are converted after parsing.
struct Parsed {
  // Flags go straight into args; values that need converting are kept as raw text here first. The
  // initial values of format, color and jobs match the defaults shown in the help.
  Args args;
  std::vector<std::string> paths;
  std::vector<std::string> lang;  // as given, before splitting at ","
  std::string format = "text";
  std::string color = "auto";
  std::string jobs = "0";
  std::optional<std::string> baseline;
  std::optional<std::string> config;
  std::optional<std::string> stdin_path;
  std::optional<std::string> cache_dir;
  std::vector<std::string> outputs;  // FORMAT:PATH each
  std::optional<std::string> new_from_rev;
};

void define_options(CLI::App& app, Parsed& parsed, const std::vector<std::string_view>& ids) {
  Args& args = parsed.args;
  app.set_help_flag("-h,--help", "Print help");
  app.set_version_flag("-V,--version", "marlox-lint " + std::string(kVersion), "Print version");
  app.add_option("PATHS", parsed.paths, "Files or directories to scan")
      ->type_name("PATHS")
      ->default_str(".");
  app.add_option("--over", args.over,
                 "Complexity threshold; `15` for everything, or `php=15,typescript=20` per "
                 "language")
      ->type_name("N|LANG=N")
      ->allow_extra_args(false)
      ->check(utf8_text());
  app.add_flag("--all", args.all, "Print every unit, not just those above the threshold");
  app.add_option("--format", parsed.format,
                 "Output format; `json` is what editors read, `github` annotates pull requests, "
                 "`sarif` feeds code scanning, `html` is a page to look at")
      ->type_name("FORMAT")
      ->default_str("text")
      ->check(CLI::IsMember(format_names()));
  app.add_flag("--write-baseline", args.write_baseline,
               "Record current findings as accepted, so only later regressions fail");
  app.add_option("--baseline", parsed.baseline,
                 "Use one baseline file, keyed from the workspace root, instead of each "
                 "domain's own")
      ->type_name("PATH");
  app.add_flag("--strict-baseline", args.strict_baseline,
               "Fail when a baseline entry is looser than the code");
  app.add_option("--lang", parsed.lang, lang_help(ids))
      ->type_name("ID")
      ->allow_extra_args(false)
      ->check(utf8_text());
  app.add_option("--domain", args.domain, "Restrict the scan to one named domain")
      ->type_name("NAME")
      ->check(utf8_text());
  app.add_option("--config", parsed.config,
                 "Start config discovery here, in a directory or a file's directory, instead of "
                 "the first scanned path (only files named `marlox-lint.toml` are read)")
      ->type_name("PATH");
  app.add_flag("--allow-no-files", args.allow_no_files,
               "Succeed instead of failing when no supported file is found");
  app.add_flag("--no-toplevel", args.no_toplevel, "Do not score code outside any function");
  CLI::Option* stdin_flag = app.add_flag(
      "--stdin", args.stdin,
      "Read one file's contents from stdin, so unsaved editor buffers can be analysed");
  app.add_option("--stdin-path", parsed.stdin_path,
                 "The path the stdin contents should be attributed to")
      ->type_name("PATH")
      ->needs(stdin_flag);
  CLI::Option* staged = app.add_flag(
      "--staged", args.staged,
      "Score the files as staged in git's index (what `git commit` would record), not as they "
      "are in the work tree");
  // --staged and --stdin cannot be given together.
  staged->excludes(stdin_flag);
  app.add_option("--new-from-rev", parsed.new_from_rev,
                 "Fail only on units that are new since this git revision or score higher "
                 "than they did there")
      ->type_name("REV")
      ->check(utf8_text());
  app.add_option("-j,--jobs", parsed.jobs, "How many files to score at once; `0` asks the machine")
      ->type_name("N")
      ->default_str("0")
      ->check(jobs_number());
  app.add_flag("--explain", args.explain,
               "Show where each reported score comes from: every increment with its place and "
               "cause");
  app.add_flag("--report-unused-markers", args.report_unused_markers,
               "Warn about suppression markers that suppress nothing: on units not over their "
               "threshold, or attached to no unit");
  app.add_flag("--no-parse-warnings", args.no_parse_warnings,
               "Do not warn where the parser could not read the code (units there may be "
               "missing or scored with their neighbours)");
  app.add_flag("--cache", args.cache,
               "Reuse the results of files scanned before with the same contents and settings, "
               "and keep the new ones; not used with --stdin");
  app.add_option("--cache-dir", parsed.cache_dir,
                 "Keep the cache in this directory (implies --cache); default "
                 "$MARLOX_LINT_CACHE_DIR, else $XDG_CACHE_HOME/marlox-lint, else "
                 "~/.cache/marlox-lint")
      ->type_name("PATH")
      ->check(non_empty_path("--cache-dir"));
  app.add_option("--output", parsed.outputs,
                 "Also write the report in FORMAT to PATH, from the same run (repeatable); the "
                 "file is replaced only once it is written whole")
      ->type_name("FORMAT:PATH")
      ->take_all()
      ->allow_extra_args(false)
      ->check(output_spec());

  app.add_option("--color", parsed.color,
                 "Colour the text report: `auto` does on a terminal unless NO_COLOR is set")
      ->type_name("WHEN")
      ->default_str("auto")
      ->check(CLI::IsMember({"auto", "always", "never"}));
}

// Options that a format cannot carry, with the error they draw.
void check_format_conflicts(const Parsed& parsed) {
  // Formats that list every unit accept --all and --explain; for other formats the first of the
  // two that is set throws. A name that finds no format is passed over here.
  const auto check = [&parsed](const ReportFormat* format, const std::string& named) {
    if (format == nullptr || format->lists_every_unit()) return;
    const std::string with = " cannot be combined with " + named;
    if (parsed.args.all) throw CLI::ValidationError("--all" + with);
    if (parsed.args.explain) throw CLI::ValidationError("--explain" + with);
  };
  check(find_report_format(parsed.format), "--format " + parsed.format);
  for (const std::string& output : parsed.outputs) {
    // The format is the text before the first colon, the same split that output_spec checks.
    check(find_report_format(output.substr(0, output.find(':'))), "--output " + output);
  }
  if (parsed.args.write_baseline && !parsed.outputs.empty()) {
    throw CLI::ValidationError("--output cannot be combined with --write-baseline");
  }
}

ColorMode color_named(std::string_view name) {
  if (name == "always") return ColorMode::always;
  if (name == "never") return ColorMode::never;
  // IsMember limits --color to auto, always and never, so only "auto" reaches this fallback.
  return ColorMode::automatic;
}

std::vector<std::string_view> split(std::string_view text, char separator) {
  // Always returns at least one piece: "" gives one empty piece, and "a,,b," gives "a", "", "b",
  // "".
  std::vector<std::string_view> pieces;
  for (;;) {
    auto at = text.find(separator);
    pieces.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return pieces;
    text.remove_prefix(at + 1);
  }
}

Args finish(Parsed& parsed) {
  Args& args = parsed.args;
  for (const std::string& path : parsed.paths) args.paths.emplace_back(path);
  // default_str only shows "." in the help, so the default path is applied here.
  if (args.paths.empty()) args.paths.emplace_back(".");
  for (const std::string& value : parsed.lang) {
    // "--lang ts,php --lang vue" gives ts, php, vue; pieces are not trimmed, and empty pieces are
    // kept.
    for (std::string_view id : split(value, ',')) args.lang.emplace_back(id);
  }
  if (const ReportFormat* format = find_report_format(parsed.format)) args.format = format;
  for (const std::string& output : parsed.outputs) {
    const std::size_t colon = output.find(':');
    // output_spec required a colon, so colon is never npos here; the path is everything after it.
    args.outputs.push_back(OutputFile{find_report_format(output.substr(0, colon)),
                                      std::filesystem::path(output.substr(colon + 1))});
  }
  args.color = color_named(parsed.color);
  args.jobs = parse_unsigned<std::size_t>(parsed.jobs).value_or(0);
  if (parsed.baseline) args.baseline = std::filesystem::path(*parsed.baseline);
  if (parsed.config) args.config = std::filesystem::path(*parsed.config);
  if (parsed.stdin_path) args.stdin_path = std::filesystem::path(*parsed.stdin_path);
  args.new_from_rev = parsed.new_from_rev;
  if (parsed.cache_dir) {
    args.cache_dir = std::filesystem::path(*parsed.cache_dir);
    // Naming a cache directory turns the cache on even without --cache.
    args.cache = true;
  }
  // Moves the finished Args out of the parsed record, which is not used after this.
  return std::move(args);
}

// Where parsing ended early: help and version are printed on our own standard output and
// end the program; a usage error comes back with what CLI11 says about it.
Result<std::optional<Args>> parse_end(const CLI::App& app, const CLI::Error& error) {
  std::ostringstream out;
  std::ostringstream err;
  // app.exit writes help or version text to out and an error to err, and returns the exit code. A
  // success code means help or version was asked for, and the empty optional tells the caller
  // there is nothing to run.
  const int code = app.exit(error, out, err);
  if (code == static_cast<int>(CLI::ExitCodes::Success)) {
    if (!out.str().empty()) (void)write_stdout(out.str());
    return std::optional<Args>();
  }
  return Error{ErrorKind::Usage, {}, {}, {}, err.str()};
}

Error usage_error(std::string message) {
  return Error{ErrorKind::Usage, {}, {}, {}, std::move(message)};
}

std::string_view trimmed(std::string_view text) {
  // Unicode whitespace is trimmed only from valid UTF-8; other text loses only ASCII whitespace.
  if (is_valid_utf8(text)) return trim_unicode_whitespace(text);
  return trim(text, " \t\n\r\f\v");
}

// CLI11 takes "--name=" with nothing after the "=" as a missing value and reads the next
// argument in its place. An explicit empty value is therefore split off as an argument of
// its own, where it stays the empty value it is. The parser wants the list reversed.
std::vector<std::string> parser_arguments(int argc, const char* const* argv) {
  // Only options that take a value are split; a flag written as "--all=" is passed on unchanged.
  constexpr std::string_view kValueOptions[] = {
      "--over",  "--format",     "--baseline", "--lang",      "--domain", "--config",
      "--color", "--stdin-path", "--jobs",     "--cache-dir", "--output", "--new-from-rev"};
  std::vector<std::string> arguments;
  bool options_ended = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    // From "--" onward every argument is passed on as written, including a later "--name=".
    options_ended = options_ended || argument == "--";
    // Drops the final character, which is the "=" when the test below succeeds: "--lang=" becomes
    // "--lang" followed by "". "--lang=ts" does not end in "=" and passes unchanged.
    const std::string_view name = argument.substr(0, argument.size() - 1);
    const bool empty_value = !options_ended && argument.ends_with('=') &&
                             std::find(std::begin(kValueOptions), std::end(kValueOptions), name) !=
                                 std::end(kValueOptions);
    if (empty_value) {
      arguments.emplace_back(name);
      arguments.emplace_back();
    } else {
      arguments.emplace_back(argument);
    }
  }
  std::reverse(arguments.begin(), arguments.end());
  return arguments;
}

// The application with its options, which write into the record it owns.
class CommandLine final : public CLI::App {
 public:
  explicit CommandLine(const std::vector<std::string_view>& ids)
      : CLI::App("Cognitive complexity linter", "marlox-lint") {
    // define_options binds the options to fields of parsed, which is a member so it lives exactly
    // as long as the App.
    failure_message(usage_failure);
    formatter(std::make_shared<HelpFormatter>());
    define_options(*this, parsed, ids);
  }

  Parsed parsed;
};

}  // namespace

std::unique_ptr<CLI::App> command_line_app(const std::vector<std::string_view>& ids) {
  // The returned App owns its own Parsed record, so its options write into no shared state.
  return std::make_unique<CommandLine>(ids);
}

Result<std::optional<Args>> parse_command_line(int argc, const char* const* argv) {
  // The options list the language ids registered in this binary.
  CommandLine app(language_ids());
  try {
    app.parse(parser_arguments(argc, argv));
    // Conflicts are thrown as CLI11 errors, so they reach parse_end and get the same usage text as
    // parse errors.
    check_format_conflicts(app.parsed);
  } catch (const CLI::Error& error) {
    return parse_end(app, error);
  }
  // finish runs only when parsing and the conflict checks both succeeded.
  return std::optional<Args>(finish(app.parsed));
}

void print_message(const ReportFormat& format, Level level, std::string_view text) {
  // The report format decides how the message line looks, and it always goes to standard error.
  write_stderr(format.message_line(level, std::nullopt, text) + "\n");
}

Result<void> check_languages(const Args& args, const std::vector<std::string_view>& ids) {
  // Checks both the ids given to --lang and the names left of "=" in --over pieces, the latter
  // trimmed; "--over php=15, typescript =20" names php and typescript. The first unknown id is the
  // one reported.
  std::vector<std::string_view> named(args.lang.begin(), args.lang.end());
  for (const std::string& value : args.over) {
    for (std::string_view piece : split(value, ',')) {
      auto equals = piece.find('=');
      if (equals != std::string_view::npos) named.push_back(trimmed(piece.substr(0, equals)));
    }
  }
  for (std::string_view id : named) {
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) {
      return usage_error("unknown language `" + std::string(id) +
                         "`; expected one of: " + joined(ids, ""));
    }
  }
  return {};
}

Result<OverThresholds> parse_over(const Args& args) {
  OverThresholds thresholds;
  for (const std::string& value : args.over) {
    for (std::string_view piece : split(value, ',')) {
      auto equals = piece.find('=');
      // A piece without "=" is a number for every language; with "=", the text after the first "="
      // is the number.
      std::string_view number = equals == std::string_view::npos ? piece : piece.substr(equals + 1);
      auto threshold = parse_unsigned<std::uint32_t>(trimmed(number));
      // An empty piece, as in "15,", is not a number; the error quotes the text untrimmed.
      if (!threshold) return usage_error("--over: `" + std::string(number) + "` is not a number");
      if (equals == std::string_view::npos) {
        // Later values replace earlier ones: "--over 15,php=20 --over 30" gives 30 overall and 20
        // for php.
        thresholds.overall = *threshold;
      } else {
        thresholds.languages[std::string(trimmed(piece.substr(0, equals)))] = *threshold;
      }
    }
  }
  return thresholds;
}

}  // namespace marlox
