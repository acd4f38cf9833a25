# The project file and form definition readers.
tarn_fuzz(project_file SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/project_file.cpp DEPS TarnCore TarnTestPlugins)
tarn_fuzz(form_definition SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/form_definition.cpp DEPS TarnCore TarnTestPlugins)
