# The COM runtime's readers of outside input: the registry file, and the
# arguments that Invoke converts for the four CvnRecoStar2 classes.
tarn_fuzz(com_registry_file SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/com_registry_file.cpp DEPS TarnPlatform)
tarn_fuzz(com_dispatch SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/com_dispatch.cpp DEPS CvnRecoStar2 TarnCore TarnPlatform)
