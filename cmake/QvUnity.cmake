# Unity batches: a target's sources are compiled a few at a time as one translation unit.
# Most of a compile here is parsing the same Qt, GoogleTest and run-time headers and
# generating the same inline functions under the sanitizers, once per source; a batch does
# that once. The batch files name their sources relative to the source root, so a clone in
# another folder writes the same files and still hits the shared compiler cache (CMake's own
# unity files hold absolute paths). qv_unity.py keeps sources whose file-local names clash
# apart; a source that still cannot share a translation unit gets the source property
# QV_NO_UNITY.
option(QV_UNITY "Compile targets in unity batches" ON)
set(QV_UNITY_BATCH 8 CACHE STRING "Most sources in one unity batch")
find_package(Python3 COMPONENTS Interpreter)

# qv_unity_batches(<targets...>)
function(qv_unity_batches)
  if(NOT QV_UNITY OR NOT Python3_Interpreter_FOUND)
    return()
  endif()
  set(manifest "")
  foreach(target ${ARGN})
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    get_target_property(dir ${target} SOURCE_DIR)
    get_target_property(srcs ${target} SOURCES)
    set(kept)
    set(batchable)
    foreach(src ${srcs})
      if(src MATCHES "^\\$<")
        list(APPEND kept "${src}")
        continue()
      endif()
      get_filename_component(abs "${src}" ABSOLUTE BASE_DIR "${dir}")
      file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}" "${abs}")
      get_source_file_property(skip "${abs}" DIRECTORY "${dir}" QV_NO_UNITY)
      if(abs MATCHES "\\.cpp$" AND NOT rel MATCHES "^\\.\\./" AND NOT abs MATCHES "^${PROJECT_BINARY_DIR}/"
         AND NOT rel MATCHES " " AND NOT skip)
        list(APPEND batchable "${rel}")
      else()
        list(APPEND kept "${abs}")
      endif()
    endforeach()
    list(LENGTH batchable count)
    if(count LESS 2)
      continue()
    endif()
    set(kept_${target} "${kept}")
    list(JOIN batchable " " line)
    string(APPEND manifest "${target} ${line}\n")
  endforeach()
  file(WRITE "${PROJECT_BINARY_DIR}/unity/manifest.txt" "${manifest}")
  execute_process(
    COMMAND "${Python3_EXECUTABLE}" "${PROJECT_SOURCE_DIR}/cmake/qv_unity.py" "${PROJECT_SOURCE_DIR}"
            "${QV_UNITY_BATCH}" "${PROJECT_BINARY_DIR}/unity/manifest.txt" "${PROJECT_BINARY_DIR}/unity"
    OUTPUT_VARIABLE out RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "Sorting the sources into unity batches failed")
  endif()
  # One line a target: target|source|source...
  string(REPLACE "\n" ";" lines "${out}")
  foreach(line ${lines})
    string(REPLACE "|" ";" parts "${line}")
    list(POP_FRONT parts target)
    set_property(TARGET ${target} PROPERTY SOURCES ${kept_${target}} ${parts})
    # A batch finds its sources through the source root.
    target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}")
  endforeach()
endfunction()
