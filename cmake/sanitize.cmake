# Instrumented builds, each in a build directory of its own (see scripts/test.sh and
# scripts/fuzz.sh). The flags apply to everything, the grammars and the tree-sitter
# runtime included, so that a fault in generated code is caught where it happens.

option(MARLOX_SANITIZE
       "Build everything with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(MARLOX_FUZZ
       "Build the libFuzzer targets in fuzz/ (clang only; implies MARLOX_SANITIZE)" OFF)

if(MARLOX_FUZZ AND NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "MARLOX_FUZZ needs clang's libFuzzer: configure with CC=clang CXX=clang++")
endif()

if(MARLOX_SANITIZE OR MARLOX_FUZZ)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
  # GCC's instrumentation makes its flow analysis report values in libstdc++ (std::regex)
  # as possibly uninitialised when they are not.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wno-maybe-uninitialized)
  endif()
endif()

# Coverage feedback for libFuzzer in every library; only the fuzz targets link its main.
if(MARLOX_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
