// The exception family: constructors, accessors, copies (which must carry
// every member, since exceptions are copied when thrown) and descriptions.
#include "tarn/Exceptions.h"

#include <gtest/gtest.h>

namespace Tarn {
namespace {

// Checks that each exception type keeps the values given to its constructor through copying,
// assignment and throwing. The first tests build objects directly and read the accessors; the
// later ones throw them and look at what a handler receives. A handler for the base type must
// still get the full description of the concrete type, so the lookup there is by substring and
// does not fix the wording.
TEST(ExceptionsTest, BaseExceptionCarriesIdAndOptionalText) {
  const BaseException plain(17);
  EXPECT_EQ(plain.GetErrorId(), 17);
  EXPECT_TRUE(plain.GetMessageText().empty());

  const BaseException texted(3, L"folder cannot be used");
  EXPECT_EQ(texted.GetErrorId(), 3);
  EXPECT_EQ(texted.GetMessageText(), L"folder cannot be used");

  // Begins with a different id and no text, so both expected values can only come from the
  // assignment.
  BaseException assigned(1);
  assigned = texted;
  EXPECT_EQ(assigned.GetErrorId(), 3);
  EXPECT_EQ(assigned.GetMessageText(), L"folder cannot be used");
}

TEST(ExceptionsTest, XmlFormatExceptionKeepsDetailApartFromMessage) {
  const XMLFormatException error(9, L"line 3: mismatched tag");
  EXPECT_EQ(error.GetErrorId(), 9);
  // The parser detail has its own accessor; code that reads only the message text gets an empty
  // string.
  EXPECT_TRUE(error.GetMessageText().empty());
  EXPECT_EQ(error.GetDetail(), L"line 3: mismatched tag");
  const XMLFormatException copy(error);
  EXPECT_EQ(copy.GetDetail(), error.GetDetail());
}

TEST(ExceptionsTest, CollectionExceptionFormsSetOnlyTheirMembers) {
  // The three-number form takes the error id, the index asked for and the item count, and leaves
  // the text empty.
  const CollectionException byIndex(1001, 5, 3);
  EXPECT_EQ(byIndex.GetIndex(), 5);
  EXPECT_EQ(byIndex.GetCount(), 3);
  EXPECT_TRUE(byIndex.GetText().empty());
  const CollectionException copy(byIndex);
  EXPECT_EQ(copy.GetErrorId(), 1001);
  EXPECT_EQ(copy.GetIndex(), 5);
  EXPECT_EQ(copy.GetCount(), 3);

  // With two numbers the second one is the id that was looked up, read through GetValue rather
  // than GetIndex.
  const CollectionException byId(1002, 42);
  EXPECT_EQ(byId.GetValue(), 42);
  EXPECT_TRUE(byId.GetText().empty());

  const CollectionException byName(1003, std::wstring(L"Zone"));
  EXPECT_EQ(byName.GetText(), L"Zone");
  CollectionException assigned(1001, 0, 0);
  // Assigning across forms turns an index error into a name error: the id changes from 1001 to
  // 1003 and the text arrives with it.
  assigned = byName;
  EXPECT_EQ(assigned.GetErrorId(), 1003);
  EXPECT_EQ(assigned.GetText(), L"Zone");
}

TEST(ExceptionsTest, RecogProfileExceptionKeepsBothTexts) {
  // The first text becomes the ordinary message and the second is kept separately. Both may be
  // left out, and a missing one reads as empty.
  const RecogProfileException both(40, L"first", L"second");
  EXPECT_EQ(both.GetMessageText(), L"first");
  EXPECT_EQ(both.GetSecondText(), L"second");
  const RecogProfileException one(40, L"first");
  EXPECT_EQ(one.GetMessageText(), L"first");
  EXPECT_TRUE(one.GetSecondText().empty());
  const RecogProfileException none(40);
  EXPECT_TRUE(none.GetMessageText().empty());
  EXPECT_TRUE(none.GetSecondText().empty());
  RecogProfileException assigned(1);
  assigned = both;
  EXPECT_EQ(assigned.GetSecondText(), L"second");
}

TEST(ExceptionsTest, IndexAndPathExceptionsCarryTheirValues) {
  // The arguments are the error id, the index used and the highest index, so 7 is the offending
  // value and 4 the limit.
  const OutOfBoundsException bounds(8, 7, 4);
  const OutOfBoundsException boundsCopy(bounds);
  EXPECT_EQ(boundsCopy.GetErrorId(), 8);
  EXPECT_EQ(boundsCopy.GetCurrentIndex(), 7);
  EXPECT_EQ(boundsCopy.GetMaxIndex(), 4);

  const FileIOException withPath(2004, L"C:\\data\\def.bin");
  // The path is not the message: a handler that wants to show the file must ask for GetPathname.
  EXPECT_TRUE(withPath.GetMessageText().empty());
  EXPECT_EQ(withPath.GetPathname(), L"C:\\data\\def.bin");
  // An error without a path is allowed and gives an empty one.
  EXPECT_TRUE(FileIOException(2001).GetPathname().empty());
  FileIOException assigned(1);
  assigned = withPath;
  EXPECT_EQ(assigned.GetErrorId(), 2004);
  EXPECT_EQ(assigned.GetPathname(), L"C:\\data\\def.bin");
}

TEST(ExceptionsTest, EveryClassIsCaughtAsBaseWithItsIdAndDescription) {
  // Thrown by value, caught by reference: the description comes from the
  // dynamic type and names the id and the text or path.
  const auto check = [](auto&& thrower, int32_t id, const std::wstring& carried) {
    try {
      thrower();
      // FAIL returns from the lambda only, so one failed case does not stop the checks that
      // follow.
      FAIL() << "nothing thrown";
    } catch (const BaseException& error) {
      // Catching by reference keeps the concrete object; catching the base by value would cut it
      // down to its base part and lose the type's own description.
      EXPECT_EQ(error.GetErrorId(), id);
      const std::wstring description = error.GetErrorDescription();
      EXPECT_NE(description.find(std::to_wstring(id)), std::wstring::npos) << description;
      // An empty string means that only the id is checked for this type.
      if (!carried.empty()) {
        EXPECT_NE(description.find(carried), std::wstring::npos) << description;
      }
    }
  };
  check([] { throw BaseException(25, L"entry point retired"); }, 25, L"entry point retired");
  // The description must name the index that was used, 12, not just the error id 8.
  check([] { throw OutOfBoundsException(8, 12, 3); }, 8, L"12");
  check([] { throw XMLFormatException(9, L"bad tag"); }, 9, L"bad tag");
  check([] { throw FileIOException(2002, L"C:\\x\\y.dat"); }, 2002, L"C:\\x\\y.dat");
  check([] { throw UserCanceledException(20); }, 20, L"");
  // The second number has to appear in the description as well, here 99.
  check([] { throw StructuredException(30, 99); }, 30, L"99");
  // The second number, 5, is not looked for here; only the id 31 is required.
  check([] { throw WinOperationException(31, 5); }, 31, L"");
  check([] { throw XmlException(10, L"writer"); }, 10, L"writer");
  // For an index error the requested position, 6, must be in the text; the two cases below require
  // the id 77 and the name Anchor in the same way.
  check([] { throw CollectionException(1001, 6, 2); }, 1001, L"6");
  check([] { throw CollectionException(1002, 77); }, 1002, L"77");
  check([] { throw CollectionException(1003, std::wstring(L"Anchor")); }, 1003, L"Anchor");
  check([] { throw ImageException(103, L"not bilevel"); }, 103, L"not bilevel");
  check([] { throw XDocException(4, L"page"); }, 4, L"page");
  // Looks for the second text, which a description built from the ordinary message alone would
  // leave out.
  check([] { throw RecogProfileException(40, L"one", L"two"); }, 40, L"two");
}

TEST(ExceptionsTest, SubclassesAreCaughtAsThemselves) {
  try {
    // The specific handler must match, with its index still readable; anything else ends in the
    // catch-all and fails the test.
    throw CollectionException(1001, 2, 1);
  } catch (const CollectionException& error) {
    EXPECT_EQ(error.GetIndex(), 2);
  } catch (...) {
    FAIL() << "caught as the wrong type";
  }
}

}  // namespace
}  // namespace Tarn
