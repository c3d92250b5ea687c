#pragma once

// The TOML side of `Config::load`, kept in one translation unit (config_toml.cpp) because
// that unit compiles the TOML reader with its TOML 1.1 features switched on.

#include <string>
#include <string_view>
#include <variant>

#include "marlox-engine/config.h"

namespace marlox {

// The configuration held by `text` (valid UTF-8), or its first problem: a `Toml` error with
// its place where the reader gives one, or a `Config` error for an unknown key. The error
// names no path; the caller adds it.
Result<Config> config_from_toml(std::string_view text);

}  // namespace marlox
