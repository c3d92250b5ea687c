/*
 * Computes XXH3 hashes, with the xxHash code compiled into this file: a 128-bit hash of a list of
 * parts, each preceded by its length, and a plain 64-bit checksum of one byte string.
 */
#include "marlox-base/hash.h"

#include "marlox-base/text.h"

#define XXH_INLINE_ALL
#include <xxhash.h>

namespace marlox {

std::string Hash128::hex() const {
  std::string out;
  out.reserve(32);
  append_hex(out, high, 16);
  append_hex(out, low, 16);
  return out;
}

Hash128 hash128(std::initializer_list<std::string_view> parts) {
  XXH3_state_t state;
  XXH3_INITSTATE(&state);
  XXH3_128bits_reset(&state);
  for (std::string_view part : parts) {
    const std::uint64_t size = part.size();
    unsigned char length[8];
    // The length goes in as eight little-endian bytes on every platform, so {"ab","c"} hashes 02
    // 0…0 "ab" 01 0…0 "c" and differs from {"a","bc"}.
    for (int i = 0; i < 8; ++i) length[i] = static_cast<unsigned char>(size >> (8 * i));
    XXH3_128bits_update(&state, length, sizeof length);
    XXH3_128bits_update(&state, part.data(), part.size());
  }
  const XXH128_hash_t hash = XXH3_128bits_digest(&state);
  return Hash128{hash.high64, hash.low64};
}

std::uint64_t checksum(std::string_view bytes) {
  return XXH3_64bits(bytes.data(), bytes.size());
}

}  // namespace marlox
