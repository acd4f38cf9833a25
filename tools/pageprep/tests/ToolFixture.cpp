// The shared pieces of the pageprep program tests; see ToolFixture.h.
#include "ToolFixture.h"

#include <filesystem>

#include "tarn/platform/Text.h"

namespace pageprep_tool::testing {

namespace fs = std::filesystem;

std::wstring wide(const std::string& text) { return tarn::platform::FromUtf8(text); }

std::string read_file(const std::string& path) { return tarn::tools::testing::ReadFile(path); }

// The caller owns the returned image and must Release it.
Tarn::Image* grey_scan(uint32_t width, uint32_t height, int shade) {
  Tarn::Image* image = Tarn::Image::Create();
  image->CreateGrayImage(width, height, 100, 100);
  for (uint32_t y = 0; y < height; ++y) {
    unsigned char* row = image->GetRow(y);
    for (uint32_t x = 0; x < width; ++x) {
      // Strict bounds: at 200 by 260 the sheet covers x 21 to 179 and y 27 to 233.
      const bool sheet = x > width / 10 && x < width * 9 / 10 && y > height / 10 && y < height * 9 / 10;
      // Bars are six rows tall and repeat every 24 rows, such as y 48 to 53, then 72 to 77.
      const bool bar = sheet && x > width / 5 && x < width * 4 / 5 && (y / 6) % 4 == 0;
      row[x] = static_cast<unsigned char>(!sheet ? 30 : bar ? 20 : shade);
    }
  }
  return image;
}

void save_grey(const std::string& path, uint32_t width, uint32_t height, int shade) {
  // Lets a test save to a subfolder such as a/x.png without making it first.
  fs::create_directories(fs::path(path).parent_path());
  Tarn::Image* image = grey_scan(width, height, shade);
  image->Save(wide(path));
  image->Release();
}

int32_t pages_of(const std::string& path) { return Tarn::Image::GetPageCountOfFile(wide(path)); }

size_t count_of(const std::string& text, const std::string& piece) {
  size_t n = 0;
  // Resuming one character after each match counts overlaps too: "aa" is found twice in "aaa".
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

void PagePrepProcess::SetUp() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // The suite is not part of the path, so test names must differ across suites sharing this
  // fixture.
  folder_ = (fs::path(PAGEPREP_TEST_FOLDER) / "process" / info->name()).string();
  capture_ = folder_ + ".output";
  for (const std::string& folder : {folder_, capture_}) {
    // Results left by an earlier run would otherwise make the tool refuse to write.
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
}

tarn::tools::testing::ToolRun PagePrepProcess::run_tool(const std::string& arguments) const {
  // Arguments reach the shell unquoted, so callers quote names and operations themselves.
  return tarn::tools::testing::RunCommand("'" + std::string(PAGEPREP_TOOL) + "' " + arguments, capture_, folder_);
}

}  // namespace pageprep_tool::testing
