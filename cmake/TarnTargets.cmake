# The one place where libraries, programs, tests, benchmarks and fuzz targets
# are declared. Sources are always listed explicitly.
#
#   tarn_library(<name> SHARED|STATIC SOURCES ... [PUBLIC_DEPS ...] [PRIVATE_DEPS ...]
#                [INCLUDE_DIRS ...] [OUTPUT_DIR dir] [OUTPUT_NAME name] [FILE_NAME file])
#       A library. Public headers are found in <folder>/include unless INCLUDE_DIRS
#       says otherwise. FILE_NAME gives the exact file name on disk (for example
#       "img.dll" for an outside stand-in that a component loads by that name).
#   tarn_program(<name> SOURCES ... [DEPS ...])
#   tarn_test(<name> SOURCES ... [DEPS ...] [ENVIRONMENT VAR=value ...])
#       A GoogleTest program; every test runs in a process of its own.
#   tarn_benchmark(<name> SOURCES ... [DEPS ...])
#   tarn_fuzz(<name> SOURCES ... [DEPS ...])
#       A libFuzzer target. Its saved inputs in fuzz/corpus/<name>/ always replay
#       as ordinary tests; the fuzzing program itself is built with TARN_FUZZ=ON.

set(TARN_TEST_ENVIRONMENT
    "CommonProgramFiles=${TARN_COMMON_FILES_DIR}"
    "TARN_DRIVE_ROOT=${CMAKE_BINARY_DIR}/drive_c"
    "TARN_BUILD_DIR=${CMAKE_BINARY_DIR}"
    "TARN_SOURCE_DIR=${CMAKE_SOURCE_DIR}")

# Tests run under `env` with the test environment on its command line:
# gtest_discover_tests would split an ENVIRONMENT property at its semicolons
# and keep only the first variable, but it passes a target's emulator command
# through as a list of arguments.
function(tarn_run_with_test_environment target)
  set_target_properties(${target} PROPERTIES
    CROSSCOMPILING_EMULATOR "/usr/bin/env;${TARN_TEST_ENVIRONMENT};${ARGN}")
endfunction()

function(tarn_library name kind)
  cmake_parse_arguments(ARG "" "OUTPUT_DIR;OUTPUT_NAME;FILE_NAME"
                        "SOURCES;PUBLIC_DEPS;PRIVATE_DEPS;INCLUDE_DIRS" ${ARGN})
  add_library(${name} ${kind} ${ARG_SOURCES})
  if(ARG_INCLUDE_DIRS)
    target_include_directories(${name} PUBLIC ${ARG_INCLUDE_DIRS})
  elseif(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/include)
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
  endif()
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/src)
    target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  endif()
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  if(ARG_OUTPUT_DIR)
    set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${ARG_OUTPUT_DIR})
  endif()
  if(ARG_OUTPUT_NAME)
    set_target_properties(${name} PROPERTIES OUTPUT_NAME ${ARG_OUTPUT_NAME})
  endif()
  if(ARG_FILE_NAME)
    set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX "" OUTPUT_NAME ${ARG_FILE_NAME})
  endif()
endfunction()

function(tarn_program name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
endfunction()

function(tarn_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest_main Threads::Threads)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  tarn_run_with_test_environment(${name} ${ARG_ENVIRONMENT})
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
endfunction()

function(tarn_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark Threads::Threads)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

function(tarn_fuzz name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  set(corpus ${CMAKE_SOURCE_DIR}/fuzz/corpus/${name})
  # Replay: each saved input is one ordinary test.
  add_executable(${name}_replay ${ARG_SOURCES} ${CMAKE_SOURCE_DIR}/fuzz/replay_main.cpp)
  target_link_libraries(${name}_replay PRIVATE ${ARG_DEPS} GTest::gtest Threads::Threads)
  target_compile_definitions(${name}_replay PRIVATE TARN_FUZZ_CORPUS="${corpus}")
  set_target_properties(${name}_replay PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  tarn_run_with_test_environment(${name}_replay)
  gtest_discover_tests(${name}_replay
    DISCOVERY_MODE PRE_TEST
    TEST_PREFIX "${name}."
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  if(TARN_FUZZ)
    add_executable(${name}_fuzz ${ARG_SOURCES})
    target_compile_options(${name}_fuzz PRIVATE -fsanitize=fuzzer)
    target_link_options(${name}_fuzz PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${name}_fuzz PRIVATE ${ARG_DEPS})
    set_target_properties(${name}_fuzz PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  endif()
endfunction()
