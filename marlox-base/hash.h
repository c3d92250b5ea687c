#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace marlox {

// A 128-bit XXH3 hash.
struct Hash128 {
  std::uint64_t high = 0;
  std::uint64_t low = 0;

  std::string hex() const;  // 32 lower-case hexadecimal digits, high half first

  bool operator==(const Hash128&) const = default;
  bool operator<(const Hash128& other) const {
    return high != other.high ? high < other.high : low < other.low;
  }
};

// The hash of `parts`, each hashed with its length first, so that no two different lists
// of parts run together into the same bytes.
Hash128 hash128(std::initializer_list<std::string_view> parts);

// A 64-bit XXH3 checksum of `bytes`.
std::uint64_t checksum(std::string_view bytes);

}  // namespace marlox
