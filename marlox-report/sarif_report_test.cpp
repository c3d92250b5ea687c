/*
 * Tests the workspace paths that reports derive from finding keys and the SARIF log's URIs. They
 * also check the log written for a run that fails before its report. Each SARIF test writes to a
 * `StringSink`, parses the text back with nlohmann::json and inspects the first run.
 */
#include "marlox-report/sarif_report.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "marlox-engine/findings_for_test.h"

namespace marlox {
namespace {

using marlox::testing::finding;

TEST(WorkspacePath, FromTheDomainRootToTheWorkspaceRoot) {
  const Workspace ws = testing::workspace({testing::domain("api", "/ws/svc/api")});
  // Domain 1 is rooted at /ws/svc/api, so its key gains "svc/api/"; domain 0 is expected to sit at
  // the workspace root and keep the key as it is.
  EXPECT_EQ(workspace_path("h.go", 1, ws, false), "svc/api/h.go");
  EXPECT_EQ(workspace_path("h.go", 0, ws, false), "h.go");
  // A workspace baseline has keyed every file from the workspace root already.
  EXPECT_EQ(workspace_path("svc/api/h.go", 1, ws, true), "svc/api/h.go");
  // A file named outside the workspace keeps its absolute path as its key.
  EXPECT_EQ(workspace_path("/elsewhere/x.go", 0, ws, false), "/elsewhere/x.go");
}

nlohmann::json first_run(const std::string& log) {
  // Every log has exactly one run, so the tests look only at the first.
  return nlohmann::json::parse(log)["runs"][0];
}

TEST(SarifReport, FilesOutsideTheWorkspaceHaveAbsoluteUris) {
  const Workspace ws = testing::workspace();
  const std::vector<Located> findings = {
      finding({.key = "/else where/x.go", .name = "f", .score = 20})};
  const std::vector<ReportedLooseEntry> loose;
  const RunNotes notes;
  const BaselineMap baselines;
  const Judge judge{ws, baselines, false};
  // The run has no loose entries, no unused markers (null), no breaches, no source reader and no
  // churn, so the log holds only the single finding's result.
  const RunResults results{findings, judge, loose, nullptr, 0, 0, notes, {}, std::nullopt};
  StringSink out;
  // `write` returns an error code, so EXPECT_FALSE checks that writing succeeded.
  EXPECT_FALSE(sarif_format().write(results, ReportOptions{}, out));
  const nlohmann::json run = first_run(out.text());
  EXPECT_EQ(run["originalUriBaseIds"]["%SRCROOT%"]["uri"], "file:///ws/");
  const nlohmann::json artifact =
      run["results"][0]["locations"][0]["physicalLocation"]["artifactLocation"];
  // The whole artifact location is compared so that a uriBaseId left on an absolute path would
  // also fail the test.
  EXPECT_EQ(artifact, (nlohmann::json{{"uri", "file:///else%20where/x.go"}}));
}

TEST(SarifReport, FailureBeforeDiscoveryHasNoBase) {
  RunNotes notes;
  // An earlier warning checks that the failure log keeps the notes in order and puts the error
  // after them.
  notes.notifications.push_back({Level::warning, "earlier", std::nullopt, 0});
  StringSink out;
  EXPECT_FALSE(sarif_format().write_failure(notes, "broken", out));
  const nlohmann::json run = first_run(out.text());
  EXPECT_FALSE(run.contains("originalUriBaseIds"));
  EXPECT_FALSE(run.contains("results"));
  // Neither notification has a path, so neither has locations; the invocation is marked
  // unsuccessful.
  EXPECT_EQ(run["invocations"][0],
            (nlohmann::json{{"executionSuccessful", false},
                            {"toolExecutionNotifications",
                             {{{"level", "warning"}, {"message", {{"text", "earlier"}}}},
                              {{"level", "error"}, {"message", {{"text", "broken"}}}}}}}));
}

}  // namespace
}  // namespace marlox
