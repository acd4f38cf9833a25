// The entry point: sheets with no flags come back unchanged, the format
// attributes of the inputs, the failure paths, and the health summary. The
// entry point that takes its inputs over: the same results, and its inputs
// emptied (and freed) on every way out.
#include "pageprep/PagePrepKit.h"
#include "pageprep/PagePrepKitTaking.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "TestImages.h"
#include "pageprep/AttributeStore.h"
#include "pageprep/ImageRecord.h"
#include "pageprep/ModuleEntries.h"
#include "pageprep/OperationsText.h"

namespace {

std::string item(const std::string& key, const std::string& value) {
  return "_LoadSettingsFile_<PropertyName=\"" + key + "\" Value=\"" + value + "\">";
}

class PagePrepKitTest : public ::testing::TestWithParam<int32_t> {
 protected:
  void SetUp() override { init_page_prep_kit(nullptr); }
  void TearDown() override { shutdown_page_prep_kit(); }
};

TEST_P(PagePrepKitTest, SheetWithNoFlagsComesBackByteIdenticalOnBothSides) {
  const int32_t bits = GetParam();
  image_record front = make_pattern_image(bits, 37, 23, 300);
  image_record back = make_pattern_image(bits, 37, 23, 300);
  for (int32_t y = 0; y < back.height; ++y) back.rows[y][0] ^= 0x5A;
  image_record front_out{};
  image_record back_out{};
  char messages[64] = "";
  ASSERT_EQ(page_prep_kit("", messages, sizeof messages, &front, &front_out, nullptr, &back, &back_out, nullptr), 0);
  EXPECT_STREQ(messages, "");
  for (const auto& [in, out] : {std::pair{&front, &front_out}, std::pair{&back, &back_out}}) {
    ASSERT_NE(out->rows, nullptr);
    EXPECT_NE(out->pixels, in->pixels);
    EXPECT_EQ(out->width, in->width);
    EXPECT_EQ(out->height, in->height);
    EXPECT_EQ(out->bits_per_pixel, in->bits_per_pixel);
    EXPECT_EQ(out->samples_per_pixel, in->samples_per_pixel);
    EXPECT_EQ(out->bytes_per_row, in->bytes_per_row);
    EXPECT_EQ(out->x_dpi, 300);
    EXPECT_EQ(out->y_dpi, 300);
    EXPECT_EQ(pixel_bytes(*out), pixel_bytes(*in));
  }
  release_page_prep_kit_image(&front_out);
  release_page_prep_kit_image(&back_out);
  EXPECT_EQ(front_out.pixels, nullptr);
  EXPECT_EQ(front_out.rows, nullptr);
  free_image_record(&front);
  free_image_record(&back);
}

INSTANTIATE_TEST_SUITE_P(Depths, PagePrepKitTest, ::testing::Values(1, 8, 24));

// A module of the pipeline that records what the entry point put into the
// store before the modules run.
struct Seen {
  int32_t input_format = -1;
  int32_t inverted = -1;
  int32_t output_format = -1;
};

Seen inspect_store(int32_t image_bag) {
  Seen seen;
  get_attribute_int(image_bag, "input_image_color_format", kAttributeValue, &seen.input_format);
  get_attribute_int(image_bag, kInvertedBitonalKey, kAttributeValue, &seen.inverted);
  get_attribute_int(0, "output_image_color_format", kAttributeValue, &seen.output_format);
  return seen;
}

TEST(PagePrepKit, FormatAttributesOfTheInputs) {
  struct Case {
    int32_t bits;
    int32_t input_format;
    int32_t inverted;
    int32_t output_format;
  };
  for (const Case& c : {Case{1, 3, 1, 3}, Case{8, 2, -1, 2}, Case{24, 1, -1, 1}}) {
    image_record page = make_pattern_image(c.bits, 9, 4);
    image_record out{};
    image_record back_out{};
    char messages[8] = "";
    // The store still holds the call's names after it returns (only the
    // blocks are freed), so its attributes can be looked at.
    ASSERT_EQ(page_prep_kit("", messages, 8, &page, &out, nullptr, &page, &back_out, nullptr), 0);
    for (int32_t bag : {3, 4}) {
      const Seen seen = inspect_store(bag);
      EXPECT_EQ(seen.input_format, c.input_format) << c.bits;
      EXPECT_EQ(seen.inverted, c.inverted) << c.bits;
      EXPECT_EQ(seen.output_format, c.output_format) << c.bits;
    }
    release_page_prep_kit_image(&out);
    release_page_prep_kit_image(&back_out);
    free_image_record(&page);
  }
}

TEST(PagePrepKit, BadRotationNumberFailsBeforeAnythingElse) {
  image_record page = make_pattern_image(8, 9, 4);
  image_record out{};
  char messages[128] = "";
  EXPECT_EQ(page_prep_kit("_Do90DegreeRotation_5 _LoadSettingsFile_", messages, sizeof messages, &page, &out, nullptr,
                          nullptr, nullptr, nullptr),
            -9);
  EXPECT_STREQ(messages, "");
  EXPECT_EQ(out.rows, nullptr);
  free_image_record(&page);
}

TEST(PagePrepKit, WarningsGoToTheMessageBufferAndTheCallGoesOn) {
  image_record page = make_pattern_image(8, 9, 4);
  image_record out{};
  char messages[128] = "start";
  EXPECT_EQ(page_prep_kit("_LoadSettingsFile_", messages, sizeof messages, &page, &out, nullptr, nullptr, nullptr,
                          nullptr),
            0);
  EXPECT_STREQ(messages, "start\n   Warning: Problem with load settings filename\n");
  release_page_prep_kit_image(&out);
  free_image_record(&page);
}

// A settings file named in the operations text that is a link to an endless
// device is refused with the warning, and the call goes on.
TEST(PagePrepKit, SettingsFileThatIsNoRegularFileGivesTheWarning) {
  const std::string folder = fresh_folder("EndlessSettings");
  const std::string endless = folder + "/x.ini";
  ASSERT_EQ(symlink("/dev/zero", endless.c_str()), 0);
  image_record page = make_pattern_image(8, 9, 4);
  image_record out{};
  char messages[512] = "";
  const std::string operations = "_LoadSettingsFile_<" + endless + "> _LoadSettingsFile_<PropertyName=\"A.Int\" Value=\"1\">";
  EXPECT_EQ(page_prep_kit(operations.c_str(), messages, sizeof messages, &page, &out, nullptr, nullptr, nullptr,
                          nullptr),
            0);
  EXPECT_EQ(std::string(messages), "\n   Warning: Problem loading settings file " + endless + "\n");
  release_page_prep_kit_image(&out);
  free_image_record(&page);
}

TEST(PagePrepKit, BackWithoutRowsMakesTheCallOneSided) {
  image_record page = make_pattern_image(8, 9, 4);
  image_record back{};
  image_record out{};
  image_record back_out{};
  back_out.width = 77;
  char messages[8] = "";
  EXPECT_EQ(page_prep_kit("", messages, 8, &page, &out, nullptr, &back, &back_out, nullptr), 0);
  EXPECT_EQ(back_out.width, 77);
  EXPECT_EQ(back_out.rows, nullptr);
  int32_t duplex = -1;
  get_attribute_int(0, "scan_duplex", kAttributeValue, &duplex);
  EXPECT_EQ(duplex, -1);
  release_page_prep_kit_image(&out);
  free_image_record(&page);
}

TEST(PagePrepKit, InputsThatCannotBeReadAreRefused) {
  image_record page = make_pattern_image(8, 9, 4);
  image_record out{};
  char messages[8] = "";
  EXPECT_EQ(page_prep_kit("", messages, 8, nullptr, &out, nullptr, nullptr, nullptr, nullptr), -9);
  for (auto spoil : {+[](image_record& r) { r.bits_per_pixel = 16; }, +[](image_record& r) { r.bytes_per_row = 2; },
                     +[](image_record& r) { r.height = 0; }, +[](image_record& r) { r.samples_per_pixel = 3; }}) {
    image_record bad = page;
    spoil(bad);
    EXPECT_EQ(page_prep_kit("", messages, 8, &bad, &out, nullptr, nullptr, nullptr, nullptr), -9);
    EXPECT_EQ(page_prep_kit("", messages, 8, &page, &out, nullptr, &bad, &out, nullptr), -9);
  }
  EXPECT_EQ(out.rows, nullptr);
  free_image_record(&page);
}

// A bitonal input without padding bytes in its rows is read within them.
TEST(PagePrepKit, UnpaddedBitonalRowsAreReadWithinTheirBytes) {
  image_record page = make_pattern_image(1, 9, 3);
  page.bytes_per_row = 2;
  image_record out{};
  char messages[8] = "";
  ASSERT_EQ(page_prep_kit("", messages, 8, &page, &out, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(out.bytes_per_row, 4);
  for (int32_t y = 0; y < 3; ++y) {
    EXPECT_EQ(out.rows[y][0], page.rows[y][0]);
    EXPECT_EQ(out.rows[y][1], page.rows[y][1]);
    EXPECT_EQ(out.rows[y][2], 0);
  }
  release_page_prep_kit_image(&out);
  free_image_record(&page);
}

TEST(PagePrepKit, HealthSummary) {
  const std::string analysed = item("CHealth.Analysis_Done.Bool", "1") + item("CHealth.FoundHealthTarget.Bool", "1");
  const std::string scores = analysed + item("CHealth.Rollers.Int", "4") + item("CHealth.Uniformity.Int", "90") +
                             item("CHealth.Clarity.Int", "80") + item("CHealth.RollersMaxLineDist.Double", "2.25") +
                             item("CHealth.RollersAngleSpread.Double", "1.5") +
                             item("CHealth.RollersStretchSpread.Double", "0.5");
  struct Case {
    std::string ops;
    bool two_sided;
    std::string text;
  };
  const Case cases[] = {
      {"_DoHealthAnalysis_", false, "     HT not found "},
      {"_DoHealthAnalysis_", true, "     FRONT: HT not found      BACK:  HT not found "},
      {"_DoHealthAnalysis_" + scores, false,
       "     HT found, SCORES:  Rollers   4 ( Angle   1.50, Dist   2.25, Spread    0.50, Vert Stretch    0.00 )"
       "  Uniformity  90  Clarity  80"},
      {"_DoHealthAnalysis_" + analysed + item("CHealth.AnalysisStatus.Int", "5"), false,
       "     HT found, WARNING: Analysis NOT performed because  could not find all barcodes  DPI = 150 is too small"},
      {"_DoHealthAnalysis_" + analysed + item("CHealth.DataValidStatus.Int", "33155"), true,
       "     FRONT: HT found, WARNING: Data INVALID because:  No good data for rollers  Could not find lines  Binary image"
       "     BACK:  HT found, WARNING: Data INVALID because:  No good data for rollers  Could not find lines  Binary image"},
      {scores, false, ""},
  };
  for (const auto& c : cases) {
    image_record page = make_pattern_image(8, 9, 4, 150);
    image_record out{};
    image_record back_out{};
    char messages[1024] = "";
    ASSERT_EQ(page_prep_kit(c.ops.c_str(), messages, sizeof messages, &page, &out, nullptr,
                            c.two_sided ? &page : nullptr, &back_out, nullptr),
              0);
    EXPECT_EQ(std::string(messages), c.text) << c.ops;
    release_page_prep_kit_image(&out);
    release_page_prep_kit_image(&back_out);
    free_image_record(&page);
  }
}

}  // namespace

namespace {

// A stored page-detection record handed over as settings items reaches
// every stage through its one reader: a record that cannot describe the
// page (not finite, far outside the image's reach, or a page wholly beside
// the scan) ends the call with -9 and no page, never with a page painted
// over or a read outside the image; one within the image's reach is used.
// A stored quad's four corners at one coordinate, x or y: a page of no
// width there.
std::string beside(const std::string& quad, const std::string& axis, const std::string& value) {
  std::string items;
  for (const char* corner : {"TL", "TR", "BL", "BR"}) items += item("CSkwDet." + quad + corner + axis + ".Double", value);
  return items;
}

TEST(PagePrepKit, StoredRecordThatCannotDescribeThePageEndsTheCallWithoutAPage) {
  const std::string off = item("CSkwDet.PageDetection.Bool", "0");
  const std::string far_left = item("CSkwDet.PageTLX.Double", "-3000000") + item("CSkwDet.PageBLX.Double", "-3000000") +
                               item("CSkwDet.PageTRX.Double", "-2999000") + item("CSkwDet.PageBRX.Double", "-2999000");
  const std::string huge = item("CSkwDet.PageTLX.Double", "1e300") + item("CSkwDet.PageBRX.Double", "-1e300");
  const struct {
    std::string ops;
    int32_t expected;
  } cases[] = {
      {"_DoHoleFill_ " + off + far_left, -9},
      {"_DoBlankPageDetection_ " + off + huge, -9},
      {"_DoColorDetection_ " + off + huge, -9},
      {"_DoBleach " + off + huge + item("Color.BackgroundBleach.Enable", "1"), -9},
      {"_DoSkewCorrectionPage_ " + off + item("CSkwDet.Angle.Double", "nan"), -9},
      {"_DoSkewCorrectionPage_ " + off + item("CSkwDet.UsePageTLX.Double", "1e308") + item("CSkwDet.Angle.Double", "2"),
       -9},
      {"_DoSkewCorrectionPage_ " + off + item("CSkwDet.ShiftY.Double", "inf"), -9},
      {"_DoSkewCorrectionPage_ " + off + beside("UsePage", "X", "500000"), -9},
      {"_DoSkewCorrectionPage_ " + off + beside("UsePage", "Y", "-500") + item("CSkwDet.Angle.Double", "2"), -9},
      {"_DoHoleFill_ " + off + beside("Page", "X", "130"), -9},
      // A stored size of the scan does not move the page to use onto the
      // scan the deskew turns.
      {"_DoSkewCorrectionPage_ " + off + beside("UsePage", "X", "500000") + item("CSkwDet.Angle.Double", "2") +
           item("CSkewDetect.Width_No_Filler.Int", "600000"),
       -9},
      {"_DoHoleFill_ _DoColorDetection_ " + off + item("CSkwDet.PageTLX.Double", "-20"), 0},
      // A stage after the cut holds the cut page (here: no deskew ran); the
      // record's size of the scan says where its page lay.
      {"_DoBinarization_ " + off + item("CSkwCor.Enable", "0") + beside("Page", "X", "300") +
           beside("UsePage", "X", "300") + item("CSkewDetect.Width_No_Filler.Int", "400"),
       0},
  };
  for (const auto& c : cases) {
    init_page_prep_kit(nullptr);
    image_record page = make_pattern_image(24, 120, 90, 200);
    image_record out{};
    char messages[256] = "";
    EXPECT_EQ(page_prep_kit(c.ops.c_str(), messages, sizeof messages, &page, &out, nullptr, nullptr, nullptr, nullptr),
              c.expected)
        << c.ops;
    EXPECT_EQ(out.rows != nullptr, c.expected == 0) << c.ops;
    release_page_prep_kit_image(&out);
    free_image_record(&page);
    shutdown_page_prep_kit();
  }
}

// What one call gave: its result code, messages and output pages.
struct CallResult {
  int32_t result = 0;
  std::string messages;
  std::vector<std::vector<uint8_t>> pages;
  std::vector<int32_t> formats;  // width, height, bits, row bytes, dpi of each page
};

void keep_output(image_record* out, CallResult* call) {
  if (out->rows == nullptr) return;
  call->pages.push_back(pixel_bytes(*out));
  for (int32_t v : {out->width, out->height, out->bits_per_pixel, out->bytes_per_row, out->x_dpi, out->y_dpi}) {
    call->formats.push_back(v);
  }
  release_page_prep_kit_image(out);
}

// A sheet of the given depth, its back a variant of the front.
void make_sheet(int32_t bits, image_record* front, image_record* back) {
  *front = make_pattern_image(bits, 37, 23, 300);
  *back = make_pattern_image(bits, 37, 23, 300);
  for (int32_t y = 0; y < back->height; ++y) back->rows[y][1] ^= 0x3C;
}

TEST(PagePrepKitTakingInputs, GivesWhatTheExportedEntryPointGivesAndEmptiesItsInputs) {
  const char* const operations[] = {"", "_Do90DegreeRotation_1", "_Do90DegreeRotation_2 _DoBinarization_",
                                    "_DoBinarization_ _DoBlankPageDetection_", "_Do90DegreeRotation_7"};
  for (const int32_t bits : {1, 8, 24}) {
    for (const char* text : operations) {
      for (const bool two_sided : {false, true}) {
        const std::string label = std::to_string(bits) + " bits, " + (two_sided ? "two sides, " : "one side, ") + text;
        image_record front, back;
        make_sheet(bits, &front, &back);
        CallResult exported, taking;
        {
          image_record out{}, back_out{};
          char messages[256] = "";
          exported.result = page_prep_kit(text, messages, sizeof messages, &front, &out, nullptr,
                                          two_sided ? &back : nullptr, &back_out, nullptr);
          exported.messages = messages;
          keep_output(&out, &exported);
          keep_output(&back_out, &exported);
        }
        {
          image_record out{}, back_out{};
          char messages[256] = "";
          taking.result = page_prep_kit_taking_inputs(text, messages, sizeof messages, &front, &out,
                                                      two_sided ? &back : nullptr, &back_out);
          taking.messages = messages;
          keep_output(&out, &taking);
          keep_output(&back_out, &taking);
        }
        EXPECT_EQ(taking.result, exported.result) << label;
        EXPECT_EQ(taking.messages, exported.messages) << label;
        EXPECT_EQ(taking.formats, exported.formats) << label;
        EXPECT_EQ(taking.pages, exported.pages) << label;
        // The inputs are the library's now; their format fields stay.
        EXPECT_EQ(front.pixels, nullptr) << label;
        EXPECT_EQ(front.rows, nullptr) << label;
        EXPECT_EQ(front.width, 37) << label;
        EXPECT_EQ(back.rows == nullptr, two_sided) << label;
        free_image_record(&back);
      }
    }
  }
}

// Inputs that cannot be read are refused as by page_prep_kit, and freed
// all the same (the leak check of the sanitizer build would see them
// otherwise): the caller is left with nothing to free.
TEST(PagePrepKitTakingInputs, RefusedInputsAreFreedToo) {
  for (auto spoil : {+[](image_record& r) { r.bits_per_pixel = 16; }, +[](image_record& r) { r.height = 0; },
                     +[](image_record& r) { r.samples_per_pixel = 3; }}) {
    for (const bool spoil_back : {false, true}) {
      image_record front, back;
      make_sheet(8, &front, &back);
      spoil(spoil_back ? back : front);
      image_record out{}, back_out{};
      char messages[8] = "";
      EXPECT_EQ(page_prep_kit_taking_inputs("", messages, sizeof messages, &front, &out, &back, &back_out), -9);
      EXPECT_EQ(front.pixels, nullptr);
      EXPECT_EQ(front.rows, nullptr);
      EXPECT_EQ(back.pixels, nullptr);
      EXPECT_EQ(back.rows, nullptr);
      EXPECT_EQ(out.rows, nullptr);
      EXPECT_EQ(back_out.rows, nullptr);
    }
  }
  image_record out{};
  char messages[8] = "";
  EXPECT_EQ(page_prep_kit_taking_inputs("", messages, sizeof messages, nullptr, &out, nullptr, nullptr), -9);
}

}  // namespace
