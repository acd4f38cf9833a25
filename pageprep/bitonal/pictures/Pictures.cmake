# The picture-region detection of the bitonal conversion: its sources join
# PagePrepBitonal, its tests are a program of their own.
target_sources(PagePrepBitonal PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/PictureDetection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ColorClustering.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BlockColors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RegionGrid.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RegionEdges.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MaskEdges.cpp)
target_include_directories(PagePrepBitonal PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)

tarn_test(PagePrepPictureTests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/PictureTestPages.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/ColorClusteringTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/BlockColorsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/RegionGridTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/RegionEdgesTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/MaskEdgesTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/PictureDetectionTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/PicturePagesTest.cpp
  DEPS PagePrepBitonal TarnTestBase)
target_compile_definitions(PagePrepPictureTests PRIVATE
  PICTURE_PAGES_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/tools/picture_pages.py")
