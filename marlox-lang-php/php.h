#pragma once

#include <string_view>

#include "marlox-core/descriptor.h"

namespace marlox::php {

extern const LanguageSpec SPEC;

// The PHP spec compiled against the PHP grammar, once per process.
const CompiledLanguage& compiled_php();

// PHP files, parsed with the grammar variant that accepts text around the PHP tags.
extern const DataDescriptor PHP;

}  // namespace marlox::php
