#include "marlox-lang-go/go.h"

#include <array>

extern "C" const TSLanguage* tree_sitter_go(void);

namespace marlox::go {
namespace {

constexpr std::array<std::string_view, 1> kExtensions = {"go"};

}  // namespace

constinit const Go GO;

ExtensionList Go::extensions() const {
  return kExtensions;
}

const CompiledLanguage& Go::compiled() const {
  static const CompiledLanguage compiled =
      compile_or_stop(SPEC, tree_sitter_go(), "Go spec does not match the linked grammar");
  return compiled;
}

bool Go::is_generated(std::string_view text) const {
  return go::is_generated(text);
}

}  // namespace marlox::go
