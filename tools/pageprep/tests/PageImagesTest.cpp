// The pageprep tool: page files in and out through the host's image files,
// and the program itself on the repository's sample page.
#include "pageprep/PageImages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tarn/Image.h"
#include "tarn/platform/Text.h"

namespace {

using pageprep_tool::PageList;

std::string folder_for(const std::string& name) {
  const std::filesystem::path folder = std::filesystem::path(PAGEPREP_TEST_FOLDER) / name;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder.string();
}

std::wstring wide(const std::string& text) { return tarn::platform::FromUtf8(text); }

// A two-page bitonal G4 TIFF and a colour PNG, read into records in the
// library's layout (set bit white; blue, green, red) and written back.
TEST(PageImages, BitonalTiffPagesAndColourPngRoundTrip) {
  const std::string folder = folder_for("RoundTrip");
  Tarn::Image* first = Tarn::Image::Create();
  first->CreateBinaryImage(19, 7, 200, 200);
  first->SetPixel(3, 2, 1);  // black
  Tarn::Image* second = Tarn::Image::Create();
  second->CreateBinaryImage(19, 7, 200, 200);
  second->SetPixel(18, 6, 1);
  const std::string tiff = folder + "/pages.tif";
  Tarn::Image::SaveTiffPages(wide(tiff), {first, second});

  PageList pages;
  std::string error;
  ASSERT_TRUE(pageprep_tool::read_pages(tiff, &pages, &error)) << error;
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].bits_per_pixel, 1);
  EXPECT_EQ(pages[0].bytes_per_row, 4);
  EXPECT_EQ(pages[0].x_dpi, 200);
  EXPECT_EQ(pages[0].rows[2][0], 0xEF);  // pixel 3 black, the rest white
  EXPECT_EQ(pages[1].rows[6][2] & 0xE0, 0xC0);

  const std::string copy = folder + "/copy.tif";
  ASSERT_TRUE(pageprep_tool::write_pages(copy, {&pages[0], &pages[1]}, &error)) << error;
  EXPECT_EQ(Tarn::Image::GetPageCountOfFile(wide(copy)), 2);
  Tarn::Image* back = Tarn::Image::Create();
  back->Load(wide(copy), 1);
  EXPECT_EQ(back->GetPixel(18, 6), 1);
  EXPECT_EQ(back->GetPixel(17, 6), 0);
  back->Release();

  Tarn::Image* colour = Tarn::Image::Create();
  colour->CreateColorImage(5, 3, 96, 96);
  colour->SetPixel(1, 1, 0x102030);
  const std::string png = folder + "/colour.png";
  colour->Save(wide(png));
  PageList colours;
  ASSERT_TRUE(pageprep_tool::read_pages(png, &colours, &error)) << error;
  EXPECT_EQ(colours[0].bits_per_pixel, 24);
  EXPECT_EQ(colours[0].rows[1][3], 0x30);  // blue first
  EXPECT_EQ(colours[0].rows[1][5], 0x10);
  const std::string png_copy = folder + "/colour_copy.png";
  ASSERT_TRUE(pageprep_tool::write_pages(png_copy, {&colours[0]}, &error)) << error;
  Tarn::Image* reread = Tarn::Image::Create();
  reread->Load(wide(png_copy));
  EXPECT_EQ(reread->GetPixel(1, 1), 0x102030);
  reread->Release();
  colour->Release();
  first->Release();
  second->Release();
}

TEST(PageImages, UnreadableFilesGiveAReason) {
  PageList pages;
  std::string error;
  EXPECT_FALSE(pageprep_tool::read_pages(folder_for("Missing") + "/none.png", &pages, &error));
  EXPECT_FALSE(error.empty());
}

// The program on the sample page that the repository ships: with no flags
// the result is the page itself.
TEST(PagePrepTool, ProcessesTheSamplePage) {
  const std::string folder = folder_for("SamplePage");
  const std::string sample = PAGEPREP_SAMPLE_PAGE;
  const std::string tool = PAGEPREP_TOOL;
  const std::string command = "'" + tool + "' --write-unchanged -o '" + folder + "' '" + sample + "' > '" + folder + "/log.txt'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  Tarn::Image* in = Tarn::Image::Create();
  in->Load(wide(sample));
  Tarn::Image* out = Tarn::Image::Create();
  out->Load(wide(folder + "/sample_page.png"));
  ASSERT_EQ(out->GetImageWidth(), in->GetImageWidth());
  ASSERT_EQ(out->GetImageHeight(), in->GetImageHeight());
  EXPECT_EQ(out->GetXResolution(), in->GetXResolution());
  for (uint32_t y = 0; y < in->GetImageHeight(); y += 7) {
    for (uint32_t x = 0; x < in->GetImageWidth(); x += 5) {
      ASSERT_EQ(out->GetPixel(static_cast<int32_t>(x), static_cast<int32_t>(y)),
                in->GetPixel(static_cast<int32_t>(x), static_cast<int32_t>(y)));
    }
  }
  in->Release();
  out->Release();
  // A failing page gives exit status 1 and the result code with its meaning.
  const std::string failing = "'" + tool + "' --ops _Do90DegreeRotation_9 -o '" + folder + "' '" + sample + "' > '" +
                              folder + "/fail.txt'";
  const int status = std::system(failing.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
}

// A two-sided sheet writes the back beside the front; a multi-page front
// with a back is refused rather than pairing every page with one back.
TEST(PagePrepTool, TwoSidedSheets) {
  const std::string folder = folder_for("TwoSided");
  const std::string sample = PAGEPREP_SAMPLE_PAGE;
  const std::string tool = PAGEPREP_TOOL;
  const std::string sheet = "'" + tool + "' --write-unchanged -o '" + folder + "' --back '" + sample + "' '" + sample + "' > '" +
                            folder + "/log.txt'";
  ASSERT_EQ(std::system(sheet.c_str()), 0);
  EXPECT_TRUE(std::filesystem::exists(folder + "/sample_page.png"));
  EXPECT_TRUE(std::filesystem::exists(folder + "/sample_page_back.png"));

  Tarn::Image* page = Tarn::Image::Create();
  page->CreateBinaryImage(16, 4, 200, 200);
  const std::string tiff = folder + "/two_pages.tif";
  Tarn::Image::SaveTiffPages(wide(tiff), {page, page});
  page->Release();
  const std::string refused = "'" + tool + "' -o '" + folder + "/out' --back '" + tiff + "' '" + tiff + "' > '" +
                              folder + "/refused.txt'";
  const int status = std::system(refused.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
  EXPECT_FALSE(std::filesystem::exists(folder + "/out/two_pages.tif"));
}

}  // namespace
