/*
 * Builds a Markdown summary: a headline counting breaches, accepted and suppressed units, then a
 * table of units that changed against a history. The history is the revision map judge.since when
 * present, else judge.baselines. compared classifies each finding against it, and add_gone adds
 * history entries over threshold that no finding matched. Rows are then sorted by Row::order and
 * cut at kRowCap. Findings and history entries are matched by Identity, so both sides must build
 * it from the same index, key and name. markdown_text escapes every name and path placed in a
 * cell.
 */
#include "marlox-report/markdown_report.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

#include "marlox-base/paths.h"
#include "marlox-base/uri.h"
#include "marlox-base/utf8.h"
#include "marlox-engine/registry.h"

namespace marlox {
namespace {

// At most this many rows are written; the rest are counted in a closing line such as "… and 3 more
// not shown."
constexpr std::size_t kRowCap = 50;

// How a unit changed, in the order the table lists them.
enum class Change : std::uint8_t { added, worse, breach, better, gone };

// Labels for the table's first column; a plain breach is shown as "over".
std::string_view change_name(Change change) {
  switch (change) {
    case Change::added:
      return "new";
    case Change::worse:
      return "worse";
    case Change::breach:
      return "over";
    case Change::better:
      return "better";
    case Change::gone:
      return "gone";
  }
  // Reached only for a value outside the enum, and falls back to the breach label.
  return "over";
}

struct Row {
  // Defaults to breach. The enumerator order of Change is the first sort key in order(), so
  // reordering the enum reorders the table.
  Change change = Change::breach;
  std::string name;
  std::optional<std::uint32_t> after;   // now; nothing when gone
  std::optional<std::uint32_t> before;  // at the revision or in the baseline
  std::uint32_t threshold = 0;
  std::string path;        // relative to the workspace root
  std::uint32_t line = 0;  // 0 when gone

  // New and worse first, then other breaches, then better and gone; higher scores first.
  auto order() const {
    // A gone row has no after score and a new row no before score; value_or(0) lets the larger of
    // whichever scores exist rank the row.
    const std::uint32_t worst = std::max(after.value_or(0), before.value_or(0));
    // ~worst reverses the unsigned score so higher scores sort first: ~26 is less than ~22, so
    // within one change a 26 precedes a 22. Ties fall back to path, line, then name.
    return std::make_tuple(change, ~worst, path, line, name);
  }
};

// A unit as the table's rows name it: its baseline index, file key and qualified name.
using Identity = std::tuple<std::size_t, std::string, std::string>;

// Under a workspace baseline all units share history index 0; otherwise the finding's domain is
// the index.
std::size_t index_of(const Located& finding, const Judge& judge) {
  return judge.workspace_baseline ? 0 : finding.domain;
}

// The file of `key` under baseline `index` as a path from where links start.
std::string link_path(const std::string& key, std::size_t index, const Judge& judge,
                      const ReportOptions& options) {
  // The key is taken relative to the workspace root under a workspace baseline or when the index
  // names no domain, else relative to that domain's root.
  const Workspace& workspace = judge.workspace;
  const std::filesystem::path& base = judge.workspace_baseline || index >= workspace.domains.size()
                                          ? workspace.root
                                          : workspace.domains[index].root;
  // lexically_normal collapses "." and ".." purely on the text, without touching the file system,
  // before normalize_key relates the path to links_from.
  const std::filesystem::path absolute = (base / std::filesystem::path(key)).lexically_normal();
  return normalize_key(absolute, options.links_from);
}

Row row_of(const Located& finding, const Judged& judged, const RunResults& results,
           const ReportOptions& options, Change change, std::optional<std::uint32_t> before) {
  // after is the current score, and the unit's line lets place link to it.
  return Row{change,
             qualified_name(finding.unit),
             finding.unit.score,
             before,
             judged.threshold,
             link_path(finding.key, index_of(finding, results.judge), results.judge, options),
             finding.unit.line};
}

// The score a unit had at the revision, when there is one to compare with and it existed.
std::optional<std::uint32_t> before_revision(const Located& finding, const Judge& judge) {
  // Without a revision there is no before score. A domain absent from the revision map, or a unit
  // not recorded in it, also gives none.
  if (!judge.since) return std::nullopt;
  const auto found = judge.since->find(index_of(finding, judge));
  return found == judge.since->end() ? std::nullopt : found->second.recorded(finding);
}

// How a unit compares with the revision, or else with its baseline; nothing when it is not
// worth a row.
std::optional<Row> compared(const Located& finding, const Judged& judged, const RunResults& results,
                            const ReportOptions& options) {
  const Judge& judge = results.judge;
  const std::uint32_t score = finding.unit.score;
  std::optional<std::uint32_t> before;
  // A revision takes precedence over baselines; with neither, before stays empty.
  if (judge.since) {
    before = before_revision(finding, judge);
  } else if (const Baseline* baseline =
                 applicable_baseline(finding, judge.baselines, judge.workspace_baseline)) {
    before = baseline->recorded(finding);
  }
  // Every breach gets a row. With no history it is a plain breach. With history, a unit with no
  // recorded score is new, one that scored lower before is worse, and one at or below its recorded
  // score stays a plain breach. For example, before 20, score 26 and threshold 15 give worse.
  if (judged.breach()) {
    const bool has_history = judge.since || !judge.baselines.empty();
    if (!has_history) return row_of(finding, judged, results, options, Change::breach, before);
    if (!before) return row_of(finding, judged, results, options, Change::added, before);
    if (*before < score) return row_of(finding, judged, results, options, Change::worse, before);
    return row_of(finding, judged, results, options, Change::breach, before);
  }
  // A non-breach earns a "better" row only if it dropped and its old score was itself over the
  // threshold. Before 30, score 18 and threshold 15 qualify; before 14 and score 10 do not. Every
  // other unit gets no row.
  if (before && *before > score && *before > judged.threshold && !judged.breach()) {
    return row_of(finding, judged, results, options, Change::better, before);
  }
  return std::nullopt;
}

// The threshold a unit of the file `key` in baseline `index` is held to.
std::uint32_t threshold_for(const std::string& key, std::size_t index, const Judge& judge) {
  const Workspace& workspace = judge.workspace;
  // An index past the end of the domains falls back to domain 0.
  const Domain& domain = workspace.domains[index < workspace.domains.size() ? index : 0];
  // A path of a known language uses that language's threshold in the domain, else the domain's
  // general threshold.
  const LanguageDescriptor* language = for_path(key);
  return language ? domain.threshold_for(language->spec().name) : domain.threshold;
}

// The units over their thresholds at the revision, or in the baselines, that are gone.
void add_gone(const BaselineMap& history, const std::set<Identity>& present,
              const RunResults& results, const ReportOptions& options, std::vector<Row>& rows) {
  const Judge& judge = results.judge;
  for (const auto& [index, baseline] : history) {
    for (const auto& [key, units] : baseline.entries) {
      const std::uint32_t threshold = threshold_for(key, index, judge);
      for (const auto& [name, score] : units) {
        // Only entries that were over their threshold and that no present unit matches become gone
        // rows.
        if (score <= threshold || present.contains({index, key, name})) continue;
        const std::string path = link_path(key, index, judge, options);
        rows.push_back(Row{Change::gone, name, std::nullopt, score, threshold, path, 0});
      }
    }
  }
}

std::string number(std::optional<std::uint32_t> value) {
  // A missing score is shown as a dash.
  return value ? std::to_string(*value) : "\u2013";
}

// The file and line as a relative link; a file that is gone is named without one.
std::string place(const Row& row) {
  // A gone row's file may no longer exist, so its path is plain text instead of a link.
  if (row.change == Change::gone) return markdown_text(row.path);
  const std::string line = std::to_string(row.line);
  return "[" + markdown_text(row.path) + ":" + line + "](" + uri_path(row.path) + "#L" + line + ")";
}

// Columns are change, unit, score, before, threshold and where; the unit's name is escaped like
// every other text cell.
std::string table_row(const Row& row) {
  return "| " + std::string(change_name(row.change)) + " | " + markdown_text(row.name) + " | " +
         number(row.after) + " | " + number(row.before) + " | " + std::to_string(row.threshold) +
         " | " + place(row) + " |\n";
}

// Tallies for the headline only; they cover every finding, not just the rows shown.
struct Counts {
  std::size_t breaches = 0;
  std::size_t accepted = 0;  // over their thresholds, accepted by a baseline or the revision
  std::size_t suppressed = 0;
};

// For example, 2 breaches and 1 accepted with baselines and no revision give "**2 unit(s) fail**,
// 1 accepted; compared with the baseline."
std::string headline(const Counts& counts, const RunResults& results) {
  std::string text = "## Cognitive complexity\n\n";
  text += counts.breaches == 0 ? "No unit over its threshold fails"
                               : "**" + std::to_string(counts.breaches) + " unit(s) fail**";
  if (counts.accepted > 0) text += ", " + std::to_string(counts.accepted) + " accepted";
  if (counts.suppressed > 0) text += ", " + std::to_string(counts.suppressed) + " suppressed";
  // The revision wins over baselines here, matching the history that compared and add_gone use.
  if (results.judge.since) {
    text += "; compared with `" + markdown_text(results.judge.revision) + "`";
  } else if (!results.judge.baselines.empty()) {
    text += "; compared with the baseline";
  }
  return text + ".\n";
}

class MarkdownFormat final : public ReportFormat {
 public:
  std::string_view name() const override { return "markdown"; }

  std::error_code write(const RunResults& results, const ReportOptions& options,
                        TextSink& out) const override {
    Counts counts;
    std::vector<Row> rows;
    std::set<Identity> present;
    for (const Located& finding : results.findings) {
      // Each finding is judged once, and the result serves both the counts and its row.
      const Judged judged = results.judge(finding);
      counts.breaches += judged.breach() ? 1 : 0;
      counts.accepted += judged.verdict == Verdict::accepted ? 1 : 0;
      counts.suppressed += judged.verdict == Verdict::suppressed ? 1 : 0;
      // Every finding is recorded, with or without a row, so add_gone does not report it as gone;
      // key.str() matches the string keys of the history entries.
      present.emplace(index_of(finding, results.judge), finding.key.str(),
                      qualified_name(finding.unit));
      if (auto row = compared(finding, judged, results, options)) rows.push_back(std::move(*row));
    }
    // Gone rows come from the same history compared used: the revision map when set, else the
    // baselines.
    add_gone(results.judge.since ? *results.judge.since : results.judge.baselines, present, results,
             options, rows);
    // std::sort is not stable, but order() ends in path, line and name, so only rows equal in
    // change, score, path, line and name can trade places.
    std::sort(rows.begin(), rows.end(),
              [](const Row& a, const Row& b) { return a.order() < b.order(); });
    std::string text = headline(counts, results);
    // With no rows, only the headline is written.
    if (!rows.empty()) {
      // The "--:" cells right-align the three score columns.
      text += "\n| | Unit | Score | Before | Threshold | Where |\n|---|---|--:|--:|--:|---|\n";
      for (std::size_t i = 0; i < rows.size() && i < kRowCap; ++i) text += table_row(rows[i]);
      if (rows.size() > kRowCap) {
        text += "\n\u2026 and " + std::to_string(rows.size() - kRowCap) + " more not shown.\n";
      }
    }
    // The whole text reaches the sink in one write, whose error is the result.
    return out.write(text);
  }
};

}  // namespace

const ReportFormat& markdown_format() {
  static const MarkdownFormat format;
  return format;
}

// Invalid UTF-8 is first made valid by lossy_utf8, so the escaped output is valid UTF-8.
std::string markdown_text(std::string_view text) {
  const std::string valid = is_valid_utf8(text) ? std::string(text) : lossy_utf8(text);
  std::string out;
  out.reserve(valid.size());
  for (const char c : valid) {
    // Each listed character becomes a numeric character reference, so the cell shows it literally;
    // a bare '|', for instance, would end the cell.
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '|':
        out += "&#124;";
        break;
      case '\\':
        out += "&#92;";
        break;
      case '`':
        out += "&#96;";
        break;
      case '*':
        out += "&#42;";
        break;
      case '_':
        out += "&#95;";
        break;
      case '[':
        out += "&#91;";
        break;
      case ']':
        out += "&#93;";
        break;
      case '(':
        out += "&#40;";
        break;
      case ')':
        out += "&#41;";
        break;
      case '~':
        out += "&#126;";
        break;
      case '#':
        out += "&#35;";
        break;
      case '!':
        out += "&#33;";
        break;
      case ':':
        out += "&#58;";
        break;
      default:
        // Bytes below 0x20 and 0x7f become a space. Bytes of 0x80 and above reach the else branch
        // unchanged, which keeps multibyte UTF-8 sequences intact.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
          out += ' ';  // a line break or a control character would end the row
        } else {
          out += c;
        }
    }
  }
  return out;
}

}  // namespace marlox
