# The document XML reader and the image file loader, one target per format.
tarn_fuzz(xdoc_reader SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/xdoc_reader.cpp DEPS TarnCore)
foreach(format tiff png jpeg bmp)
  tarn_fuzz(image_${format}
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/image_${format}.cpp ${CMAKE_CURRENT_SOURCE_DIR}/image_loader.cpp
    DEPS TarnCore)
endforeach()
