# Runs PROGRAM with ARGUMENTS (separated by "|") and checks its exit status
# against EXIT and its output (stdout and stderr together) against the
# regular expression MATCH.
#   cmake -DPROGRAM=... "-DARGUMENTS=--scenario|bogus" -DEXIT=2 -DMATCH=... -P check_command.cmake
string(REPLACE "|" ";" arguments "${ARGUMENTS}")
execute_process(COMMAND ${PROGRAM} ${arguments}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
if(NOT "${status}" STREQUAL "${EXIT}")
    message(FATAL_ERROR "exit status ${status}, expected ${EXIT}:\n${out}${err}")
endif()
if(NOT "${out}${err}" MATCHES "${MATCH}")
    message(FATAL_ERROR "output does not match '${MATCH}':\n${out}${err}")
endif()
