# Compiles the public headers with 4-byte pointers (-m32 -fsyntax-only), as C99 and as
# C++, so that the 32-bit layout checks in the headers run too.
# The headers need only <stddef.h> and <stdint.h>, which the compiler itself provides in
# freestanding mode, so a machine without the 32-bit C library headers still runs the
# check that way. When the compiler cannot target 32-bit at all, the check is skipped.
# Run: cmake -DC_COMPILER=<cc> -DCXX_COMPILER=<c++> -DINCLUDE_DIR=<include>
#            -DSOURCE=<abi_header_c99.c> -DWORK_DIR=<dir> -P check_headers_m32.cmake
set(skip_code 77)
file(MAKE_DIRECTORY "${WORK_DIR}")
set(probe "${WORK_DIR}/m32_probe.c")
file(WRITE "${probe}" "#include <stddef.h>\n#include <stdint.h>\nint vexa_probe[sizeof(void*) == 4 ? 1 : -1];\n")

# probe_mode(out compiler language): "" (hosted), "-ffreestanding", or "none".
function(probe_mode out compiler language)
  foreach(mode IN ITEMS "" "-ffreestanding")
    execute_process(COMMAND "${compiler}" -m32 ${mode} -x ${language} -fsyntax-only "${probe}"
                    RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
    if(rc EQUAL 0)
      set(${out} "${mode}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} "none" PARENT_SCOPE)
endfunction()

set(ran 0)
foreach(language IN ITEMS c c++)
  if(language STREQUAL "c")
    set(compiler "${C_COMPILER}")
    set(standard -std=c99)
  else()
    set(compiler "${CXX_COMPILER}")
    set(standard -std=c++20)
  endif()
  probe_mode(mode "${compiler}" ${language})
  if(mode STREQUAL "none")
    message(STATUS "${language}: ${compiler} cannot compile for 32-bit pointers here")
    continue()
  endif()
  execute_process(
    COMMAND "${compiler}" -m32 ${mode} -x ${language} ${standard} -Wall -Wextra -pedantic -Werror
            -fsyntax-only -I "${INCLUDE_DIR}" "${SOURCE}"
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${language} with -m32 ${mode}: the public headers do not compile:\n${out}${err}")
  endif()
  message(STATUS "${language} with -m32 ${mode}: the public headers compile and their 32-bit layouts hold")
  math(EXPR ran "${ran} + 1")
endforeach()

if(ran EQUAL 0)
  message(STATUS "skipped: no 32-bit target available")
  # cmake -P cannot choose its exit code, so a marker line tells CTest to skip.
  message("VEXA_CHECK_SKIPPED")
endif()
