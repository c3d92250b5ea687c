#include "marlox-report/gitlab_report.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <unordered_map>
#include <vector>

#include "marlox-base/hash.h"
#include "marlox-base/json_writer.h"
#include "marlox-report/ci_issues.h"

namespace marlox {
namespace {

using Json = nlohmann::ordered_json;

// ---- Severity ----

// A breach scoring at most numerator/denominator times its threshold.
struct Band {
  std::uint64_t numerator;
  std::uint64_t denominator;
  std::string_view severity;
};

// Beyond the last band a breach is a "blocker".
constexpr std::array<Band, 3> kBreachBands = {{
    {5, 4, "minor"},
    {3, 2, "major"},
    {2, 1, "critical"},
}};

std::string_view breach_severity(std::uint32_t score, std::uint32_t threshold) {
  for (const Band& band : kBreachBands) {
    if (std::uint64_t{score} * band.denominator <= std::uint64_t{threshold} * band.numerator) {
      return band.severity;
    }
  }
  return "blocker";
}

std::string_view severity(const CiIssue& issue) {
  if (issue.finding && issue.judged.breach()) {
    return breach_severity(issue.finding->unit.score, issue.judged.threshold);
  }
  switch (issue.level) {
    case Level::error:
      return "major";
    case Level::warning:
      return "minor";
    case Level::notice:
      break;
  }
  return "info";
}

// ---- Fingerprints ----

// The findings that share their identity with an earlier unit of the same file (two
// declared functions of one name), each with its place among those units in line order,
// from 2 on.
using Repeats = std::unordered_map<const Located*, std::size_t>;

Repeats repeated_identities(const std::vector<Located>& findings) {
  struct Keyed {
    Hash128 identity;
    const Located* finding;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(findings.size());
  // A domain and a key name one file, as its path from the workspace root does.
  for (const Located& finding : findings) {
    keyed.push_back(
        {hash128({std::to_string(finding.domain), finding.key.str(), qualified_name(finding.unit)}),
         &finding});
  }
  std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    if (a.identity != b.identity) return a.identity < b.identity;
    if (a.finding->unit.line != b.finding->unit.line) {
      return a.finding->unit.line < b.finding->unit.line;
    }
    return std::less<>()(a.finding, b.finding);  // findings in report order
  });
  Repeats repeats;
  std::size_t ordinal = 1;
  for (std::size_t i = 1; i < keyed.size(); ++i) {
    ordinal = keyed[i].identity == keyed[i - 1].identity ? ordinal + 1 : 1;
    if (ordinal > 1) repeats.emplace(keyed[i].finding, ordinal);
  }
  return repeats;
}

// Fingerprints unique in the report: the digest of an entry's identity, and for the second
// and later entries of one identity, of the identity and the entry's place among them.
class Fingerprints {
 public:
  explicit Fingerprints(const std::vector<Located>& findings)
      : repeats_(repeated_identities(findings)) {}

  std::string next(const CiIssue& issue) {
    const std::size_t ordinal =
        issue.finding ? finding_ordinal(*issue.finding) : ++others_[issue.identity];
    if (ordinal == 1) return hash128({issue.identity}).hex();
    return hash128({issue.identity, std::to_string(ordinal)}).hex();
  }

 private:
  std::size_t finding_ordinal(const Located& finding) const {
    const auto found = repeats_.find(&finding);
    return found == repeats_.end() ? 1 : found->second;
  }

  Repeats repeats_;
  std::map<std::string, std::size_t> others_;  // the entries that are no finding, so far
};

// ---- Issues ----

// `text` as a Markdown code span, which shows any text as it is: its fence is one backtick
// longer than the longest run of backticks inside.
std::string code_span(std::string_view text) {
  std::size_t longest = 0;
  std::size_t run = 0;
  for (const char c : text) {
    run = c == '`' ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  const std::string fence(longest + 1, '`');
  const bool padded =
      text.starts_with('`') || text.ends_with('`') || text.starts_with(' ') || text.ends_with(' ');
  const std::string_view pad = padded ? " " : "";
  return fence + std::string(pad) + std::string(text) + std::string(pad) + fence;
}

// The increments of --explain as a Markdown list.
std::string increments_body(const Located& finding) {
  std::string body = "Increments of the score:\n\n";
  for (const Increment& increment : finding.unit.increments) {
    body += "- line " + std::to_string(increment.line) + ", column " +
            std::to_string(increment.column) + ": " + code_span(increment_text(increment)) + "\n";
  }
  return body;
}

std::string_view category(const CiIssue& issue) {
  return issue.rule == kWarningRule ? "Bug Risk" : "Complexity";
}

Json location(const CiIssue& issue) {
  Json lines = Json::object();
  lines["begin"] = issue.line;
  if (issue.end_line) lines["end"] = *issue.end_line;
  Json object = Json::object();
  object["path"] = issue.path;
  object["lines"] = std::move(lines);
  return object;
}

Json gitlab_issue(const CiIssue& issue, std::string fingerprint, bool explain) {
  Json object = Json::object();
  object["type"] = "issue";
  object["check_name"] = issue.rule;
  object["description"] = issue.message;
  if (explain && issue.finding && !issue.finding->unit.increments.empty()) {
    object["content"]["body"] = increments_body(*issue.finding);
  }
  object["categories"] = Json::array({category(issue)});
  object["location"] = location(issue);
  object["severity"] = severity(issue);
  object["fingerprint"] = std::move(fingerprint);
  object["engine_name"] = "marlox-lint";
  return object;
}

class GitlabFormat final : public ReportFormat {
 public:
  std::string_view name() const override { return "gitlab"; }

  std::error_code write(const RunResults& results, const ReportOptions& options,
                        TextSink& sink) const override {
    Fingerprints fingerprints(results.findings);
    JsonWriter out(JsonWriter::Layout::pretty, sink);
    out.open_array();
    visit_ci_issues(results, options, [&](const CiIssue& issue) {
      out.element(gitlab_issue(issue, fingerprints.next(issue), options.explain));
    });
    return out.finish();
  }
};

}  // namespace

const ReportFormat& gitlab_format() {
  static const GitlabFormat format;
  return format;
}

}  // namespace marlox
