#pragma once

// A guard around a fault of toml++ 3.3.0, the version Debian ships: its reader asks whether
// some non-ASCII characters are white space and, for those, reaches
// __builtin_unreachable (undefined behaviour) instead of an answer. The guard replaces such
// characters, where the reader would ask about them, by stand-ins it can answer for, and
// puts the originals back into what was read. Once the linked toml++ is mended, this file,
// config_toml_guard.cpp and their use in config_toml.cpp go; config_toml_guard_test.cpp
// names the version the guard was written for, and fails on any other.

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "marlox-engine/config.h"

namespace marlox {

// The toml++ release whose fault the guard works around.
inline constexpr int kGuardedTomlMajor = 3;
inline constexpr int kGuardedTomlMinor = 3;
inline constexpr int kGuardedTomlPatch = 0;

// One character the reader would be asked about, where it stands in the text.
struct ExposedCharacter {
  std::size_t at = 0;  // byte offset
  std::size_t length = 0;
  char32_t value = 0;
};

// Stands in for the exposed characters: the reader reads a stand-in exactly as it should
// read the character it replaces (never white space; a bare-key character when the
// original is one), so the reader takes the path it would take on the original text.
// Stand-ins are characters the text neither holds nor names by an escape, so each one met
// in a result is a replaced character.
class StandIns {
 public:
  // `is_bare_key_character` is the reader's own answer to whether a character may stand
  // in a bare key.
  StandIns(std::string_view text, bool (*is_bare_key_character)(char32_t));

  // False when the text holds so many distinct characters that some exposed one found no
  // stand-in: it cannot be read safely.
  bool complete() const { return complete_; }

  // Whether the text holds no exposed character: it can be read as it is.
  bool empty() const { return exposed_.empty(); }

  // The text with every exposed character replaced by its stand-in.
  std::string apply(std::string_view text) const;

  // Puts the original characters back in place of their stand-ins.
  void restore(std::string& text) const;
  void restore(Config& config) const;

 private:
  std::vector<ExposedCharacter> exposed_;
  std::map<char32_t, char32_t> stand_in_of_;
  bool complete_ = true;
};

}  // namespace marlox
