#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace marlox {

enum class Level { error, warning, notice };

std::string_view level_name(Level level);

// One GitHub Actions workflow-command line.
struct Annotation {
  std::string message;
  std::optional<std::string> file;
  std::uint64_t line = 0;  // only with a file
  Level level = Level::error;
  std::optional<std::uint64_t> column;  // only with a file; 1-based
};

std::string escape_data(std::string_view text);      // % CR LF
std::string escape_property(std::string_view text);  // data escapes, then : and ,

// "::<level> [file=<f>,line=<n>,[col=<c>,]]title=marlox-lint::<message>", without a line
// break.
std::string render_annotation(const Annotation& annotation);

// The path as GitHub should see it, relative to "GITHUB_WORKSPACE" when that is set.
std::optional<std::string> github_file(const std::filesystem::path& path);

// A rendered line at `level` about `path`:`line`, its message "<file>:<line>: <text>";
// with a `column`, about `path`:`line`:`column`, its message "<file>:<line>:<column>: <text>".
std::string annotate(Level level, const std::filesystem::path& path, std::uint64_t line,
                     std::string_view text, std::optional<std::uint64_t> column = std::nullopt);

}  // namespace marlox
