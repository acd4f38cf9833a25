# The picture-region detection on a colour A4 page at 150, 300 and 600 dpi,
# beside Leptonica's pixGetRegionsBinary when found.
tarn_benchmark(PictureRegionsBench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PictureRegionsBench.cpp
  DEPS PagePrepBitonal)
pageprep_bench_peers(PictureRegionsBench)
