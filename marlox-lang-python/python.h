#pragma once

#include <string_view>

#include "marlox-core/descriptor.h"

namespace marlox::python {

extern const LanguageSpec SPEC;

// The Python spec compiled against the Python grammar, once per process.
const CompiledLanguage& compiled_python();

extern const DataDescriptor PYTHON;

// Whether the file's leading comment block says both "generated" and "do not edit".
bool is_generated(std::string_view text);

}  // namespace marlox::python
