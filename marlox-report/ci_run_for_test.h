#pragma once

// Test helper: one run with a finding of every verdict in two domains, loose baseline
// entries and unused markers of both strictnesses, and warnings with and without a file,
// for the tests of the formats that CI systems read.

#include <vector>

#include "marlox-engine/findings_for_test.h"
#include "marlox-report/report.h"

namespace marlox::testing {

inline Increment increment_at(std::uint32_t line, std::uint32_t column, std::uint32_t increment,
                              std::uint32_t nesting, IncrementKind kind) {
  return Increment{line, column, increment, nesting, kind, {}};
}

// Files a.go and b.go in the root domain at /ws (threshold 15), h.go in the domain "api" at
// /ws/api (threshold 20). Ranked by score:
//   b.go:3      marked  40  suppressed by a marker ("legacy")
//   a.go:20     kept    30  accepted: baselined at 30
//   a.go:4      worse   26  worsened: baselined at 20; two increments
//   api/h.go:9  S::Run  22  over
//   a.go:1      small    3  under
struct CiRun {
  Workspace ws = workspace({domain("api", "/ws/api", 20)});
  BaselineMap baselines;
  std::vector<Located> findings;
  std::vector<ReportedLooseEntry> loose;
  std::vector<UnusedMarker> unused;
  RunNotes notes;
  Judge judge{ws, baselines, false};

  CiRun() {
    findings = {
        finding({.key = "b.go",
                 .name = "marked",
                 .score = 40,
                 .suppression = SuppressionState::Marked,
                 .line = 3}),
        finding({.key = "a.go", .name = "kept", .score = 30, .line = 20}),
        finding({.key = "a.go", .name = "worse", .score = 26, .line = 4}),
        finding({.key = "h.go",
                 .name = "Run",
                 .score = 22,
                 .container = "S",
                 .domain = 1,
                 .line = 9,
                 .display = "api/h.go"}),
        finding({.key = "a.go", .name = "small", .score = 3, .line = 1}),
    };
    findings[2].unit.increments = {increment_at(5, 2, 1, 0, IncrementKind::If),
                                   increment_at(6, 3, 2, 1, IncrementKind::Loop)};
    baselines[0].entries["a.go"] = {{"kept", 30}, {"worse", 20}};
    loose = {{.domain = "root",
              .path = "x.go",
              .unit = "f",
              .recorded = 20,
              .score = {},
              .threshold = {},
              .strict = true,
              .file = "/ws/.marlox-lint-baseline.json"},
             {.domain = "api",
              .path = "y.go",
              .unit = "g",
              .recorded = 20,
              .reason = LooseReason::lower,
              .score = 18,
              .threshold = {},
              .file = "/ws/api/.marlox-lint-baseline.json"}};
    unused = {{UnusedKind::not_over_threshold, "a.go", "a.go", 1, "small", "old", 3, 15, 0, false},
              {UnusedKind::unattached, "api/h.go", "h.go", 30, {}, "stray", {}, {}, 1, true}};
    notes.notifications = {{Level::warning, "workspace warning", std::nullopt, 0},
                           {Level::warning, "parse error", "c.go", 7}};
  }
  CiRun(const CiRun&) = delete;
  CiRun& operator=(const CiRun&) = delete;

  RunResults results(bool with_unused = true) const {
    return RunResults{findings, judge,          loose,       with_unused ? &unused : nullptr, 2, 0,
                      notes,    SourceReader{}, std::nullopt};
  }
};

}  // namespace marlox::testing
