#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "marlox-engine/finding.h"
#include "marlox-engine/git_churn.h"
#include "marlox-engine/verdict.h"
#include "marlox-engine/workspace.h"
#include "marlox-report/report.h"

namespace marlox {

// Everything the page is drawn from.
struct HtmlInputs {
  const std::vector<Located>& findings;  // every unit of the run, ranked
  const Judge& judge;
  bool all = false;            // list every unit, not only the breaches
  std::optional<Churn> churn;  // the hot-spot ranking is left out without it
  SourceReader read_source;    // no source views when empty (standard input)
};

// The self-contained page: the data of the run as inline JSON, drawn by the inline script.
// It needs every unit's increments, the files' sources and their history.
const ReportFormat& html_format();

// Source views show the listed units that are over their threshold, a few lines around
// each, and stop growing past this many bytes of source text. Files come in the order of
// their worst such unit, so the hottest files keep their views.
inline constexpr std::size_t kSourceBudget = std::size_t{16} << 20;

// Reads a finding's file from the disk (through its domain root and key).
SourceReader disk_sources(const Workspace& workspace, bool workspace_baseline);

// The page as one text.
std::string html_page(const HtmlInputs& inputs);

// `text` safe inside HTML text and quoted attribute values.
std::string html_escaped(std::string_view text);

// JSON text safe inside a <script> element: "<", ">", "&", U+2028 and U+2029 escaped as
// \u sequences, so that no "</script>" or "<!--" can appear and no line separator can
// end the data early.
std::string script_safe_json(std::string_view json);

}  // namespace marlox
