/*
 * Registers the Go language descriptor from SPEC, the file extensions, editor language ids, the
 * line-comment opener and the generated-file check; compiled_go compiles SPEC against the linked
 * grammar on first use and stops if they do not match.
 */
#include "marlox-lang-go/go.h"

#include <array>

extern "C" const TSLanguage* tree_sitter_go(void);

namespace marlox::go {
namespace {

constexpr std::array<std::string_view, 1> kExtensions = {"go"};
constexpr std::array<std::string_view, 1> kEditorLanguages = {"go"};

}  // namespace

const CompiledLanguage& compiled_go() {
  static const CompiledLanguage compiled =
      compile_or_stop(SPEC, tree_sitter_go(), "Go spec does not match the linked grammar");
  return compiled;
}

constinit const DataDescriptor GO({
    .debug_name = "Go",
    .spec = SPEC,
    .extensions = kExtensions,
    .compiled = compiled_go,
    .editor_languages = kEditorLanguages,
    .comment_opener = "//",
    .generated = is_generated,
});

}  // namespace marlox::go
