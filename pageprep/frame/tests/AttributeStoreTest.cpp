// The attribute store: key and suffix rules, fall-back chains, puts that
// never drop a value, and the string and block copies.
#include "pageprep/AttributeStore.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The store outlives a single test, so it is emptied on both sides of each one; otherwise a key
// left in bag 0 could answer a later lookup through the fall-back chain.
class AttributeStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { clear_attribute_store(); }
  void TearDown() override { clear_attribute_store(); }
};

// One put and one get. The test always stores 7, so a row just says where and under which spelling
// the value is put and asked for.
struct IntLookup {
  int32_t put_bag;
  const char* put_key;
  int32_t get_bag;
  const char* get_key;
  int32_t expected_result;  // 0 found, 2 not found
};

// Fall-back chains (3 -> 1 -> 0, 4 -> 2 -> 0) and the integer suffix rules.
TEST_F(AttributeStoreTest, IntegerLookupsFollowSuffixRulesAndChains) {
  // In the first row ".bool" is cut from the asked key, capitals are ignored, and the search goes
  // from bag 3 through 1 to 0. Lookups climb towards bag 0 and never sideways or down, so bag 4
  // does not see bag 1, and bag 1 does not see bag 3. The ".Byte" row is a miss although both
  // spellings are identical, because the integer getter does not accept that suffix. Bags -1 and 5
  // lie outside the store.
  const IntLookup cases[] = {
      {0, "CDespeck.Enable", 3, "cdespeck.enable.bool", 0},
      {0, "CDespeck.Enable", 4, "CDespeck.Enable.Int", 0},
      {0, "CDespeck.Enable.Bool", 3, "CDespeck.Enable", 0},
      {0, "CDespeck.Enable.Int", 2, "CDespeck.Enable.Bool", 0},
      {1, "CHoleDet.Num_Holes_Found.Int", 3, "CHoleDet.Num_Holes_Found", 0},
      {1, "CHoleDet.Num_Holes_Found.Int", 4, "CHoleDet.Num_Holes_Found", 2},
      {1, "CHoleDet.Num_Holes_Found.Int", 0, "CHoleDet.Num_Holes_Found", 2},
      {3, "Local.Value", 1, "Local.Value", 2},
      {0, "CHoleDet.Scanner_Bkg_Thr.Byte", 0, "CHoleDet.Scanner_Bkg_Thr.Byte", 2},
      {0, "auto_crop", 4, "AUTO_CROP", 0},
      {2, "Side.Result", 4, "Side.Result.Int", 0},
      {0, "Job.Value", -1, "Job.Value", 2},
      {0, "Job.Value", 5, "Job.Value", 2},
  };
  for (const auto& c : cases) {
    // Several rows share a key, so without this a value from an earlier row could turn an expected
    // miss into a hit.
    clear_attribute_store();
    ASSERT_EQ(put_attribute_int(c.put_bag, c.put_key, kAttributeValue, 7), 0);
    // The odd start value shows that a miss leaves the caller's variable alone, which lets callers
    // preset a default.
    int32_t value = -5;
    EXPECT_EQ(get_attribute_int(c.get_bag, c.get_key, kAttributeValue, &value), c.expected_result)
        << c.put_key << " in " << c.put_bag << " asked as " << c.get_key << " of " << c.get_bag;
    EXPECT_EQ(value, c.expected_result == 0 ? 7 : -5);
  }
}

// One suffix is cut from the end, so "A.Int.Int" becomes "A.Int" and not "A". Image, Struct and
// lut are not in the list and stay part of the key, and a bare "Int" has no dot before it and
// stays whole.
TEST_F(AttributeStoreTest, TypeSuffixIsCutOnceAndOnlyFromTheList) {
  const std::pair<const char*, const char*> cases[] = {
      {"A.B.Int", "A.B"},          {"A.B.BOOL", "A.B"},      {"A.B.Byte", "A.B"},
      {"A.B.Double", "A.B"},       {"A.B.String", "A.B"},    {"A.B.str", "A.B"},
      {"A.B.Buffer", "A.B"},       {"A.B.Image", "A.B.Image"}, {"A.B.Struct", "A.B.Struct"},
      {"A.lut", "A.lut"},          {"A.Int.Int", "A.Int"},   {"auto_crop", "auto_crop"},
      {"Int", "Int"},
  };
  for (const auto& [key, stem] : cases) EXPECT_EQ(strip_type_suffix(key), stem) << key;
}

TEST_F(AttributeStoreTest, ByteGetterPassesOverValuesOutsideAByte) {
  // 300 does not fit a byte. The getter reports it as not found rather than handing back its low 8
  // bits (44), and the variable keeps its 9.
  put_attribute_int(0, "CHoleDet.Scanner_Bkg_Thr.Byte", kAttributeValue, 300);
  uint8_t value = 9;
  EXPECT_EQ(get_attribute_byte(0, "CHoleDet.Scanner_Bkg_Thr.Byte", kAttributeValue, &value), 2);
  EXPECT_EQ(value, 9);
  put_attribute_int(0, "CHoleDet.Scanner_Bkg_Thr.Byte", kAttributeValue, 200);
  // The byte getter reads what the integer put stored, and finds it from bag 3 without the suffix.
  EXPECT_EQ(get_attribute_byte(3, "CHoleDet.Scanner_Bkg_Thr", kAttributeValue, &value), 0);
  EXPECT_EQ(value, 200);
}

TEST_F(AttributeStoreTest, KindsAreSeparateTables) {
  put_attribute_double(0, "CSkwDet.PageAngle.Double", kAttributeValue, 1.25);
  // The integer lies in bag 1, nearer to bag 3 than the double in bag 0. If the kinds shared a
  // table, it would hide the 1.25 or be returned in its place.
  put_attribute_int(1, "CSkwDet.PageAngle.Double", kAttributeValue, 4);
  double angle = 0.0;
  EXPECT_EQ(get_attribute_double(3, "CSkwDet.PageAngle", kAttributeValue, &angle), 0);
  EXPECT_EQ(angle, 1.25);
  angle = 0.0;
  EXPECT_EQ(get_attribute_double(0, "CSkwDet.PageAngle.Double", kAttributeValue, &angle), 0);
  EXPECT_EQ(angle, 1.25);
  clear_attribute_store();
  // With just an integer under the key, the double getter misses instead of converting it, even
  // though the key ends in ".Double".
  put_attribute_int(0, "CSkwDet.PageAngle.Double", kAttributeValue, 4);
  EXPECT_EQ(get_attribute_double(0, "CSkwDet.PageAngle", kAttributeValue, &angle), 2);
}

TEST_F(AttributeStoreTest, PutReplacesAndKeepsTheFirstSpelling) {
  put_attribute_int(0, "Merge.Sides", kAttributeValue, 1);
  // Keys match without regard to case, so this put must overwrite the first value. A second entry
  // beside it could leave the lookup returning 1.
  put_attribute_int(0, "MERGE.SIDES", kAttributeValue, 2);
  int32_t value = 0;
  EXPECT_EQ(get_attribute_int(0, "merge.sides", kAttributeValue, &value), 0);
  EXPECT_EQ(value, 2);
}

TEST_F(AttributeStoreTest, StatusUnitsAndConfidenceFieldsStoreNothing) {
  for (const char* field : {"Attribute.Status", "Attribute.Units", "Attribute.Confidence"}) {
    // Had one of these puts been stored, the lookup below would find 5; it must report 2, not
    // found.
    put_attribute_int(0, "X.Value", field, 5);
  }
  int32_t value = 0;
  EXPECT_EQ(get_attribute_int(0, "X.Value", "Attribute.Status", &value), 2);
  put_attribute_int(0, "X.Value", "Attribute.Front_Side", 6);
  // The field name does not have to match on reading: the value put through Front_Side comes back
  // when asked for through Units.
  EXPECT_EQ(get_attribute_int(0, "X.Value", "Attribute.Units", &value), 0);
  EXPECT_EQ(value, 6);
}

TEST_F(AttributeStoreTest, NegativeBagsReadNothingAndWriteNothing) {
  // The put answers 0 although nothing is stored, so its result does not tell a caller that the
  // bag was invalid. The loop below makes sure that the value did not land in a valid bag instead.
  EXPECT_EQ(put_attribute_int(-1, "X", kAttributeValue, 1), 0);
  int32_t value = 3;
  EXPECT_EQ(get_attribute_int(-1, "X", kAttributeValue, &value), 2);
  for (int32_t bag = 0; bag < kBagCount; ++bag) EXPECT_EQ(get_attribute_int(bag, "X", kAttributeValue, &value), 2);
  EXPECT_EQ(value, 3);
}

// A table that once held 256 entries drops no further key: every setting
// stays reachable, in insertion order, and replacing still works.
TEST_F(AttributeStoreTest, ManyKeysAreAllKept) {
  constexpr int32_t kKeys = 1000;
  for (int32_t i = 0; i < kKeys; ++i) {
    put_attribute_int(0, ("Key." + std::to_string(i)).c_str(), kAttributeValue, i);
  }
  // Replacing an entry in the middle must neither add a second one nor disturb its neighbours, so
  // key 10 reads -10 and the others still read their own number.
  put_attribute_int(0, "Key.10", kAttributeValue, -10);
  for (int32_t i = 0; i < kKeys; ++i) {
    int32_t value = 0;
    // Asking from bag 3 with a suffix sends each of the 1000 keys through the suffix cut and the
    // whole chain.
    ASSERT_EQ(get_attribute_int(3, ("Key." + std::to_string(i) + ".Int").c_str(), kAttributeValue, &value), 0) << i;
    EXPECT_EQ(value, i == 10 ? -10 : i);
  }
}

TEST_F(AttributeStoreTest, StringGetIsBoundedByTheBuffer) {
  put_attribute_string(0, "Name.Str", kAttributeValue, "abcdefghijklmnopqrst");
  // The buffer has 12 characters but the getter is told 10. It may write 9 characters and a
  // terminator at index 9, so the 'x' at index 10 shows that it stayed inside the size it was
  // given.
  char buffer[12];
  std::fill(std::begin(buffer), std::end(buffer), 'x');
  EXPECT_EQ(get_attribute_string(4, "Name", kAttributeValue, buffer, 10), 0);
  EXPECT_EQ(std::string(buffer), "abcdefghi");
  EXPECT_EQ(buffer[10], 'x');
  char longer[32];
  std::fill(std::begin(longer), std::end(longer), 'x');
  EXPECT_EQ(get_attribute_string(0, "Name.String", kAttributeValue, longer, 32), 0);
  EXPECT_EQ(std::string(longer), "abcdefghijklmnopqrst");
  // The text has 20 characters, and the rest of the given size is filled with zeros, not just the
  // one place after the text.
  for (size_t i = 20; i < 32; ++i) EXPECT_EQ(longer[i], '\0');
}

TEST_F(AttributeStoreTest, BufferGetCopiesWhatFits) {
  std::vector<uint8_t> block(64);
  // The bytes run from 1 to 64 and are never 0, so a byte that was not copied stands out against
  // the zeroed output.
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i + 1);
  ASSERT_EQ(put_attribute_buffer(0, "Holes.Buffer", kAttributeValue, block.data(), 64), 0);
  block[0] = 99;  // the store keeps its own copy
  std::vector<uint8_t> out(100, 0);
  // The size goes in as the room available and comes back as the number of bytes copied: 100
  // becomes 64. With room for 16, the first 16 bytes are copied and the call still returns 0, so a
  // cut block is not reported as an error.
  int32_t size = 100;
  EXPECT_EQ(get_attribute_buffer(3, "Holes", kAttributeValue, out.data(), &size), 0);
  EXPECT_EQ(size, 64);
  EXPECT_EQ(out[0], 1);
  EXPECT_EQ(out[63], 64);
  EXPECT_EQ(out[64], 0);
  std::vector<uint8_t> small(16, 0);
  size = 16;
  EXPECT_EQ(get_attribute_buffer(0, "Holes.Buffer", kAttributeValue, small.data(), &size), 0);
  EXPECT_EQ(size, 16);
  EXPECT_EQ(small[15], 16);
  // A null block with a length above zero is refused with -9.
  EXPECT_EQ(put_attribute_buffer(0, "Bad.Buffer", kAttributeValue, nullptr, 8), -9);
}

TEST_F(AttributeStoreTest, CurrentSideChoosesBags) {
  int32_t bag = -1;
  // The second argument is 1 for the current side and 0 for the other. Without a front flag in the
  // store the current image bag is 4; with the flag set to 1 the answers swap, and the side bags
  // follow the same rule with 1 and 2.
  get_current_image_bag(0, 1, &bag);
  EXPECT_EQ(bag, 4);
  get_current_image_bag(0, 0, &bag);
  EXPECT_EQ(bag, 3);
  put_attribute_int(0, kFrontCurrentKey, kAttributeValue, 1);
  get_current_image_bag(0, 1, &bag);
  EXPECT_EQ(bag, 3);
  get_current_image_bag(0, 0, &bag);
  EXPECT_EQ(bag, 4);
  get_current_side_bag(0, 1, &bag);
  EXPECT_EQ(bag, 1);
  get_current_side_bag(0, 0, &bag);
  EXPECT_EQ(bag, 2);
  int32_t flag = 7;
  EXPECT_EQ(get_front_current_flag(0, &flag), 0);
  EXPECT_EQ(flag, 1);
  // Nothing was stored under this key, so the bag asked about is returned. The variable held 2
  // before, so the 3 is not left over.
  get_child_bag(3, "ui.bag", kAttributeValue, &bag);
  EXPECT_EQ(bag, 3);
}

TEST_F(AttributeStoreTest, ParentBags) {
  // Bag 0 is the root of both chains and answers -9, as do numbers outside 0 to 4, so a climb
  // through the parents ends there.
  const std::pair<int32_t, int32_t> cases[] = {{0, -9}, {1, 0}, {2, 0}, {3, 1}, {4, 2}, {5, -9}, {-1, -9}};
  for (const auto& [bag, parent] : cases) EXPECT_EQ(parent_bag(bag), parent) << bag;
}

TEST_F(AttributeStoreTest, ClearEmptiesEveryBag) {
  for (int32_t bag = 0; bag < kBagCount; ++bag) {
    // Each bag gets its own integer and its own string, so a table missed by the clearing shows up
    // directly.
    put_attribute_int(bag, "A", kAttributeValue, 1);
    put_attribute_string(bag, "B", kAttributeValue, "x");
  }
  clear_attribute_store();
  int32_t value = 0;
  char text[4] = "";
  for (int32_t bag = 0; bag < kBagCount; ++bag) {
    EXPECT_EQ(get_attribute_int(bag, "A", kAttributeValue, &value), 2);
    EXPECT_EQ(get_attribute_string(bag, "B", kAttributeValue, text, 4), 2);
  }
}

}  // namespace
