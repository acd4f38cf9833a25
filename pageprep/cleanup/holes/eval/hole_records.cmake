# hole_records: the evaluation tool of the punched-page batch
# (punched_batch.py). It links the frame's static library, whose store still
# holds a sheet's attributes after the call, to print the stored hole records.
tarn_program(hole_records
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/hole_records.cpp
  DEPS PagePrepFrame PagePrepPageFiles TarnToolConventions
  SUMMARY "run a page through the pipeline and print its stored hole records")
