# The one place where libraries, programs, tests, benchmarks and fuzz targets
# are declared. Sources are always listed explicitly.
#
#   tarn_library(<name> SHARED|STATIC SOURCES ... [PUBLIC_DEPS ...] [PRIVATE_DEPS ...]
#                [INCLUDE_DIRS ...] [OUTPUT_DIR dir] [OUTPUT_NAME name] [FILE_NAME file])
#       A library. Public headers are found in <folder>/include unless INCLUDE_DIRS
#       says otherwise. FILE_NAME gives the exact file name on disk (for example
#       "img.dll" for an outside stand-in that a component loads by that name).
#   tarn_program(<name> SOURCES ... [DEPS ...] [SUMMARY text])
#       A program users run: built into bin/, installed into P/bin, with its
#       manual page made from its --help by help2man (SUMMARY is the page's
#       one-line description) and installed into P/share/man/man1.
#   tarn_test_helper(<name> SOURCES ... [DEPS ...])
#       A program only tests (or the scripts that make test data) run: built
#       into tests/helpers/, so that bin/ holds only what users run; never
#       installed.
#   tarn_test(<name> SOURCES ... [DEPS ...] [ENVIRONMENT VAR=value ...])
#       A GoogleTest program; every test runs in a process of its own.
#   tarn_benchmark(<name> SOURCES ... [DEPS ...])
#   tarn_fuzz(<name> SOURCES ... [DEPS ...])
#       A libFuzzer target. Its saved inputs in fuzz/corpus/<name>/ always replay
#       as ordinary tests; the fuzzing program itself is built with TARN_FUZZ=ON.
#   tarn_load_test(<library> [ENTRY_POINTS name ...] [PROBE source ...]
#                  [PROBE_DEPS ...] [REGISTRATIONS entry ...])
#       The load test of a shipped shared library, tested as it ships: the
#       program <library>LoadTest opens the library file by path with the
#       platform's module loading, as the host does, checks that every named
#       entry point resolves, has the optional probe query it through what it
#       exports, unloads it, and checks that it is really gone and that
#       nothing of it stays registered (profile factories, string tables);
#       then it does all of it a second time. The probe is a module of its
#       own, linked against the library, with one C function
#       `const char* tarn_load_probe(HMODULE library)` that answers its
#       failures as text (empty when all is well); see
#       testing/include/tarn/testing/LoadProbe.h. Each REGISTRATIONS entry,
#       "Register=Unregister=kind=factory name" (kind: method,
#       preprocessing, page or zone), is driven as a host does it: both
#       functions found by their plain names, the factory registered,
#       looked up by its name and checked, and unregistered again. One line
#       next to the library's tarn_library gives a new library its load test.
#
# Installation (`cmake --install build --prefix P`): a shared library built
# into lib/ goes to P/lib and is one of the package's imported targets
# (Tarn::<library>, see tarn_install_package); an outside stand-in built
# into the CommonFiles tree goes to the same place below
# P/lib/tarn/CommonFiles (the folder to name in CommonProgramFiles); a
# library built into a test's own tree is not installed. Installed files
# find the libraries they link through a run path relative to themselves,
# never through the build or source tree.
#
# Libraries are compiled so that they can be unloaded: GCC would mark inline
# statics of the standard headers as unique symbols, which keep a library in
# memory for good after its last FreeLibrary.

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

set(TARN_INSTALL_COMMON_FILES lib/tarn/CommonFiles)
find_program(TARN_HELP2MAN help2man)

# The install rule of a shared library (see the comment at the top).
function(tarn_install_library name output_dir)
  if(NOT output_dir)
    set_target_properties(${name} PROPERTIES INSTALL_RPATH "$ORIGIN")
    install(TARGETS ${name} LIBRARY DESTINATION lib)
    set_property(GLOBAL APPEND PROPERTY TARN_SHIPPED_LIBRARIES ${name})
    return()
  endif()
  file(RELATIVE_PATH below ${TARN_COMMON_FILES_DIR} ${output_dir})
  if(below MATCHES "^\\.\\.")
    return()  # a tree of a test's own
  endif()
  set(destination ${TARN_INSTALL_COMMON_FILES}/${below})
  file(RELATIVE_PATH to_lib /${destination} /lib)
  set_target_properties(${name} PROPERTIES INSTALL_RPATH "$ORIGIN;$ORIGIN/${to_lib}")
  install(TARGETS ${name} LIBRARY DESTINATION ${destination})
endfunction()

function(tarn_library name kind)
  cmake_parse_arguments(ARG "" "OUTPUT_DIR;OUTPUT_NAME;FILE_NAME"
                        "SOURCES;PUBLIC_DEPS;PRIVATE_DEPS;INCLUDE_DIRS" ${ARGN})
  add_library(${name} ${kind} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-fno-gnu-unique>)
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
  if(kind STREQUAL "SHARED")
    tarn_install_library(${name} "${ARG_OUTPUT_DIR}")
  endif()
endfunction()

# The manual page of a program, made from its --help and --version when the
# program is built.
function(tarn_manual_page name summary)
  if(NOT TARN_HELP2MAN)
    return()
  endif()
  if(NOT summary)
    set(summary "a program of the Tarn document-capture components")
  endif()
  set(page ${CMAKE_BINARY_DIR}/man/${name}.1)
  add_custom_command(OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND ${TARN_HELP2MAN} --no-info --no-discard-stderr --section=1 --name=${summary}
            --output=${page} $<TARGET_FILE:${name}>
    DEPENDS ${name}
    COMMENT "Making the manual page of ${name}"
    VERBATIM)
  add_custom_target(${name}_manual_page ALL DEPENDS ${page})
  install(FILES ${page} DESTINATION share/man/man1)
endfunction()

function(tarn_program name)
  cmake_parse_arguments(ARG "" "SUMMARY" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  set_target_properties(${name} PROPERTIES INSTALL_RPATH "$ORIGIN/../lib")
  install(TARGETS ${name} RUNTIME DESTINATION bin)
  tarn_manual_page(${name} "${ARG_SUMMARY}")
  set_property(GLOBAL APPEND PROPERTY TARN_PROGRAMS ${name})
endfunction()

function(tarn_test_helper name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/helpers)
endfunction()

# The CMake package of the installed libraries, called once after every
# folder is declared: P/lib/cmake/Tarn/TarnConfig.cmake with one imported
# target Tarn::<library> per shared library in P/lib, each with the public
# headers (P/include) and the Tarn libraries it links publicly. The public
# headers of those libraries (their include/ folders) are installed too.
function(tarn_install_package)
  get_property(libraries GLOBAL PROPERTY TARN_SHIPPED_LIBRARIES)
  set(targets "")
  set(header_folders "")
  foreach(library IN LISTS libraries)
    get_target_property(links ${library} INTERFACE_LINK_LIBRARIES)
    set(public "")
    foreach(link IN LISTS links)
      if(link IN_LIST libraries)
        list(APPEND public Tarn::${link})
      endif()
    endforeach()
    get_target_property(includes ${library} INTERFACE_INCLUDE_DIRECTORIES)
    foreach(folder IN LISTS includes)
      if(folder MATCHES "/include$" AND EXISTS ${folder})
        list(APPEND header_folders ${folder})
      endif()
    endforeach()
    string(APPEND targets
      "add_library(Tarn::${library} SHARED IMPORTED)\n"
      "set_target_properties(Tarn::${library} PROPERTIES\n"
      "  IMPORTED_LOCATION \"\${_tarn_prefix}/lib/$<TARGET_FILE_NAME:${library}>\"\n"
      "  INTERFACE_INCLUDE_DIRECTORIES \"\${_tarn_prefix}/include\"\n"
      "  INTERFACE_LINK_LIBRARIES \"${public}\")\n")
  endforeach()
  # The folders of the CommonFiles tree that its engines expect beside them
  # (the RecoStar engine's IPP and Dict, empty), without the built files,
  # which tarn_install_library installs with their run paths.
  install(DIRECTORY ${TARN_COMMON_FILES_DIR}/ DESTINATION ${TARN_INSTALL_COMMON_FILES}
          FILES_MATCHING PATTERN "*.folders-only")
  list(REMOVE_DUPLICATES header_folders)
  foreach(folder IN LISTS header_folders)
    install(DIRECTORY ${folder}/ DESTINATION include FILES_MATCHING PATTERN "*.h")
  endforeach()
  set(TARN_PACKAGE_TARGETS "${targets}")
  configure_file(${CMAKE_SOURCE_DIR}/cmake/TarnConfig.cmake.in ${CMAKE_BINARY_DIR}/package/TarnConfig.cmake.in @ONLY)
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/package/TarnConfig.cmake
       INPUT ${CMAKE_BINARY_DIR}/package/TarnConfig.cmake.in)
  include(CMakePackageConfigHelpers)
  write_basic_package_version_file(${CMAKE_BINARY_DIR}/package/TarnConfigVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
  install(FILES ${CMAKE_BINARY_DIR}/package/TarnConfig.cmake ${CMAKE_BINARY_DIR}/package/TarnConfigVersion.cmake
          DESTINATION lib/cmake/Tarn)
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

function(tarn_load_test library)
  cmake_parse_arguments(ARG "" "" "ENTRY_POINTS;PROBE;PROBE_DEPS;REGISTRATIONS" ${ARGN})
  set(test ${library}LoadTest)
  add_executable(${test} ${CMAKE_SOURCE_DIR}/testing/loadtest/LoadTestMain.cpp)
  target_link_libraries(${test} PRIVATE TarnCore TarnPlatform TarnTestLoadProbe GTest::gtest_main
                        GTest::gtest Threads::Threads)
  list(JOIN ARG_ENTRY_POINTS "," entry_points)
  list(JOIN ARG_REGISTRATIONS "," registrations)
  target_compile_definitions(${test} PRIVATE
    TARN_LOAD_TEST_LIBRARY="$<TARGET_FILE:${library}>"
    TARN_LOAD_TEST_ENTRY_POINTS="${entry_points}"
    TARN_LOAD_TEST_REGISTRATIONS="${registrations}")
  add_dependencies(${test} ${library})
  if(ARG_PROBE)
    set(probe ${library}LoadProbe)
    add_library(${probe} MODULE ${ARG_PROBE})
    target_link_libraries(${probe} PRIVATE ${library} TarnTestLoadProbe ${ARG_PROBE_DEPS})
    set_target_properties(${probe} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/probes)
    target_compile_definitions(${test} PRIVATE TARN_LOAD_TEST_PROBE="$<TARGET_FILE:${probe}>")
    add_dependencies(${test} ${probe})
  endif()
  set_target_properties(${test} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  tarn_run_with_test_environment(${test})
  gtest_discover_tests(${test}
    DISCOVERY_MODE PRE_TEST
    TEST_PREFIX "${library}."
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
endfunction()
