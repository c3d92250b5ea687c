// Marker comments in a source of any registered language: the first byte picks the
// language (in registry order), the rest is parsed with its grammar. Every comment is read
// as a marker, the search for a unit's marker starts at every named node (without the
// sibling knowledge the unit walk passes, so the search looks siblings up itself), the
// marker search on a row starts at the root for every comment's row, and the top-level
// marker is looked for.

#include <tree_sitter/api.h>

#include <cstdint>
#include <memory>
#include <span>

#include "fuzz/fuzz_support.h"
#include "fuzz_languages.h"
#include "marlox-core/cursor_pool.h"
#include "marlox-core/suppression.h"
#include "marlox-engine/scan.h"

namespace {

struct TreeDeleter {
  void operator()(TSTree* tree) const { ts_tree_delete(tree); }
};

void visit_node(TSNode node, TSNode root, std::string_view source,
                const marlox::CompiledLanguage& compiled) {
  if (compiled.in_table(node) && compiled.kind(node).role == marlox::Role::Trivia) {
    marlox::to_suppression(marlox::parse_suppression(node, source));
    marlox::find_marker_on_row(root, ts_node_start_point(node).row, source, compiled);
  } else if (ts_node_is_named(node)) {
    marlox::SuppressionFinder finder(compiled, source);
    finder.visit(node);
  }
}

// Every node of the tree, depth first, with one cursor.
void visit_tree(TSNode root, std::string_view source, const marlox::CompiledLanguage& compiled) {
  marlox::ScopedCursor cursor(root);
  for (;;) {
    visit_node(ts_tree_cursor_current_node(cursor.get()), root, source, compiled);
    if (ts_tree_cursor_goto_first_child(cursor.get())) continue;
    while (!ts_tree_cursor_goto_next_sibling(cursor.get())) {
      if (!ts_tree_cursor_goto_parent(cursor.get())) return;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static marlox::Parsers parsers;
  if (size == 0) return 0;
  const std::span languages(marlox::fuzz::kFuzzLanguages);
  const marlox::LanguageDescriptor& language = *languages[data[0] % languages.size()].descriptor;
  const std::string_view source = marlox::fuzz::as_text(data + 1, size - 1);

  const marlox::CompiledLanguage& compiled = language.compiled();
  const std::unique_ptr<TSTree, TreeDeleter> tree(ts_parser_parse_string(
      parsers.get(compiled), nullptr, source.data(), static_cast<std::uint32_t>(source.size())));
  if (!tree) return 0;
  const TSNode root = ts_tree_root_node(tree.get());
  visit_tree(root, source, compiled);
  marlox::find_toplevel_suppression(root, {}, source, compiled);
  return 0;
}
