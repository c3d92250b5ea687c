/*
 * Builds the run's setting from the command line in a fixed order: the language ids are checked,
 * then the workspace is discovered, the command-line thresholds and flags are applied to every
 * domain, the --domain name becomes an index and the paths are resolved. The first error ends the
 * run. notes.root is set as soon as the workspace is known, so errors after that point still carry
 * it. Workspace warnings are printed last through tell.
 */
#include "marlox-lint/run_setup.h"

#include <string_view>
#include <system_error>

#include "marlox-base/paths.h"
#include "marlox-engine/finding.h"
#include "marlox-engine/registry.h"
#include "marlox-lint/output.h"

namespace marlox {

namespace {

namespace fs = std::filesystem;

// A --config that names nothing would leave the run without the configuration the user
// asked for.
Result<void> check_config_path(const fs::path& config) {
  std::error_code error;
  const fs::file_status status = fs::status(config, error);
  if (fs::exists(status)) return {};
  const std::string named = "--config: `" + path_text(config) + "`";
  // A missing path, or a path through a component that is not a directory, is a usage error. Any
  // other failure to read its status, such as a denied permission, is a read error.
  if (!error || error == std::errc::no_such_file_or_directory ||
      error == std::errc::not_a_directory) {
    return Error{ErrorKind::Usage, {}, {}, {}, named + " does not exist"};
  }
  return Error{ErrorKind::Read, {}, {}, {}, named + ": " + os_error_text(error)};
}

Result<Workspace> discover_workspace(const Args& args,
                                     const std::vector<std::string_view>& language_ids) {
  if (args.config) {
    if (auto checked = check_config_path(*args.config); !checked) return checked.error();
  }
  // Discovery starts at --config, otherwise at the first path, otherwise at the current directory.
  // For example, `src/a.cc lib` starts from src/a.cc.
  const fs::path start = args.config          ? *args.config
                         : args.paths.empty() ? fs::path(".")
                                              : args.paths.front();
  return discover(resolve(start), language_ids);
}

// An overall --over value replaces every configured threshold; per-language values then
// replace single entries. The flags only ever switch their settings in one direction.
Result<void> apply_command_line(const Args& args, Workspace& workspace) {
  auto parsed = parse_over(args);
  if (!parsed) return parsed.error();
  const OverThresholds& over = *parsed;
  for (Domain& domain : workspace.domains) {
    // An overall value clears the per-language map first. So with `--over 10`, a configured
    // per-language 20 is dropped before the command line's own per-language values are added.
    if (over.overall) {
      domain.threshold = *over.overall;
      domain.thresholds.clear();
    }
    for (const auto& [language, threshold] : over.languages)
      domain.thresholds[language] = threshold;
    if (args.no_toplevel) domain.toplevel = false;
    if (args.strict_baseline) domain.strict_baseline = true;
    if (args.report_unused_markers) domain.report_unused_markers = true;
    if (args.no_parse_warnings) domain.parse_warnings = false;
  }
  return {};
}

Result<std::optional<std::size_t>> select_domain(const Args& args, const Workspace& workspace) {
  // Without --domain the result is an empty optional, not an error. If two domains share a name,
  // the first one wins.
  if (!args.domain) return std::optional<std::size_t>();
  for (std::size_t index = 0; index < workspace.domains.size(); ++index) {
    if (workspace.domains[index].name == *args.domain) return std::optional<std::size_t>(index);
  }
  return Error{ErrorKind::Usage, {}, {}, {}, "no domain named `" + *args.domain + "`"};
}

void print_workspace_warnings(const Args& args, const Workspace& workspace, RunNotes& notes) {
  for (const std::string& warning : workspace.warnings) {
    tell(args, notes, Level::warning, warning);
  }
}

}  // namespace

void tell(const Args& args, RunNotes& notes, Level level, const std::string& text) {
  print_message(*args.format, level, text);
  notes.notifications.push_back(Notification{level, text, std::nullopt, 0});
}

Result<Setting> set_up(const Args& args, RunNotes& notes) {
  const std::vector<std::string_view> ids = language_ids();
  if (auto checked = check_languages(args, ids); !checked) return checked.error();
  auto discovered = discover_workspace(args, ids);
  if (!discovered) return discovered.error();
  Setting setting{std::move(discovered).value(), std::nullopt, {}};
  notes.root = setting.workspace.root;
  if (auto applied = apply_command_line(args, setting.workspace); !applied) return applied.error();
  auto selected = select_domain(args, setting.workspace);
  if (!selected) return selected.error();
  setting.selected_domain = *selected;
  // The typed paths stay in args for the scan and for display. The resolved paths are kept beside
  // them for comparing against the workspace.
  for (const fs::path& path : args.paths) setting.resolved_paths.push_back(resolve(path));
  print_workspace_warnings(args, setting.workspace, notes);
  return setting;
}

}  // namespace marlox
