# Checks the shared library's exported dynamic symbols against the export list:
# - the defined dynamic symbols are exactly the names of the export list;
# - every name of the export list is declared by the public header, or is one of the
#   platform calls of vexa/base.h.
# Run: cmake -DNM=<nm> -DLIBRARY=<libvexabsp.so> -DEXPORTS_LIST=<exports.list>
#            -DCOMPILER=<cc> -DINCLUDE_DIR=<include> -P check_exported_symbols.cmake
include("${CMAKE_CURRENT_LIST_DIR}/header_exports.cmake")
set(platform_exports VexaGetLastError VexaSetLastError)

execute_process(COMMAND "${NM}" -D --defined-only "${LIBRARY}"
                OUTPUT_VARIABLE nm_output ERROR_VARIABLE nm_errors RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIBRARY}:\n${nm_errors}")
endif()
string(REPLACE "\n" ";" nm_lines "${nm_output}")
set(exported "")
foreach(line IN LISTS nm_lines)
  # "<address> <type> <name>[@version]"
  if(line MATCHES "^[0-9A-Fa-f]* *[A-Za-z] ([^ @]+)")
    list(APPEND exported "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(REMOVE_DUPLICATES exported)

file(STRINGS "${EXPORTS_LIST}" listed REGEX "^[A-Za-z_][A-Za-z0-9_]*$")

set(not_listed ${exported})
if(listed)
  list(REMOVE_ITEM not_listed ${listed})
endif()
set(not_exported ${listed})
if(exported)
  list(REMOVE_ITEM not_exported ${exported})
endif()

vexa_declared_exports(declared "${COMPILER}" "${INCLUDE_DIR}")
set(not_declared ${listed})
list(REMOVE_ITEM not_declared ${declared} ${platform_exports})

set(problems "")
if(not_listed)
  list(JOIN not_listed " " s)
  string(APPEND problems "exported but not in the export list: ${s}\n")
endif()
if(not_exported)
  list(JOIN not_exported " " s)
  string(APPEND problems "in the export list but not exported: ${s}\n")
endif()
if(not_declared)
  list(JOIN not_declared " " s)
  string(APPEND problems "in the export list but declared by no public header: ${s}\n")
endif()
if(problems)
  message(FATAL_ERROR "${problems}")
endif()
list(LENGTH listed count)
message(STATUS "${count} exported symbols agree with the export list and the header")
