#pragma once

#include <string_view>

#include "marlox-core/descriptor.h"

namespace marlox::java {

extern const LanguageSpec SPEC;

// The Java spec compiled against the Java grammar, once per process.
const CompiledLanguage& compiled_java();

extern const DataDescriptor JAVA;

// Whether the file's leading comments say both "generated" and "do not edit".
bool is_generated(std::string_view text);

}  // namespace marlox::java
