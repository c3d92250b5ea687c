#pragma once

#include <nlohmann/json.hpp>

#include "marlox-lint/html_report.h"

namespace marlox {

// The data the page's script draws: overview counts, the score histogram, one record per
// file for the treemap, the listed units with their increments, source excerpts of the
// files that hold them and the hot-spot ranking. Arrays of fixed positions keep it small;
// the script names the positions.
nlohmann::ordered_json html_data(const HtmlInputs& inputs);

}  // namespace marlox
