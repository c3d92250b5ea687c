#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "marlox-core/explain.h"
#include "marlox-core/spec.h"

namespace marlox {

enum class SuppressionState : std::uint8_t { NotMarked, MarkedWithoutReason, Marked };

struct Suppression {
  SuppressionState state = SuppressionState::NotMarked;
  std::string reason;  // non-empty exactly when state is Marked

  bool operator==(const Suppression&) const = default;
};

// One scored unit of a file.
struct Unit {
  std::string name;
  std::optional<std::string> container;  // enclosing containers joined by "::"
  Suppression suppression;
  std::string_view language;  // static: the language spec's name
  std::uint32_t line = 0;     // 1-based
  std::uint32_t end_line = 0;
  std::uint32_t score = 0;
  NameOrigin origin = NameOrigin::Declared;
  std::vector<Increment> increments;  // what the score is made of, in source order; empty
                                      // unless the unit was scored with an explanation

  bool operator==(const Unit&) const = default;
};

// container::name, or name without a container. The unit key of baselines and reports.
std::string qualified_name(const Unit& unit);

}  // namespace marlox
