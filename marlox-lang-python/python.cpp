/*
 * Registers Python with the core: its file extensions, editor language id, # comments,
 * generated-file check, and a spec compiled against the linked tree-sitter grammar on first use.
 */
#include "marlox-lang-python/python.h"

#include <array>

extern "C" const TSLanguage* tree_sitter_python(void);

namespace marlox::python {
namespace {

constexpr std::array<std::string_view, 2> kExtensions = {"py", "pyw"};
constexpr std::array<std::string_view, 1> kEditorLanguages = {"python"};

}  // namespace

const CompiledLanguage& compiled_python() {
  // A function-local static is initialized once, and thread-safely, on the first call.
  static const CompiledLanguage compiled =
      compile_or_stop(SPEC, tree_sitter_python(), "Python spec does not match the linked grammar");
  return compiled;
}

constinit const DataDescriptor PYTHON({
    .debug_name = "Python",
    .spec = SPEC,
    .extensions = kExtensions,
    .compiled = compiled_python,
    .editor_languages = kEditorLanguages,
    .comment_opener = "#",
    .generated = is_generated,
});

}  // namespace marlox::python
