#include "marlox-lang-php/php.h"

#include <array>

extern "C" const TSLanguage* tree_sitter_php(void);

namespace marlox::php {
namespace {

constexpr std::array<std::string_view, 2> kExtensions = {"php", "phtml"};

}  // namespace

const CompiledLanguage& compiled_php() {
  static const CompiledLanguage compiled =
      compile_or_stop(SPEC, tree_sitter_php(), "PHP spec does not match the linked grammar");
  return compiled;
}

constinit const DataDescriptor PHP("Php", SPEC, kExtensions, compiled_php);

}  // namespace marlox::php
