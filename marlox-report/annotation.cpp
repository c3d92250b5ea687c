/*
 * Builds GitHub Actions workflow-command lines: render_annotation writes the level, optional file,
 * line and col properties and a fixed title, applying the command's percent escapes to property
 * values and the message. github_file turns a path into forward-slashed UTF-8, made relative to
 * GITHUB_WORKSPACE when that variable is non-empty. annotate combines the two with a
 * "file:line[:col]: text" message, so the place stays readable even when no file property can be
 * written.
 */
#include "marlox-report/annotation.h"

#include <cstdlib>

#include "marlox-base/paths.h"
#include "marlox-base/utf8.h"
#include "marlox-engine/finding.h"

namespace marlox {
namespace {

// Writing into a new string means a replacement containing `from` is never scanned again.
void replace_all(std::string& text, char from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == from) {
      out += to;
    } else {
      out += c;
    }
  }
  text = std::move(out);
}

// A path as GitHub reads it: UTF-8 text with "/" separators.
std::string forward_slashed(const std::filesystem::path& path) {
  std::string text = lossy_utf8(path.string());
  replace_all(text, '\\', "/");
  return text;
}

// The components of `path` after those of `base`, joined by "/", when `base` is a
// component-wise prefix of `path`.
std::optional<std::filesystem::path> relative_below(const std::filesystem::path& path,
                                                    const std::filesystem::path& base) {
  // With base "/w/" and path "/w/src/a.go" the result is "src/a.go".
  if (!is_component_prefix(base, path)) return std::nullopt;
  auto rest = path.begin();
  for (const auto& component : base) {
    if (!component.empty()) ++rest;  // a trailing separator adds an empty component
  }
  std::filesystem::path relative;
  for (; rest != path.end(); ++rest) {
    if (!rest->empty()) relative /= *rest;
  }
  return relative;
}

}  // namespace

std::string_view level_name(Level level) {
  switch (level) {
    case Level::error:
      return "error";
    case Level::warning:
      return "warning";
    case Level::notice:
      return "notice";
  }
  // Reached only for a value outside the three enumerators.
  return "error";
}

std::string escape_data(std::string_view text) {
  std::string out(text);
  // "%" is escaped first; with "50%\n" this order gives "50%25%0A", whereas escaping the newline
  // first would turn its "%0A" into "%250A".
  replace_all(out, '%', "%25");
  replace_all(out, '\r', "%0D");
  replace_all(out, '\n', "%0A");
  return out;
}

std::string escape_property(std::string_view text) {
  std::string out = escape_data(text);
  // Colon and comma separate properties in the command, so only property values escape them.
  replace_all(out, ':', "%3A");
  replace_all(out, ',', "%2C");
  return out;
}

std::string render_annotation(const Annotation& annotation) {
  std::string line = "::";
  line += level_name(annotation.level);
  line += ' ';
  // Without a file, line and column are left out even when they are set.
  if (annotation.file) {
    line += "file=" + escape_property(*annotation.file) +
            ",line=" + std::to_string(annotation.line) + ",";
    if (annotation.column) line += "col=" + std::to_string(*annotation.column) + ",";
  }
  line += "title=marlox-lint::";
  line += escape_data(annotation.message);
  return line;
}

std::optional<std::string> github_file(const std::filesystem::path& path) {
  const char* workspace = std::getenv("GITHUB_WORKSPACE");
  // With the variable unset or empty, the path is kept as given apart from its slashes and its
  // UTF-8 repair.
  if (workspace == nullptr || *workspace == '\0') return forward_slashed(path);
  // Both sides are resolved, so ".." components and a trailing separator on the variable do not
  // prevent a match; a path outside yields nullopt and the line gets no file property.
  auto relative = relative_below(resolve(path), resolve(workspace));
  if (!relative) return std::nullopt;
  return forward_slashed(*relative);
}

std::string annotate(Level level, const std::filesystem::path& path, std::uint64_t line,
                     std::string_view text, std::optional<std::uint64_t> column) {
  Annotation annotation;
  annotation.file = github_file(path);
  annotation.line = line;
  annotation.level = level;
  annotation.column = column;
  // Outside the workspace the message falls back to the path as given, so the place is still
  // named.
  std::string place = annotation.file ? *annotation.file : lossy_utf8(path.string());
  place += ":" + std::to_string(line);
  if (column) place += ":" + std::to_string(*column);
  annotation.message = place + ": " + std::string(text);
  return render_annotation(annotation);
}

}  // namespace marlox
