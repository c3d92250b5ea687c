# The tree-sitter runtime and the grammars come as C sources from the pinned
# npm packages in node_modules (scripts/setup.sh runs `npm ci`). A few hand-written
# external scanners carry small fixes, each a patch file in its language's folder
# (`patches/`) applied to a copy in the build directory. Each becomes a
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

# marlox_patched_package(<out var> <package> <subdirectory>... PATCHES <patch file>...)
# Copies the named subdirectories of an npm package into the build directory and applies
# the patches (`patch -p1`, relative to the package's root) to the copy; node_modules stays
# as npm installed it. The copy is made again whenever a patch or the package's version
# changes, so the grammars are built once per build directory and patch. Sets <out var> to
# the copy's root.
function(marlox_patched_package out package)
  cmake_parse_arguments(ARG "" "" "PATCHES" ${ARGN})
  set(_source "${MARLOX_NODE_MODULES}/${package}")
  set(_copy "${CMAKE_BINARY_DIR}/patched-grammars/${package}")
  set(_identity "${_source}/package.json")
  foreach(_patch IN LISTS ARG_PATCHES)
    list(APPEND _identity "${_patch}")
  endforeach()
  set(_hashes "")
  foreach(_file IN LISTS _identity)
    file(SHA256 "${_file}" _hash)
    string(APPEND _hashes "${_hash}\n")
  endforeach()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_identity})
  set(_stamp "${_copy}/.marlox-patched")
  if(EXISTS "${_stamp}")
    file(READ "${_stamp}" _old)
  else()
    set(_old "")
  endif()
  if(NOT _old STREQUAL _hashes)
    file(REMOVE_RECURSE "${_copy}")
    foreach(_subdirectory IN LISTS ARG_UNPARSED_ARGUMENTS)
      get_filename_component(_parent "${_copy}/${_subdirectory}" DIRECTORY)
      file(COPY "${_source}/${_subdirectory}" DESTINATION "${_parent}")
    endforeach()
    foreach(_patch IN LISTS ARG_PATCHES)
      execute_process(COMMAND patch -p1 --forward --batch --quiet -i "${_patch}"
                      WORKING_DIRECTORY "${_copy}" RESULT_VARIABLE _failed)
      if(_failed)
        message(FATAL_ERROR "${_patch} does not apply to ${package} in ${MARLOX_NODE_MODULES}")
      endif()
    endforeach()
    file(WRITE "${_stamp}" "${_hashes}")
  endif()
  set(${out} "${_copy}" PARENT_SCOPE)
endfunction()

marlox_grammar(tree-sitter-go "${MARLOX_NODE_MODULES}/tree-sitter-go")
marlox_grammar(tree-sitter-java "${MARLOX_NODE_MODULES}/tree-sitter-java")
marlox_patched_package(_python tree-sitter-python src
  PATCHES ${CMAKE_SOURCE_DIR}/marlox-lang-python/patches/scanner-bracket-indent.patch)
marlox_grammar(tree-sitter-python "${_python}")
marlox_grammar(tree-sitter-php "${MARLOX_NODE_MODULES}/tree-sitter-php/php")
marlox_patched_package(_typescript tree-sitter-typescript common typescript/src tsx/src
  PATCHES ${CMAKE_SOURCE_DIR}/marlox-lang-ts/patches/scanner-type-member-angle.patch
          ${CMAKE_SOURCE_DIR}/marlox-lang-ts/patches/scanner-type-member-in.patch)
marlox_grammar(tree-sitter-typescript "${_typescript}/typescript")
marlox_grammar(tree-sitter-tsx "${_typescript}/tsx")
marlox_grammar(tree-sitter-html "${MARLOX_NODE_MODULES}/tree-sitter-html")
