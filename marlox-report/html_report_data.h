#pragma once

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "marlox-report/html_report.h"

namespace marlox {

// The data the page's script draws: overview counts, the score histogram, one record per
// file for the treemap, the listed units with their increments, source excerpts of the
// files that hold them and the hot-spot ranking. Arrays of fixed positions keep it small;
// the script names the positions in its tables `F` and `U`, which hold the names below in
// this order (a test reads the script to keep both in step).
enum class FileColumn : std::uint8_t { path, lang, lines, worst, limit, total, units, breaches };
inline constexpr std::array<std::string_view, 8> kFileColumns = {
    "path", "lang", "lines", "worst", "limit", "total", "units", "breaches"};
enum class UnitColumn : std::uint8_t {
  file,
  line,
  end,
  name,
  score,
  limit,
  lang,
  domain,
  status,
  note,
  incs
};
inline constexpr std::array<std::string_view, 11> kUnitColumns = {
    "file", "line", "end", "name", "score", "limit", "lang", "domain", "status", "note", "incs"};
//
// `write_html_data` writes the data to `sink` as compact JSON, a piece at a time, with the
// bytes of dumping it whole; no piece ends inside a text. Only one file's source is held
// at a time. `html_data` is the same as one value.
void write_html_data(const HtmlInputs& inputs, TextSink& sink);
nlohmann::ordered_json html_data(const HtmlInputs& inputs);

// The page's title: the name of the workspace's root directory.
std::string html_title(const Workspace& workspace);

}  // namespace marlox
