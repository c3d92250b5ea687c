#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "marlox-lsp/document.h"
#include "marlox-lsp/jsonrpc.h"

namespace marlox::lsp {

Json to_json(Position position);
Json to_json(const Range& range);
// Throws nlohmann's errors on a malformed value; the dispatcher answers InvalidParams.
Position position_from(const Json& value);
Range range_from(const Json& value);

// What the user can set, through `initializationOptions` or `workspace/didChangeConfiguration`
// (under the key "marlox-lint", or directly).
struct Settings {
  // How long after a change the diagnostics are published, so that typing does not
  // start an analysis per keystroke.
  std::chrono::milliseconds debounce{150};
  bool code_lens = true;
  // Code lenses only above units scoring at least this fraction of their threshold.
  double code_lens_fraction = 0.0;
};

// `settings` with the values that `value` holds; other keys and wrong types are ignored.
Settings read_settings(Settings settings, const Json& value);

}  // namespace marlox::lsp
