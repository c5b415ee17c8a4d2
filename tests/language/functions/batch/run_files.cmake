# cmake -DDIR=<work dir> -DSOURCE_DIR=<this folder> -DDEMO_APP=<example app> -DQVCOMPILE=<exe>
#       -DQV7RUNTIME=<exe> -P run_files.cmake
# Runs FILES.SRC with qv7runtime --batch in a copy of the example application and checks
# what it wrote; the digests are checked against sha1sum and openssl dgst.
file(REMOVE_RECURSE ${DIR})
file(MAKE_DIRECTORY ${DIR})
file(COPY ${DEMO_APP}/ DESTINATION ${DIR}/app)
set(app ${DIR}/app)
file(MAKE_DIRECTORY ${DIR}/cfg ${DIR}/sys)
file(COPY ${SOURCE_DIR}/FILES.SRC DESTINATION ${app})
file(WRITE ${app}/SAMPLE.TXT "0123456789")
file(WRITE ${app}/OTHER.TXT "other")
file(READ ${app}/QELPRO7.INI ini)
string(REPLACE "DfltRunPrg=DEMO.RUN" "DfltRunPrg=FILES.RUN" ini "${ini}")
file(WRITE ${app}/QELPRO7.INI "${ini}")
execute_process(COMMAND ${QVCOMPILE} --dict DICT FILES.SRC WORKING_DIRECTORY ${app} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "qvcompile: ${code} ${out}")
endif()
set(ENV{XDG_CONFIG_HOME} ${DIR}/cfg)
set(ENV{QV7_SYSTEM_DIR} ${DIR}/sys)
set(ENV{TZ} UTC)
execute_process(COMMAND sha1sum ${app}/SAMPLE.TXT OUTPUT_VARIABLE sha1)
execute_process(COMMAND openssl dgst -md5 -hmac "" ${app}/SAMPLE.TXT OUTPUT_VARIABLE md5)
execute_process(COMMAND openssl dgst -sha1 -hmac "" ${app}/SAMPLE.TXT OUTPUT_VARIABLE hsha1)
string(REGEX MATCH "^[0-9a-f]+" sha1 "${sha1}")
string(REGEX MATCH "[0-9a-f]+\n?$" md5 "${md5}")
string(REGEX MATCH "[0-9a-f]+\n?$" hsha1 "${hsha1}")
string(STRIP "${md5}" md5)
string(STRIP "${hsha1}" hsha1)
execute_process(COMMAND ${QV7RUNTIME} --batch ${app} WORKING_DIRECTORY ${app} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE out
                TIMEOUT 120)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "qv7runtime: ${code} ${out}")
endif()
string(TIMESTAMP today "%Y%m%d" UTC)
set(expected
  "TABLE 3 C .T. .F. .T. 0 .T. .F. 0 0"
  "DISK 10 0 OTHER.TXT SAMPLE.TXT||"
  "MOVE .T. .F. .T. .F. .T."
  "DIR .T. .T. .T. .T. .F."
  "STAMP ${today} 00000000"
  "SHA1 ${sha1}"
  "HMACMD5 ${md5}"
  "HMACSHA1 ${hsha1}"
  "PATHS PAY C:\\DATA\\ 29 20240229")
file(READ ${app}/FILES.LOG log)
string(REPLACE "\r" "" log "${log}")
string(REGEX REPLACE " +" " " log "${log}")
foreach(line IN LISTS expected)
  string(FIND "${log}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "FILES.LOG lacks the line \"${line}\":\n${log}\n${out}")
  endif()
endforeach()
if(NOT EXISTS ${app}/NEWDIR/COPY.TXT OR EXISTS ${app}/OTHER.TXT)
  message(FATAL_ERROR "the files are not as the program left them")
endif()
