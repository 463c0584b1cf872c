# Runs one host script and compares its output (stdout, then stderr and the
# exit code) with the expected file beside it. Scripts run in a fresh
# working folder, so relative file names stay inside it.
file(REMOVE_RECURSE ${WORKDIR})
file(MAKE_DIRECTORY ${WORKDIR})
execute_process(COMMAND ${QIVXML} run --module ${MODULE} ${SCRIPT}
                WORKING_DIRECTORY ${WORKDIR}
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE code)
set(actual "${out}")
if(NOT err STREQUAL "")
  string(APPEND actual "--- stderr\n${err}")
endif()
if(NOT code EQUAL 0)
  string(APPEND actual "--- exit ${code}\n")
endif()
string(REGEX REPLACE "\\.qx$" ".expected" expected_file ${SCRIPT})
file(WRITE ${WORKDIR}/actual.txt "${actual}")
if(NOT EXISTS ${expected_file})
  message(FATAL_ERROR "no expected output ${expected_file}; actual output is in ${WORKDIR}/actual.txt")
endif()
file(READ ${expected_file} expected)
if(NOT actual STREQUAL expected)
  execute_process(COMMAND diff -u ${expected_file} ${WORKDIR}/actual.txt)
  message(FATAL_ERROR "output of ${SCRIPT} differs from ${expected_file}")
endif()
