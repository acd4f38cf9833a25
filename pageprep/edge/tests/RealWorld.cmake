# The real-world page set (a PDF manual's pages on punched, turned sheets),
# with Leptonica's skew beside ours; built when OpenCV and Leptonica are
# there.
find_package(PkgConfig QUIET)
if(OpenCV_FOUND AND PkgConfig_FOUND)
  pkg_check_modules(LEPT QUIET IMPORTED_TARGET lept)
  if(LEPT_FOUND)
    tarn_test(PagePrepEdgeRealWorldTests
      SOURCES ${CMAKE_CURRENT_LIST_DIR}/PunchedManualPagesTest.cpp
      DEPS PagePrepEdge ${OpenCV_LIBS} PkgConfig::LEPT)
    target_include_directories(PagePrepEdgeRealWorldTests SYSTEM PRIVATE ${OpenCV_INCLUDE_DIRS})
  endif()
endif()
