#pragma once

// What the end-to-end tests of the formats for CI systems share: the check of reports
// against the schemas of tools/report-schemas, written from the documented field lists of
// the systems that import them, with Debian's python3-jsonschema (installed by
// scripts/setup.sh), and a workspace of hostile names.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "harness.h"
#include "sarif_validator.h"

namespace marlox::e2e {

// A workspace whose names hold what a report must keep: `<`, `&`, quotes, `;`, `]`, a line
// break, a byte that is not UTF-8 (in a directory's name: a file so named is not scanned)
// and, from a TypeScript string key, backslashes. Run over svc with --over 0, it has two
// units of score 1, in this order: big, lines 3-5 of its Go file, and kHostileTsName, lines
// 2-4 of svc/api/n.ts.
inline const std::vector<std::pair<std::string, std::string>> kHostileFiles = {
    {"marlox-lint.toml", "domains = [\"svc/*\"]\n"},
    {"svc/api/d\xff/a<&\"';]\n.go", go_file({go_func("big", 1)})},
    {"svc/api/n.ts",
     "const o = {\n  \"a<&\\\"';]\\nb\": function (x) {\n    if (x) {}\n  },\n};\n"}};
// The Go file's path as JSON texts give it, the byte that is not UTF-8 replaced.
inline const std::string kHostileJsonPath = "svc/api/d\xef\xbf\xbd/a<&\"';]\n.go";
inline const std::string kHostileTsName = "o::a<&\\\"';]\\nb";

// A schema and what else its CI system needs of a document (validate.py's options).
struct ReportSchema {
  std::string file;                 // in tools/report-schemas
  std::vector<std::string> checks;  // "--lines", "--unique-fingerprints", "--rule-ids"
};

inline const ReportSchema kGitlabSchema{"gitlab-code-quality.schema.json",
                                        {"--unique-fingerprints"}};
inline const ReportSchema kSonarSchema{"sonar-generic-issues.schema.json", {"--rule-ids"}};
inline const ReportSchema kRdjsonlSchema{"rdjson-diagnostic.schema.json", {"--lines"}};

struct SchemaVerdict {
  int status = -1;     // 0: every file is valid; 1: a fault; otherwise the check did not run
  std::string faults;  // what the check printed
};

inline SchemaVerdict check_against(const ReportSchema& schema, const std::vector<fs::path>& files) {
  const char* source = std::getenv("MARLOX_SOURCE_DIR");
  const fs::path tools = (source ? fs::path(source) : fs::current_path()) / "tools/report-schemas";
  ScratchDir out;
  // Debian's interpreter, which python3-jsonschema installs into, whatever else is on PATH.
  std::string command = "/usr/bin/python3 " + shell_quoted((tools / "validate.py").string()) + " " +
                        shell_quoted((tools / schema.file).string());
  for (const std::string& check : schema.checks) command += " " + check;
  for (const fs::path& file : files) command += " " + shell_quoted(file.string());
  command += " > " + shell_quoted((out.root() / "faults.txt").string()) + " 2>&1";
  const int status = std::system(command.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out.read("faults.txt").value_or("")};
}

// Runs every scenario once more and checks what each wrote against the schema.
inline void expect_valid_reports(const ReportSchema& schema,
                                 const std::vector<Scenario>& scenarios) {
  ScratchDir reports;
  std::vector<fs::path> files;
  for (const Scenario& scenario : scenarios) {
    reports.write(scenario.name, run_scenario(scenario).out);
    files.push_back(reports.root() / scenario.name);
  }
  const SchemaVerdict verdict = check_against(schema, files);
  EXPECT_EQ(verdict.status, 0) << verdict.faults;
}

}  // namespace marlox::e2e
