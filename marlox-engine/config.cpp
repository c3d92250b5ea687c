/*
 * Reads one configuration file, rejects bytes that are not UTF-8 and parses it as TOML, and every
 * error it returns carries the file's path. Two checks run after a successful load:
 * `check_sections` warns about language sections whose names are not known ids and suggests the
 * nearest id, and `build_globs` compiles a list of patterns into one set. Both `check_sections`
 * and `suggest` go through `suggest`'s rule, so a proposed name is always within an edit distance
 * of two.
 */
#include "marlox-engine/config.h"

#include <algorithm>

#include "marlox-base/edit_distance.h"
#include "marlox-base/files.h"
#include "marlox-base/paths.h"
#include "marlox-base/utf8.h"
#include "marlox-engine/config_toml.h"
#include "marlox-engine/finding.h"

namespace marlox {

Result<Config> Config::load(const std::filesystem::path& path) {
  // The read is capped at `kConfigFileLimit`. The error gets the path set here so that a failed
  // read names the file the caller asked for.
  auto read = read_file(path, ReadOptions{.limit = kConfigFileLimit, .kind = "configuration file"});
  if (!read) {
    read.error().path = path_text(path);
    return read.error();
  }
  // UTF-8 is checked before parsing, so a stray Latin-1 byte becomes a `Read` error with this
  // message rather than a TOML error.
  if (!is_valid_utf8(*read)) {
    return Error{ErrorKind::Read, path_text(path), {}, {}, "stream did not contain valid UTF-8"};
  }
  auto parsed = config_from_toml(*read);
  // Only the error branch is touched; a parsed `Config` passes through unchanged.
  if (!parsed) parsed.error().path = path_text(path);
  return parsed;
}

void check_sections(const Config& config, const std::filesystem::path& path,
                    const std::vector<std::string_view>& language_ids,
                    std::vector<std::string>& warnings) {
  // `languages` is a `std::map`, so warnings come out in byte order of the section names, and
  // upper case sorts first: `[GO]` is reported before `[jav]`.
  for (const auto& [name, section] : config.languages) {
    if (std::find(language_ids.begin(), language_ids.end(), name) != language_ids.end()) continue;
    std::string warning = path_text(path) + ": unknown language section `[" + name + "]`, ignoring";
    if (auto suggestion = suggest(name, language_ids)) {
      warning += "; did you mean `[" + std::string(*suggestion) + "]`?";
    }
    warnings.push_back(std::move(warning));
  }
}

std::optional<std::string_view> suggest(std::string_view word,
                                        const std::vector<std::string_view>& candidates) {
  std::optional<std::string_view> best;
  // Starting at 3 with a strict `<` means only distances 0 to 2 replace `best`, and on a tie the
  // earlier candidate stays. For example, "vp" is 2 from both "go" and "vue", so "go" is kept.
  std::size_t best_distance = 3;  // only distances up to 2 qualify
  for (std::string_view candidate : candidates) {
    const std::size_t distance = edit_distance(word, candidate);
    if (distance < best_distance) {
      best = candidate;
      best_distance = distance;
    }
  }
  return best;
}

Result<GlobSet> build_globs(const std::vector<std::string>& globs) {
  auto compiled = compile_globs(globs);
  // `compile_globs` returns a variant. Its parse-error case becomes a `Config` error with no path,
  // whose message quotes the offending glob.
  if (auto* error = std::get_if<GlobParseError>(&compiled)) {
    return Error{
        ErrorKind::Config, {}, {}, {}, "invalid glob `" + error->glob + "`: " + error->message};
  }
  return std::get<GlobSet>(std::move(compiled));
}

}  // namespace marlox
