/*
 * Decides which baseline entries are looser than the current findings justify, and reports each
 * one. judge_baselines describes each loaded baseline, skips those a partial run or an uncovering
 * scan cannot judge, and hands the rest to judge_one. judge_one groups findings by file key and
 * qualified unit name, and classify names the reason each recorded entry is loose. Each loose
 * entry becomes a standard-error message or a github annotation and is kept in the Judgement.
 */
#include "marlox-lint/judge.h"

#include <map>
#include <optional>
#include <utility>

#include "marlox-base/paths.h"
#include "marlox-lint/annotation.h"
#include "marlox-lint/output.h"

namespace marlox {
namespace {

using GroupKey = std::pair<std::string, std::string>;  // file key, unit key
using Groups = std::map<GroupKey, std::vector<const Located*>>;

// What one loaded baseline is judged as: its label in messages, the directory it must
// cover, its file and its strictness.
struct JudgedBaseline {
  std::size_t index = 0;
  std::string label;
  std::filesystem::path root;
  std::filesystem::path file;
  bool strict = false;
  bool workspace_wide = false;
};

// With --baseline the baseline covers the whole workspace root and takes its strictness from
// domains[0]; otherwise the index picks the domain whose name, root, file and strictness are used.
JudgedBaseline describe(std::size_t index, const Workspace& workspace, const Args& args) {
  JudgedBaseline judged;
  judged.index = index;
  if (args.baseline) {
    judged.label = "baseline";
    judged.root = workspace.root;
    judged.file = *args.baseline;
    judged.strict = workspace.domains[0].strict_baseline;
    judged.workspace_wide = true;
  } else {
    const Domain& domain = workspace.domains[index];
    judged.label = domain.name;
    judged.root = domain.root;
    judged.file = domain.baseline;
    judged.strict = domain.strict_baseline;
  }
  return judged;
}

// Standard input, one domain or some languages see only part of a domain, so no baseline is
// judged.
bool is_partial(const Args& args) {
  return args.stdin || args.domain || !args.lang.empty();
}

// Keys match a baseline's file-then-unit entries. A domain's baseline takes only its own domain's
// findings, and findings of one unit share a group.
Groups group_findings(const std::vector<Located>& findings, const JudgedBaseline& judged) {
  Groups groups;
  for (const Located& finding : findings) {
    if (!judged.workspace_wide && finding.domain != judged.index) continue;
    groups[{finding.key, qualified_name(finding.unit)}].push_back(&finding);
  }
  return groups;
}

// The reason an entry recorded at `recorded` is looser than its findings, or nothing.
std::optional<ReportedLooseEntry> classify(const std::vector<const Located*>* group,
                                           std::uint32_t recorded, const Workspace& workspace) {
  ReportedLooseEntry entry;
  entry.recorded = recorded;
  if (group == nullptr) {
    entry.reason = LooseReason::unmatched;
    return entry;
  }
  // Validly suppressed findings are skipped; of the rest, the highest over-threshold score is
  // kept, and of those under, the highest-scoring finding, the later one on a tie.
  const Located* highest_under = nullptr;  // among the unsuppressed, not over
  std::optional<std::uint32_t> highest_over;
  for (const Located* finding : *group) {
    if (validly_suppressed(finding->unit)) continue;
    if (is_over(*finding, workspace)) {
      highest_over = std::max(highest_over.value_or(0), finding->unit.score);
    } else if (highest_under == nullptr || finding->unit.score >= highest_under->unit.score) {
      highest_under = finding;
    }
  }
  if (!highest_over && highest_under == nullptr) {
    entry.reason = LooseReason::suppressed;
    return entry;
  }
  // Only findings under the threshold remain, so the score and threshold come from the highest of
  // them.
  if (!highest_over) {
    entry.reason = LooseReason::not_over_threshold;
    entry.score = highest_under->unit.score;
    entry.threshold = threshold_of(*highest_under, workspace);
    return entry;
  }
  // Recorded 30 with a highest over-threshold score of 25 gives lower with score 25; at 30 or more
  // the entry is not loose.
  if (*highest_over < recorded) {
    entry.reason = LooseReason::lower;
    entry.score = *highest_over;
    return entry;
  }
  return std::nullopt;
}

void report(const JudgedBaseline& judged, const ReportedLooseEntry& entry, const Args& args,
            Judgement& judgement) {
  std::string message = judged.label + ": " + entry.path + ": " + entry.unit + " is baselined at " +
                        std::to_string(entry.recorded) + " but " + reason_detail(entry);
  if (args.format != Format::github) {
    write_message(message);
    return;
  }
  Annotation annotation;
  annotation.message = std::move(message);
  annotation.file = github_file(judged.file);
  annotation.line = 1;
  annotation.level = judged.strict ? Level::error : Level::warning;
  judgement.annotations.push_back(render_annotation(annotation));
}

// Walks the baseline's entries, not the groups: an entry with no group is unmatched.
void judge_one(const JudgedBaseline& judged, const Baseline& baseline,
               const std::vector<Located>& findings, const Workspace& workspace, const Args& args,
               Judgement& judgement) {
  Groups groups = group_findings(findings, judged);
  for (const auto& [file, units] : baseline.entries) {
    for (const auto& [unit, recorded] : units) {
      auto group = groups.find({file, unit});
      auto loose = classify(group == groups.end() ? nullptr : &group->second, recorded, workspace);
      if (!loose) continue;
      if (!judged.workspace_wide) loose->domain = judged.label;
      loose->path = file;
      loose->unit = unit;
      loose->strict = judged.strict;
      report(judged, *loose, args, judgement);
      judgement.loose.push_back(std::move(*loose));
    }
  }
}

}  // namespace

Judgement judge_baselines(const BaselineMap& baselines, const std::vector<Located>& findings,
                          const Workspace& workspace, const Args& args,
                          const std::vector<std::filesystem::path>& resolved_paths) {
  Judgement judgement;
  std::size_t not_judged = 0;
  for (const auto& [index, baseline] : baselines) {
    // Without --baseline, keys past the domain list have no domain and are skipped.
    if (!args.baseline && index >= workspace.domains.size()) continue;
    JudgedBaseline judged = describe(index, workspace, args);
    if (is_partial(args) || !is_covered(judged.root, resolved_paths)) {
      ++not_judged;
      continue;
    }
    judge_one(judged, baseline, findings, workspace, args, judgement);
  }
  // Baselines skipped as partial or uncovered become one warning, printed and kept in the
  // Judgement.
  if (args.strict_baseline && not_judged > 0) {
    judgement.warning = "--strict-baseline: " + std::to_string(not_judged) +
                        " baseline(s) not judged; only a scan of a whole domain, without "
                        "--stdin, --domain or --lang, judges its baseline";
    print_message(args.format, Level::warning, *judgement.warning);
  }
  return judgement;
}

}  // namespace marlox
