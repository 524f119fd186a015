# cmake -DPROGRAM=<leak-on-purpose program> -P ExpectLeakReport.cmake
# Passes only when the program, which brings GL up and down and then leaks
# one 48-byte block through the process's operator new, ends in failure with
# a leak report of that block and of nothing else.
execute_process(COMMAND "${PROGRAM}"
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}${err}")

set(problems "")
if(result EQUAL 0)
  list(APPEND problems "the program ended with status 0")
endif()
foreach(expected
    "GL renderer: "
    "ERROR: LeakSanitizer: detected memory leaks"
    "Direct leak of 48 byte(s) in 1 object(s) allocated from:"
    "in operator new(unsigned long)"
    "NewDelete.cpp"
    "leakOnPurpose"
    "SUMMARY: AddressSanitizer: 48 byte(s) leaked in 1 allocation(s).")
  string(FIND "${out}${err}" "${expected}" at)
  if(at EQUAL -1)
    list(APPEND problems "no \"${expected}\" in the output")
  endif()
endforeach()
if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "The leak on purpose was not reported as it should be:\n  ${text}")
endif()
