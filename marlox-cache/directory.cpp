/*
 * Picks the cache directory from the --cache-dir option or else, in a fixed order, from
 * environment variables. The variables are read through an Environment function, so callers such
 * as tests can supply their own.
 */
#include "marlox-cache/directory.h"

#include <cstdlib>

namespace marlox::cache {

namespace fs = std::filesystem;

namespace {

std::optional<std::string> set_value(const Environment& environment, std::string_view name) {
  auto value = environment(name);
  // An empty value counts as unset, so the next source is tried.
  if (value && value->empty()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<std::string> process_environment(std::string_view name) {
  // getenv needs a NUL-terminated name, so the view is copied.
  const char* value = std::getenv(std::string(name).c_str());
  if (!value) return std::nullopt;
  return std::string(value);
}

Result<fs::path> cache_directory(const std::optional<fs::path>& option,
                                 const Environment& environment) {
  if (option) return *option;
  if (auto chosen = set_value(environment, "MARLOX_LINT_CACHE_DIR")) return fs::path(*chosen);
  // A relative XDG_CACHE_HOME is skipped, not an error: with XDG_CACHE_HOME=rel and HOME=/h, the
  // answer is /h/.cache/marlox-lint.
  if (auto xdg = set_value(environment, "XDG_CACHE_HOME"); xdg && fs::path(*xdg).is_absolute()) {
    return fs::path(*xdg) / "marlox-lint";
  }
  if (auto home = set_value(environment, "HOME")) return fs::path(*home) / ".cache" / "marlox-lint";
  return Error{ErrorKind::Usage,
               {},
               {},
               {},
               "no cache directory: none of `--cache-dir`, `MARLOX_LINT_CACHE_DIR`, "
               "`XDG_CACHE_HOME` and `HOME` is set"};
}

}  // namespace marlox::cache
