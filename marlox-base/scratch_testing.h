#pragma once

// Scratch directories for tests of any layer.

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace marlox::testing {

// A new, empty directory named `<prefix>-XXXXXX` under $TMPDIR (/tmp when it is unset), made
// with mkdtemp; a directory that cannot be made fails the test instead of leaving it to
// write somewhere else. The path has its links resolved, as the program resolves paths.
inline std::filesystem::path scratch_directory(std::string_view prefix) {
  std::string pattern =
      (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot make a scratch directory from " + pattern);
  }
  return std::filesystem::canonical(pattern);
}

}  // namespace marlox::testing
