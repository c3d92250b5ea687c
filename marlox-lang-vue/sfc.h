#pragma once

#include <tree_sitter/api.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace marlox::vue {

// The top-level script blocks of a single-file component, each as the range of its content
// in the component file's own coordinates (bytes and rows of the whole file).
struct ScriptBlocks {
  std::vector<TSRange> regions;  // in document order
  bool typescript = false;       // some block is tagged lang "ts", "mts" or "cts"
  std::optional<std::string> warning;
};

// Reads the script blocks of `text` with this thread's HTML parser. Blocks inside another
// element (such as the template), blocks with a `src` attribute and empty blocks give no
// region. When no top-level block exists at all but the text mentions "<script", the
// warning says that nothing could be read.
ScriptBlocks script_blocks(std::string_view text);

}  // namespace marlox::vue
