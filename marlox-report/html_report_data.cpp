#include "marlox-report/html_report_data.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "marlox-base/json_writer.h"
#include "marlox-base/paths.h"
#include "marlox-engine/verdict.h"
#include "marlox-report/text_report.h"

namespace marlox {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

constexpr std::uint32_t kContextLines = 3;  // shown around each listed unit
constexpr std::size_t kHotSpots = 25;

// The page's status codes; the script's filter names them.
enum class Status : std::uint8_t { breach = 0, baseline = 1, marker = 2, under = 3 };

// What the page shows of one file.
struct FileSummary {
  std::string_view language;
  std::uint32_t lines = 0;  // the last line of its last unit: the whole file with <toplevel>
  std::uint32_t worst_score = 0;
  std::uint32_t worst_threshold = 1;
  std::uint64_t total = 0;
  std::uint32_t units = 0;
  std::uint32_t breaches = 0;
  fs::path absolute;
};

// Per language or per domain.
struct Tally {
  std::uint32_t units = 0;
  std::uint32_t breaches = 0;
  std::uint32_t baseline = 0;
  std::uint32_t marker = 0;
};

struct Context {
  const HtmlInputs& inputs;
  std::map<std::string, std::size_t> file_index;  // display path: position in "files"
  std::vector<std::string_view> languages;        // of the findings, in first-seen order
};

bool workspace_baseline(const Context& context) {
  return context.inputs.judge.workspace_baseline;
}

Status status_of(const Located& finding, const Context& context) {
  switch (context.inputs.judge(finding).verdict) {
    case Verdict::under:
      return Status::under;
    case Verdict::suppressed:
      return Status::marker;
    case Verdict::accepted:
      return Status::baseline;
    case Verdict::over:
    case Verdict::worsened:
      break;
  }
  return Status::breach;
}

// Whether the unit's worst is worse than the file's worst so far, comparing
// score/threshold without division.
bool worse(std::uint32_t score, std::uint32_t threshold, const FileSummary& file) {
  const std::uint64_t left =
      std::uint64_t{score} * std::max<std::uint32_t>(file.worst_threshold, 1);
  const std::uint64_t right =
      std::uint64_t{file.worst_score} * std::max<std::uint32_t>(threshold, 1);
  return left > right;
}

fs::path absolute_path(const Located& finding, const Workspace& workspace,
                       bool workspace_baseline) {
  const fs::path& base = workspace_baseline || finding.domain >= workspace.domains.size()
                             ? workspace.root
                             : workspace.domains[finding.domain].root;
  return (base / fs::path(finding.key.str())).lexically_normal();
}

std::map<std::string, FileSummary> summarize_files(const Context& context) {
  const Workspace& workspace = context.inputs.judge.workspace;
  std::map<std::string, FileSummary> files;
  for (const Located& finding : context.inputs.findings) {
    FileSummary& file = files[finding.display.str()];
    const std::uint32_t threshold = threshold_of(finding, workspace);
    if (file.units == 0) {
      file.language = finding.unit.language;
      file.absolute = absolute_path(finding, workspace, workspace_baseline(context));
      file.worst_threshold = std::max<std::uint32_t>(threshold, 1);
    }
    file.lines = std::max({file.lines, finding.unit.end_line, finding.unit.line});
    if (worse(finding.unit.score, threshold, file)) {
      file.worst_score = finding.unit.score;
      file.worst_threshold = std::max<std::uint32_t>(threshold, 1);
    }
    file.total += finding.unit.score;
    ++file.units;
    if (status_of(finding, context) == Status::breach) ++file.breaches;
  }
  return files;
}

void count(Tally& tally, Status status) {
  ++tally.units;
  if (status == Status::breach) ++tally.breaches;
  if (status == Status::baseline) ++tally.baseline;
  if (status == Status::marker) ++tally.marker;
}

Json tally_rows(const std::map<std::string, Tally>& tallies) {
  Json rows = Json::array();
  for (const auto& [name, tally] : tallies) {
    rows.push_back(Json::array({name, tally.units, tally.breaches, tally.baseline, tally.marker}));
  }
  return rows;
}

// Per language and per domain: units, breaches, accepted by baseline, accepted by marker.
Json overview(const Context& context) {
  std::map<std::string, Tally> languages;
  std::map<std::string, Tally> domains;
  for (const Located& finding : context.inputs.findings) {
    const Status status = status_of(finding, context);
    count(languages[std::string(finding.unit.language)], status);
    count(domains[context.inputs.judge.workspace.domains.at(finding.domain).name], status);
  }
  Json object = Json::object();
  object["languages"] = tally_rows(languages);
  object["domains"] = tally_rows(domains);
  return object;
}

// [score, number of units] pairs by score; the threshold most units are held to.
Json histogram(const Context& context) {
  std::map<std::uint32_t, std::uint32_t> scores;
  std::map<std::uint32_t, std::uint32_t> thresholds;
  for (const Located& finding : context.inputs.findings) {
    ++scores[finding.unit.score];
    ++thresholds[threshold_of(finding, context.inputs.judge.workspace)];
  }
  std::uint32_t common = 15;
  std::uint32_t most = 0;
  for (const auto& [threshold, units] : thresholds) {
    if (units > most) {
      common = threshold;
      most = units;
    }
  }
  Json object = Json::object();
  object["threshold"] = common;
  object["thresholds"] = thresholds.size();
  object["scores"] = Json::array();
  for (const auto& [score, units] : scores) object["scores"].push_back(Json::array({score, units}));
  return object;
}

// [path, language, lines, worst score, its threshold, total score, units, breaches]
// A row of fixed positions: each value set at the position of its column.
template <std::size_t Columns>
class Row {
 public:
  template <typename Column>
  Row& set(Column column, Json value) {
    values_[static_cast<std::size_t>(column)] = std::move(value);
    return *this;
  }
  Json take() { return Json(std::move(values_)); }

 private:
  Json::array_t values_ = Json::array_t(Columns);
};

Json file_rows(const std::map<std::string, FileSummary>& files) {
  Json rows = Json::array();
  for (const auto& [display, file] : files) {
    using C = FileColumn;
    Row<kFileColumns.size()> row;
    row.set(C::path, display).set(C::lang, file.language).set(C::lines, file.lines);
    row.set(C::worst, file.worst_score).set(C::limit, file.worst_threshold);
    row.set(C::total, file.total).set(C::units, file.units).set(C::breaches, file.breaches);
    rows.push_back(row.take());
  }
  return rows;
}

std::string note_of(const Located& finding, Status status, const Context& context) {
  if (status == Status::marker) return finding.unit.suppression.reason;
  if (status != Status::baseline) return "";
  const Baseline* baseline =
      applicable_baseline(finding, context.inputs.judge.baselines, workspace_baseline(context));
  const std::optional<std::uint32_t> recorded =
      baseline ? baseline->recorded(finding) : std::nullopt;
  return recorded ? "baselined at " + std::to_string(*recorded) : "";
}

std::size_t index_of(std::vector<std::string_view>& list, std::string_view name) {
  auto found = std::find(list.begin(), list.end(), name);
  if (found != list.end()) return static_cast<std::size_t>(found - list.begin());
  list.push_back(name);
  return list.size() - 1;
}

bool listed(Status status, const Context& context) {
  return context.inputs.all || status == Status::breach;
}

// The extraction suggestions of a unit over its threshold, best first:
// [[first line, last line, "extract lines ...: this unit N, new function M"], ...].
Json extraction_rows(const Located& finding, const Context& context) {
  Json suggestions = Json::array();
  if (!is_over(finding, context.inputs.judge.workspace)) return suggestions;
  for (const ExtractSuggestion& suggestion : finding.unit.extractions) {
    suggestions.push_back(
        Json::array({suggestion.start_line, suggestion.end_line, extraction_text(suggestion)}));
  }
  return suggestions;
}

// [file, line, end line, name, score, threshold, language, domain, status, note,
//  [[line, "+2 if (nesting 1)"], ...], extraction suggestions]
Json unit_row(const Located& finding, Status status, Context& context) {
  Json increments = Json::array();
  for (const Increment& increment : finding.unit.increments) {
    increments.push_back(Json::array({increment.line, increment_text(increment)}));
  }
  using C = UnitColumn;
  Row<kUnitColumns.size()> row;
  row.set(C::file, context.file_index.at(finding.display.str())).set(C::line, finding.unit.line);
  row.set(C::end, finding.unit.end_line).set(C::name, qualified_name(finding.unit));
  row.set(C::score, finding.unit.score);
  row.set(C::limit, threshold_of(finding, context.inputs.judge.workspace));
  row.set(C::lang, index_of(context.languages, finding.unit.language));
  row.set(C::domain, finding.domain).set(C::status, static_cast<int>(status));
  row.set(C::note, note_of(finding, status, context)).set(C::incs, std::move(increments));
  row.set(C::extr, extraction_rows(finding, context));
  return row.take();
}

// ---- Source excerpts ----

using Ranges = std::vector<std::pair<std::uint32_t, std::uint32_t>>;  // first, last line

Ranges merged(Ranges ranges) {
  std::sort(ranges.begin(), ranges.end());
  Ranges out;
  for (const auto& range : ranges) {
    if (!out.empty() && range.first <= out.back().second + 1) {
      out.back().second = std::max(out.back().second, range.second);
    } else {
      out.push_back(range);
    }
  }
  return out;
}

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return lines;
}

// [[first line, [line texts]], ...] and the bytes they hold.
std::pair<Json, std::size_t> excerpt(std::string_view text, const Ranges& ranges) {
  const std::vector<std::string_view> lines = split_lines(text);
  Json segments = Json::array();
  std::size_t bytes = 0;
  for (const auto& [first, last] : ranges) {
    if (first > lines.size()) break;
    Json texts = Json::array();
    for (std::uint32_t line = first; line <= last && line <= lines.size(); ++line) {
      texts.push_back(lines[line - 1]);
      bytes += lines[line - 1].size() + 4;
    }
    segments.push_back(Json::array({first, std::move(texts)}));
  }
  return {std::move(segments), bytes};
}

// The line ranges to show of each file with a listed unit over its threshold, files in
// order of their first such unit (report order: the highest scores first).
std::vector<std::pair<const Located*, Ranges>> wanted_ranges(const Context& context) {
  std::vector<std::pair<const Located*, Ranges>> files;
  std::map<std::string_view, std::size_t> position;
  for (const Located& finding : context.inputs.findings) {
    const Status status = status_of(finding, context);
    if (!listed(status, context) || status == Status::under) continue;
    auto [at, added] = position.emplace(finding.display.str(), files.size());
    if (added) files.push_back({&finding, {}});
    const std::uint32_t first =
        finding.unit.line > kContextLines ? finding.unit.line - kContextLines : 1;
    files[at->second].second.emplace_back(
        first, std::max(finding.unit.end_line, finding.unit.line) + kContextLines);
  }
  return files;
}

// The files that get a view, by file index, and how many went without one. Each file is
// read and measured here, then let go: the views are read again as they are written.
std::pair<std::map<std::size_t, std::pair<const Located*, Ranges>>, std::size_t> choose_views(
    const Context& context) {
  std::map<std::size_t, std::pair<const Located*, Ranges>> chosen;
  std::size_t budget = kSourceBudget;
  std::size_t left_out = 0;
  if (!context.inputs.read_source) return {};
  for (auto& [finding, ranges] : wanted_ranges(context)) {
    std::optional<std::string> text =
        budget > 0 ? context.inputs.read_source(*finding) : std::nullopt;
    if (!text) {
      ++left_out;
      continue;
    }
    Ranges shown = merged(std::move(ranges));
    const std::size_t bytes = excerpt(*text, shown).second;
    if (bytes > budget) {  // a smaller file further down may still fit
      ++left_out;
      continue;
    }
    budget -= bytes;
    chosen.emplace(context.file_index.at(finding->display), std::pair(finding, std::move(shown)));
  }
  return {std::move(chosen), left_out};
}

// ---- Hot spots ----

// Files that changed in the window, by total score times commits: [[file, commits], ...];
// nothing when no file of the run changed in it.
Json hot_spots(const Churn& churn, const std::map<std::string, FileSummary>& files,
               const Context& context) {
  std::vector<std::tuple<std::uint64_t, std::size_t, std::uint32_t>> ranked;
  for (const auto& [display, file] : files) {
    auto found = churn.commits.find(file.absolute);
    if (found == churn.commits.end() || file.total == 0) continue;
    ranked.emplace_back(file.total * found->second, context.file_index.at(display), found->second);
  }
  std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
    if (std::get<0>(a) != std::get<0>(b)) return std::get<0>(a) > std::get<0>(b);
    return std::get<1>(a) < std::get<1>(b);
  });
  if (ranked.empty()) return {};  // none of the run's files is in the history
  if (ranked.size() > kHotSpots) ranked.resize(kHotSpots);
  Json rows = Json::array();
  for (const auto& [product, file, commits] : ranked) rows.push_back(Json::array({file, commits}));
  Json object = Json::object();
  object["since"] = utc_day(churn.since);
  object["newest"] = utc_day(churn.newest);
  object["files"] = std::move(rows);
  return object;
}

}  // namespace

std::string html_title(const Workspace& workspace) {
  std::string name = path_text(workspace.root.filename());
  return name.empty() ? path_text(workspace.root) : name;
}

void write_html_data(const HtmlInputs& inputs, TextSink& sink) {
  Context context{inputs, {}, {}};
  const std::map<std::string, FileSummary> files = summarize_files(context);
  for (const auto& [display, file] : files)
    context.file_index.emplace(display, context.file_index.size());
  JsonWriter out(JsonWriter::Layout::compact, sink);
  out.open_object();
  out.member("title", html_title(inputs.judge.workspace));
  out.member("version", MARLOX_VERSION);
  out.member("all", inputs.all);
  out.member("units", inputs.findings.size());
  out.member("overview", overview(context));
  out.member("histogram", histogram(context));
  out.member("files", file_rows(files));
  out.open_array("listed");
  for (const Located& finding : inputs.findings) {
    const Status status = status_of(finding, context);
    if (listed(status, context)) out.element(unit_row(finding, status, context));
  }
  out.close();
  Json languages = Json::array();  // in the order the listed units named them first
  for (std::string_view id : context.languages) languages.push_back(std::string(id));
  out.member("languages", languages);
  Json domains = Json::array();
  for (const Domain& domain : inputs.judge.workspace.domains) domains.push_back(domain.name);
  out.member("domains", domains);
  auto [views, left_out] = choose_views(context);
  out.open_array("sources");
  for (const auto& [file, view] : views) {
    const auto& [finding, ranges] = view;
    std::optional<std::string> text = inputs.read_source(*finding);
    if (!text) {  // gone since it was measured
      ++left_out;
      continue;
    }
    out.element(Json::array({file, excerpt(*text, ranges).first}));
  }
  out.close();
  out.member("sourcesLeftOut", left_out);
  out.member("standardInput", !inputs.read_source);
  out.member("churn", inputs.churn ? hot_spots(*inputs.churn, files, context) : Json());
  (void)out.finish();
}

Json html_data(const HtmlInputs& inputs) {
  StringSink text;
  write_html_data(inputs, text);
  return Json::parse(text.text());
}

}  // namespace marlox
