#pragma once

#include <optional>
#include <string_view>

#include "marlox-core/descriptor.h"

namespace marlox::vue {

// The TypeScript spec under the language id "vue": units of a component's script blocks
// are scored exactly as TypeScript units and reported as Vue.
extern const LanguageSpec VUE_SPEC;

// The Vue spec compiled against the TSX grammar (the default), once per process.
const CompiledLanguage& compiled_vue_tsx();

// The Vue spec compiled against the TypeScript grammar, once per process: for components
// with a block tagged as TypeScript.
const CompiledLanguage& compiled_vue_typescript();

// Single-file components: only their top-level script blocks are scored, each as a range
// of the component file.
class Vue final : public LanguageDescriptor {
 public:
  std::string_view debug_name() const override { return "Vue"; }
  const LanguageSpec& spec() const override { return VUE_SPEC; }
  ExtensionList extensions() const override;
  const CompiledLanguage& compiled() const override { return compiled_vue_tsx(); }
  std::optional<Extraction> extract(std::string_view text) const override;
  NameList editor_languages() const override;
  std::string_view comment_opener() const override { return "//"; }
};

extern const Vue VUE;

}  // namespace marlox::vue
