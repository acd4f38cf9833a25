/*
 * Parses a line-based job record into a list of runs. A "run" line opens a new entry, and the
 * lines after it fill that entry according to their first word; unknown words are skipped.
 */
#include "tarn/testing/RecoStarJobRecord.h"

#include <fstream>
#include <sstream>

namespace tarn::testing {

// A file that cannot be opened gives an empty list, as the first getline fails.
std::vector<RecoStarRun> ReadRecoStarJobs(const std::filesystem::path& path) {
  std::vector<RecoStarRun> runs;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string keyword;
    words >> keyword;
    if (keyword == "run") {
      runs.emplace_back();
      words >> runs.back().number;
      continue;
    }
    // Lines ahead of the first "run" have no entry to go to.
    if (runs.empty()) continue;
    RecoStarRun& run = runs.back();
    if (keyword == "image") {
      RecoStarImage image;
      words >> image.width >> image.height >> image.bitsPerPixel >> image.xResolution >>
          image.yResolution >> image.flags >> image.colorType >> image.bytesPerRow >> image.pixelSum;
      run.image = image;
    } else if (keyword == "object") {
      std::string p, cls;
      words >> p >> cls;
      run.objects[p] = cls;
      run.paths.push_back(p);
    } else if (keyword == "param") {
      std::string p, cls;
      words >> p >> cls;
      std::string value;
      std::getline(words, value);
      // Only the separating space is dropped, so a value keeps its inner spaces.
      if (!value.empty() && value.front() == ' ') value.erase(0, 1);
      run.params[p] = value;
      run.paramClasses[p] = cls;
      run.paths.push_back(p);
    } else if (keyword == "zone") {
      std::string p;
      words >> p;
      // Numbers missing at the end of the line stay 0.
      std::array<int32_t, 5> values{};
      for (int32_t& v : values) words >> v;
      run.zones[p] = values;
      run.paths.push_back(p);
    }
  }
  return runs;
}

}  // namespace tarn::testing
