#pragma once

#include <string_view>

#include "marlox-core/descriptor.h"

namespace marlox::go {

extern const LanguageSpec SPEC;

// The Go spec compiled against the Go grammar, once per process.
const CompiledLanguage& compiled_go();

extern const DataDescriptor GO;

// Whether the file's leading comment lines hold the generated-code marker line.
bool is_generated(std::string_view text);

}  // namespace marlox::go
