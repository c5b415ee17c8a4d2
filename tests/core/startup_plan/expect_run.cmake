# cmake -DCOMMAND=<exe;args> -DEXPECT_CODE=<n> -DEXPECT_OUTPUT=<regex> -P expect_run.cmake
# Runs the command and checks both its exit status and what it wrote.
execute_process(COMMAND ${COMMAND} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}${err}")
if(NOT code STREQUAL EXPECT_CODE)
  message(FATAL_ERROR "exit status ${code}, expected ${EXPECT_CODE}")
endif()
if(DEFINED EXPECT_OUTPUT AND NOT "${out}${err}" MATCHES "${EXPECT_OUTPUT}")
  message(FATAL_ERROR "the output does not show: ${EXPECT_OUTPUT}")
endif()
