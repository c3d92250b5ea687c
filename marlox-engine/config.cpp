#include "marlox-engine/config.h"

#include <algorithm>

#include "marlox-core/utf8.h"
#include "marlox-engine/config_toml.h"
#include "marlox-engine/edit_distance.h"
#include "marlox-engine/files.h"
#include "marlox-engine/finding.h"

namespace marlox {

std::string ConfigError::to_string() const {
  if (kind == Kind::Glob) return "invalid glob `" + location + "`: " + message;
  return location + ": " + message;
}

std::variant<Config, ConfigError> Config::load(const std::filesystem::path& path) {
  auto read = read_file(path, ReadOptions{.limit = kConfigFileLimit, .kind = "configuration file"});
  if (auto* failure = std::get_if<ReadFailure>(&read)) {
    return ConfigError{ConfigError::Kind::Read, path_text(path), std::move(failure->text)};
  }
  const std::string& text = std::get<std::string>(read);
  if (!is_valid_utf8(text)) {
    return ConfigError{ConfigError::Kind::Read, path_text(path),
                       "stream did not contain valid UTF-8"};
  }
  auto parsed = config_from_toml(text);
  if (auto* message = std::get_if<std::string>(&parsed)) {
    return ConfigError{ConfigError::Kind::Parse, path_text(path), std::move(*message)};
  }
  return std::get<Config>(std::move(parsed));
}

void check_sections(const Config& config, const std::filesystem::path& path,
                    const std::vector<std::string_view>& language_ids,
                    std::vector<std::string>& warnings) {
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

std::variant<GlobSet, ConfigError> build_globs(const std::vector<std::string>& globs) {
  auto compiled = compile_globs(globs);
  if (auto* error = std::get_if<GlobParseError>(&compiled)) {
    return ConfigError{ConfigError::Kind::Glob, std::move(error->glob), std::move(error->message)};
  }
  return std::get<GlobSet>(std::move(compiled));
}

}  // namespace marlox
