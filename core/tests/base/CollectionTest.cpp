// Collection<T>: reference counts of the collection and of its items, the
// 1001 errors with the state left unchanged, and the refusal of null items.
#include "tarn/Collection.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "TestItem.h"

namespace Tarn {
namespace {

using testing::TestItem;

// Opens the protected parts for observation.
class OpenCollection : public Collection<TestItem> {
 public:
  OpenCollection() = default;
  OpenCollection(const OpenCollection&) = default;
  ~OpenCollection() override = default;
  // Reads the protected counter, so that tests can see the count without changing it.
  int32_t RefCount() const { return m_refCount.load(); }
};

// Counts its own destruction.
class TrackedCollection : public Collection<TestItem> {
 public:
  explicit TrackedCollection(bool* destroyed) : m_destroyed(destroyed) {}
  static TrackedCollection* Create(bool* destroyed) {
    auto* collection = new TrackedCollection(destroyed);
    // A new collection counts zero references; this one belongs to the caller, whose matching
    // Release destroys the object.
    collection->AddRefCount();
    return collection;
  }

 protected:
  // Writes to the test's flag, which must therefore outlive the collection. The destructor is
  // protected, so tests have to end the object through Release.
  ~TrackedCollection() override { *m_destroyed = true; }

 private:
  bool* m_destroyed;
};

// Runs a call that must fail and checks that the error names the index asked for and the item
// count at that moment. If nothing is thrown, FAIL returns from this helper only, and the calling
// test goes on.
void ExpectIndexError(const std::function<void()>& call, int32_t index, int32_t count) {
  try {
    call();
    FAIL() << "no exception";
  } catch (const CollectionException& error) {
    EXPECT_EQ(error.GetErrorId(), 1001);
    EXPECT_EQ(error.GetIndex(), index);
    EXPECT_EQ(error.GetCount(), count);
  }
}

TEST(CollectionTest, CreateHoldsOneReferenceAndLastReleaseDestroysAndReleasesItems) {
  TestItem a, b;
  bool destroyed = false;
  TrackedCollection* collection = TrackedCollection::Create(&destroyed);
  collection->AppendItem(&a);
  collection->AppendItem(&b);
  // The count goes from 1 to 2 here and back to 1 with the next Release, so the collection and its
  // items must survive until the second one.
  collection->AddRefCount();
  collection->Release();
  EXPECT_FALSE(destroyed);
  EXPECT_EQ(a.references, 1);
  collection->Release();
  EXPECT_TRUE(destroyed);
  // Each item is released once by the dying collection; the items themselves live on the stack and
  // are not deleted.
  EXPECT_EQ(a.releaseCalls, 1);
  EXPECT_EQ(b.releaseCalls, 1);
  EXPECT_EQ(a.references, 0);
}

TEST(CollectionTest, CreateOfTheTemplateWorks) {
  TestItem a;
  Collection<TestItem>* collection = Collection<TestItem>::Create();
  collection->AppendItem(&a);
  EXPECT_EQ(collection->GetCount(), 1u);
  collection->Release();
  EXPECT_EQ(a.references, 0);
}

TEST(CollectionTest, AppendInsertAndRemoveKeepOneReferencePerEntry) {
  TestItem a, b, c;
  OpenCollection collection;
  // The list grows from a to b, a and then to b, a, c. Removing index 1 takes out a and moves c
  // down from index 2 to 1.
  collection.AppendItem(&a);
  collection.InsertItem(0, &b);  // before a
  collection.InsertItem(2, &c);  // index == count appends
  ASSERT_EQ(collection.GetCount(), 3u);
  EXPECT_EQ(collection.GetItem(0), &b);
  EXPECT_EQ(collection.GetItem(1), &a);
  EXPECT_EQ(collection.GetItem(2), &c);
  // Three entries, three references: each item is held exactly once.
  EXPECT_EQ(a.references + b.references + c.references, 3);

  collection.RemoveItem(1);
  EXPECT_EQ(a.references, 0);
  EXPECT_EQ(a.releaseCalls, 1);
  ASSERT_EQ(collection.GetCount(), 2u);
  EXPECT_EQ(collection.GetItem(1), &c);
  EXPECT_EQ(b.references, 1);  // GetItem adds no reference
}

TEST(CollectionTest, SameItemTwiceHoldsTwoReferences) {
  TestItem a;
  OpenCollection collection;
  collection.AppendItem(&a);
  collection.AppendItem(&a);
  EXPECT_EQ(collection.GetCount(), 2u);
  // References are counted per entry, not per distinct item, so Clear has to release this one
  // twice.
  EXPECT_EQ(a.references, 2);
  collection.Clear();
  EXPECT_EQ(collection.GetCount(), 0u);
  EXPECT_EQ(a.references, 0);
  EXPECT_EQ(a.releaseCalls, 2);
}

TEST(CollectionTest, ClearReleasesEveryItemOnce) {
  // The vector gets its full size at once, so the item addresses held by the collection stay
  // valid.
  std::vector<TestItem> items(4);
  OpenCollection collection;
  for (TestItem& item : items) collection.AppendItem(&item);
  collection.Clear();
  EXPECT_EQ(collection.GetCount(), 0u);
  for (const TestItem& item : items) EXPECT_EQ(item.releaseCalls, 1);
}

TEST(CollectionTest, OutOfRangeIndicesThrow1001AndChangeNothing) {
  TestItem a, b, extra;
  OpenCollection collection;
  collection.AppendItem(&a);
  collection.AppendItem(&b);

  ExpectIndexError([&] { collection.GetItem(2); }, 2, 2);
  ExpectIndexError([&] { collection.GetItem(-1); }, -1, 2);
  // Inserting allows one index more than reading: with two items, index 2 would append, so 3 is
  // the first one refused. GetItem and RemoveItem already refuse 2.
  ExpectIndexError([&] { collection.InsertItem(3, &extra); }, 3, 2);
  ExpectIndexError([&] { collection.InsertItem(-1, &extra); }, -1, 2);
  ExpectIndexError([&] { collection.RemoveItem(2); }, 2, 2);
  ExpectIndexError([&] { collection.RemoveItem(-5); }, -5, 2);

  EXPECT_EQ(collection.GetCount(), 2u);
  EXPECT_EQ(collection.GetItem(0), &a);
  EXPECT_EQ(collection.GetItem(1), &b);
  // The index must be checked before the reference is taken; otherwise a refused item would keep a
  // reference that nobody releases.
  EXPECT_EQ(extra.addRefCalls, 0);
  EXPECT_EQ(a.releaseCalls + b.releaseCalls, 0);
}

TEST(CollectionTest, EmptyCollectionRefusesIndexZero) {
  OpenCollection collection;
  // With no items even index 0 is out of range, and the error reports a count of 0.
  ExpectIndexError([&] { collection.GetItem(0); }, 0, 0);
  ExpectIndexError([&] { collection.RemoveItem(0); }, 0, 0);
}

TEST(CollectionTest, NullItemIsRefusedWithCollectionException) {
  TestItem a;
  OpenCollection collection;
  collection.AppendItem(&a);
  // Covers appending, inserting in front and inserting at the end, where index 1 equals the count;
  // null must be refused on each path.
  for (const auto& call : std::vector<std::function<void()>>{
           [&] { collection.AppendItem(nullptr); },
           [&] { collection.InsertItem(0, nullptr); },
           [&] { collection.InsertItem(1, nullptr); }}) {
    try {
      call();
      FAIL() << "null item taken";
    } catch (const CollectionException& error) {
      EXPECT_EQ(error.GetErrorId(), kCollectionNullItem);
      // The count is the one before the refused call, since nothing was added.
      EXPECT_EQ(error.GetCount(), 1);
      // The text names the position asked for and the count.
      const std::wstring text = error.GetErrorDescription();
      EXPECT_NE(text.find(L"1004"), std::wstring::npos) << text;
      // The position is taken from the error itself, so this checks that text and accessor agree,
      // not which index was reported.
      EXPECT_NE(text.find(L"index " + std::to_wstring(error.GetIndex())), std::wstring::npos) << text;
      EXPECT_NE(text.find(L"count 1"), std::wstring::npos) << text;
    }
  }
  EXPECT_EQ(collection.GetCount(), 1u);
  EXPECT_EQ(collection.GetItem(0), &a);
}

TEST(CollectionTest, CopySharesItemsAndCountWithoutNewReferences) {
  TestItem a;
  auto* original = new OpenCollection();
  // Two references make the count 2, a value that a copy starting from zero could not show by
  // chance.
  original->AddRefCount();
  original->AddRefCount();
  original->AppendItem(&a);
  {
    OpenCollection copy(*original);
    // The count is copied along with the item pointers, although nobody holds a reference to the
    // copy.
    EXPECT_EQ(copy.RefCount(), 2);
    ASSERT_EQ(copy.GetCount(), 1u);
    EXPECT_EQ(copy.GetItem(0), &a);
    EXPECT_EQ(a.references, 1);

    OpenCollection assigned;
    assigned = *original;
    // Assignment behaves like copy construction: the target's own count of 0 is replaced by 2.
    EXPECT_EQ(assigned.RefCount(), 2);
    EXPECT_EQ(assigned.GetItem(0), &a);
    EXPECT_EQ(a.references, 1);
  }
  // Deleted directly through the public destructor, because the count still stands at 2 and a
  // single Release would not end it.
  delete original;
}

TEST(CollectionTest, ReferencesFromSeveralThreadsBalance) {
  bool destroyed = false;
  TrackedCollection* collection = TrackedCollection::Create(&destroyed);
  // Each thread adds and drops a reference 10000 times. The reference from Create is held
  // throughout, so a correct count never falls below 1; a lost update would destroy the object too
  // early or keep the final Release from destroying it.
  constexpr int kThreads = 4;
  constexpr int kRounds = 10000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([collection] {
      for (int i = 0; i < kRounds; ++i) {
        collection->AddRefCount();
        collection->Release();
      }
    });
  // All threads must have finished before the flag is read and the last reference is given up.
  for (std::thread& thread : threads) thread.join();
  EXPECT_FALSE(destroyed);
  collection->Release();
  EXPECT_TRUE(destroyed);
}

}  // namespace
}  // namespace Tarn
