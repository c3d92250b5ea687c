/*
 * Registers PHP with the core: the descriptor ties the spec, file extensions, editor language id
 * and comment opener to compiled_php, which builds the compiled language from SPEC and the linked
 * grammar.
 */
#include "marlox-lang-php/php.h"

#include <array>

extern "C" const TSLanguage* tree_sitter_php(void);

namespace marlox::php {
namespace {

constexpr std::array<std::string_view, 2> kExtensions = {"php", "phtml"};
constexpr std::array<std::string_view, 1> kEditorLanguages = {"php"};

}  // namespace

const CompiledLanguage& compiled_php() {
  // A function-local static is built on the first call only, and that first build is thread-safe
  // in C++11; a spec that does not match the grammar stops with this message.
  static const CompiledLanguage compiled =
      compile_or_stop(SPEC, tree_sitter_php(), "PHP spec does not match the linked grammar");
  return compiled;
}

// PHP also reads `#` comments; `//` is the common form.
constinit const DataDescriptor PHP({
    .debug_name = "Php",
    .spec = SPEC,
    .extensions = kExtensions,
    .compiled = compiled_php,
    .editor_languages = kEditorLanguages,
    .comment_opener = "//",
});

}  // namespace marlox::php
