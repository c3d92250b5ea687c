// The schema checks of the CI formats refuse what their CI systems would not read: each
// broken document below differs from a valid one in one fault.

#include <string>
#include <vector>

#include "ci_formats.h"

namespace marlox::e2e {
namespace {

// One GitLab issue. The cases wrap it in an array, and listing it twice repeats the fingerprint
// f1.
const std::string GITLAB_ISSUE =
    R"({"type": "issue", "check_name": "c", "description": "d", "categories": ["Complexity"],
        "location": {"path": "a.go", "lines": {"begin": 3}}, "severity": "minor",
        "fingerprint": "f1"})";
// A "rules" member without its braces, spliced into the Sonar object built in cases().
const std::string SONAR_RULES =
    R"("rules": [{"id": "r", "name": "n", "engineId": "e",
                  "impacts": [{"softwareQuality": "MAINTAINABILITY", "severity": "HIGH"}]}])";
// This issue refers to rule r. Renaming it to q makes it point at no rule.
const std::string SONAR_ISSUE =
    R"({"ruleId": "r", "primaryLocation": {"message": "m", "filePath": "a.go",
                                            "textRange": {"startLine": 3}}})";
// One rdjsonl line with its line break. Two copies form a valid document, and cutting the last
// break gives an unended last line.
const std::string RDJSON_LINE =
    R"({"message": "m", "location": {"path": "a.go", "range": {"start": {"line": 3}}}, )"
    R"("severity": "ERROR", "source": {"name": "marlox-lint"}, "code": {"value": "c"}})"
    "\n";

// Replaces only the first occurrence. If `from` is absent, it records a test failure naming it and
// returns the text unchanged, so a case cannot quietly check a valid document.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// An empty fault means the document must pass.
struct Case {
  std::string name;
  const ReportSchema* schema;
  std::string document;
  // The case passes when this text appears anywhere in the faults the check reports.
  std::string fault;  // a part of what the check says
};

std::vector<Case> cases() {
  // The two valid base documents that most broken cases are derived from.
  const std::string gitlab = "[" + GITLAB_ISSUE + "]";
  const std::string sonar = "{" + SONAR_RULES + R"(, "issues": [)" + SONAR_ISSUE + "]}";
  return {
      {"valid gitlab", &kGitlabSchema, gitlab, ""},
      {"gitlab fingerprint twice", &kGitlabSchema, "[" + GITLAB_ISSUE + ", " + GITLAB_ISSUE + "]",
       "fingerprint f1 is not unique"},
      {"gitlab severity of SARIF", &kGitlabSchema, replaced(gitlab, "minor", "warning"),
       "'warning' is not one of"},
      {"gitlab without a line", &kGitlabSchema, replaced(gitlab, R"(, "lines": {"begin": 3})", ""),
       "is not valid under any of"},
      {"gitlab path with ./", &kGitlabSchema, replaced(gitlab, "\"a.go\"", "\"./a.go\""),
       "should not be valid"},
      {"gitlab misspelt field", &kGitlabSchema, replaced(gitlab, "categories", "category"),
       "Additional properties"},
      {"gitlab byte order mark", &kGitlabSchema, "\xef\xbb\xbf" + gitlab, "byte order mark"},
      {"valid sonar", &kSonarSchema, sonar, ""},
      {"sonar issue of an unknown rule", &kSonarSchema,
       replaced(sonar, R"("ruleId": "r")", R"("ruleId": "q")"), "has no such rule"},
      {"sonar rule without impacts", &kSonarSchema,
       replaced(sonar, R"("impacts": [{"softwareQuality": "MAINTAINABILITY", "severity": "HIGH"}])",
                R"("severity": "MAJOR")"),
       "'impacts' is a required property"},
      {"sonar line 0", &kSonarSchema, replaced(sonar, "\"startLine\": 3", "\"startLine\": 0"),
       "less than the minimum"},
      {"sonar issue without a message", &kSonarSchema, replaced(sonar, R"("message": "m", )", ""),
       "'message' is a required property"},
      {"valid rdjsonl", &kRdjsonlSchema, RDJSON_LINE + RDJSON_LINE, ""},
      {"rdjsonl severity in lower case", &kRdjsonlSchema, replaced(RDJSON_LINE, "ERROR", "error"),
       "'error' is not one of"},
      {"rdjsonl last line unended", &kRdjsonlSchema,
       RDJSON_LINE + RDJSON_LINE.substr(0, RDJSON_LINE.size() - 1), "has no line break"},
      {"rdjsonl document split over lines", &kRdjsonlSchema,
       replaced(RDJSON_LINE, ", \"severity\"", ",\n\"severity\""), "Expecting"},
      {"rdjsonl without a path", &kRdjsonlSchema, replaced(RDJSON_LINE, R"("path": "a.go", )", ""),
       "'path' is a required property"},
  };
}

// Every case overwrites the same file, report, before it is checked.
TEST(ReportSchemas, RefuseBrokenDocuments) {
  ScratchDir dir;
  for (const Case& c : cases()) {
    const std::string file = "report";
    dir.write(file, c.document);
    const SchemaVerdict verdict = check_against(*c.schema, {dir.root() / file});
    // A valid case must give status 0. A broken one must give 1, and its faults must contain the
    // expected text, which shows it failed for the intended reason.
    if (c.fault.empty()) {
      EXPECT_EQ(verdict.status, 0) << c.name << "\n" << verdict.faults;
    } else {
      EXPECT_EQ(verdict.status, 1) << c.name << "\n" << verdict.faults;
      EXPECT_NE(verdict.faults.find(c.fault), std::string::npos) << c.name << "\n"
                                                                 << verdict.faults;
    }
  }
}

}  // namespace
}  // namespace marlox::e2e
