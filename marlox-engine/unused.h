#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "marlox-engine/finding.h"
#include "marlox-engine/scan.h"
#include "marlox-engine/workspace.h"

namespace marlox {

// Why a marker comment suppresses nothing.
enum class UnusedKind : std::uint8_t {
  not_over_threshold,  // its unit is not over its threshold
  unattached,          // it belongs to no unit
};

std::string_view unused_kind_name(UnusedKind kind);  // "not_over_threshold", "unattached"

// A marker comment that suppresses nothing, in a domain that reports such markers.
struct UnusedMarker {
  UnusedKind kind = UnusedKind::unattached;
  std::string display;              // the file, as findings show it
  std::string key;                  // the file's finding key
  std::uint32_t line = 0;           // the unit's first line, or the line where the comment starts
  std::optional<std::string> unit;  // the qualified name of the marked unit
  std::optional<std::string> reason;
  std::optional<std::uint32_t> score;      // the unit's
  std::optional<std::uint32_t> threshold;  // the unit's
  std::size_t domain = 0;
  bool strict = false;  // the domain's baseline is strict: the marker fails the run

  bool operator==(const UnusedMarker&) const = default;
};

// The markers with a reason on units that are not over their thresholds and the marker
// comments that no unit took up, of the domains that report unused markers, ordered by
// display path (as findings are) and line.
std::vector<UnusedMarker> unused_markers(const std::vector<Located>& findings,
                                         const std::vector<LocatedMarker>& strays,
                                         const Workspace& workspace);

// Whether any domain reports unused markers, so that the reports mention them at all.
bool reports_unused_markers(const Workspace& workspace);

// "`marlox-lint-ignore` on f suppresses nothing: it scores 3, not over its threshold of
// 15", or "`marlox-lint-ignore` attaches to no unit and suppresses nothing".
std::string unused_marker_text(const UnusedMarker& marker);

}  // namespace marlox
