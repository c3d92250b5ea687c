/*
 * Describes Vue single-file components as a language. Both the file extension and the editor
 * language id are "vue". extract passes the top-level script blocks found by script_blocks, with
 * any warning, to one compiled form of the TypeScript-derived spec. The two compiled forms, one
 * for the TSX grammar and one for the TypeScript grammar, are each built by compile_or_stop on
 * first use in a function-local static and shared after that.
 */
#include "marlox-lang-vue/vue.h"

#include <array>
#include <utility>

#include "marlox-lang-vue/sfc.h"

// C entry points of the linked tree-sitter grammars.
extern "C" const TSLanguage* tree_sitter_typescript(void);
extern "C" const TSLanguage* tree_sitter_tsx(void);

namespace marlox::vue {
namespace {

constexpr std::array<std::string_view, 1> kExtensions = {"vue"};
constexpr std::array<std::string_view, 1> kEditorLanguages = {"vue"};

}  // namespace

constinit const Vue VUE;

const CompiledLanguage& compiled_vue_tsx() {
  static const CompiledLanguage compiled = compile_or_stop(
      VUE_SPEC, tree_sitter_tsx(), "Vue spec does not match the linked TSX grammar");
  return compiled;
}

const CompiledLanguage& compiled_vue_typescript() {
  static const CompiledLanguage compiled = compile_or_stop(
      VUE_SPEC, tree_sitter_typescript(), "Vue spec does not match the linked TypeScript grammar");
  return compiled;
}

ExtensionList Vue::extensions() const {
  return kExtensions;
}

NameList Vue::editor_languages() const {
  return kEditorLanguages;
}

// Every block of a component is parsed with one grammar: TypeScript as soon as one block
// is tagged so, TSX otherwise.
std::optional<Extraction> Vue::extract(std::string_view text) const {
  ScriptBlocks blocks = script_blocks(text);
  Extraction extraction;
  extraction.regions = std::move(blocks.regions);
  extraction.warning = std::move(blocks.warning);
  // With no regions at all, the extraction still carries the TSX form, because the TypeScript flag
  // is false.
  extraction.compiled = blocks.typescript ? &compiled_vue_typescript() : &compiled_vue_tsx();
  return extraction;
}

}  // namespace marlox::vue
