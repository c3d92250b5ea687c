#include "marlox-lang-python/python.h"

#include <array>

extern "C" const TSLanguage* tree_sitter_python(void);

namespace marlox::python {
namespace {

constexpr std::array<std::string_view, 2> kExtensions = {"py", "pyw"};

}  // namespace

const CompiledLanguage& compiled_python() {
  static const CompiledLanguage compiled =
      compile_or_stop(SPEC, tree_sitter_python(), "Python spec does not match the linked grammar");
  return compiled;
}

constinit const DataDescriptor PYTHON("Python", SPEC, kExtensions, compiled_python, is_generated);

}  // namespace marlox::python
