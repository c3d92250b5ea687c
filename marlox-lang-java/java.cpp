#include "marlox-lang-java/java.h"

#include <array>

extern "C" const TSLanguage* tree_sitter_java(void);

namespace marlox::java {
namespace {

constexpr std::array<std::string_view, 1> kExtensions = {"java"};

}  // namespace

constinit const Java JAVA;

ExtensionList Java::extensions() const {
  return kExtensions;
}

const CompiledLanguage& Java::compiled() const {
  static const CompiledLanguage compiled =
      compile_or_stop(SPEC, tree_sitter_java(), "Java spec does not match the linked grammar");
  return compiled;
}

bool Java::is_generated(std::string_view text) const {
  return java::is_generated(text);
}

}  // namespace marlox::java
