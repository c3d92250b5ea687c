/*
 * Registers Java with the core: the Java spec is compiled once against the linked tree-sitter Java
 * grammar, and a descriptor gives file extensions, editor language ids, the line-comment opener
 * and the generated-file check.
 */
#include "marlox-lang-java/java.h"

#include <array>

extern "C" const TSLanguage* tree_sitter_java(void);

namespace marlox::java {
namespace {

constexpr std::array<std::string_view, 1> kExtensions = {"java"};
constexpr std::array<std::string_view, 1> kEditorLanguages = {"java"};

}  // namespace

// A function-local static is initialised once, on first use, and C++ makes that initialisation
// thread-safe; the message is used when the spec does not fit the grammar.
const CompiledLanguage& compiled_java() {
  static const CompiledLanguage compiled =
      compile_or_stop(SPEC, tree_sitter_java(), "Java spec does not match the linked grammar");
  return compiled;
}

constinit const DataDescriptor JAVA({
    .debug_name = "Java",
    .spec = SPEC,
    .extensions = kExtensions,
    .compiled = compiled_java,
    .editor_languages = kEditorLanguages,
    .comment_opener = "//",
    .generated = is_generated,
});

}  // namespace marlox::java
