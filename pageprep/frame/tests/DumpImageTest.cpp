// The debug image dump: switch, file names and sheet numbers, both sides,
// truncation of uniform bottom rows, and an unwritable folder.
#include "pageprep/DumpImage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "TestImages.h"
#include "pageprep/AttributeStore.h"
#include "pageprep/ImageRecord.h"
#include "pageprep/PagePrepKit.h"

namespace {

// A set makes the comparison independent of the order in which the directory is listed. Folders
// below are named but not entered.
std::set<std::string> files_in(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// The height field starts at byte 22, low byte first. Its three lower bytes are enough for the
// small pages used here.
uint32_t bitmap_height(const std::string& file) {
  return static_cast<uint8_t>(file[22]) | static_cast<uint8_t>(file[23]) << 8 | static_cast<uint8_t>(file[24]) << 16;
}

class DumpImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder is named after the running test, so sheet numbers found in one test's folder do
    // not affect another.
    folder_ = fresh_folder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    clear_attribute_store();
  }
  void TearDown() override { clear_attribute_store(); }

  // Runs one sheet through page_prep_kit with the dump switched on.
  int32_t run_sheet(image_record* front, image_record* back, const std::string& extra = "") {
    // The extra settings follow the switch in the same operations text, so a test can add a
    // folder, a model name or a truncation setting.
    const std::string ops = "_LoadSettingsFile_<PropertyName=\"CDumpImg.dump_src_images\" Value=\"1\">" + extra;
    image_record front_out{};
    image_record back_out{};
    char messages[512] = "";
    const int32_t result =
        page_prep_kit(ops.c_str(), messages, sizeof messages, front, &front_out, nullptr, back, &back_out, nullptr);
    // The outputs start zeroed and are released whatever the result, because one test expects the
    // run to fail.
    release_page_prep_kit_image(&front_out);
    release_page_prep_kit_image(&back_out);
    return result;
  }
  // The slash at the end is needed because the folder is put straight in front of the file name.
  std::string folder_item() const {
    return "_LoadSettingsFile_<PropertyName=\"CDumpImg.dumped_image_path.Str\" Value=\"" + folder_ + "/\">";
  }

  std::string folder_;
};

TEST_F(DumpImageTest, OffWritesNothing) {
  image_record page = make_pattern_image(8, 20, 10);
  image_record out{};
  char messages[16] = "";
  // A folder is named but the dump switch is not set, so an empty folder shows that the switch
  // alone decides.
  const std::string ops = folder_item();
  ASSERT_EQ(page_prep_kit(ops.c_str(), messages, 16, &page, &out, nullptr, nullptr, nullptr, nullptr), 0);
  release_page_prep_kit_image(&out);
  EXPECT_TRUE(files_in(folder_).empty());
  free_image_record(&page);
}

// The default folder is the root of drive C, which is made when missing.
TEST_F(DumpImageTest, DefaultNamesBelowTheDriveRootAndNextSheetNumber) {
  folder_ += "/drive_c";
  // This maps the Windows drive onto a folder that does not exist yet, so the dump has to create
  // it before it can write.
  setenv("TARN_DRIVE_ROOT", folder_.c_str(), 1);
  image_record page = make_pattern_image(1, 64, 16, 300);
  ASSERT_EQ(run_sheet(&page, nullptr), 0);
  // The second run finds the file with number 00000 and takes 00001, so the first sheet is not
  // overwritten.
  ASSERT_EQ(run_sheet(&page, nullptr), 0);
  const std::set<std::string> expected = {"ScannerNameNum_bw_300.00000a.bmp", "ScannerNameNum_bw_300.00001a.bmp"};
  std::set<std::string> found;
  // The search is recursive so that the test does not depend on where the drive's folder lies
  // below the mapped root.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_)) {
    if (entry.is_regular_file()) found.insert(entry.path().filename().string());
  }
  EXPECT_EQ(found, expected);
  free_image_record(&page);
}

TEST_F(DumpImageTest, BothSidesShareTheSheetNumber) {
  // 41 is the highest number in a name that fits, so the next sheet is 42. "0004x" is not a
  // number, and the 99 belongs to a .txt file; if that one counted, the sheet would become 100.
  write_file(folder_ + "/ScannerNameNum_gr_200.00041a.bmp", "");
  write_file(folder_ + "/ScannerNameNum_gr_200.0004xa.bmp", "");  // does not follow the pattern
  write_file(folder_ + "/ScannerNameNum_gr_200.00099a.txt", "");
  image_record front = make_pattern_image(8, 20, 10, 200);
  image_record back = make_pattern_image(8, 20, 10, 200);
  ASSERT_EQ(run_sheet(&front, &back, folder_item()), 0);
  const std::set<std::string> names = files_in(folder_);
  EXPECT_TRUE(names.count("ScannerNameNum_gr_200.00042a.bmp"));
  EXPECT_TRUE(names.count("ScannerNameNum_gr_200.00042b.bmp"));
  // The 3 files placed beforehand plus one for each side.
  EXPECT_EQ(names.size(), 5u);
  free_image_record(&front);
  free_image_record(&back);
}

TEST_F(DumpImageTest, ScannerModelIsCleanedForTheFileName) {
  image_record page = make_pattern_image(24, 20, 10, 150);
  ASSERT_EQ(run_sheet(&page, nullptr,
                      folder_item() + "_LoadSettingsFile_<PropertyName=\"scan_model.Str\" Value=\"Fast/Scan 9|x\">"),
            0);
  // The slash and the bar become "-" and the space becomes "_", so the model name can neither open
  // a subfolder nor hold characters that Windows refuses. A 24-bit page is marked "co".
  EXPECT_EQ(files_in(folder_), std::set<std::string>{"Fast-Scan_9-x_co_150.00000a.bmp"});
  free_image_record(&page);
}

TEST_F(DumpImageTest, UniformBottomRowsAreCutWhenTruncating) {
  image_record page = make_pattern_image(8, 20, 130, 300);
  // Rows 30 to 129 are filled with one value, so the first dump keeps the 30 patterned rows above
  // them.
  for (int32_t y = 30; y < 130; ++y) {
    for (int32_t x = 0; x < 20; ++x) page.rows[y][x] = 200;
  }
  page.rows[129][0] = 200;
  ASSERT_EQ(run_sheet(&page, nullptr, folder_item()), 0);
  EXPECT_EQ(bitmap_height(read_file(folder_ + "/ScannerNameNum_gr_300.00000a.bmp")), 30u);
  // Truncation is on unless it is switched off. This dump goes to sheet 1, as sheet 0 is already
  // there, and keeps the full 130 rows.
  ASSERT_EQ(run_sheet(&page, nullptr,
                      folder_item() + "_LoadSettingsFile_<PropertyName=\"CDumpImg.truncate_bottom\" Value=\"0\">"),
            0);
  EXPECT_EQ(bitmap_height(read_file(folder_ + "/ScannerNameNum_gr_300.00001a.bmp")), 130u);
  free_image_record(&page);
}

TEST_F(DumpImageTest, TruncateBottomRules) {
  image_record gray = make_filled_image(8, 8, 5, 9);
  truncate_bottom(&gray);
  EXPECT_EQ(gray.height, 1);  // all uniform: one row remains
  free_image_record(&gray);
  image_record bitonal = make_filled_image(1, 12, 4, 0xFF);
  bitonal.rows[1][1] = 0x00;  // beyond the whole bytes (12 / 8 = 1): not looked at
  truncate_bottom(&bitonal);
  EXPECT_EQ(bitonal.height, 1);
  // Truncating lowers just the height and leaves the rows in place, so setting it back restores
  // the image for the next case.
  bitonal.height = 4;
  // 0x7F differs from the 0xFF below in its first pixel, so the cut stops there: row 3 goes, and
  // rows 0 to 2 remain.
  bitonal.rows[2][0] = 0x7F;
  truncate_bottom(&bitonal);
  EXPECT_EQ(bitonal.height, 3);
  free_image_record(&bitonal);
}

TEST_F(DumpImageTest, UnwritableFolderStopsTheSheet) {
  image_record page = make_pattern_image(8, 20, 10);
  const std::string ops =
      "_LoadSettingsFile_<PropertyName=\"CDumpImg.dumped_image_path.Str\" Value=\"" + folder_ + "/no/such/\">";
  // The folder is not created here, unlike the root of a drive, and the failed dump becomes the
  // result of the whole run.
  EXPECT_EQ(run_sheet(&page, nullptr, ops), -183);
  free_image_record(&page);
}

TEST_F(DumpImageTest, FileNameParts) {
  // The settings are filled in by hand, so the name can be checked without the store and without a
  // dump.
  dump_settings settings{};
  std::snprintf(settings.folder, kDumpTextSize, "C:\\");
  std::snprintf(settings.scanner_model, kDumpTextSize, "ScannerNameNum");
  image_record image{};
  image.bits_per_pixel = 8;
  image.x_dpi = 300;
  int32_t sheet = 7;
  std::string name;
  // Side 1 gives the letter "a" and side 0 gives "b". 8 bits become "gr" and 1 bit "bw", the
  // resolution is padded to three digits (75 becomes 075) and the sheet to five (7 becomes 00007).
  build_dump_file_name(settings, 1, image, &sheet, &name);
  EXPECT_EQ(name, "C:\\ScannerNameNum_gr_300.00007a.bmp");
  image.bits_per_pixel = 1;
  image.x_dpi = 75;
  // The sheet number is passed on unchanged from the front, which is how both sides come to share
  // it.
  build_dump_file_name(settings, 0, image, &sheet, &name);
  EXPECT_EQ(name, "C:\\ScannerNameNum_bw_075.00007b.bmp");
}

}  // namespace
