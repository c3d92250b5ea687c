#include "marlox-lsp/analysis.h"

#include <system_error>
#include <utility>

#include "marlox-base/paths.h"
#include "marlox-core/collect.h"
#include "marlox-core/parse_errors.h"
#include "marlox-core/walk.h"
#include "marlox-engine/finding.h"
#include "marlox-engine/report.h"
#include "marlox-lint/unused_markers.h"

namespace marlox::lsp {

namespace fs = std::filesystem;

namespace {

// Where a document stands in its workspace.
struct Placement {
  SharedWorkspace workspace;
  std::size_t domain = 0;
  std::string key;
  std::string display;  // relative to the workspace root, as a run from there shows it
  bool excluded = false;
};

// A document that is no file (an unsaved buffer) gets the default settings.
SharedWorkspace default_workspace() {
  Workspace workspace;
  std::error_code ignored;
  workspace.root = fs::current_path(ignored);
  Domain domain;
  domain.name = "root";
  domain.root = workspace.root;
  workspace.domains.push_back(std::move(domain));
  return std::make_shared<const Workspace>(std::move(workspace));
}

std::optional<Placement> place(const Document& document, Workspaces& workspaces,
                               Analysis& analysis) {
  Placement placement;
  if (!document.path()) {
    placement.workspace = default_workspace();
    placement.key = placement.display = document.uri();
    return placement;
  }
  auto found = workspaces.for_file(*document.path());
  if (auto* error = std::get_if<std::string>(&found)) {
    analysis.errors.push_back(*error);
    return std::nullopt;
  }
  placement.workspace = std::get<SharedWorkspace>(found);
  const fs::path resolved = resolve(*document.path());
  placement.domain = placement.workspace->domain_for(resolved);
  placement.key = normalize_key(resolved, placement.workspace->domains[placement.domain].root);
  placement.display = normalize_key(resolved, placement.workspace->root);
  placement.excluded = placement.workspace->is_excluded(resolved);
  return placement;
}

// The notes a run would print about code the parser could not read, when the domain wants
// them.
struct ParseNotes {
  bool wanted = true;
  std::vector<ParseWarning> found;
};

// The marker comments that no unit took up, when the domain reports unused markers.
struct StrayNotes {
  bool wanted = false;
  std::vector<StrayMarker> found;
};

void note_parse_errors(const TSTree* tree, ParseNotes& notes) {
  if (!notes.wanted) return;
  if (auto found = find_parse_errors(ts_tree_root_node(tree))) {
    notes.found.push_back(ParseWarning{found->line(), found->column(), found->places, false});
  }
}

std::vector<Unit> score_document(Document& document, Parsers& parsers, bool toplevel,
                                 const std::string& display, std::vector<std::string>& warnings,
                                 ParseNotes& parse_notes, StrayNotes& strays) {
  const LanguageDescriptor& language = document.language();
  std::vector<StrayMarker>* stray_sink = strays.wanted ? &strays.found : nullptr;
  if (!document.whole_text()) {
    return score_source(parsers, language, document.text(), toplevel, display, warnings, true,
                        stray_sink, parse_notes.wanted ? &parse_notes.found : nullptr);
  }
  const CompiledLanguage& compiled = language.compiled();
  const TSTree* tree = document.tree(parsers.get(compiled));
  if (!tree) {
    warnings.push_back(display + ": " + over_budget_warning(document.text().size()));
    return {};
  }
  note_parse_errors(tree, parse_notes);
  bool too_deep = false;
  std::vector<Unit> units = analyze_unnumbered(tree, document.text(), compiled, toplevel, true,
                                               &too_deep, stray_sink, &document.memo());
  if (too_deep) {
    warnings.push_back(display + ": nested deeper than " + std::to_string(kMaxTreeDepth) +
                       " syntax levels or " + std::to_string(kMaxContainerDepth) +
                       " containers; the code below is not scored");
  }
  disambiguate(units);
  return units;
}

JudgedUnit judge(Located finding, const Workspace& workspace, const BaselineMap& baselines) {
  JudgedUnit judged;
  judged.threshold = threshold_of(finding, workspace);
  if (const Baseline* baseline = applicable_baseline(finding, baselines, false)) {
    judged.recorded = baseline->recorded(finding);
  }
  if (!is_over(finding, workspace)) {
    judged.verdict = Verdict::Under;
  } else if (validly_suppressed(finding.unit)) {
    judged.verdict = Verdict::Suppressed;
  } else if (!judged.recorded) {
    judged.verdict = Verdict::Over;
  } else {
    judged.verdict = *judged.recorded >= finding.unit.score ? Verdict::Accepted : Verdict::Worsened;
  }
  judged.finding = std::move(finding);
  return judged;
}

// Which of `marked` the marker sits on.
std::optional<std::size_t> marked_unit(const std::vector<Located>& marked,
                                       const UnusedMarker& marker) {
  for (std::size_t i = 0; i < marked.size(); ++i) {
    if (marked[i].unit.line == marker.line && qualified_name(marked[i].unit) == marker.unit) {
      return i;
    }
  }
  return std::nullopt;
}

// The run's warnings about markers that suppress nothing, for the units of `analysis` and
// the stray marker comments.
void note_unused_markers(Analysis& analysis, const Placement& placement,
                         std::vector<StrayMarker>&& strays) {
  std::vector<Located> marked;
  std::vector<std::size_t> indexes;
  for (std::size_t i = 0; i < analysis.units.size(); ++i) {
    const Located& finding = analysis.units[i].finding;
    if (finding.unit.suppression.state != SuppressionState::Marked) continue;
    Located copy{finding.display, finding.key, finding.unit, finding.domain};
    copy.unit.increments.clear();
    marked.push_back(std::move(copy));
    indexes.push_back(i);
  }
  std::vector<LocatedMarker> located;
  for (StrayMarker& marker : strays) {
    located.push_back(
        LocatedMarker{placement.display, placement.key, std::move(marker), placement.domain});
  }
  for (const UnusedMarker& marker : unused_markers(marked, located, *placement.workspace)) {
    std::optional<std::size_t> unit;
    if (marker.kind == UnusedKind::not_over_threshold) {
      if (auto found = marked_unit(marked, marker)) unit = indexes[*found];
    }
    analysis.unused_markers.push_back(
        UnusedNote{unit, marker.line, unused_marker_text(marker), marker.strict});
  }
}

}  // namespace

Analysis analyze_document(Document& document, Parsers& parsers, Workspaces& workspaces) {
  Analysis analysis;
  analysis.revision = document.revision();
  std::optional<Placement> placement = place(document, workspaces, analysis);
  if (!placement || placement->excluded) return analysis;
  if (document.language().is_generated(document.text())) return analysis;

  const Workspace& workspace = *placement->workspace;
  const Domain& domain = workspace.domains[placement->domain];
  ParseNotes parse_notes{domain.parse_warnings, {}};
  StrayNotes strays{domain.report_unused_markers, {}};
  std::vector<Unit> units = score_document(document, parsers, domain.toplevel, placement->display,
                                           analysis.warnings, parse_notes, strays);
  for (const ParseWarning& warning : parse_notes.found) {
    analysis.parse_errors.push_back(
        PlacedNote{warning.line, warning.column, parse_warning_message(warning)});
  }
  const BaselineMap& baselines = workspaces.baselines(workspace, analysis.errors);
  for (Unit& unit : units) {
    Located finding{placement->display, placement->key, std::move(unit), placement->domain};
    analysis.units.push_back(judge(std::move(finding), workspace, baselines));
  }
  if (domain.report_unused_markers) {
    note_unused_markers(analysis, *placement, std::move(strays.found));
  }
  return analysis;
}

std::vector<Unit> score_text(const Document& document, Parsers& parsers, std::string_view text) {
  std::vector<std::string> warnings;
  return score_source(parsers, document.language(), text, true, document.uri(), warnings);
}

}  // namespace marlox::lsp
