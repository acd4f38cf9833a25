// Text items and text stores of the record-search types: deep copies, the
// C-allocator copies that callers free, the stream form and the diagnostic
// line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cwchar>
#include <sstream>
#include <string>

#include "tarn/RivoException.h"
#include "tarn/RivoTextStore.h"

namespace Rivo2 {
namespace {

// Takes ownership of a C-allocated copy: the text moves into a string before the buffer is freed,
// so callers can compare it in one expression. Null becomes "(none)", which keeps a missing copy
// apart from an empty one.
std::wstring Take(wchar_t* copy) {
  std::wstring text = copy == nullptr ? L"(none)" : copy;
  std::free(copy);
  return text;
}

TEST(TextItem, DefaultItemHasNoText) {
  TextItem item;
  // The start value 7 shows that the length is written even when there is no text; a call that
  // left it alone would fail the check for 0.
  uint16_t length = 7;
  EXPECT_EQ(item.GetStrLen(), 0u);
  EXPECT_EQ(item.GetStrPtr(&length), nullptr);
  EXPECT_EQ(length, 0);
  // A copy of no text is an empty text.
  EXPECT_EQ(Take(item.GetStrCopy(&length)), L"");
}

TEST(TextItem, CopyAndAssignmentOwnTheirText) {
  TextItem source(L"Hauptstra\u00dfe");
  TextItem copied(source);
  TextItem assigned;
  assigned = source;
  // An assignment that freed its old buffer before copying would read freed memory here.
  assigned = assigned;  // self-assignment keeps the text
  uint16_t length = 0;
  // Different addresses show that each item has a buffer of its own; equal text alone would not
  // tell a deep copy from a shared pointer.
  EXPECT_NE(copied.GetStrPtr(&length), source.GetStrPtr(&length));
  EXPECT_NE(assigned.GetStrPtr(&length), source.GetStrPtr(&length));
  EXPECT_STREQ(assigned.GetStrPtr(&length), L"Hauptstra\u00dfe");
  EXPECT_EQ(length, 11);
  // Changing one item's text leaves the others alone.
  source.GetStrPtr(&length)[0] = L'X';
  EXPECT_STREQ(copied.GetStrPtr(&length), L"Hauptstra\u00dfe");
}

TEST(TextItem, CopyIsZeroTerminatedAndSeparate) {
  TextItem item(L"Berlin");
  uint16_t length = 0;
  // This buffer belongs to the test and comes from the C allocator, so it must go back through
  // free, not delete[].
  wchar_t* copy = item.GetStrCopy(&length);
  EXPECT_EQ(length, 6);
  // The length 6 leaves out the terminator, which therefore stands at index 6.
  EXPECT_EQ(copy[6], L'\0');
  copy[0] = L'b';
  EXPECT_STREQ(item.GetStrPtr(&length), L"Berlin");
  std::free(copy);
}

TEST(TextItem, LengthIsTruncatedToSixteenBits) {
  const std::wstring text(70000, L'a');
  TextItem item(text.c_str());
  uint16_t length = 0;
  // GetStrLen answers the full count, while the 16-bit output wraps: 70000 - 65536 = 4464.
  EXPECT_EQ(item.GetStrLen(), 70000u);
  item.GetStrPtr(&length);
  EXPECT_EQ(length, static_cast<uint16_t>(70000));
}

TEST(TextItem, ReadsItsStreamForm) {
  std::stringstream stream;
  // Both items go into one stream back to back, so each read must stop exactly at the end of its
  // item for the next one to start in the right place.
  TextItem(L"Z\u00fcrich \U0001F600").Write(stream);
  TextItem(L"").Write(stream);
  uint16_t length = 0;
  EXPECT_EQ(Take(TextItem::GetStr(&stream, &length)), L"Z\u00fcrich \U0001F600");
  // Six letters, a space and one character outside the basic plane make 8, which holds where
  // wchar_t has 32 bits; as a surrogate pair the last would count twice.
  EXPECT_EQ(length, 8);
  EXPECT_EQ(Take(TextItem::GetStr(&stream, &length)), L"");
  EXPECT_EQ(length, 0);
  // The stream is used up: the next read is refused.
  EXPECT_THROW(TextItem::GetStr(&stream, &length), RivoException);
}

TEST(TextItem, RefusesAStreamThatEndsEarly) {
  // The explicit sizes keep the zero bytes: built from the bare literal, the last string would end
  // at its first zero.
  for (const std::string& bytes : {std::string(), std::string("\x05", 1), std::string("\x02\x00\x41\x00", 4)}) {
    std::stringstream stream(bytes);
    try {
      TextItem item(&stream);
      // Reached only when the constructor did not throw. The size 0, 1 or 4 tells which input it
      // was, and the loop goes on to the others.
      ADD_FAILURE() << bytes.size();
    } catch (const RivoException& e) {
      EXPECT_EQ(e.GetErrorId(), kRivoErrorIndexFile);
    }
  }
}

TEST(TextStore, InsertsAndReadsItems) {
  TextStore store;
  EXPECT_EQ(store.GetSize(), 0u);
  // Insert answers the new number of items, not the index: the first item gives 1 and is read at
  // index 0.
  EXPECT_EQ(store.Insert(L"zip"), 1u);
  EXPECT_EQ(store.Insert(new TextItem(L"city")), 2u);
  EXPECT_EQ(store.GetSize(), 2u);
  EXPECT_EQ(store.GetTextItemLen(1), 4u);
  // Index 2 is one past the end and gives length 0 instead of an exception.
  EXPECT_EQ(store.GetTextItemLen(2), 0u);
  uint8_t length = 0;
  EXPECT_STREQ(store.GetTextItemPtr(0, &length), L"zip");
  EXPECT_EQ(length, 3);
  EXPECT_EQ(store.GetTextItemPtr(9, &length), nullptr);
  // The length still held 3 from the read before, so 0 shows that a miss resets it.
  EXPECT_EQ(length, 0);
  EXPECT_EQ(Take(store.GetTextItemCopy(1, &length)), L"city");
  EXPECT_EQ(length, 4);
  EXPECT_EQ(store.GetTextItemCopy(2, &length), nullptr);
}

TEST(TextStore, LengthKeepsItsLowEightBits) {
  TextStore store;
  const std::wstring text(300, L'q');
  store.Insert(text.c_str());
  uint8_t length = 0;
  store.GetTextItemPtr(0, &length);
  // The 8-bit output keeps 300 - 256 = 44, while GetTextItemLen still answers 300.
  EXPECT_EQ(length, 300 % 256);
  EXPECT_EQ(store.GetTextItemLen(0), 300u);
}

TEST(TextStore, CopiesAreDeep) {
  TextStore source;
  source.Insert(L"one");
  // The cast chooses the overload that takes an item, as a bare nullptr would fit the wide text
  // overload too. The null item keeps its place, so "three" stays at index 2.
  source.Insert(static_cast<TextItem*>(nullptr));
  source.Insert(L"three");
  TextStore copy(source);
  TextStore assigned;
  // The old item shows that assignment replaces the content: appending would give four items
  // instead of three.
  assigned.Insert(L"old");
  assigned = source;
  uint8_t length = 0;
  ASSERT_EQ(copy.GetSize(), 3u);
  ASSERT_EQ(assigned.GetSize(), 3u);
  EXPECT_NE(copy.GetTextItemPtr(0, &length), source.GetTextItemPtr(0, &length));
  EXPECT_EQ(copy.GetTextItemPtr(1, &length), nullptr);
  EXPECT_STREQ(assigned.GetTextItemPtr(2, &length), L"three");
}

TEST(TextStore, ServesItemsFromItsStreamForm) {
  TextStore written;
  // The empty text in the middle checks that an item without characters does not shift the ones
  // after it.
  for (const wchar_t* text : {L"Invoice", L"", L"Rechnungsnummer", L"\u00e9t\u00e9"}) written.Insert(text);
  std::stringstream stream;
  written.Save(stream);

  // Declared after the stream, so the store is destroyed first and its stream outlives it.
  TextStore opened;
  opened.Open(&stream);
  ASSERT_EQ(opened.GetSize(), 4u);
  EXPECT_EQ(opened.GetTextItemLen(2), 15u);
  uint8_t length = 0;
  // The items are read in the order 3, 0, 1, so access must go by index and not by the current
  // stream position.
  EXPECT_EQ(Take(opened.GetTextItemCopy(3, &length)), L"\u00e9t\u00e9");
  EXPECT_EQ(length, 3);
  EXPECT_EQ(Take(opened.GetTextItemCopy(0, &length)), L"Invoice");
  // A stored empty text gives an empty copy, whereas an index past the end gives null.
  EXPECT_EQ(Take(opened.GetTextItemCopy(1, &length)), L"");
  EXPECT_EQ(opened.GetTextItemCopy(4, &length), nullptr);
}

TEST(TextStore, RefusesAMalformedStreamAndStaysAsItWas) {
  const std::string cases[] = {
      std::string(),                                   // no count
      std::string("\x02\x00\x00\x00\x01\x00", 6),      // an item cut short
      std::string("\xFF\xFF\xFF\x7F\x00\x00", 6),      // a count the stream cannot hold
  };
  for (const std::string& bytes : cases) {
    TextStore store;
    store.Insert(L"kept");
    std::stringstream stream(bytes);
    EXPECT_THROW(store.Open(&stream), RivoException);
    uint8_t length = 0;
    // The old item is still there after the exception, so a failed Open must not clear the store
    // before the new content is known to be good.
    EXPECT_STREQ(store.GetTextItemPtr(0, &length), L"kept");
  }
}

TEST(TextStore, PrintsTheItemAsEightBitText) {
  TextItem item(L"Stra\u00dfe");
  ::testing::internal::CaptureStderr();
  TextStore::PrintTextItem(&item);
  TextStore::PrintTextItem(nullptr);
  // Ends the capture. The expected literal is split after \xdf because a hex escape takes in every
  // hex digit that follows, and the "e" is one.
  const std::string printed = ::testing::internal::GetCapturedStderr();
  // The wide text arrives whole in the ANSI code page, not cut after its
  // first byte as a wide text read as narrow would be.
  EXPECT_EQ(printed, std::string("tetxItem: Stra\xdf" "e slen = 6 \ntetxItem: (null) slen = 0 \n"));
}

}  // namespace
}  // namespace Rivo2
