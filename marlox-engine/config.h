#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "marlox-base/error.h"
#include "marlox-engine/glob.h"

namespace marlox {

struct LanguageSection {
  std::optional<std::uint32_t> threshold;
};

// The content of one "marlox-lint.toml".
struct Config {
  std::optional<std::string> name;
  std::optional<std::vector<std::string>> domains;
  std::optional<std::vector<std::string>> exclude;
  std::optional<std::filesystem::path> baseline;
  std::optional<std::uint32_t> threshold;
  std::map<std::string, LanguageSection> languages;  // byte order
  std::optional<bool> toplevel;
  std::optional<bool> strict_baseline;
  std::optional<bool> report_unused_markers;
  std::optional<bool> parse_warnings;

  // The file's configuration; a `Read`, `Toml` or `Config` error naming the file.
  static Result<Config> load(const std::filesystem::path& path);
};

void check_sections(const Config& config, const std::filesystem::path& path,
                    const std::vector<std::string_view>& language_ids,
                    std::vector<std::string>& warnings);

std::optional<std::string_view> suggest(std::string_view word,
                                        const std::vector<std::string_view>& candidates);

// The globs as one set; a `Config` error "invalid glob `{glob}`: {problem}".
Result<GlobSet> build_globs(const std::vector<std::string>& globs);

}  // namespace marlox
