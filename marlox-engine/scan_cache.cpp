/*
 * Builds the cache key of a file's scan result, and turns a result into stored bytes and back. The
 * key hashes every input that changes what the analysis finds, but not where the file is
 * displayed, so a result can be reused under another path. encode_result drops each warning's
 * display prefix, and decode_result puts the new one back. Both sides write and read the same
 * fields in the same order. Decoding fails on anything short or malformed, and on bytes left over.
 */
#include "marlox-engine/scan_cache.h"

#include "marlox-core/unit_codec.h"

namespace marlox {

namespace {

// Bumped whenever what a result holds, or how it is written, changes.
constexpr std::string_view kResultLayout = "file-result-2";

// The settings enter the hash as text parts of one character each.
std::string_view flag(bool value) {
  return value ? "1" : "0";
}

// The dialect of a language: TypeScript and TSX share their name and table but not their
// grammar, and are told apart by the extensions they own.
std::string dialect(const LanguageDescriptor& language) {
  // A language with debug name N and extensions a and b gives "N a b", so two dialects that share
  // a name still give different keys.
  std::string text(language.debug_name());
  for (std::string_view extension : language.extensions()) {
    text += ' ';
    text += extension;
  }
  return text;
}

void write_parse_warning(RecordWriter& out, const ParseWarning& warning) {
  out.number(warning.line);
  out.number(warning.column);
  out.number(warning.places);
  out.flag(warning.script_region);
}

std::optional<ParseWarning> read_parse_warning(RecordReader& in) {
  // All four fields are read before any of them is checked; the result is nothing if any one
  // failed.
  const auto line = in.number32();
  const auto column = in.number32();
  const auto places = in.number();
  const auto script_region = in.flag();
  if (!line || !column || !places || !script_region) return std::nullopt;
  return ParseWarning{*line, *column, static_cast<std::size_t>(*places), *script_region};
}

// Reads a count and then that many items with `read`; false as soon as one fails.
template <class T, class Read>
bool read_list(RecordReader& in, std::vector<T>& into, Read read) {
  const auto count = in.number();
  // Items read before a failure stay in `into`; the callers then throw the whole result away.
  if (!count) return false;
  for (std::uint64_t i = 0; i < *count; ++i) {
    auto item = read(in);
    if (!item) return false;
    into.push_back(std::move(*item));
  }
  return true;
}

}  // namespace

cache::Key result_key(const ScanCache& cache, const PlannedFile& file, std::string_view bytes,
                      bool explain, bool suggest) {
  // The threshold matters to the result only when suggestions are made; otherwise a fixed "-" puts
  // files with different thresholds on one key.
  const std::string suggest_above = suggest ? std::to_string(file.threshold) : std::string("-");
  return hash128({kResultLayout, cache.identity, file.language->spec().name,
                  dialect(*file.language), flag(file.toplevel), flag(explain), suggest_above,
                  flag(file.stray_markers), flag(file.parse_warnings), bytes});
}

std::optional<std::string> encode_result(const TextAnalysis& result, std::string_view display) {
  if (result.over_budget) return std::nullopt;
  // Warnings are stored without this prefix, so decode_result can name whatever display path the
  // file has when it is read back. For example, "a/x.go: not valid UTF-8, ..." is stored as "not
  // valid UTF-8, ...".
  const std::string prefix = std::string(display) + ": ";
  RecordWriter out;
  out.flag(result.generated);
  out.number(result.warnings.size());
  for (const std::string& warning : result.warnings) {
    if (!warning.starts_with(prefix)) return std::nullopt;
    out.text(std::string_view(warning).substr(prefix.size()));
  }
  out.number(result.units.size());
  for (const Unit& unit : result.units) write_unit(out, unit);
  out.number(result.strays.size());
  for (const StrayMarker& marker : result.strays) write_marker(out, marker);
  out.number(result.parse_warnings.size());
  for (const ParseWarning& warning : result.parse_warnings) write_parse_warning(out, warning);
  return out.take();
}

std::optional<TextAnalysis> decode_result(std::string_view payload, std::string_view display,
                                          std::span<const std::string_view> languages) {
  RecordReader in(payload);
  TextAnalysis result;
  const auto generated = in.flag();
  if (!generated) return std::nullopt;
  result.generated = *generated;
  const auto read_warning = [display](RecordReader& in) -> std::optional<std::string> {
    auto text = in.text();
    if (!text) return std::nullopt;
    return std::string(display) + ": " + *text;
  };
  const auto read_record = [languages](RecordReader& in) { return read_unit(in, languages); };
  const bool read = read_list(in, result.warnings, read_warning) &&
                    read_list(in, result.units, read_record) &&
                    read_list(in, result.strays, read_marker) &&
                    read_list(in, result.parse_warnings, read_parse_warning);
  // Bytes left after the last list mean the payload is not a result in this layout, so it is
  // rejected just like a short one.
  if (!read || !in.at_end()) return std::nullopt;
  return result;
}

}  // namespace marlox
