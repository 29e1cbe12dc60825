# vexa_declared_exports(out compiler include_dir): the VexaAPI_ functions that the public
# umbrella header declares, read from the preprocessed header so that macros and
# comments cannot hide or fake a declaration. Fails the script when preprocessing fails.
function(vexa_declared_exports out compiler include_dir)
  execute_process(
    COMMAND "${compiler}" -E -P -std=c99 -I "${include_dir}" -include vexa/vexa.h -x c /dev/null
    OUTPUT_VARIABLE preprocessed
    ERROR_VARIABLE errors
    RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "preprocessing <vexa/vexa.h> failed:\n${errors}")
  endif()
  # A declaration names the function right before its argument list.
  string(REGEX MATCHALL "VexaAPI_[A-Za-z0-9_]+[ \t\r\n]*\\(" calls "${preprocessed}")
  set(names "")
  foreach(call IN LISTS calls)
    string(REGEX REPLACE "[ \t\r\n]*\\($" "" name "${call}")
    list(APPEND names "${name}")
  endforeach()
  set(${out} "${names}" PARENT_SCOPE)
endfunction()
