# Runs one host script and compares its output (stdout, then stderr and the
# exit code) with the expected file beside it. Scripts run in a fresh
# working folder, so relative file names stay inside it. A NAME.options
# file beside the script holds options for `qivxml run`, one a line. The
# script's path in messages reads as its file name alone, as on every
# machine.
file(REMOVE_RECURSE ${WORKDIR})
file(MAKE_DIRECTORY ${WORKDIR})
string(REGEX REPLACE "\\.qx$" "" base ${SCRIPT})
get_filename_component(script_name ${SCRIPT} NAME)
set(options)
if(EXISTS ${base}.options)
  file(STRINGS ${base}.options options)
endif()
execute_process(COMMAND ${QIVXML} run --module ${MODULE} ${options} ${SCRIPT}
                WORKING_DIRECTORY ${WORKDIR}
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE code)
string(REPLACE "${SCRIPT}:" "${script_name}:" err "${err}")
set(actual "${out}")
if(NOT err STREQUAL "")
  string(APPEND actual "--- stderr\n${err}")
endif()
if(NOT code EQUAL 0)
  string(APPEND actual "--- exit ${code}\n")
endif()
set(expected_file ${base}.expected)
file(WRITE ${WORKDIR}/actual.txt "${actual}")
if(NOT EXISTS ${expected_file})
  message(FATAL_ERROR "no expected output ${expected_file}; actual output is in ${WORKDIR}/actual.txt")
endif()
file(READ ${expected_file} expected)
if(NOT actual STREQUAL expected)
  execute_process(COMMAND diff -u ${expected_file} ${WORKDIR}/actual.txt)
  message(FATAL_ERROR "output of ${SCRIPT} differs from ${expected_file}")
endif()
