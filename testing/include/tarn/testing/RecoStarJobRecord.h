// Reading the job records that the stand-in RecoStar engine writes, one per
// run (format: outside/recostar/include/tarn/recostar_standin/StandIn.h).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tarn::testing {

struct RecoStarImage {
  int32_t width = 0, height = 0, bitsPerPixel = 0, xResolution = 0, yResolution = 0;
  int32_t flags = 0, colorType = 0, bytesPerRow = 0;
  uint32_t pixelSum = 0;
};

struct RecoStarRun {
  int number = 0;
  std::optional<RecoStarImage> image;
  std::map<std::string, std::string> objects;  // path -> class
  std::map<std::string, std::string> params;   // path -> value
  std::map<std::string, std::string> paramClasses;  // path -> class
  std::map<std::string, std::array<int32_t, 5>> zones;
  std::vector<std::string> paths;  // every path in the order of the record
};

// The runs recorded in the file, in order; empty when there is none.
std::vector<RecoStarRun> ReadRecoStarJobs(const std::filesystem::path& path);

}  // namespace tarn::testing
