# The advanced zone locator's definition stream (Save and Load of 10, 100
# and 1000 zones) and the profile merge of an import into a project of 200
# profiles. No open library reads this format, so there is no peer.
tarn_benchmark(AdvZoneLocBench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/AdvZoneLocBench.cpp
  DEPS TarnAdvZoneLoc CvnFR2 CvnOMR2)
