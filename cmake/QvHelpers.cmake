# Build helpers shared by every folder.
#
# Each source folder holds one library named after its path (core/runfile -> qv_core_runfile).
# A folder only lists what it links; its sources are the .cpp files beside its CMakeLists.txt.

# qv_add_subdirs(): add every direct subfolder that has a CMakeLists.txt, in name order.
function(qv_add_subdirs)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# qv_library(<name> [DEPS <targets...>] [SOURCES <extra files...>])
# Sources: the folder's *.cpp (not recursive). Include root: the repository top.
function(qv_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;SOURCES" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs AND NOT ARG_SOURCES)
    # A folder with headers only (or not yet any sources) still configures.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
    if(ARG_DEPS)
      target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    endif()
    return()
  endif()
  add_library(${name} STATIC ${srcs} ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
  if(ARG_DEPS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  endif()
endfunction()

# qv_test(<name> SOURCES <files...> LIBS <targets...> [SHARDS <n>])
# One GoogleTest executable, run as one test (or as n shards of its cases, for the long ones)
# rather than one process per case: starting a sanitized program cost more than most cases.
# One case runs alone with `<executable> --gtest_filter=Suite.Case`.
function(qv_test name)
  cmake_parse_arguments(ARG "" "SHARDS" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} qv_test_support GTest::gmock GTest::gtest_main)
  # -fPIC like the Qt tests, so that every test can use the one precompiled header.
  target_compile_options(${name} PRIVATE -fPIC)
  target_precompile_headers(${name} REUSE_FROM qv_test_pch)
  if(NOT ARG_SHARDS)
    set(ARG_SHARDS 1)
  endif()
  if(ARG_SHARDS EQUAL 1)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  else()
    math(EXPR last "${ARG_SHARDS} - 1")
    foreach(shard RANGE ${last})
      add_test(NAME ${name}.${shard} COMMAND ${name})
      # The long ones first, so that two cores finish together.
      set_tests_properties(${name}.${shard} PROPERTIES COST 100 ENVIRONMENT
        "QT_QPA_PLATFORM=offscreen;GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${shard}")
    endforeach()
  endif()
endfunction()

# qv_fuzz(<name> [LMDB] SOURCES <files...> LIBS <targets...> CORPUS <dir>)
# The target defines LLVMFuzzerTestOneInput. The test run replays the corpus through it;
# with QV_FUZZ (clang) it is also built as a libFuzzer binary for scripts/fuzz. LMDB: the
# target opens LMDB environments for every input, whose big page lists the libFuzzer binary
# keeps from one to the next (tests/support/fuzz_lmdb_lists.cpp).
function(qv_fuzz name)
  cmake_parse_arguments(ARG "LMDB" "CORPUS" "SOURCES;LIBS" ${ARGN})
  if(QV_FUZZ)
    if(ARG_LMDB)
      set(lists ${PROJECT_SOURCE_DIR}/tests/support/fuzz_lmdb_lists.cpp)
      # It replaces the allocator's entry points: one copy in the program.
      set_source_files_properties(${lists} PROPERTIES QV_NO_UNITY ON)
      list(APPEND ARG_SOURCES ${lists})
    endif()
    add_executable(fuzz_${name} ${ARG_SOURCES})
    target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(fuzz_${name} PRIVATE ${ARG_LIBS})
  else()
    add_executable(fuzz_${name}_replay ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/fuzz_replay_main.cpp)
    target_link_libraries(fuzz_${name}_replay PRIVATE ${ARG_LIBS})
    add_test(NAME fuzz_replay.${name} COMMAND fuzz_${name}_replay ${ARG_CORPUS})
  endif()
endfunction()

# qv_bench(<name> SOURCES <files...> LIBS <targets...>)
function(qv_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
endfunction()

# qv_all_targets(<dir> <out>): every target defined in <dir> and below.
function(qv_all_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    qv_all_targets(${sub} sub_targets)
    list(APPEND targets ${sub_targets})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# qv_part(<library> PARTS <part...> [ENTRY <symbol>])
# The library belongs to the run time's plug-in parts named (qv7<part>.so), not to its
# executable. A program that links the library in exports the part's entry, so that the run
# time's seam finds the part in the process and loads nothing.
function(qv_part library)
  cmake_parse_arguments(ARG "" "ENTRY" "PARTS" ${ARGN})
  set_property(TARGET ${library} PROPERTY QV_PARTS ${ARG_PARTS})
  # The plug-in is made where the run time is: the outside libraries found here must be seen there.
  get_target_property(deps ${library} INTERFACE_LINK_LIBRARIES)
  foreach(dep ${deps})
    if(TARGET ${dep})
      get_target_property(imported ${dep} IMPORTED)
      get_target_property(dir ${dep} SOURCE_DIR)
      if(imported AND dir STREQUAL CMAKE_CURRENT_SOURCE_DIR)
        set_property(TARGET ${dep} PROPERTY IMPORTED_GLOBAL TRUE)
      endif()
    endif()
  endforeach()
  if(ARG_ENTRY)
    target_link_options(${library} INTERFACE "LINKER:--undefined=${ARG_ENTRY}"
      "LINKER:--export-dynamic-symbol=${ARG_ENTRY}")
  endif()
endfunction()

# qv_runs_programs(<test>)
# The test runs the built run time, compiler and form converter on applications made from the
# example's dictionary: it is built after them and knows where they are.
function(qv_runs_programs test)
  add_dependencies(${test} qv7runtime qvcompile qvformconv demo_example)
  target_compile_definitions(${test} PRIVATE
    QV7RUNTIME_EXE="$<TARGET_FILE:qv7runtime>"
    QVCOMPILE_EXE="$<TARGET_FILE:qvcompile>"
    QVFORMCONV_EXE="$<TARGET_FILE:qvformconv>"
    QV_DEMO_APP_DIR="${CMAKE_BINARY_DIR}/examples/demo/app")
endfunction()
