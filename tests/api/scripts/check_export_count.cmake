# Checks that the public header declares exactly the 108 VexaAPI_ exports, each once.
# Run: cmake -DCOMPILER=<cc> -DINCLUDE_DIR=<include> -P check_export_count.cmake
include("${CMAKE_CURRENT_LIST_DIR}/header_exports.cmake")
set(expected_count 108)

vexa_declared_exports(declared "${COMPILER}" "${INCLUDE_DIR}")
set(unique ${declared})
list(REMOVE_DUPLICATES unique)

set(repeated "")
foreach(name IN LISTS unique)
  set(copies ${declared})
  list(FILTER copies INCLUDE REGEX "^${name}$")
  list(LENGTH copies n)
  if(n GREATER 1)
    list(APPEND repeated "${name} (${n} times)")
  endif()
endforeach()
if(repeated)
  list(JOIN repeated "\n  " listing)
  message(FATAL_ERROR "functions declared more than once:\n  ${listing}")
endif()

list(LENGTH unique count)
if(NOT count EQUAL expected_count)
  list(JOIN unique "\n  " listing)
  message(FATAL_ERROR "the header declares ${count} VexaAPI_ functions, expected ${expected_count}:\n  ${listing}")
endif()
message(STATUS "the header declares ${count} VexaAPI_ functions")
