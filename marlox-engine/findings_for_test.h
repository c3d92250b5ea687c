/*
 * Builds findings, domains and workspaces by hand for tests, setting the fields a spec names and
 * leaving the rest of each `Unit` at its defaults.
 */
#pragma once

// Test helper: hand-built findings and workspaces for the judging rules and the reports.

#include <optional>
#include <string>
#include <utility>

#include "marlox-engine/finding.h"
#include "marlox-engine/workspace.h"

namespace marlox::testing {

struct FindingSpec {
  std::string key = "a.go";
  std::string name = "f";
  std::uint32_t score = 0;
  std::optional<std::string> container{};
  std::size_t domain = 0;
  std::string_view language = "go";
  SuppressionState suppression = SuppressionState::NotMarked;
  std::uint32_t line = 1;
  std::string display{};  // the key when empty
};

inline Located finding(const FindingSpec& spec) {
  Located located;
  located.key = spec.key;
  located.display = spec.display.empty() ? spec.key : spec.display;
  located.domain = spec.domain;
  located.unit.name = spec.name;
  located.unit.container = spec.container;
  located.unit.language = spec.language;
  located.unit.score = spec.score;
  located.unit.line = spec.line;
  // Every unit spans six lines. Only `Marked` gets the reason "legacy"; the other states keep the
  // default reason.
  located.unit.end_line = spec.line + 5;
  located.unit.suppression.state = spec.suppression;
  if (spec.suppression == SuppressionState::Marked) located.unit.suppression.reason = "legacy";
  return located;
}

// `baseline` is built from `root` before `root` is moved from; in the other order it would be
// joined onto a moved-from path.
inline Domain domain(std::string name, std::filesystem::path root, std::uint32_t threshold = 15) {
  Domain domain;
  domain.name = std::move(name);
  domain.baseline = root / ".marlox-lint-baseline.json";
  domain.root = std::move(root);
  domain.threshold = threshold;
  return domain;
}

// A workspace at /ws whose root domain is "root"; `more` are further domains.
inline Workspace workspace(std::vector<Domain> more = {}) {
  // The root domain is always index 0, which `FindingSpec`'s default `domain` refers to; the
  // domains in `more` take indexes from 1 in the order given.
  Workspace workspace;
  workspace.root = "/ws";
  workspace.domains.push_back(domain("root", "/ws"));
  for (Domain& extra : more) workspace.domains.push_back(std::move(extra));
  return workspace;
}

}  // namespace marlox::testing
