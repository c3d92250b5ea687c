# The release build (see scripts/release.sh): link-time optimisation and profile-guided
# optimisation over everything, the tree-sitter runtime and the grammars included.
#
# MARLOX_LTO: objects carry both GIMPLE and machine code (-ffat-lto-objects). Every
#   executable the project ships, and every test binary, is linked with -flto, so the tests
#   run the code users get; build tools link the machine code (a test binary that lists
#   a library archive twice cannot be linked from machine code: ld pulls its members twice).
# MARLOX_PGO=generate|use with MARLOX_PGO_DIR: an instrumented build writes its profile to
#   the directory; a later build in another directory reads it. Object names in the
#   profile are kept relative to the build directory, so the two trees' profiles match.
# MARLOX_STRIP: executables are linked without symbols.

option(MARLOX_LTO "Link-time optimisation of the shipped executables" OFF)
set(MARLOX_PGO "" CACHE STRING "Profile-guided optimisation: generate, use or empty")
set_property(CACHE MARLOX_PGO PROPERTY STRINGS "" generate use)
set(MARLOX_PGO_DIR "" CACHE PATH "Where the profile of MARLOX_PGO is written or read")
option(MARLOX_STRIP "Link executables without symbols" OFF)

# GCC 12 at -O3 warns about std::string appends that cannot overlap (its bug 105329).
if(CMAKE_BUILD_TYPE STREQUAL "Release" AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-restrict>)
endif()

if(MARLOX_LTO)
  add_compile_options(-flto=auto -ffat-lto-objects)
  add_link_options(-flto=auto)
  # Linkers and archivers that understand LTO objects.
  set(CMAKE_AR "${CMAKE_CXX_COMPILER_AR}")
  set(CMAKE_RANLIB "${CMAKE_CXX_COMPILER_RANLIB}")
endif()

if(MARLOX_PGO)
  if(NOT MARLOX_PGO_DIR)
    message(FATAL_ERROR "MARLOX_PGO=${MARLOX_PGO} needs MARLOX_PGO_DIR")
  endif()
  set(_profile_prefix "-fprofile-prefix-path=${CMAKE_BINARY_DIR}")
  if(MARLOX_PGO STREQUAL "generate")
    # Workers update the counters concurrently.
    add_compile_options(-fprofile-generate=${MARLOX_PGO_DIR} ${_profile_prefix}
                        -fprofile-update=prefer-atomic)
    add_link_options(-fprofile-generate=${MARLOX_PGO_DIR} -fprofile-update=prefer-atomic)
  elseif(MARLOX_PGO STREQUAL "use")
    # ccache cannot tell which profile an object was built with: a cached object could
    # come from an older profile.
    set(CMAKE_C_COMPILER_LAUNCHER "")
    set(CMAKE_CXX_COMPILER_LAUNCHER "")
    # Code the training never ran (error paths, test-only code) keeps its normal
    # optimisation instead of being optimised for size.
    add_compile_options(-fprofile-use=${MARLOX_PGO_DIR} ${_profile_prefix}
                        -fprofile-partial-training -Wno-missing-profile)
  else()
    message(FATAL_ERROR "MARLOX_PGO must be generate, use or empty, not `${MARLOX_PGO}`")
  endif()
endif()

if(MARLOX_STRIP)
  add_link_options(-s)
endif()

# Links a build tool from machine code only (see MARLOX_LTO above).
function(marlox_no_lto target)
  if(MARLOX_LTO)
    target_link_options(${target} PRIVATE -fno-lto)
  endif()
endfunction()

# MARLOX_ALLOCATOR=mimalloc|jemalloc: the executables use Debian's build of that malloc
# instead of glibc's (the library is linked, so it replaces malloc for the whole process).
set(MARLOX_ALLOCATOR "" CACHE STRING "malloc replacement: mimalloc, jemalloc or empty")
if(MARLOX_ALLOCATOR)
  find_library(MARLOX_ALLOCATOR_LIBRARY NAMES ${MARLOX_ALLOCATOR} REQUIRED)
  link_libraries("${MARLOX_ALLOCATOR_LIBRARY}")
endif()

# MARLOX_STATIC: every shipped executable also gets a self-contained copy in BUILD/static/
# (marlox_static_copy below), linked with -static-pie: glibc, the C++ runtime and SQLite
# inside, no shared library and no program interpreter, so it runs on any Linux of its
# architecture. The copies use nothing static glibc cannot give: no name-service lookup
# (users, hosts: the cache directory comes from the environment) and no dlopen (SQLite's
# extension loading, the one caller the link warns about, is never enabled).
option(MARLOX_STATIC "Also link self-contained copies of the executables" OFF)
if(MARLOX_STATIC)
  # SQLite::SQLite3 as FindSQLite3 would define it, but the archive for a static copy (the
  # genex reads the property of the executable being linked).
  find_path(SQLite3_INCLUDE_DIR sqlite3.h REQUIRED)
  find_library(SQLite3_LIBRARY NAMES sqlite3 REQUIRED)
  find_library(MARLOX_SQLITE_ARCHIVE NAMES libsqlite3.a REQUIRED)
  add_library(SQLite::SQLite3 INTERFACE IMPORTED)
  set_target_properties(SQLite::SQLite3 PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${SQLite3_INCLUDE_DIR}"
    INTERFACE_LINK_LIBRARIES
      "$<IF:$<BOOL:$<TARGET_PROPERTY:MARLOX_STATIC_COPY>>,${MARLOX_SQLITE_ARCHIVE},${SQLite3_LIBRARY}>")
endif()

# marlox_static_copy(<executable>): <executable>-static, built from the same sources,
# options and libraries into BUILD/static/<executable>, when MARLOX_STATIC is on.
function(marlox_static_copy target)
  if(NOT MARLOX_STATIC)
    return()
  endif()
  get_target_property(_dir ${target} SOURCE_DIR)
  get_target_property(_sources ${target} SOURCES)
  list(TRANSFORM _sources PREPEND "${_dir}/" REGEX "^[^/]")
  set(_copy ${target}-static)
  add_executable(${_copy} ${_sources})
  foreach(_property COMPILE_DEFINITIONS COMPILE_OPTIONS INCLUDE_DIRECTORIES LINK_LIBRARIES)
    get_target_property(_value ${target} ${_property})
    if(_value)
      set_property(TARGET ${_copy} PROPERTY ${_property} "${_value}")
    endif()
  endforeach()
  target_link_options(${_copy} PRIVATE -static-pie)
  set_target_properties(${_copy} PROPERTIES MARLOX_STATIC_COPY ON OUTPUT_NAME ${target}
                        RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/static")
endfunction()
