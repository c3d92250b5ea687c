#pragma once

#include <string_view>

#include "marlox-core/descriptor.h"

namespace marlox::python {

extern const LanguageSpec SPEC;

class Python final : public LanguageDescriptor {
 public:
  std::string_view debug_name() const override { return "Python"; }
  const LanguageSpec& spec() const override { return SPEC; }
  ExtensionList extensions() const override;
  const CompiledLanguage& compiled() const override;
  bool is_generated(std::string_view text) const override;
};

extern const Python PYTHON;

// Whether the file's leading comment block says both "generated" and "do not edit".
bool is_generated(std::string_view text);

}  // namespace marlox::python
