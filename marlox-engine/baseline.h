#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "marlox-base/error.h"
#include "marlox-engine/finding.h"

namespace marlox {

// Accepted findings: file key -> unit key (qualified name) -> recorded score.
struct Baseline {
  std::uint32_t version = 1;
  std::map<std::string, std::map<std::string, std::uint32_t>> entries;

  static Baseline from_findings(std::span<const Located* const> findings);

  // Writes the file in its fixed layout; a `Write` error naming the path on failure. The
  // file is replaced whole or not at all, and only when it is missing, empty or already a
  // baseline (its first non-blank character is "{" or "["), so that no other file is
  // overwritten. With `confine_to`, the path must lie within that directory once links are
  // resolved.
  Result<void> save(const std::filesystem::path& path,
                    const std::optional<std::filesystem::path>& confine_to = std::nullopt) const;

  // The baseline, or an error naming the path: `Read` (system text), `Json` (the reader's
  // problem with its line and column, or an unsupported version).
  static Result<Baseline> load(const std::filesystem::path& path);

  std::optional<std::uint32_t> recorded(const Located& finding) const;

  bool operator==(const Baseline&) const = default;
};

// The checks of `Baseline::save` before it writes anything: a `Write` error when `path` may
// not hold a baseline.
Result<void> check_baseline_target(
    const std::filesystem::path& path,
    const std::optional<std::filesystem::path>& confine_to = std::nullopt);

// The text `Baseline::save` writes.
std::string render_baseline(const Baseline& baseline);

// Loaded baselines by domain index; a workspace baseline (--baseline) sits under 0.
using BaselineMap = std::map<std::size_t, Baseline>;

}  // namespace marlox
