#include "marlox-lang-python/python.h"

#include <array>

extern "C" const TSLanguage* tree_sitter_python(void);

namespace marlox::python {
namespace {

constexpr std::array<std::string_view, 2> kExtensions = {"py", "pyw"};

}  // namespace

constinit const Python PYTHON;

ExtensionList Python::extensions() const {
  return kExtensions;
}

const CompiledLanguage& Python::compiled() const {
  static const CompiledLanguage compiled =
      compile_or_stop(SPEC, tree_sitter_python(), "Python spec does not match the linked grammar");
  return compiled;
}

bool Python::is_generated(std::string_view text) const {
  return python::is_generated(text);
}

}  // namespace marlox::python
