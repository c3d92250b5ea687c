#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "marlox-report/html_report.h"

namespace marlox {

// The data the page's script draws: overview counts, the score histogram, one record per
// file for the treemap, the listed units with their increments, source excerpts of the
// files that hold them and the hot-spot ranking. Arrays of fixed positions keep it small;
// the script names the positions.
//
// `write_html_data` writes the data to `sink` as compact JSON, a piece at a time, with the
// bytes of dumping it whole; no piece ends inside a text. Only one file's source is held
// at a time. `html_data` is the same as one value.
void write_html_data(const HtmlInputs& inputs, TextSink& sink);
nlohmann::ordered_json html_data(const HtmlInputs& inputs);

// The page's title: the name of the workspace's root directory.
std::string html_title(const Workspace& workspace);

}  // namespace marlox
