# Compiler flags shared by every target of the project.

add_library(vexa_flags INTERFACE)
target_compile_options(vexa_flags INTERFACE
  -Wall -Wextra -Wpedantic
  # Floating point exactly as written: no fused multiply-add, no fast-math.
  -ffp-contract=off
)
if(VEXA_WERROR)
  target_compile_options(vexa_flags INTERFACE -Werror)
endif()

if(VEXA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# vexa_add_library(name SOURCES ... DEPS ...): a static library of one subsystem.
function(vexa_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC
    ${PROJECT_SOURCE_DIR}/include
    ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC vexa_flags ${ARG_DEPS})
endfunction()

# Fuzz builds instrument every library for coverage and check memory on every access.
if(VEXA_BUILD_FUZZ)
  # vptr and function checks need the C++ sanitizer runtime, which C programs do not link.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=vptr,function -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  # clang links no sanitizer runtime into shared libraries and plug-ins; give them the shared one so
  # that libraries linked with --no-undefined still link.
  set(vexa_is_library "$<OR:$<STREQUAL:$<TARGET_PROPERTY:TYPE>,SHARED_LIBRARY>,$<STREQUAL:$<TARGET_PROPERTY:TYPE>,MODULE_LIBRARY>>")
  add_link_options("$<${vexa_is_library}:-shared-libsan>")
endif()
