#include "marlox-lang-java/java.h"

#include <array>

extern "C" const TSLanguage* tree_sitter_java(void);

namespace marlox::java {
namespace {

constexpr std::array<std::string_view, 1> kExtensions = {"java"};

}  // namespace

const CompiledLanguage& compiled_java() {
  static const CompiledLanguage compiled =
      compile_or_stop(SPEC, tree_sitter_java(), "Java spec does not match the linked grammar");
  return compiled;
}

constinit const DataDescriptor JAVA("Java", SPEC, kExtensions, compiled_java, is_generated);

}  // namespace marlox::java
