// The operations text: each flag and the attributes it sets, the rotation
// number, settings items with their warnings, and the message buffer rule.
#include "pageprep/OperationsText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "TestImages.h"
#include "pageprep/AttributeStore.h"

namespace {

// Checks how an operations text becomes attributes in the shared store and warnings in a caller's
// message buffer. Flag tests pass a text through apply, which writes the job attributes and then
// the flag attributes, and read the results back with job_int. Settings tests call
// load_settings_items directly on files written to a folder of their own and on inline items, then
// compare both the store and the message text. The store outlives a single test, so the fixture
// clears it before and after each one, and the table-driven flag tests clear it again between
// cases.
class OperationsTextTest : public ::testing::Test {
 protected:
  void SetUp() override { clear_attribute_store(); }
  void TearDown() override { clear_attribute_store(); }

  // Reads from bag 0 only. The result code is dropped: a failed lookup shows as the initial -1,
  // which the tables use to mean absent.
  static int32_t job_int(const char* key) {
    int32_t value = -1;
    get_attribute_int(0, key, kAttributeValue, &value);
    return value;
  }

  // Writes every flag attribute of a text as page_prep_kit does.
  static int32_t apply(const char* text, int32_t two_sided = 0, int32_t bits = 8) {
    // The result of this call is not looked at; only the flag call's code reaches the test.
    write_job_attributes(text, two_sided);
    return write_flag_attributes(text, two_sided, bits);
  }
};

struct FlagCase {
  const char* text;
  std::vector<std::pair<const char*, int32_t>> expected;  // -1: absent
};

TEST_F(OperationsTextTest, EachFlagSetsItsAttributes) {
  // Flags are found anywhere in the text, with exact case: x_DoSkewCorrectionAlt_ still counts,
  // _dobleach_ does not. _DoBleach has no closing underscore, so _DoBleachingPlease matches too.
  // Flags add up: with both skew flags, edges is 1 from the page form and content is 1 from the
  // other. Contour cleaning writes its attribute only when the background fill flag is there as
  // well, in either order.
  const FlagCase cases[] = {
      {"", {{"auto_crop", 0}, {"auto_deskew_edges", 0}, {"auto_deskew", -1}, {"CSkwDet.PageDetection.Bool", 1},
            {"CHealth.Enable", -1}, {"CRotate.Enable", -1}, {"scan_duplex", -1}}},
      {"_DoCropCorrection_", {{"auto_crop", 1}}},
      {"_DoSkewCorrectionPage_", {{"auto_deskew", 1}, {"auto_deskew_edges", 1}, {"auto_deskew_content", -1}}},
      {"_DoSkewCorrectionAlt_", {{"auto_deskew", 1}, {"auto_deskew_edges", 0}, {"auto_deskew_content", 1}}},
      {"x_DoSkewCorrectionAlt_,_DoSkewCorrectionPage_", {{"auto_deskew_edges", 1}, {"auto_deskew_content", 1}}},
      {"_DoHealthAnalysis_", {{"CHealth.Enable", 1}}},
      {"_DoColorDetection_", {{"ColorDetect.Enable", 1}}},
      {"_DoBinarization_", {{"output_image_color_format", 3}}},
      {"_DoBorderCrop_", {{"EdgeCleanup.enable", 1}}},
      {"_DoBlankPageDetection_", {{"Nivra.Blank.Page.Deletion.Enable", 1}}},
      {"_DoScannerBkgFill_", {{"CSBkgDet.Enable", 1}, {"CSBkgFil.Enable", 1}, {"CSBkgDet.Do_Contour.Bool", -1}}},
      {"_DoContourCleaning_", {{"CSBkgDet.Do_Contour.Bool", -1}, {"CSBkgDet.Enable", -1}}},
      {"_DoContourCleaning_ _DoScannerBkgFill_", {{"CSBkgDet.Do_Contour.Bool", 1}}},
      {"_DoHoleFill_", {{"Nivra.Fill.Holes.Enable", 1}}},
      {"_DoBleach", {{"Color.BackgroundBleach.Enable", 1}}},
      {"_DoBleachingPlease", {{"Color.BackgroundBleach.Enable", 1}}},
      {"_dobleach_", {{"Color.BackgroundBleach.Enable", -1}}},
      {"_DoMergeFrontBack_", {{"Nivra.Merge.Front.Back.Enable", 1}, {"Merge.Sides", 1}}},
      {"_DoHoleFill__DoHoleFill_", {{"Nivra.Fill.Holes.Enable", 1}}},
  };
  // Without the clear, a key set by an earlier case would still be found where a later case
  // expects -1.
  for (const auto& c : cases) {
    clear_attribute_store();
    ASSERT_EQ(apply(c.text), 0) << c.text;
    for (const auto& [key, value] : c.expected) EXPECT_EQ(job_int(key), value) << c.text << ": " << key;
  }
}

TEST_F(OperationsTextTest, OutputFormatFollowsTheFrontDepth) {
  // Depths 24 and 8 have formats of their own; 1 and the unlisted depth 32 both give 3.
  const std::pair<int32_t, int32_t> cases[] = {{24, 1}, {8, 2}, {1, 3}, {32, 3}};
  for (const auto& [bits, format] : cases) {
    clear_attribute_store();
    apply("", 0, bits);
    EXPECT_EQ(job_int("output_image_color_format"), format) << bits;
  }
  clear_attribute_store();
  // The binarization flag wins over the depth: 24 bits alone would give 1.
  apply("_DoBinarization_", 0, 24);
  EXPECT_EQ(job_int("output_image_color_format"), 3);
}

TEST_F(OperationsTextTest, TwoSidedJobAttributes) {
  apply("", 1);
  EXPECT_EQ(job_int("scan_duplex"), 1);
  int32_t front = 0;
  // This attribute is asked for in bag 1, which job_int cannot do.
  EXPECT_EQ(get_attribute_int(1, "front_side.Bool", kAttributeValue, &front), 0);
  EXPECT_EQ(front, 1);
}

TEST_F(OperationsTextTest, RotationNumber) {
  struct Case {
    const char* text;
    int32_t two_sided;
    int32_t result;
    int32_t front;  // -1 absent
    int32_t back;
    int32_t automatic;
  };
  // The back turns the opposite way, (4 - front) % 4, so 1 pairs with 3 while 0 and 2 stay as they
  // are. A one-sided job leaves the back absent. A missing or unreadable number counts as 0, and
  // leading blanks and a plus sign are accepted. 4 asks for the automatic turn and writes no fixed
  // one. Anything outside 0 to 4 gives -9, including a number too large for 32 bits, which must
  // not wrap into range.
  const Case cases[] = {
      {"_Do90DegreeRotation_2", 1, 0, 2, 2, -1},   {"_Do90DegreeRotation_1", 1, 0, 1, 3, -1},
      {"_Do90DegreeRotation_3", 1, 0, 3, 1, -1},   {"_Do90DegreeRotation_0", 1, 0, 0, 0, -1},
      {"_Do90DegreeRotation_", 1, 0, 0, 0, -1},    {"_Do90DegreeRotation_x3", 0, 0, 0, -1, -1},
      {"_Do90DegreeRotation_  +3_", 0, 0, 3, -1, -1}, {"_Do90DegreeRotation_1", 0, 0, 1, -1, -1},
      {"_Do90DegreeRotation_4", 1, 0, -1, -1, 1},  {"_Do90DegreeRotation_-1", 0, -9, -1, -1, -1},
      {"_Do90DegreeRotation_5", 1, -9, -1, -1, -1}, {"_Do90DegreeRotation_99999999999", 0, -9, -1, -1, -1},
  };
  for (const auto& c : cases) {
    clear_attribute_store();
    EXPECT_EQ(apply(c.text, c.two_sided), c.result) << c.text;
    // Expected in the -9 cases too: the enable attribute is set even when the number is refused.
    EXPECT_EQ(job_int("CRotate.Enable"), 1) << c.text;
    EXPECT_EQ(job_int("DetectOrientation.Found.Front"), c.front) << c.text;
    EXPECT_EQ(job_int("DetectOrientation.Found.back"), c.back) << c.text;
    EXPECT_EQ(job_int("DetectOrientation.Enable"), c.automatic) << c.text;
  }
}

TEST_F(OperationsTextTest, MessageBufferAppendsWholeTextsThatFit) {
  char buffer[10] = "";
  append_message(buffer, 10, "123456789");  // 9 + 0 < 10
  EXPECT_STREQ(buffer, "123456789");
  append_message(buffer, 10, "x");
  EXPECT_STREQ(buffer, "123456789");
  char second[10] = "abc";
  append_message(second, 10, "1234567");  // 3 + 7 = 10, dropped
  EXPECT_STREQ(second, "abc");
  append_message(second, 10, "12345");
  EXPECT_STREQ(second, "abc12345");
  // There is no terminator within the given size, so there is no place to append and the last byte
  // must stay.
  char unterminated[4] = {'a', 'b', 'c', 'd'};
  append_message(unterminated, 4, "");
  EXPECT_EQ(unterminated[3], 'd');
  // These two calls have no expectation after them; they pass by returning without touching a null
  // or zero-sized buffer.
  append_message(nullptr, 10, "x");
  append_message(second, 0, "x");
}

class SettingsItemsTest : public OperationsTextTest {
 protected:
  void SetUp() override {
    // Overriding hides the base version, so it must be called here for the store to be cleared;
    // the clearing after the test is inherited.
    OperationsTextTest::SetUp();
    folder_ = fresh_folder(::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  std::string folder_;
  char messages_[1024] = "";
};

TEST_F(SettingsItemsTest, FilesAndInlineItemsLoadInTextOrder) {
  // Both files set Order.Value, the first to 1 and the second to 2, so the final 2 shows that a
  // later item overrides an earlier one. The capital extension must be recognised as well.
  write_file(folder_ + "/a.INI",
             "[Root]defaults.bag]Attribute.Value]Order.Value]Attribute.Value]\nType=DWORD\nSize=4\nValue=1\n");
  write_file(folder_ + "/b.xml", "<Pelsor><PropertyName=\"Order.Value\" Value=\"2\"/></Pelsor>");
  const std::string text = "_LoadSettingsFile_<" + folder_ + "/a.INI>_LoadSettingsFile_<" + folder_ +
                           "/b.xml> _LoadSettingsFile_<PropertyName=\"Other.Double\" Value=\"1.5\">";
  load_settings_items(text.c_str(), messages_, sizeof messages_);
  EXPECT_STREQ(messages_, "");
  EXPECT_EQ(job_int("Order.Value"), 2);
  double value = 0;
  // The type suffix of Other.Double selects the double getter and is not part of the key asked
  // for.
  EXPECT_EQ(get_attribute_double(0, "Other", kAttributeValue, &value), 0);
  EXPECT_EQ(value, 1.5);
}

TEST_F(SettingsItemsTest, WarningsForItemsThatCannotBeUsed) {
  struct Case {
    std::string text;
    std::string warning;
  };
  const std::string missing = folder_ + "/missing.ini";
  const std::string bad_xml = folder_ + "/bad.xml";
  write_file(bad_xml, "<Pelsor>");
  // File warnings quote the path without its brackets, inline ones quote the item with them.
  // Bracketed text that is neither a settings file name nor a property is passed over silently.
  // The last case shows that warnings accumulate, one for each bad item.
  const Case cases[] = {
      {"_LoadSettingsFile_ no bracket", "\n   Warning: Problem with load settings filename\n"},
      {"_LoadSettingsFile_<open", "\n   Warning: Problem with load settings filename\n"},
      {"_LoadSettingsFile_<" + missing + ">", "\n   Warning: Problem loading settings file " + missing + "\n"},
      {"_LoadSettingsFile_<" + bad_xml + ">", "\n   Warning: Problem loading settings file " + bad_xml + "\n"},
      {"_LoadSettingsFile_<abc>", ""},
      {"_LoadSettingsFile_<PropertyName=\"A.Int\" 1>",
       "\n   Warning: Problem loading setting: <PropertyName=\"A.Int\" 1>\n"},
      {"_LoadSettingsFile_ _LoadSettingsFile_",
       "\n   Warning: Problem with load settings filename\n\n   Warning: Problem with load settings filename\n"},
  };
  for (const auto& c : cases) {
    // Warnings are appended, so the text of the previous case has to go first.
    messages_[0] = '\0';
    load_settings_items(c.text.c_str(), messages_, sizeof messages_);
    EXPECT_EQ(std::string(messages_), c.warning) << c.text;
  }
}

// Items longer than 255 characters are skipped with their warning, never
// copied anywhere.
TEST_F(SettingsItemsTest, OverlongItemsAreSkippedWithTheirWarning) {
  const std::string long_file = folder_ + "/" + std::string(300, 'f') + ".ini";
  // The item comes to 274 characters although its value has only 240, so it is the whole item that
  // exceeds the limit.
  const std::string long_item = "<PropertyName=\"Long.Str\" Value=\"" + std::string(240, 'v') + "\">";
  load_settings_items(("_LoadSettingsFile_" + long_item).c_str(), messages_, sizeof messages_);
  EXPECT_EQ(std::string(messages_), "\n   Warning: Problem loading setting: " + long_item + "\n");
  char text[300] = "";
  // 2 is the result for a key that is not there: nothing was stored, not even a shortened value.
  EXPECT_EQ(get_attribute_string(0, "Long", kAttributeValue, text, sizeof text), 2);
  // The warning repeats the whole path, whose length depends on the test folder, so this buffer is
  // larger than messages_.
  std::vector<char> big(4096, '\0');
  load_settings_items(("_LoadSettingsFile_<" + long_file + ">").c_str(), big.data(), static_cast<int32_t>(big.size()));
  EXPECT_EQ(std::string(big.data()), "\n   Warning: Problem loading settings file " + long_file + "\n");
}

}  // namespace
