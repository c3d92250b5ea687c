#pragma once

#include <string_view>

#include "marlox-core/descriptor.h"

namespace marlox::go {

extern const LanguageSpec SPEC;

class Go final : public LanguageDescriptor {
 public:
  std::string_view debug_name() const override { return "Go"; }
  const LanguageSpec& spec() const override { return SPEC; }
  ExtensionList extensions() const override;
  const CompiledLanguage& compiled() const override;
  bool is_generated(std::string_view text) const override;
};

extern const Go GO;

// Whether the file's leading comment lines hold the generated-code marker line.
bool is_generated(std::string_view text);

}  // namespace marlox::go
