# Helpers of the install and package checks.

# Runs a command; fails the check unless it exits with the expected code.
# The output is left in <prefix>_output.
function(run_expecting expected_code prefix)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT code STREQUAL expected_code)
    message(FATAL_ERROR "${ARGN}\nexited ${code}, expected ${expected_code}\n${out}${err}")
  endif()
  set(${prefix}_output "${out}${err}" PARENT_SCOPE)
endfunction()

function(expect_files)
  foreach(path ${ARGN})
    if(NOT EXISTS ${path})
      message(FATAL_ERROR "missing: ${path}")
    endif()
  endforeach()
endfunction()

function(expect_contains text)
  foreach(part ${ARGN})
    string(FIND "${text}" "${part}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "expected \"${part}\" in:\n${text}")
    endif()
  endforeach()
endfunction()
