# The orientation stage's user model file reader, with the loaded model run
# through the stage's scoring.
tarn_fuzz(orientation_user_model SOURCES ${CMAKE_CURRENT_LIST_DIR}/orientation_user_model.cpp
  DEPS PagePrepOrientation)
