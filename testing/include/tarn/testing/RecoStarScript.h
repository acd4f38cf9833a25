// Writing the script that the stand-in RecoStar engine follows in its next
// run (format: outside/recostar/include/tarn/recostar_standin/StandIn.h), and
// naming it and the job record file in the environment.
#pragma once

#include <filesystem>
#include <string>

namespace tarn::testing {

class RecoStarScript {
 public:
  RecoStarScript& Orientation(int degrees);
  RecoStarScript& Block(bool skip = false);
  RecoStarScript& Line();
  RecoStarScript& Word(int kind = 0);
  // A character with its box as an origin and two edge vectors.
  RecoStarScript& Char(char16_t code, int x, int y, int dx1, int dy1, int dx2, int dy2,
                       int confidence, bool rejected = false);
  // A character with an upright box of the given size.
  RecoStarScript& Rect(char16_t code, int left, int top, int width, int height, int confidence,
                       bool rejected = false);
  RecoStarScript& Alt(char16_t code, int confidence);
  RecoStarScript& Fail(const std::string& step, int id = 4, const std::string& text = "");
  RecoStarScript& Message(int category, int id, const std::string& text);
  RecoStarScript& NoResult();
  RecoStarScript& Country(const std::string& name, int type, int codePage,
                          const std::string& languages);
  RecoStarScript& Incompatible(const std::string& first, const std::string& second);
  // Any statement as it stands.
  RecoStarScript& Raw(const std::string& line);

  const std::string& Text() const { return text_; }

  // Writes the script to `path` and names it for the engine.
  void Install(const std::filesystem::path& path) const;

 private:
  std::string text_;
};

// Names the job record file for the engine and empties it.
void RecordRecoStarJobs(const std::filesystem::path& path);

// The engine folder below CommonProgramFiles (native path).
std::filesystem::path RecoStarEngineFolder();

}  // namespace tarn::testing
