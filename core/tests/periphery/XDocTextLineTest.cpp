// Text lines of a page: defaults, the derived edges, the rectangle test, the
// words and their text, and reading a line from its XML element.
#include <gtest/gtest.h>

#include <memory>

#include "tarn/Exceptions.h"
#include "tarn/XDocTextLine.h"
#include "tarn/XDocWord.h"

namespace Tarn {
namespace {

// Views a literal as the unsigned bytes the XML callbacks take; nothing is copied.
const unsigned char* U(const char* text) { return reinterpret_cast<const unsigned char*>(text); }

// Ends a line through Destroy instead of delete, also the copy that a test makes with new.
struct LineDeleter {
  void operator()(XDocTextLine* line) const { line->Destroy(); }
};
using LinePtr = std::unique_ptr<XDocTextLine, LineDeleter>;

TEST(XDocTextLine, NewLineDefaults) {
  const LinePtr line(XDocTextLine::Create());
  EXPECT_EQ(line->GetLeft(), -1);
  EXPECT_EQ(line->GetTop(), -1);
  EXPECT_EQ(line->GetWidth(), -1);
  EXPECT_EQ(line->GetHeight(), -1);
  EXPECT_EQ(line->GetIndexOnDocument(), -1);
  EXPECT_EQ(line->GetIndexOnPage(), -1);
  EXPECT_EQ(line->GetPageIndex(), -1);
  EXPECT_EQ(line->GetLongTag(), 0);
  EXPECT_EQ(line->GetStringTag(), L"");
  // The right edge is left plus width, so the two defaults give -1 + -1 = -2; the bottom edge
  // follows in the same way.
  EXPECT_EQ(line->GetRight(), -2);
  EXPECT_EQ(line->GetBottom(), -2);
  EXPECT_EQ(line->GetWordCount(), 0u);
  EXPECT_THROW(line->GetWord(0), OutOfBoundsException);
}

TEST(XDocTextLine, RectangleAndWords) {
  const LinePtr line(XDocTextLine::Create());
  line->SetLeft(10);
  line->SetTop(20);
  line->SetWidth(100);
  line->SetHeight(12);
  // The line covers 10 to 110 across and 20 to 32 down, so the overlap with this rectangle runs
  // from 50 to 110 and from 25 to 32.
  XDocRECT other{50, 25, 300, 40};
  XDocRECT result;
  EXPECT_TRUE(line->IntersectRect(&result, &other));
  EXPECT_EQ(result.left, 50);
  EXPECT_EQ(result.right, 110);
  EXPECT_EQ(result.bottom, 32);
  // Starts at 110, exactly where the line ends: rectangles that only touch do not intersect. The
  // null result shows that the test works without an output.
  XDocRECT beside{110, 20, 200, 32};
  EXPECT_FALSE(line->IntersectRect(nullptr, &beside));

  XDocWord* first = XDocWord::Create();
  XDocWord* second = XDocWord::Create();
  first->SetText(L"Invoice");
  second->SetText(L"No.");
  line->AddWord(first);
  line->AddWord(second);
  // The words are joined in the order they were added, with one space between them.
  EXPECT_EQ(line->GetText(), L"Invoice No.");
  EXPECT_EQ(line->GetWord(1), second);
  {
    // A copy shares the words and frees none of them.
    const LinePtr copy(new XDocTextLine(*line));
    EXPECT_EQ(copy->GetWord(0), first);
  }
  // Drops the words but keeps the rectangle, as the left edge of 10 shows.
  line->Clear();
  EXPECT_EQ(line->GetWordCount(), 0u);
  EXPECT_EQ(line->GetLeft(), 10);
  // The test made the words and still holds them after Clear, so it releases them itself once the
  // line no longer lists them.
  first->Release();
  second->Release();
}

TEST(XDocTextLine, ReadsItsXmlElement) {
  const LinePtr line(XDocTextLine::Create());
  // Names and values alternate, and a null in the place of a name ends the list.
  const unsigned char* attributes[] = {U("Left"), U("5"), U("Top"), U("6"), U("PageIndex"), U("2"),
                                       U("LongTag"), U("2"), U("StringTag"), U("K\xC3\xB6ln"),
                                       U("Width"), U("wide"), nullptr};
  line->OnStartElement(nullptr, U("TextLine"), attributes);
  line->OnEndElement(nullptr, U("TextLine"));
  EXPECT_EQ(line->GetLeft(), 5);
  EXPECT_EQ(line->GetTop(), 6);
  EXPECT_EQ(line->GetPageIndex(), 2);
  EXPECT_EQ(line->GetLongTag(), 2);
  EXPECT_EQ(line->GetStringTag(), L"K\u00f6ln");
  // "wide" is not a number, so the width keeps its default of -1 and the other attributes are
  // still read.
  EXPECT_EQ(line->GetWidth(), -1);
}

}  // namespace
}  // namespace Tarn
