#include "marlox-engine/config.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "marlox-core/utf8.h"
#include "marlox-engine/config_toml.h"
#include "marlox-engine/edit_distance.h"

namespace marlox {

namespace {

std::string os_error_text(int error) {
  return std::system_category().message(error) + " (os error " + std::to_string(error) + ")";
}

// The whole file, or the system's error text.
std::variant<std::string, std::string> read_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return std::variant<std::string, std::string>(std::in_place_index<1>, os_error_text(errno));
  std::string bytes;
  char buffer[16384];
  for (;;) {
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count == 0) break;
    if (count < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      return std::variant<std::string, std::string>(std::in_place_index<1>, os_error_text(error));
    }
    bytes.append(buffer, static_cast<std::size_t>(count));
  }
  ::close(fd);
  return std::variant<std::string, std::string>(std::in_place_index<0>, std::move(bytes));
}

}  // namespace

std::string ConfigError::to_string() const {
  if (kind == Kind::Glob) return "invalid glob `" + location + "`: " + message;
  return location + ": " + message;
}

std::variant<Config, ConfigError> Config::load(const std::filesystem::path& path) {
  auto read = read_file(path);
  if (read.index() == 1)
    return ConfigError{ConfigError::Kind::Read, path.string(), std::get<1>(read)};
  const std::string& text = std::get<0>(read);
  if (!is_valid_utf8(text)) {
    return ConfigError{ConfigError::Kind::Read, path.string(),
                       "stream did not contain valid UTF-8"};
  }
  auto parsed = config_from_toml(text);
  if (auto* message = std::get_if<std::string>(&parsed)) {
    return ConfigError{ConfigError::Kind::Parse, path.string(), std::move(*message)};
  }
  return std::get<Config>(std::move(parsed));
}

void check_sections(const Config& config, const std::filesystem::path& path,
                    const std::vector<std::string_view>& language_ids,
                    std::vector<std::string>& warnings) {
  for (const auto& [name, section] : config.languages) {
    if (std::find(language_ids.begin(), language_ids.end(), name) != language_ids.end()) continue;
    std::string warning = path.string() + ": unknown language section `[" + name + "]`, ignoring";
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
