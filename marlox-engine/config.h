#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "marlox-engine/glob.h"

namespace marlox {

struct ConfigError {
  enum class Kind { Read, Parse, DomainName, Glob };

  Kind kind;
  std::string location;  // a file path, or the glob text for Kind::Glob
  std::string message;

  // "<location>: <message>", or "invalid glob `<glob>`: <message>".
  std::string to_string() const;
};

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

  static std::variant<Config, ConfigError> load(const std::filesystem::path& path);
};

void check_sections(const Config& config, const std::filesystem::path& path,
                    const std::vector<std::string_view>& language_ids,
                    std::vector<std::string>& warnings);

std::optional<std::string_view> suggest(std::string_view word,
                                        const std::vector<std::string_view>& candidates);

std::variant<GlobSet, ConfigError> build_globs(const std::vector<std::string>& globs);

}  // namespace marlox
