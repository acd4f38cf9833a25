// Text pages through the library: turned pages come out upright with
// "_Do90DegreeRotation_4", simplex and duplex, dark on light and light on
// dark; the stage's frame writes its keys and done flags. The pages are
// rendered by the training material's own script (python3-pil and the
// Debian fonts the test command installs) into a folder of the test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "PbmPage.h"
#include "SamePixels.h"
#include "pageprep/AttributeStore.h"
#include "pageprep/ImageRecord.h"
#include "pageprep/OrientationModule.h"
#include "pageprep/PagePrepKit.h"
#include "pageprep/QuarterTurn.h"
#include "pageprep/RunLists.h"
#include "pageprep/TextComponents.h"

namespace {

const std::string kFolder = ORIENTATION_TEST_FOLDER;

using orientation_tool::read_pbm;
using orientation_test::same_pixels;

class Page {
 public:
  Page() { init_image_record(&record); }
  ~Page() { free_image_record(&record); }
  Page(const Page&) = delete;
  Page& operator=(const Page&) = delete;
  image_record record;
};

// The upright page, turned so that `turns` quarter turns of the rotation
// module make it upright again, optionally inverted.
void turned_page(const Page& upright, int32_t turns, bool invert, Page* out) {
  ASSERT_EQ(rotate_image_quarter_turns(upright.record, &out->record, (4 - turns) % 4), 0);
  if (invert)
    for (int32_t y = 0; y < out->record.height; ++y)
      for (int32_t i = 0; i < out->record.bytes_per_row; ++i) out->record.rows[y][i] = ~out->record.rows[y][i];
}

void invert_in_place(image_record* image) {
  for (int32_t y = 0; y < image->height; ++y)
    for (int32_t i = 0; i < image->bytes_per_row; ++i) image->rows[y][i] = ~image->rows[y][i];
}

class OrientationPages : public ::testing::Test {
 protected:
  // Each test runs in its own process and several may render at once: the
  // script renames every finished page into place and writes latin_200
  // last, so its presence means both pages are whole.
  static void SetUpTestSuite() {
    if (!std::filesystem::exists(kFolder + "/latin_200.pbm")) {
      const std::string command = std::string("/usr/bin/python3 ") + ORIENTATION_PAGE_SCRIPT + " " + kFolder;
      ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
  }
  void SetUp() override {
    ASSERT_TRUE(read_pbm(kFolder + "/latin_300.pbm", 300, &page300.record));
    ASSERT_TRUE(read_pbm(kFolder + "/latin_200.pbm", 200, &page200.record));
    init_page_prep_kit(nullptr);
  }
  void TearDown() override {
    release_page_prep_kit_image(&front_out);
    release_page_prep_kit_image(&back_out);
    shutdown_page_prep_kit();
  }
  int32_t run(const std::string& ops, const image_record& front, const image_record* back = nullptr) {
    release_page_prep_kit_image(&front_out);
    release_page_prep_kit_image(&back_out);
    return page_prep_kit(ops.c_str(), messages, sizeof messages, &front, &front_out, nullptr, back,
                         back != nullptr ? &back_out : nullptr, nullptr);
  }
  Page page300, page200;
  image_record front_out{};
  image_record back_out{};
  char messages[512] = "";
};

TEST_F(OrientationPages, SimplexPagesComeOutUprightInBothPolarities) {
  for (const Page* upright : {&page300, &page200})
    for (bool invert : {false, true})
      for (int32_t turns = 0; turns < 4; ++turns) {
        Page in;
        turned_page(*upright, turns, invert, &in);
        ASSERT_EQ(run("_Do90DegreeRotation_4", in.record), 0) << messages;
        if (invert) invert_in_place(&front_out);
        EXPECT_TRUE(same_pixels(front_out, upright->record))
            << "dpi " << upright->record.x_dpi << " turns " << turns << " inverted " << invert;
      }
}

TEST_F(OrientationPages, DuplexSheetsComeOutUprightAndAnUnsureSideBorrows) {
  for (int32_t turns = 0; turns < 4; ++turns) {
    // The back of a sheet turned by k is seen turned by 4 - k.
    Page front, back;
    turned_page(page300, turns, false, &front);
    turned_page(page200, (4 - turns) % 4, false, &back);
    ASSERT_EQ(run("_Do90DegreeRotation_4", front.record, &back.record), 0) << messages;
    EXPECT_TRUE(same_pixels(front_out, page300.record)) << turns;
    EXPECT_TRUE(same_pixels(back_out, page200.record)) << turns;
    // A blank back takes the front's answer, mirrored.
    Page blank;
    ASSERT_EQ(create_image_like(back.record, &blank.record, 1, 0xFF), 0);
    ASSERT_EQ(run("_Do90DegreeRotation_4", front.record, &blank.record), 0) << messages;
    EXPECT_TRUE(same_pixels(front_out, page300.record)) << turns;
    EXPECT_EQ(back_out.width, turns % 2 ? blank.record.height : blank.record.width) << turns;
  }
}

// The frame in the store: the front call of a duplex sheet decides both
// sides and writes the four keys and both done flags; the back call then
// does nothing; a simplex page writes no back keys; an already turned scan
// ("DetectOrientation.HW.Complete") is left alone.
TEST_F(OrientationPages, FrameWritesKeysAndDoneFlags) {
  Page front, blank;
  turned_page(page300, 1, false, &front);
  ASSERT_EQ(create_image_like(page200.record, &blank.record, 1, 0xFF), 0);
  auto job_int = [](const char* key) {
    int32_t v = -1;
    get_attribute_int(kJobBag, key, kAttributeValue, &v);
    return v;
  };
  auto put_images = [&](bool duplex) {
    clear_attribute_store();
    put_attribute_int(kJobBag, "DetectOrientation.Enable", kAttributeValue, 1);
    put_attribute_int(kJobBag, kFrontCurrentKey, kAttributeValue, 1);
    image_record a, b;
    init_image_record(&a);
    init_image_record(&b);
    clone_image(front.record, &a);
    put_image_attribute(kFrontImageBag, kImageKey, &a);
    if (duplex) {
      clone_image(blank.record, &b);
      put_image_attribute(kBackImageBag, kImageKey, &b);
    }
  };
  put_images(true);
  ASSERT_EQ(CAOrient::Rql_ProcessProc(kJobBag), 0);
  EXPECT_EQ(job_int("DetectOrientation.Found.Front"), 1);
  EXPECT_GT(job_int("AutoOrientation.Confidence.Front"), 0);
  EXPECT_EQ(job_int("DetectOrientation.Found.back"), 3);
  EXPECT_EQ(job_int("AutoOrientation.Confidence.Back"), job_int("AutoOrientation.Confidence.Front"));
  int32_t done = 0;
  get_attribute_int(kFrontImageBag, "CAOrient.Processing_Done.Bool", kAttributeValue, &done);
  EXPECT_EQ(done, 1);
  done = 0;
  get_attribute_int(kBackImageBag, "CAOrient.Processing_Done.Bool", kAttributeValue, &done);
  EXPECT_EQ(done, 1);
  put_attribute_int(kJobBag, "DetectOrientation.Found.back", kAttributeValue, 9);
  put_attribute_int(kJobBag, kFrontCurrentKey, kAttributeValue, 0);
  ASSERT_EQ(CAOrient::Rql_ProcessProc(kJobBag), 0);
  EXPECT_EQ(job_int("DetectOrientation.Found.back"), 9);

  put_images(false);
  ASSERT_EQ(CAOrient::Rql_ProcessProc(kJobBag), 0);
  EXPECT_EQ(job_int("DetectOrientation.Found.Front"), 1);
  EXPECT_EQ(job_int("DetectOrientation.Found.back"), -1);

  put_images(false);
  put_attribute_int(kJobBag, "DetectOrientation.HW.Complete", kAttributeValue, 1);
  ASSERT_EQ(CAOrient::Rql_ProcessProc(kJobBag), 0);
  EXPECT_EQ(job_int("DetectOrientation.Found.Front"), -1);
  clear_attribute_store();
}

// A user model that cannot be read fails the page with the mapped code of
// -4; a good one (here the Latin blob as a file) is used.
TEST_F(OrientationPages, UserModelsThroughTheSettings) {
  Page in;
  turned_page(page300, 3, false, &in);
  auto ops = [](const std::string& file) {
    return "_Do90DegreeRotation_4 _LoadSettingsFile_<PropertyName=\"CAOrient.User1_Enabled.Bool\" Value=\"1\">"
           " _LoadSettingsFile_<PropertyName=\"CAOrient.User1_Filename1.Str\" Value=\"" + file + "\">";
  };
  EXPECT_EQ(run(ops(kFolder + "/no_such_model.blob"), in.record), -95) << messages;
  EXPECT_EQ(run(ops(ORIENTATION_LATIN_BLOB), in.record), 0) << messages;
  EXPECT_TRUE(same_pixels(front_out, page300.record));
}

// The bitonal conversion's text measure marks text components of the page
// in the mask and stops at Min_Acceptance_Count of them.
TEST_F(OrientationPages, TextMeasureStopsAtTheAcceptanceCount) {
  run_lists runs;
  init_run_lists(&runs);
  ASSERT_EQ(build_run_lists(page300.record, &runs), 0);
  component_list components;
  init_component_list(&components);
  ASSERT_EQ(label_components(page300.record, INT32_MAX, 1, runs.black.count, runs.black.runs, runs.black.row_index, 1,
                             &components.black),
            0);
  for (int32_t wanted : {8, 3}) {
    orientation_settings s = default_orientation_settings();
    s.Min_Acceptance_Count = wanted;
    Page mask;
    ASSERT_EQ(create_image_like(page300.record, &mask.record, 1, 0), 0);
    int32_t count = -1;
    ASSERT_EQ(measure_text_components(page300.record, s, components, &count, &mask.record), 0);
    EXPECT_EQ(count, wanted);
    int64_t marked = 0;
    for (int32_t y = 0; y < mask.record.height; ++y)
      for (int32_t i = 0; i < page300.record.width / 8; ++i) {
        const uint8_t m = mask.record.rows[y][i];
        marked += m != 0xFF;
        ASSERT_EQ(static_cast<uint8_t>(~m & page300.record.rows[y][i]), 0) << "mask ink on white paper";
      }
    EXPECT_GT(marked, 0);
  }
  free_component_list(&components);
  free_run_lists(&runs);
}

}  // namespace
