/*
 * Maps file paths and editor language ids to language descriptors by walking the registered list
 * in order, so the first match wins. for_path takes the last real component of the path and
 * requires it to be valid UTF-8. It then takes the text after the last dot and returns the first
 * descriptor that lists that extension, unless the name ends in one of that descriptor's unscored
 * suffixes. language_ids collects each descriptor's spec name once.
 */
#include "marlox-engine/registry.h"

#include <algorithm>
#include <optional>
#include <span>

#include "marlox-base/utf8.h"
#include "marlox-engine/registry_languages.h"

namespace marlox {
namespace {

// The last ordinary component of the path: separators and "." are ignored; nothing for
// an empty path, a root or a path ending in "..".
std::optional<std::string_view> file_name(const std::filesystem::path& path) {
  // Works on the native path text and treats only '/' as a separator.
  const std::string& text = path.native();
  std::size_t end = text.size();
  for (;;) {
    while (end > 0 && text[end - 1] == '/') --end;
    // An empty path, or one made only of separators, has no name.
    if (end == 0) return std::nullopt;
    // Example "src/dir.go/.": the "." component is skipped by moving end to its start, the next
    // pass strips the slash, and "dir.go" is returned.
    const std::size_t slash = text.rfind('/', end - 1);
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    const std::string_view name(text.data() + start, end - start);
    // A ".." names a parent that cannot be known from the text alone.
    if (name == "..") return std::nullopt;
    if (name != ".") return name;
    end = start;
  }
}

// The text after the last dot; nothing without a dot or for a hidden name's only dot.
std::optional<std::string_view> extension_of(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  // ".go" has its only dot at 0 and gets no extension; "name." gets an empty extension, which
  // matches only a descriptor that lists one.
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return name.substr(dot + 1);
}

bool lists(ExtensionList list, std::string_view item) {
  // The comparison is exact and case-sensitive, so "GO" does not match "go".
  return std::find(list.begin(), list.end(), item) != list.end();
}

}  // namespace

std::span<const LanguageDescriptor* const> descriptors() {
  return generated::kRegisteredDescriptors;
}

const LanguageDescriptor* for_path(const std::filesystem::path& path) {
  const std::optional<std::string_view> name = file_name(path);
  if (!name || !is_valid_utf8(*name)) return nullptr;
  const std::optional<std::string_view> extension = extension_of(*name);
  if (!extension) return nullptr;
  for (const LanguageDescriptor* descriptor : descriptors()) {
    // The first descriptor that lists the extension decides the result; later descriptors are
    // never tried, even when this one rejects the name through an unscored suffix.
    if (!lists(descriptor->extensions(), *extension)) continue;
    for (std::string_view suffix : descriptor->unscored()) {
      // The suffix is checked against the whole name, so "types.d.ts" ends with ".d.ts" but "d.ts"
      // does not.
      if (name->ends_with(suffix)) return nullptr;
    }
    return descriptor;
  }
  return nullptr;
}

const LanguageDescriptor* for_editor_language(std::string_view editor_language) {
  for (const LanguageDescriptor* descriptor : descriptors()) {
    if (lists(descriptor->editor_languages(), editor_language)) return descriptor;
  }
  return nullptr;
}

std::vector<std::string_view> language_ids() {
  std::vector<std::string_view> ids;
  for (const LanguageDescriptor* descriptor : descriptors()) {
    const std::string_view id = descriptor->spec().name;
    // Two descriptors can report the same name, as both TypeScript dialects do, so a name already
    // collected is skipped.
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
  }
  return ids;
}

}  // namespace marlox
