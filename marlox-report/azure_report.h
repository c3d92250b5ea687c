#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "marlox-report/report.h"

namespace marlox {

// Azure Pipelines logging commands: a "task.logissue" error per breach, then the loose
// entries of baselines and the unused markers (errors under a strict baseline, else
// warnings). The run's own messages become logging commands too.
const ReportFormat& azure_format();

// The agent's escapes: in a property value % CR LF ] ; (% as "%AZP25"), in the message
// % CR LF.
std::string azure_escape_property(std::string_view text);
std::string azure_escape_message(std::string_view text);

// One "task.logissue" command.
struct AzureIssue {
  Level level = Level::error;  // error or warning
  std::optional<std::string> file;
  std::uint64_t line = 0;  // with a file
  std::optional<std::uint64_t> column;
  std::string code;  // none when empty
  std::string message;
};

// "##vso[task.logissue type=<t>[;sourcepath=<f>;linenumber=<n>[;columnnumber=<c>]][;code=<c>]]
// <message>", without a line break; texts that are not UTF-8 have their undecodable bytes
// replaced.
std::string render_azure_issue(const AzureIssue& issue);

}  // namespace marlox
