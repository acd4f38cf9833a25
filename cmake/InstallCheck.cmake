# The install test: `cmake --install` of the built tree into an empty
# prefix, then a program outside the tree (cmake/install_check/) configured
# with find_package(Tarn) against that prefix, built and run on one page;
# every installed program must start from the prefix (its --version), the
# installed pdfdoc must find the PDF library's stand-in below the prefix,
# and every installed manual page must render without a warning (man -l).
# Nothing of the tree is rebuilt: the install copies what is built.
#
#   cmake -DBUILD=<build> -DSOURCE=<source> -DWORK=<folder> [-DFLAGS=<compiler flags>] -P InstallCheck.cmake
cmake_minimum_required(VERSION 3.25)

function(run_checked what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "${what} failed (${code}):\n${out}\n${err}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
  set(run_errors "${err}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK})
set(prefix ${WORK}/prefix)
run_checked("cmake --install" ${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix})

foreach(file lib/cmake/Tarn/TarnConfig.cmake include/pageprep/PagePrepKit.h lib/libPagePrepKit.so bin/pageprep
        share/man/man1/pageprep.1)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "the install holds no ${file}")
  endif()
endforeach()

run_checked("configuring the program outside the tree"
  ${CMAKE_COMMAND} -S ${SOURCE}/cmake/install_check -B ${WORK}/app -G Ninja
  -DCMAKE_PREFIX_PATH=${prefix} "-DCMAKE_CXX_FLAGS=${FLAGS}")
run_checked("building the program outside the tree" ${CMAKE_COMMAND} --build ${WORK}/app)
run_checked("one page through the installed PagePrepKit" ${WORK}/app/page_round)
message(STATUS "page_round: ${run_output}")

file(GLOB programs ${prefix}/bin/*)
foreach(program IN LISTS programs)
  run_checked("${program} --version" ${program} --version)
endforeach()

# The installed PDF library reaches its outside stand-in through the tree
# installed beside it, with CommonProgramFiles unset.
set(test_page /usr/share/cups/data/default-testpage.pdf)
if(EXISTS ${test_page})
  run_checked("the installed pdfdoc" ${CMAKE_COMMAND} -E env --unset=CommonProgramFiles ${prefix}/bin/pdfdoc info ${test_page})
  if(NOT run_output MATCHES "pages: 1")
    message(FATAL_ERROR "the installed pdfdoc read no page:\n${run_output}")
  endif()
endif()

file(GLOB pages ${prefix}/share/man/man1/*.1)
list(LENGTH programs program_count)
list(LENGTH pages page_count)
if(NOT program_count EQUAL page_count)
  message(FATAL_ERROR "${program_count} programs but ${page_count} manual pages in ${prefix}")
endif()
foreach(page IN LISTS pages)
  execute_process(COMMAND man --warnings -E UTF-8 -P cat -l ${page}
                  RESULT_VARIABLE code OUTPUT_VARIABLE shown ERROR_VARIABLE warnings)
  if(NOT code EQUAL 0 OR NOT warnings STREQUAL "" OR NOT shown MATCHES "SYNOPSIS|DESCRIPTION")
    message(FATAL_ERROR "man -l ${page} (${code}):\n${warnings}\n${shown}")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
