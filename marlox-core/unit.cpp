#include "marlox-core/unit.h"

namespace marlox {

std::string qualified_name(const Unit& unit) {
  if (!unit.container) return unit.name;
  std::string qualified;
  qualified.reserve(unit.container->size() + 2 + unit.name.size());
  qualified.append(*unit.container).append("::").append(unit.name);
  return qualified;
}

}  // namespace marlox
