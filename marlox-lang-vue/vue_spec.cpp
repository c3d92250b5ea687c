#include "marlox-lang-ts/ts.h"
#include "marlox-lang-vue/vue.h"

namespace marlox::vue {
namespace {

// The TypeScript table under another language id. The TypeScript spec is constant-
// initialised, so it is complete before this copy is made.
LanguageSpec renamed(const LanguageSpec& spec, std::string_view name) {
  LanguageSpec copy = spec;
  copy.name = name;
  return copy;
}

}  // namespace

const LanguageSpec VUE_SPEC = renamed(ts::SPEC, "vue");

}  // namespace marlox::vue
