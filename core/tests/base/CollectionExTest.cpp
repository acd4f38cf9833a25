// CollectionEx<T>: next ids, lookups by id and by name with 1002 and 1003,
// renaming with 1001, and unique names.
#include "tarn/CollectionEx.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>

#include "TestItem.h"

namespace Tarn {
namespace {

using testing::TestItem;

// Tests a collection whose items can be found by id or name, using stack or deque items that count
// the references taken and released. The subclass makes construction, copying and destruction
// public so that a collection can be a local variable or a fixture member. The fixture fills it
// with known ids; failed lookups must throw an error carrying the requested key and leave the
// content alone. Parameterised cases cover the choice of unique names.
class OpenCollectionEx : public CollectionEx<TestItem> {
 public:
  OpenCollectionEx() = default;
  OpenCollectionEx(const OpenCollectionEx&) = default;
  ~OpenCollectionEx() override = default;
};

// A collection filled with items of the given names (ids 10, 11, ...).
class CollectionExTest : public ::testing::Test {
 protected:
  void Fill(std::initializer_list<const wchar_t*> names) {
    int32_t id = 10;
    for (const wchar_t* name : names) {
      items.emplace_back(id++, name);
      // The collection keeps this pointer. A deque leaves existing elements in place when it grows
      // at the end, while a vector could move them.
      collection.AppendItem(&items.back());
    }
  }

  // Declared before the collection, so it is destroyed after it and the collection never outlives
  // its items.
  std::deque<TestItem> items;
  OpenCollectionEx collection;
};

TEST_F(CollectionExTest, NextIdCountsOnlyWhenAskedAndRestartsOnClear) {
  EXPECT_EQ(collection.GetNextId(false), 0);
  EXPECT_EQ(collection.GetNextId(false), 0);
  // With true the current id is returned first and counted up afterwards: this call gives 0 and
  // the next one sees 1.
  EXPECT_EQ(collection.GetNextId(true), 0);
  EXPECT_EQ(collection.GetNextId(false), 1);
  EXPECT_EQ(collection.GetNextId(true), 1);
  // The appended item has id 10, yet the next id stays 2: the counter does not follow the ids of
  // the items.
  Fill({L"A"});
  collection.RemoveItem(0);
  EXPECT_EQ(collection.GetNextId(false), 2);  // removals do not lower it
  collection.Clear();
  EXPECT_EQ(collection.GetNextId(false), 0);
  collection.SetNextId(41);
  EXPECT_EQ(collection.GetNextId(true), 41);
  EXPECT_EQ(collection.GetNextId(false), 42);
}

TEST_F(CollectionExTest, LookupsFindTheFirstMatch) {
  // The ids are 10 to 13, so the name B belongs to both 11 and 13; the lookup by name must return
  // the earlier one, at index 1.
  Fill({L"A", L"B", L"C", L"B"});
  EXPECT_TRUE(collection.ItemExistsById(12));
  EXPECT_FALSE(collection.ItemExistsById(99));
  EXPECT_TRUE(collection.ItemExistsByName(L"C"));
  EXPECT_FALSE(collection.ItemExistsByName(L"c"));  // case-sensitive
  EXPECT_EQ(collection.GetIndexById(12), 2);
  EXPECT_EQ(collection.GetItemById(11), &items[1]);
  EXPECT_EQ(collection.GetItemByName(L"B"), &items[1]);
  EXPECT_EQ(items[1].references, 1);  // no reference for the caller
}

TEST_F(CollectionExTest, UnknownIdThrows1002AndChangesNothing) {
  Fill({L"A", L"B"});
  for (const auto& call : std::vector<std::function<void()>>{
           [&] { collection.GetItemById(7); }, [&] { collection.GetIndexById(7); },
           [&] { collection.RemoveItemById(7); }}) {
    try {
      call();
      // FAIL leaves the test at once, so a call that does not throw also skips the calls after it.
      FAIL() << "no exception";
    } catch (const CollectionException& error) {
      EXPECT_EQ(error.GetErrorId(), 1002);
      // The error carries the id that was asked for, so a handler can report it.
      EXPECT_EQ(error.GetValue(), 7);
    }
  }
  EXPECT_EQ(collection.GetCount(), 2u);
  // RemoveItemById must find the item before it releases anything; a failed search leaves both
  // items untouched.
  EXPECT_EQ(items[0].releaseCalls + items[1].releaseCalls, 0);
}

TEST_F(CollectionExTest, UnknownNameThrows1003AndChangesNothing) {
  Fill({L"A", L"B"});
  for (const auto& call : std::vector<std::function<void()>>{
           [&] { collection.GetItemByName(L"Z"); }, [&] { collection.RemoveItemByName(L"Z"); }}) {
    try {
      call();
      FAIL() << "no exception";
    } catch (const CollectionException& error) {
      EXPECT_EQ(error.GetErrorId(), 1003);
      // For names the error carries the requested text instead of a number.
      EXPECT_EQ(error.GetText(), L"Z");
    }
  }
  EXPECT_EQ(collection.GetCount(), 2u);
}

TEST_F(CollectionExTest, RemoveByIdOrNameReleasesExactlyOnce) {
  Fill({L"A", L"B", L"C"});
  // Id 11 is B. Removal drops the collection's reference only; the object stays in the deque, so
  // items[1] can still be examined.
  collection.RemoveItemById(11);
  EXPECT_EQ(items[1].releaseCalls, 1);
  EXPECT_EQ(items[1].references, 0);
  collection.RemoveItemByName(L"C");
  EXPECT_EQ(items[2].releaseCalls, 1);
  ASSERT_EQ(collection.GetCount(), 1u);
  EXPECT_EQ(collection.GetItem(0), &items[0]);
}

TEST_F(CollectionExTest, RenameChecksThePositionNotTheName) {
  Fill({L"A", L"B"});
  collection.RenameItem(1, L"A");
  EXPECT_EQ(items[1].GetName(), L"A");  // duplicates are allowed
  // With two items, 2 is the first index past the end and -1 lies below the start; both are
  // reported back unchanged.
  for (int32_t bad : {2, -1}) {
    try {
      collection.RenameItem(bad, L"X");
      FAIL() << "no exception";
    } catch (const CollectionException& error) {
      EXPECT_EQ(error.GetErrorId(), 1001);
      EXPECT_EQ(error.GetIndex(), bad);
      EXPECT_EQ(error.GetCount(), 2);
    }
  }
}

// One case: the names already taken, the name asked for and the name that must come out.
struct UniqueNameCase {
  std::vector<const wchar_t*> present;
  std::wstring name;
  std::wstring expected;
};

class UniqueNameTest : public ::testing::TestWithParam<UniqueNameCase> {};

TEST_P(UniqueNameTest, AppendsTheFirstFreeNumber) {
  std::deque<TestItem> items;
  OpenCollectionEx collection;
  for (const wchar_t* name : GetParam().present) {
    // Every item gets id 0, since only the names matter here.
    items.emplace_back(0, name);
    collection.AppendItem(&items.back());
  }
  // GetUniqueName changes its argument in place, so it gets a copy of the constant parameter.
  std::wstring name = GetParam().name;
  collection.GetUniqueName(name);
  EXPECT_EQ(name, GetParam().expected);
}

// The number is appended to the whole requested name, so a taken Zone1 becomes Zone11 and not
// Zone2. A free name stays as it is even if a numbered one exists: A with only A1 present.
// Counting starts at 1 and ignores the order of the items: with B, B2, B1 and B3 present, B
// becomes B4.
INSTANTIATE_TEST_SUITE_P(
    Cases, UniqueNameTest,
    ::testing::Values(UniqueNameCase{{}, L"Zone", L"Zone"},
                      UniqueNameCase{{L"Zone", L"Zone1"}, L"Zone", L"Zone2"},
                      UniqueNameCase{{L"Zone", L"Zone1"}, L"Zone1", L"Zone11"},
                      UniqueNameCase{{L"A1"}, L"A", L"A"},
                      UniqueNameCase{{L"A", L"A1"}, L"A", L"A2"},
                      UniqueNameCase{{L"", L"1"}, L"", L"2"},
                      UniqueNameCase{{L"B", L"B2", L"B1", L"B3"}, L"B", L"B4"}));

TEST(UniqueNameLongTest, LongNamesStillGetANumberAndTerminate) {
  // Names far beyond any fixed buffer: the numbering must still work.
  const std::wstring base(600, L'x');
  std::deque<TestItem> items;
  OpenCollectionEx collection;
  // The name and its first two numbered forms are taken, so the search must reach 3.
  for (const std::wstring& name : {base, base + L"1", base + L"2"}) {
    items.emplace_back(0, name);
    collection.AppendItem(&items.back());
  }
  std::wstring name = base;
  collection.GetUniqueName(name);
  EXPECT_EQ(name, base + L"3");
}

TEST(CollectionExCreateTest, CreateAndClearRelease) {
  TestItem a(1, L"A");
  CollectionEx<TestItem>* collection = CollectionEx<TestItem>::Create();
  collection->AppendItem(&a);
  // Moves the counter to 1, so that the 0 expected after Clear shows a real reset.
  collection->GetNextId(true);
  collection->Clear();
  EXPECT_EQ(a.releaseCalls, 1);
  EXPECT_EQ(collection->GetNextId(false), 0);
  collection->AppendItem(&a);
  // This is the only reference, so the release destroys the collection, which in turn lets go of
  // the item appended after Clear.
  collection->Release();
  EXPECT_EQ(a.references, 0);
}

TEST(CollectionExCopyTest, CopyCarriesNextId) {
  TestItem a(1, L"A");  // outlives both collections
  OpenCollectionEx original;
  // A new collection starts at 0, so 7 can reach the copy only by being copied.
  original.SetNextId(7);
  original.AppendItem(&a);
  {
    OpenCollectionEx copy(original);
    EXPECT_EQ(copy.GetNextId(false), 7);
    EXPECT_EQ(copy.GetItemById(1), &a);
    EXPECT_EQ(a.references, 1);  // shared, no reference taken
  }
}

}  // namespace
}  // namespace Tarn
