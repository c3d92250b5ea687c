#pragma once

#include <string_view>

#include "marlox-core/descriptor.h"

namespace marlox::java {

extern const LanguageSpec SPEC;

class Java final : public LanguageDescriptor {
 public:
  std::string_view debug_name() const override { return "Java"; }
  const LanguageSpec& spec() const override { return SPEC; }
  ExtensionList extensions() const override;
  const CompiledLanguage& compiled() const override;
  bool is_generated(std::string_view text) const override;
};

extern const Java JAVA;

// Whether the file's leading comments say both "generated" and "do not edit".
bool is_generated(std::string_view text);

}  // namespace marlox::java
