#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "marlox-engine/config.h"
#include "marlox-engine/glob.h"

namespace marlox {

// The configuration file of the workspace root and of each domain directory.
inline constexpr const char* kConfigFileName = "marlox-lint.toml";

struct Domain {
  std::string name;
  std::filesystem::path root;      // absolute
  std::filesystem::path baseline;  // the domain's baseline file
  GlobSet exclude;                 // relative to `root`; always empty for the root domain
  std::map<std::string, std::uint32_t> thresholds;  // per language id
  std::uint32_t threshold = 15;
  bool toplevel = true;
  bool strict_baseline = false;
  bool report_unused_markers = false;  // warn about marker comments that suppress nothing
  bool parse_warnings = true;          // warn about code the parser could not read

  // The per-language entry if there is one, else `threshold`.
  std::uint32_t threshold_for(std::string_view language) const;
};

struct Workspace {
  std::filesystem::path root;   // absolute
  std::vector<Domain> domains;  // never empty; index 0 is the root domain
  GlobSet exclude;              // the root configuration's, relative to `root`
  std::vector<std::string> warnings;

  std::size_t domain_for(const std::filesystem::path& absolute) const;
  bool is_excluded(const std::filesystem::path& absolute) const;
  // Configuration files on or below the command-line paths (and above them, up to the
  // root) that no domain declares. The first form walks the paths itself; the second is
  // given the directories in which a walk over them met a configuration file.
  std::vector<std::string> undeclared_config_warnings(
      const std::vector<std::filesystem::path>& absolute_paths) const;
  std::vector<std::string> undeclared_config_warnings(
      const std::vector<std::filesystem::path>& absolute_paths,
      const std::vector<std::filesystem::path>& config_directories) const;
};

// The workspace that `start` lies in; the first configuration problem met (a `Read`,
// `Toml` or `Config` error) fails it.
Result<Workspace> discover(const std::filesystem::path& start,
                           const std::vector<std::string_view>& language_ids);

}  // namespace marlox
