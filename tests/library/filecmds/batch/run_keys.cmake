# cmake -DDIR=<work dir> -DSOURCE_DIR=<this folder> -DQVDICTBUILD=<exe> -DQVCOMPILE=<exe>
#       -DQV7RUNTIME=<exe> -P run_keys.cmake
# Builds an installation with the file of KEYS.TXT in DIR, compiles FINDKEYS.SRC, runs it
# with qv7runtime --batch and checks the lines it wrote, in order, against expected.txt.
file(REMOVE_RECURSE ${DIR})
file(MAKE_DIRECTORY ${DIR}/cfg ${DIR}/sys)
file(COPY ${SOURCE_DIR}/FINDKEYS.SRC ${SOURCE_DIR}/KEYS.TXT DESTINATION ${DIR})
file(WRITE ${DIR}/QELPRO7.INI "[Setup]\nMultiUser=0\nDataDictPath=DICT\nMainMenu=N\n")
execute_process(COMMAND ${QVDICTBUILD} --files KEYS.TXT DICT WORKING_DIRECTORY ${DIR}
                RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "qvdictbuild: ${code} ${out}")
endif()
execute_process(COMMAND ${QVCOMPILE} --dict DICT FINDKEYS.SRC WORKING_DIRECTORY ${DIR}
                RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "qvcompile: ${code} ${out}")
endif()
set(ENV{XDG_CONFIG_HOME} ${DIR}/cfg)
set(ENV{QV7_SYSTEM_DIR} ${DIR}/sys)
set(ENV{LC_ALL} C)
execute_process(COMMAND ${QV7RUNTIME} --batch ${DIR} /runprg:FINDKEYS.RUN WORKING_DIRECTORY ${DIR}
                RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE out TIMEOUT 120)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "qv7runtime: ${code} ${out}")
endif()
file(STRINGS ${DIR}/FINDKEYS.LOG lines)
set(written "")
foreach(line IN LISTS lines)
  string(REPLACE "\r" "" line "${line}")
  string(REGEX REPLACE " +$" "" line "${line}")
  if(line MATCHES "^(FOUND|MISSING) ")
    list(APPEND written "${line}")
  endif()
endforeach()
file(STRINGS ${SOURCE_DIR}/expected.txt expected)
if(NOT written STREQUAL expected)
  message(FATAL_ERROR "FINDKEYS.LOG has\n${written}\ninstead of\n${expected}\n${out}")
endif()
