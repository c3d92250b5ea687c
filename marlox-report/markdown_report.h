#pragma once

#include <string>
#include <string_view>

#include "marlox-report/report.h"

namespace marlox {

// A short Markdown summary for a pull request comment or a CI job summary: counts, then a
// table of the units that are new, worse, better or gone compared with the revision of
// --new-from-rev or the baselines (before and after scores, threshold, the file and line as
// a relative link), worst first, capped in length. With neither, it lists the breaches.
const ReportFormat& markdown_format();

// `text` as the content of a Markdown table cell: every character that Markdown or HTML
// could read as markup, or that would end the cell or the row, written as a character
// reference, so that a name can neither break the table nor inject markup.
std::string markdown_text(std::string_view text);

}  // namespace marlox
