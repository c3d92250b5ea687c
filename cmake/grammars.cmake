# The tree-sitter runtime and the grammars come as C sources from the pinned
# npm packages in node_modules (scripts/setup.sh runs `npm ci`). Each becomes a
# static library, compiled optimised and without warnings: it is generated code.
# Builds of another type still optimise it (-O2); a Release build gives it its own flags
# (-O3, and those of cmake/release.cmake).

set(MARLOX_NODE_MODULES "${CMAKE_SOURCE_DIR}/node_modules" CACHE PATH
    "Where `npm ci` installed the tree-sitter sources")

if(NOT EXISTS "${MARLOX_NODE_MODULES}/tree-sitter/vendor/tree-sitter/lib/src/lib.c")
  message(FATAL_ERROR
    "tree-sitter sources missing in ${MARLOX_NODE_MODULES}; run scripts/setup.sh first")
endif()

set(_ts_lib "${MARLOX_NODE_MODULES}/tree-sitter/vendor/tree-sitter/lib")
add_library(tree-sitter STATIC "${_ts_lib}/src/lib.c")
target_include_directories(tree-sitter SYSTEM PUBLIC "${_ts_lib}/include"
                           PRIVATE "${_ts_lib}/src")
target_compile_definitions(tree-sitter PRIVATE _POSIX_C_SOURCE=200112L _DEFAULT_SOURCE)
target_compile_options(tree-sitter PRIVATE $<$<NOT:$<CONFIG:Release>>:-O2> -w)
set_target_properties(tree-sitter PROPERTIES C_STANDARD 11 POSITION_INDEPENDENT_CODE ON)

# marlox_grammar(<target> <directory holding src/>)
function(marlox_grammar target dir)
  set(_sources "${dir}/src/parser.c")
  if(EXISTS "${dir}/src/scanner.c")
    list(APPEND _sources "${dir}/src/scanner.c")
  endif()
  add_library(${target} STATIC ${_sources})
  target_include_directories(${target} PRIVATE "${dir}/src")
  target_link_libraries(${target} PUBLIC tree-sitter)
  target_compile_options(${target} PRIVATE $<$<NOT:$<CONFIG:Release>>:-O2> -w)
  set_target_properties(${target} PROPERTIES C_STANDARD 11 POSITION_INDEPENDENT_CODE ON)
endfunction()

marlox_grammar(tree-sitter-go "${MARLOX_NODE_MODULES}/tree-sitter-go")
marlox_grammar(tree-sitter-java "${MARLOX_NODE_MODULES}/tree-sitter-java")
marlox_grammar(tree-sitter-python "${MARLOX_NODE_MODULES}/tree-sitter-python")
marlox_grammar(tree-sitter-php "${MARLOX_NODE_MODULES}/tree-sitter-php/php")
marlox_grammar(tree-sitter-typescript "${MARLOX_NODE_MODULES}/tree-sitter-typescript/typescript")
marlox_grammar(tree-sitter-tsx "${MARLOX_NODE_MODULES}/tree-sitter-typescript/tsx")
marlox_grammar(tree-sitter-html "${MARLOX_NODE_MODULES}/tree-sitter-html")
