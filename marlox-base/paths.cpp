/*
 * Splits path text into components without allocating. Those components are what displays, keys,
 * compares and resolves paths. Components yields a root, an optional leading ".", "..", and names,
 * dropping repeated separators and other "." components. rest() gives back the unread text as
 * written. Display and key text go through lossy_utf8, with backslashes turned into slashes.
 * resolve canonicalizes the longest existing ancestor and appends the missing names unchanged.
 */
#include "marlox-base/paths.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "marlox-base/utf8.h"

namespace fs = std::filesystem;

namespace marlox {
namespace {

// One component of a path, in the order paths sort by: the root, a leading ".", "..",
// then ordinary names.
struct Component {
  // The order of the kinds is the sort order that compare_paths uses.
  enum class Kind { Root, Current, Parent, Name };
  Kind kind;
  std::string_view text;

  bool operator==(const Component&) const = default;
};

// Splits a path without allocating: repeated and trailing separators vanish, and so does
// every "." except one that begins a relative path.
class Components {
 public:
  explicit Components(std::string_view text) : text_(text) {}

  std::optional<Component> next() {
    // One Root component stands for any number of leading slashes: "//abs" gives Root, then "abs".
    if (at_ == 0 && !text_.empty() && text_[0] == '/') {
      skip_separators();
      // Clearing first_ drops a "." right after the root, so "/." yields only Root.
      first_ = false;
      return Component{Component::Kind::Root, "/"};
    }
    for (;;) {
      skip_separators();
      if (at_ >= text_.size()) return std::nullopt;
      std::size_t end = text_.find('/', at_);
      if (end == std::string_view::npos) end = text_.size();
      const std::string_view name = text_.substr(at_, end - at_);
      at_ = end;
      // Reads and clears the flag, so only the first component of a relative path can be Current.
      // "./src/./x" gives Current, "src", "x".
      const bool first = std::exchange(first_, false);
      if (name == ".") {
        if (first) return Component{Component::Kind::Current, name};
        continue;
      }
      if (name == "..") return Component{Component::Kind::Parent, name};
      return Component{Component::Kind::Name, name};
    }
  }

  // The text not read yet, as written, without the separators and "." components at its
  // ends.
  std::string_view rest() const {
    // Each loop pass removes one byte. After "/w" has been read from "/w/./a//b/./c.go/", the
    // loops leave "a//b/./c.go": separators and "." inside are kept.
    std::string_view text = text_.substr(at_);
    while (text.starts_with('/') || text == "." || text.starts_with("./")) text.remove_prefix(1);
    while (text.ends_with('/') || text == "." || text.ends_with("/.")) text.remove_suffix(1);
    return text;
  }

 private:
  void skip_separators() {
    while (at_ < text_.size() && text_[at_] == '/') ++at_;
  }

  std::string_view text_;
  std::size_t at_ = 0;
  bool first_ = true;
};

std::string to_display_text(std::string_view bytes) {
  std::string text = lossy_utf8(bytes);
  for (char& c : text) {
    // Backslashes become slashes, so "dir\\name.go" is shown as "dir/name.go".
    if (c == '\\') c = '/';
  }
  return text;
}

void append_component(std::string& out, const Component& component) {
  // The separator is added only between components. After the root "/" none is added, and a first
  // relative name gets none.
  if (!out.empty() && out.back() != '/') out.push_back('/');
  out.append(component.text);
}

std::optional<fs::path> try_canonical(const fs::path& path) {
  std::error_code error;
  // fs::canonical fails for a path that does not exist, and that failure is what makes resolve
  // fall back to ancestors.
  fs::path result = fs::canonical(path, error);
  if (error) return std::nullopt;
  return result;
}

// The names of the absolute form of `path` below the root, "." dropped and ".." kept.
std::optional<std::vector<std::string>> absolute_names(const fs::path& path) {
  std::vector<std::string> names;
  const std::string& text = path.native();
  // An empty path has no absolute form, so resolve returns it as it is.
  if (text.empty()) return std::nullopt;
  if (text.front() != '/') {
    std::error_code error;
    // A relative path is read below the current directory, whose names come first.
    const fs::path current = fs::current_path(error);
    if (error) return std::nullopt;
    Components parts(current.native());
    while (const auto part = parts.next()) {
      if (part->kind != Component::Kind::Root) names.emplace_back(part->text);
    }
  }
  Components parts(text);
  while (const auto part = parts.next()) {
    // ".." stays a name, so join_names puts it back literally instead of collapsing it by text.
    if (part->kind != Component::Kind::Root && part->kind != Component::Kind::Current) {
      names.emplace_back(part->text);
    }
  }
  return names;
}

fs::path join_names(fs::path base, const std::vector<std::string>& names, std::size_t from,
                    std::size_t to) {
  for (std::size_t i = from; i < to; ++i) base /= names[i];
  return base;
}

}  // namespace

std::string path_text(const fs::path& path) {
  return lossy_utf8(path.native());
}

std::string display_path(const fs::path& path) {
  std::string out;
  Components parts(path.native());
  while (const auto part = parts.next()) {
    if (part->kind == Component::Kind::Current) continue;
    if (part->kind == Component::Kind::Root) {
      out.push_back('/');  // the root always comes first
      continue;
    }
    append_component(out, *part);
  }
  if (out.empty()) return ".";
  return to_display_text(out);
}

std::string normalize_key(const fs::path& path, const fs::path& base) {
  if (!is_component_prefix(base, path)) return to_display_text(path.native());
  Components prefix(base.native());
  Components parts(path.native());
  while (prefix.next()) parts.next();
  return to_display_text(parts.rest());
}

fs::path resolve(const fs::path& path) {
  // An existing path resolves completely in one call.
  if (const auto resolved = try_canonical(path)) return *resolved;
  const std::optional<std::vector<std::string>> names = absolute_names(path);
  if (!names) return path;
  // The nearest ancestor that exists carries its links over to the missing rest.
  for (std::size_t keep = names->size(); keep-- > 0;) {
    if (const auto resolved = try_canonical(join_names("/", *names, 0, keep))) {
      return join_names(*resolved, *names, keep, names->size());
    }
  }
  // Reached only if even "/" cannot be canonicalized; the absolute names are then joined
  // unresolved.
  return join_names("/", *names, 0, names->size());
}

bool is_component_prefix(const fs::path& prefix, const fs::path& path) {
  Components wanted(prefix.native());
  Components parts(path.native());
  while (const auto expected = wanted.next()) {
    const auto actual = parts.next();
    // The check fails when the path runs out first or a component differs by kind or text. Since
    // both sides are split into components, "/w/" matches "/w".
    if (!actual || !(*actual == *expected)) return false;
  }
  return true;
}

bool is_covered(const fs::path& path, const std::vector<fs::path>& paths) {
  return std::any_of(paths.begin(), paths.end(),
                     [&path](const fs::path& given) { return is_component_prefix(given, path); });
}

int compare_paths(const fs::path& a, const fs::path& b) {
  Components left(a.native());
  Components right(b.native());
  for (;;) {
    const auto l = left.next();
    const auto r = right.next();
    // The path that ends first sorts first, so a prefix precedes its descendants; both ending at
    // once means equal.
    if (!l || !r) return l ? 1 : (r ? -1 : 0);
    if (l->kind != r->kind) return l->kind < r->kind ? -1 : 1;
    // Root, Current and Parent always carry the same text, so only names need a text comparison.
    if (l->kind == Component::Kind::Name) {
      const int order = l->text.compare(r->text);
      if (order != 0) return order < 0 ? -1 : 1;
    }
  }
}

}  // namespace marlox
