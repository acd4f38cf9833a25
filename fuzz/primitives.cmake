# The image primitives: small images and parameters made from fuzz bytes.
tarn_fuzz(image_primitives SOURCES ${CMAKE_CURRENT_LIST_DIR}/image_primitives.cpp DEPS PagePrepImage)
