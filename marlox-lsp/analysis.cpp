/*
 * Scores one open editor document the way a command-line run would score its file, for the
 * language server. place finds the document's workspace, domain, key and display path, or falls
 * back to a default workspace for a buffer with no path. Excluded and generated documents end with
 * an empty analysis. Each scored unit is judged against the workspace's baselines, and unused
 * markers are turned into notes that point at their unit when one is found.
 */
#include "marlox-lsp/analysis.h"

#include <system_error>
#include <utility>

#include "marlox-base/paths.h"
#include "marlox-engine/finding.h"
#include "marlox-engine/unused.h"
#include "marlox-engine/verdict.h"

namespace marlox::lsp {

namespace fs = std::filesystem;

namespace {

// Where a document stands in its workspace.
struct Placement {
  // Shared with the workspace cache; an unsaved buffer gets its own default workspace.
  SharedWorkspace workspace;
  std::size_t domain = 0;
  // Relative to the domain's root; this is the key the baselines are matched by.
  std::string key;
  std::string display;  // relative to the workspace root, as a run from there shows it
  // An excluded document is placed but not scored.
  bool excluded = false;
};

// A document that is no file (an unsaved buffer) gets the default settings.
SharedWorkspace default_workspace() {
  Workspace workspace;
  std::error_code ignored;
  // The error is ignored; on failure the root is whatever current_path returns with the error set.
  workspace.root = fs::current_path(ignored);
  Domain domain;
  domain.name = "root";
  domain.root = workspace.root;
  // A single domain named root covering the whole workspace, with default settings.
  workspace.domains.push_back(std::move(domain));
  return std::make_shared<const Workspace>(std::move(workspace));
}

std::optional<Placement> place(const Document& document, Workspaces& workspaces,
                               Analysis& analysis) {
  Placement placement;
  if (!document.path()) {
    placement.workspace = default_workspace();
    // With no path, the URI serves as both the key and the display name.
    placement.key = placement.display = document.uri();
    return placement;
  }
  auto found = workspaces.for_file(*document.path());
  // A workspace that fails to load is reported as an analysis error, and the document is not
  // scored.
  if (auto* error = std::get_if<std::string>(&found)) {
    analysis.errors.push_back(*error);
    return std::nullopt;
  }
  placement.workspace = std::get<SharedWorkspace>(found);
  const fs::path resolved = resolve(*document.path());
  placement.domain = placement.workspace->domain_for(resolved);
  placement.key = normalize_key(resolved, placement.workspace->domains[placement.domain].root);
  // display is relative to the workspace root, while key is relative to the domain's root; for a
  // document in api they differ by the api/ prefix.
  placement.display = normalize_key(resolved, placement.workspace->root);
  placement.excluded = placement.workspace->is_excluded(resolved);
  return placement;
}

// Scores the document as a run would score its file, on the document's own tree when the
// language parses the text whole.
TextAnalysis score_document(Document& document, Parsers& parsers, const Domain& domain,
                            const std::string& display) {
  // explain is always on, so every unit carries its increments, and the threshold is always passed
  // for suggestions.
  const AnalysisOptions options{
      .toplevel = domain.toplevel,
      .explain = true,
      .stray_markers = domain.report_unused_markers,
      .parse_warnings = domain.parse_warnings,
      .suggest_above = domain.threshold_for(document.language().spec().name)};
  // A language that does not parse the whole text is analyzed from the text alone.
  if (!document.whole_text()) {
    return analyze_text(parsers, document.language(), document.text(), display, options);
  }
  const auto tree = [&document](TSParser* parser) { return document.tree(parser); };
  // The document's own tree and memo are passed on, so the analysis can reuse them.
  const KeptTree kept{tree, &document.memo()};
  return analyze_text(parsers, document.language(), document.text(), display, options, &kept);
}

// Which of `marked` the marker sits on.
std::optional<std::size_t> marked_unit(const std::vector<Located>& marked,
                                       const UnusedMarker& marker) {
  for (std::size_t i = 0; i < marked.size(); ++i) {
    // A match needs both the line and the qualified name to agree with the marker.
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
  // Only marked units are copied, without their increments, and their positions in analysis.units
  // are kept in indexes.
  for (std::size_t i = 0; i < analysis.units.size(); ++i) {
    const Located& finding = analysis.units[i].finding;
    if (finding.unit.suppression.state != SuppressionState::Marked) continue;
    Located copy{finding.display, finding.key, finding.unit, finding.domain};
    copy.unit.increments.clear();
    marked.push_back(std::move(copy));
    indexes.push_back(i);
  }
  std::vector<LocatedMarker> located;
  located.reserve(strays.size());
  for (StrayMarker& marker : strays) {
    // Stray markers take the document's placement, since they have no unit of their own.
    located.push_back(
        LocatedMarker{placement.display, placement.key, std::move(marker), placement.domain});
  }
  for (const UnusedMarker& marker : unused_markers(marked, located, *placement.workspace)) {
    std::optional<std::size_t> unit;
    // Only a marker on a unit that is not over its threshold is tied back to that unit's index;
    // any other note has no unit.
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
  // The revision is recorded first, so that even an empty result tells which version of the
  // document it belongs to.
  analysis.revision = document.revision();
  std::optional<Placement> placement = place(document, workspaces, analysis);
  // With no placement or an excluded path, the analysis returned holds only the revision and any
  // errors.
  if (!placement || placement->excluded) return analysis;
  const Workspace& workspace = *placement->workspace;
  const Domain& domain = workspace.domains[placement->domain];
  TextAnalysis scored = score_document(document, parsers, domain, placement->display);
  // A generated document returns without warnings or units.
  if (scored.generated) return analysis;
  analysis.warnings = std::move(scored.warnings);
  for (const ParseWarning& warning : scored.parse_warnings) {
    analysis.parse_errors.push_back(
        PlacedNote{warning.line, warning.column, parse_warning_message(warning)});
  }
  // A failure to load the baselines adds to analysis.errors; the units are still judged.
  const Judge judge{workspace, workspaces.baselines(workspace, analysis.errors), false};
  for (Unit& unit : scored.units) {
    Located finding{placement->display, placement->key, std::move(unit), placement->domain};
    JudgedUnit judged{judge(finding), std::move(finding)};
    analysis.units.push_back(std::move(judged));
  }
  // Unused markers are reported only when the domain asks for them, as in a run.
  if (domain.report_unused_markers) {
    note_unused_markers(analysis, *placement, std::move(scored.strays));
  }
  return analysis;
}

std::vector<Unit> score_text(const Document& document, Parsers& parsers, std::string_view text) {
  // The text is scored with default options under the document's URI, without placing or judging
  // it.
  return analyze_text(parsers, document.language(), text, document.uri(), {}).units;
}

}  // namespace marlox::lsp
