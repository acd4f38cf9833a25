// Settings files: the typed store step, bag text files, XML settings files
// and inline property items.
#include "pageprep/SettingsFiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "TestImages.h"
#include "pageprep/AttributeStore.h"
#include "pageprep/TextRules.h"

namespace {

// Each test starts and ends with an empty store, because the loaders write into bag 0 of a store
// that outlives the test, and a leftover value would pass for a fresh one.
class SettingsFilesTest : public ::testing::Test {
 protected:
  void SetUp() override { clear_attribute_store(); }
  void TearDown() override { clear_attribute_store(); }

  // The preset survives when the attribute is absent, so -12345 in an expectation means that
  // nothing was stored. In the same way text_of gives an empty text and double_of gives -1.0.
  static int32_t int_of(const char* key, int32_t preset = -12345) {
    int32_t value = preset;
    get_attribute_int(0, key, kAttributeValue, &value);
    return value;
  }
  static std::string text_of(const char* key) {
    // Has room for the longest value the store step accepts, 255 characters and the zero.
    char text[300] = "";
    get_attribute_string(0, key, kAttributeValue, text, sizeof text);
    return text;
  }
  static double double_of(const char* key) {
    double value = -1.0;
    get_attribute_double(0, key, kAttributeValue, &value);
    return value;
  }
};

// Builds a section line whose parts end in ']': root, bag, Attribute.Value, key, Attribute.Value.
// Counted from 0, the key is part 3. The defaults make a valid section; another bag name makes it
// invalid.
std::string section(const std::string& key, const std::string& root = "Root",
                    const std::string& bag = "defaults.bag") {
  return "[" + root + "]" + bag + "]Attribute.Value]" + key + "]Attribute.Value]\n";
}

TEST_F(SettingsFilesTest, TypedStoreStepByTypeAndSize) {
  struct Case {
    const char* size;
    const char* type;
    const char* value;
    int32_t expected;  // integer read back, or the preset when nothing stored
  };
  // Size and type must fit together: DWORD takes 4 or 1, BYTE only 1 of the sizes tried here. With
  // size 1 the low byte is kept and read back unsigned: 300 is 256 + 44, so 44, and -1 gives 255.
  // Numbers may have leading blanks, a sign and trailing letters (" -7x" is -7), and a value too
  // large for 32 bits ends at 2147483647. DWORDS passes as DWORD, but WORD does not.
  const Case cases[] = {
      {"4", "DWORD", "1", 1},       {"1", "DWORD", "300", 44},     {"1", "BYTE", "300", 44},
      {"4", "BYTE", "1", -12345},   {"2", "DWORD", "1", -12345},   {" +4", "dword", " -7x", -7},
      {"4", "DWORDS", "9", 9},      {"4", "WORD", "9", -12345},    {"1", "BYTE", "-1", 255},
      {"4", "DWORD", "99999999999", 2147483647},
  };
  for (const auto& c : cases) {
    clear_attribute_store();
    // The result is 0 even when type and size do not fit and nothing is stored, so only reading
    // the key back tells the two apart.
    EXPECT_EQ(store_typed_setting(0, "Key.Value", c.size, c.type, c.value), 0);
    EXPECT_EQ(int_of("Key.Value"), c.expected) << c.type << " " << c.size << " " << c.value;
  }
}

TEST_F(SettingsFilesTest, TypedStoreStepDoublesTextsAndBlocks) {
  // An ending that names the type is cut from the key, so A.Double is read back as A. Endings such
  // as .Value or .Enable belong to the name and stay.
  store_typed_setting(0, "A.Double", "8", "DOUBLE", "2.5");
  EXPECT_EQ(double_of("A"), 2.5);
  store_typed_setting(0, "B.Double", "4", "DOUBLE", "2.5");
  EXPECT_EQ(double_of("B"), -1.0);
  // The size text does not limit a string: 77 here and 1 further down both store the whole value.
  store_typed_setting(0, "C.Str", "77", "STRING", "some text");
  EXPECT_EQ(text_of("C"), "some text");
  ASSERT_EQ(store_typed_setting(0, "D.Buffer", "4", "BUFFER", "abc"), 0);
  char block[8] = {};
  // Goes in as the room in the block and comes back as the stored size, so it has to be set to 8
  // again before the next read.
  int32_t size = 8;
  EXPECT_EQ(get_attribute_buffer(0, "D", kAttributeValue, block, &size), 0);
  EXPECT_EQ(size, 4);
  EXPECT_EQ(std::string(block, 4), std::string("abc\0", 4));
  // A block may not reach past the value text and its zero.
  EXPECT_EQ(store_typed_setting(0, "E.Buffer", "5", "BUFFER", "abc"), -9);
  size = 8;
  // The refused block left no attribute behind, and reading an absent one gives 2.
  EXPECT_EQ(get_attribute_buffer(0, "E", kAttributeValue, block, &size), 2);
}

// The longest key has 99 characters and the longest value 255. One more gives -9 and stores
// nothing, since a shortened key would name a different attribute.
TEST_F(SettingsFilesTest, OverlongKeysAndValuesAreRefusedWhole) {
  const std::string long_key(100, 'k');
  EXPECT_EQ(store_typed_setting(0, long_key.c_str(), "4", "DWORD", "1"), -9);
  EXPECT_EQ(int_of(long_key.c_str()), -12345);
  const std::string key99(99, 'k');
  EXPECT_EQ(store_typed_setting(0, key99.c_str(), "4", "DWORD", "1"), 0);
  EXPECT_EQ(int_of(key99.c_str()), 1);
  EXPECT_EQ(store_typed_setting(0, "Long.Str", "1", "STRING", std::string(256, 'v').c_str()), -9);
  EXPECT_EQ(text_of("Long"), "");
  EXPECT_EQ(store_typed_setting(0, "Fits.Str", "1", "STRING", std::string(255, 'v').c_str()), 0);
  EXPECT_EQ(text_of("Fits").size(), 255u);
}

TEST_F(SettingsFilesTest, TypeFromKey) {
  // Only the part after the last dot decides, in any letter case, so A.Str.Int is a DWORD. An
  // ending that is not listed, or no dot at all, also gives DWORD; that includes .Buffer, so a
  // block can't be asked for through the key.
  const std::pair<const char*, const char*> cases[] = {
      {"A.Byte", "BYTE"},   {"A.double", "DOUBLE"}, {"A.Str", "STRING"}, {"A.STRING", "STRING"},
      {"A.Int", "DWORD"},   {"A.Bool", "DWORD"},    {"NoDot", "DWORD"},  {"A.Str.Int", "DWORD"},
      {"A.Buffer", "DWORD"},
  };
  for (const auto& [key, type] : cases) EXPECT_EQ(type_name_for_key(key), type) << key;
  EXPECT_EQ(size_text_for_type("BYTE"), "1");
  EXPECT_EQ(size_text_for_type("DWORD"), "4");
  EXPECT_EQ(size_text_for_type("DOUBLE"), "8");
  EXPECT_EQ(size_text_for_type("STRING"), "1");
}

TEST_F(SettingsFilesTest, BagTextValidSectionStoresItsAttribute) {
  // The comment line and the empty line before the section are passed over.
  load_bag_text(0, "; settings\n\n" + section("CDespeck.Enable") + "Type=DWORD\nSize=4\nValue=1\n");
  EXPECT_EQ(int_of("CDespeck.Enable"), 1);
}

TEST_F(SettingsFilesTest, BagTextSectionRules) {
  // Lower-case root is valid; CR LF line ends; prefixes ignore case.
  load_bag_text(0, section("A.Value", "root") + "type=DWORD\r\nSIZE=1\r\nValue=300\r\n");
  EXPECT_EQ(int_of("A.Value"), 44);
  clear_attribute_store();
  // An invalid section's lines carry over to the next valid section.
  load_bag_text(0, section("Lost.Value", "Root", "other.bag") + "Type=DWORD\nSize=4\nValue=5\n" +
                       section("Found.Value"));
  EXPECT_EQ(int_of("Lost.Value"), -12345);
  // Found.Value has no lines of its own and takes all three texts from the invalid section before
  // it. As the last section it is stored when the text ends.
  EXPECT_EQ(int_of("Found.Value"), 5);
  clear_attribute_store();
  // A section with all three texts goes to the typed store step, which
  // clears them even when the step stores nothing (BYTE with size 4).
  load_bag_text(0, section("B.Value") + "Type=BYTE\nSize=4\nValue=1\n" + section("C.Value") + "Value=2\n");
  EXPECT_EQ(int_of("B.Value"), -12345);
  EXPECT_EQ(int_of("C.Value"), -12345);
  clear_attribute_store();
  // A section missing a text stores nothing and lends its texts onwards.
  load_bag_text(0, section("D.Value") + "Type=DWORD\nSize=4\n" + section("E.Value") + "Value=3\n");
  EXPECT_EQ(int_of("D.Value"), -12345);
  // Type and Size come from section D, only the value 3 from E itself.
  EXPECT_EQ(int_of("E.Value"), 3);
  clear_attribute_store();
  // Text strings keep their blanks; the part after the last ']' is ignored.
  load_bag_text(0, "[Root]defaults.bag]Attribute.Value]F.Str]Attribute.Value]trailing\nType=STRING\nSize=1\n"
                   "Value=a b\n");
  EXPECT_EQ(text_of("F"), "a b");
}

TEST_F(SettingsFilesTest, BagTextPartsBeyondASectionLineKeepThePreviousText) {
  // The second section line reaches only parts 0..3; part 4 keeps
  // "Attribute.Value" from the first line, so the section is valid.
  load_bag_text(0, section("A.Value") + "Type=DWORD\nSize=4\nValue=1\n" +
                       "[Root]defaults.bag]Attribute.Value]B.Value]\nType=DWORD\nSize=4\nValue=2\n");
  EXPECT_EQ(int_of("A.Value"), 1);
  EXPECT_EQ(int_of("B.Value"), 2);
}

TEST_F(SettingsFilesTest, BagTextLongLinesAreReadInPieces) {
  // A line of 999 characters is one piece; the rest is a further line.
  const std::string filler(999, 'x');
  // The 999 filler characters use up the first piece exactly, so the next piece begins at
  // "Value=7" and is read as a value line. With one filler character fewer, the V would fall into
  // the first piece and the prefix would not match.
  load_bag_text(0, section("A.Value") + filler + "Value=7\nType=DWORD\nSize=4\n");
  EXPECT_EQ(int_of("A.Value"), 7);
}

TEST_F(SettingsFilesTest, BagTextFileThroughTheFileSystem) {
  const std::string folder = fresh_folder("BagTextFile");
  const std::string path = folder + "/settings.ini";
  write_file(path, section("CDespeck.Enable") + "Type=DWORD\nSize=4\nValue=1\n");
  EXPECT_EQ(load_bag_text_file(0, path.c_str()), 0);
  EXPECT_EQ(int_of("CDespeck.Enable"), 1);
  EXPECT_EQ(load_bag_text_file(0, (folder + "/missing.ini").c_str()), 1);
}

// Only regular files up to the limit are read: a link to an endless
// device, a pipe without a writer, a folder and an oversized file are each
// refused as a file that cannot be opened, at once.
TEST_F(SettingsFilesTest, OnlySmallRegularFilesAreRead) {
  const std::string folder = fresh_folder("Refused");
  const std::string endless = folder + "/endless.ini";
  ASSERT_EQ(symlink("/dev/zero", endless.c_str()), 0);
  const std::string pipe = folder + "/pipe.xml";
  // Opening a pipe that has no writer normally blocks, so a loader that simply opened it would
  // hang here instead of failing.
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const std::string large = folder + "/large.ini";
  // The valid section stands at the front and the filler alone has the length of the limit, so the
  // file is too long by the section's length. A loader that read only the first part would store
  // Big.Enable, which is checked below.
  write_file(large, section("Big.Enable") + "Type=DWORD\nSize=4\nValue=1\n" +
                        std::string(kMaxSettingsFileSize, ';'));
  const std::string linked = folder + "/linked.ini";
  write_file(folder + "/target.ini", section("Linked.Enable") + "Type=DWORD\nSize=4\nValue=3\n");
  ASSERT_EQ(symlink((folder + "/target.ini").c_str(), linked.c_str()), 0);
  for (const std::string& path : {endless, large, folder}) {
    EXPECT_EQ(load_bag_text_file(0, path.c_str()), kSettingsCannotOpen) << path;
    EXPECT_EQ(load_settings_xml_file(0, path.c_str()), kSettingsCannotOpen) << path;
  }
  EXPECT_EQ(load_settings_xml_file(0, pipe.c_str()), kSettingsCannotOpen);
  EXPECT_EQ(load_bag_text_file(0, pipe.c_str()), kSettingsCannotOpen);
  EXPECT_EQ(int_of("Big.Enable"), -12345);
  // A regular file reached through a link is read, and so is one at the limit.
  EXPECT_EQ(load_bag_text_file(0, linked.c_str()), kSettingsOk);
  EXPECT_EQ(int_of("Linked.Enable"), 3);
  const std::string content = section("Edge.Enable") + "Type=DWORD\nSize=4\nValue=2\n";
  // Section and filler together are exactly kMaxSettingsFileSize bytes long, the largest size
  // still accepted.
  write_file(large, content + std::string(kMaxSettingsFileSize - content.size(), ';'));
  EXPECT_EQ(load_bag_text_file(0, large.c_str()), kSettingsOk);
  EXPECT_EQ(int_of("Edge.Enable"), 2);
}

TEST_F(SettingsFilesTest, XmlBlockItemsAreStored) {
  // The items have the form <PropertyName="...", which is not well-formed XML, so a standard XML
  // parser could not replace this reader. An item may run over a line break between its name and
  // its value.
  const std::string xml =
      "<?xml version=\"1.0\"?>\n<Root>\n  <Pelsor>\n"
      "    <PropertyName=\"CDespeck.Enable\" Value=\"1\"/>\n"
      "    <PropertyName=\"Scan.Model.Str\"\n Value=\"My Scanner\"/>\n"
      "    <PropertyName=\"A.Double\" Value=\"2.5\"/>\n"
      "  </Pelsor>\n  <Pelsor><PropertyName=\"Later.Int\" Value=\"2\"/></Pelsor>\n</Root>\n";
  EXPECT_EQ(load_settings_xml(0, xml), 0);
  EXPECT_EQ(int_of("CDespeck.Enable"), 1);
  EXPECT_EQ(text_of("Scan.Model"), "MyScanner");  // blanks are dropped, also in values
  EXPECT_EQ(double_of("A"), 2.5);
  // Only the first Pelsor block is read; the item in the second one is left out.
  EXPECT_EQ(int_of("Later"), -12345);
}

TEST_F(SettingsFilesTest, XmlResults) {
  // The results tell how far the reading got: 2 without an opening tag, 3 without a closing one, 4
  // for a malformed item.
  EXPECT_EQ(load_settings_xml(0, "<Other/>"), 2);
  EXPECT_EQ(load_settings_xml(0, "<Pelsor><PropertyName=\"A.Int\" Value=\"1\"/>"), 3);
  // The block's end must be found before its items are stored, so an unclosed block leaves nothing
  // behind.
  EXPECT_EQ(int_of("A"), -12345);
  EXPECT_EQ(load_settings_xml(0, "<Pelsor><PropertyName=\"B.Int\" Value=\"1\"/><PropertyName=\"C.Int\" "
                                 "Value=\"2/></Pelsor>"),
            4);
  // Items are stored one by one and not taken back: B stays although C, whose value has no closing
  // quote, fails the load.
  EXPECT_EQ(int_of("B"), 1);
  // A closing tag ahead of the opening one is passed over, and an empty block is a success.
  EXPECT_EQ(load_settings_xml(0, "</Pelsor><Pelsor></Pelsor>"), 0);
}

TEST_F(SettingsFilesTest, XmlTagsAreFoundAcrossTheReadingWindow) {
  // Well over the 100000 characters the reader holds before the block.
  std::string xml(250000, 'z');
  xml += "<Pelsor><PropertyName=\"Far.Int\" Value=\"9\"/></Pelsor>";
  EXPECT_EQ(load_settings_xml(0, xml), 0);
  EXPECT_EQ(int_of("Far"), 9);
  clear_attribute_store();
  // A block longer than the window never ends.
  std::string endless = "<Pelsor><PropertyName=\"Big.Int\" Value=\"1\"/>" + std::string(150000, 'y') + "</Pelsor>";
  EXPECT_EQ(load_settings_xml(0, endless), 3);
}

TEST_F(SettingsFilesTest, XmlFileThroughTheFileSystem) {
  const std::string folder = fresh_folder("XmlFile");
  const std::string path = folder + "/settings.xml";
  // An item may end in ">" as well as "/>", and CR LF line ends do no harm.
  write_file(path, "<Pelsor>\r\n<PropertyName=\"A.Bool\" Value=\"1\">\r\n</Pelsor>\r\n");
  EXPECT_EQ(load_settings_xml_file(0, path.c_str()), 0);
  EXPECT_EQ(int_of("A"), 1);
  EXPECT_EQ(load_settings_xml_file(0, (folder + "/none.xml").c_str()), 1);
}

TEST_F(SettingsFilesTest, PropertyItems) {
  const std::string text = "<PropertyName=\"A.Double\" ignored Value=\"2.5\" rest> <PropertyName=\"B.Bool\" Value=\"1\">"
                           "<PropertyName=\"C.Str\" Value=\"x y\">";
  const char* cursor = text.c_str();
  EXPECT_EQ(parse_property_item(0, &cursor), 0);
  // After a good item the cursor stands on the closing quote of its value, and the next call
  // searches on from there.
  EXPECT_EQ(*cursor, '"');
  EXPECT_EQ(std::string(cursor - 3, 3), "2.5");
  EXPECT_EQ(parse_property_item(0, &cursor), 0);
  EXPECT_EQ(parse_property_item(0, &cursor), 0);
  // The fourth call finds no further item. That is no error: it returns 0 and sets the cursor to
  // null, which is how a caller knows to stop.
  EXPECT_EQ(parse_property_item(0, &cursor), 0);
  EXPECT_EQ(cursor, nullptr);
  EXPECT_EQ(double_of("A"), 2.5);
  EXPECT_EQ(int_of("B"), 1);
  // Inline items keep the blanks in their values, unlike items read from an XML block.
  EXPECT_EQ(text_of("C"), "x y");
}

TEST_F(SettingsFilesTest, MalformedPropertyItems) {
  // Key and value are each one character over the limits of the store step, 99 and 255.
  const std::string long_key = "<PropertyName=\"" + std::string(100, 'k') + "\" Value=\"1\">";
  const std::string long_value = "<PropertyName=\"K.Str\" Value=\"" + std::string(256, 'v') + "\">";
  for (const std::string& text : {std::string("<PropertyName=\"Open"), std::string("<PropertyName=\"A.Int\" 1>"),
                                  std::string("<PropertyName=\"A.Int\" Value=\"1"), long_key, long_value}) {
    const char* cursor = text.c_str();
    EXPECT_EQ(parse_property_item(0, &cursor), 4) << text;
    // The opening <PropertyName=" is 15 characters long, so after an error the cursor stands at
    // the first character of the key. It has moved past the start of the bad item, and a caller
    // that goes on does not meet the same item again.
    EXPECT_EQ(cursor, text.c_str() + 15) << text;
  }
  EXPECT_EQ(text_of("K"), "");
}

TEST(TextRules, Comparisons) {
  // The length may exceed the text, as the check ends at the zero; 0x7F and 0x80 count as blank.
  // In the next line only the first two characters are looked at, so the letter does not matter.
  EXPECT_EQ(is_blank_text(" \t\x7f\x80", 10), 1);
  EXPECT_EQ(is_blank_text("  a", 2), 1);
  EXPECT_EQ(is_blank_text("  a", 3), 0);
  EXPECT_EQ(texts_differ_nocase("Root", "rOOT"), 0);
  EXPECT_EQ(texts_differ_nocase("Root", "Roots"), 1);
  EXPECT_EQ(prefix_differs_nocase("Value=1", "VALUE=", 6), 0);
  // A text shorter than the prefix differs from it, even if all its characters match.
  EXPECT_EQ(prefix_differs_nocase("Val", "VALUE=", 6), 1);
  EXPECT_EQ(parse_decimal_int("  -12abc"), -12);
  EXPECT_EQ(parse_decimal_int("x1"), 0);
  // A number below the 32-bit range ends at INT32_MIN instead of wrapping round.
  EXPECT_EQ(parse_decimal_int("-99999999999"), INT32_MIN);
  // The exponent is read as well, 2.5 times 10, and reading ends at the x.
  EXPECT_EQ(parse_decimal_double(" 2.5e1x"), 25.0);
}

}  // namespace
