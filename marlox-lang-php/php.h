#pragma once

#include <string_view>

#include "marlox-core/descriptor.h"

namespace marlox::php {

extern const LanguageSpec SPEC;

// PHP files, parsed with the grammar variant that accepts text around the PHP tags.
class Php final : public LanguageDescriptor {
 public:
  std::string_view debug_name() const override { return "Php"; }
  const LanguageSpec& spec() const override { return SPEC; }
  ExtensionList extensions() const override;
  const CompiledLanguage& compiled() const override;
};

extern const Php PHP;

}  // namespace marlox::php
