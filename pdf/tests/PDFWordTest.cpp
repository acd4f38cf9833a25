// Word extraction: the breaker table, words and their boxes, the split of
// flagged characters, the character cap and repeated extraction.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "PdfFixtures.h"
#include "tarn/PDFDocument.h"
#include "tarn/PDFLibWrapper.h"
#include "tarn/PDFWord.h"
#include "tarn/testing/TempFolder.h"

namespace {

using namespace pdf_test;

struct Box {
  std::wstring text;
  int left, top, right, bottom;
  bool operator==(const Box&) const = default;
};

std::vector<Box> Boxes(const std::vector<Tarn::PDFWord*>& words, size_t from = 0) {
  std::vector<Box> boxes;
  for (size_t i = from; i < words.size(); ++i) {
    const Tarn::PDFWord* w = words[i];
    boxes.push_back({w->GetText(), w->GetLeft(), w->GetTop(), w->GetRight(), w->GetBottom()});
  }
  return boxes;
}

class PDFWordTest : public ::testing::Test {
 protected:
  tarn::testing::TempFolder folder;
  std::filesystem::path file = WritePdf(
      folder.File("words.pdf"),
      {Page{612, 792, 0,
            {{72, 700, 24, "Hello world"},
             {72, 600, 24, "Smith,John."},
             {72, 500, 24, "Hi"},
             {72, 400, 4, std::string(200, 'i')},
             {72, 380, 4, std::string(250, 'i')}}},
       Page{}});
  DocumentRef document;

  std::vector<Box> Extract(int page, const wchar_t* breaks) {
    document->LoadPDFDoc(Wide(file));
    Words words;
    document->ExtractText(page, breaks, words.items);
    return Boxes(words.items);
  }
};

TEST_F(PDFWordTest, BreakerTables) {
  document->LoadPDFDoc(Wide(file));  // the table comes from the library's allocator
  struct Case {
    const wchar_t* characters;
    std::vector<uint16_t> table;
  };
  const Case cases[] = {
      {L"", {33, 65535, 2}},
      {L" ,.", {44, 44, 32768, 46, 46, 32768, 33, 43, 2, 45, 45, 2, 47, 65535, 2}},
      {L" ", {33, 65535, 2}},  // every character ignored: the table of the empty text
      {L"\x1f\uffff", {33, 65535, 2}},
      {L"!", {33, 33, 32768, 34, 65535, 2}},
      {L"zz", {122, 122, 32768, 122, 122, 32768, 33, 121, 2, 123, 65535, 2}},
  };
  for (const Case& c : cases) {
    uint32_t size = 0;
    uint16_t* table = Tarn::PDFLibWrapper::CreateWordBreakers(c.characters, size);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(size, c.table.size() * 2);
    EXPECT_EQ(std::vector<uint16_t>(table, table + size / 2), c.table) << c.table.size();
    std::free(table);
  }
}

TEST_F(PDFWordTest, WordsInReadingOrderWithPixelBoxes) {
  const std::vector<Box> words = Extract(0, L"");
  ASSERT_EQ(words.size(), 6u);
  EXPECT_EQ(words[0].text, L"Hello");
  EXPECT_EQ(words[1].text, L"world");
  EXPECT_EQ(words[2].text, L"Smith,John.");
  EXPECT_EQ(words[3].text, L"Hi");
  // At 300 dpi the baseline at 700 points is 383 pixels from the top; the
  // text starts 72 points = 300 pixels from the left.
  EXPECT_NEAR(words[0].left, 300, 2);
  EXPECT_LT(words[0].top, 383);
  EXPECT_GT(words[0].bottom, 370);
  EXPECT_LT(words[0].right, words[1].left);
  EXPECT_LT(words[0].bottom, words[2].top);

  // Break characters cut words and belong to none.
  const std::vector<Box> cut = Extract(0, L",.");
  ASSERT_EQ(cut.size(), 7u);
  EXPECT_EQ(cut[2].text, L"Smith");
  EXPECT_EQ(cut[3].text, L"John");
  EXPECT_EQ(cut[2].left, words[2].left);
  EXPECT_LT(cut[2].right, cut[3].left);

  // A page without words leaves the vector as it was.
  EXPECT_TRUE(Extract(1, L"").empty());
}

TEST_F(PDFWordTest, OnlyTheWordsOfThisCallAreConverted) {
  document->LoadPDFDoc(Wide(file));
  Words words;
  document->ExtractText(0, L"", words.items);
  const std::vector<Box> first = Boxes(words.items);
  document->ExtractText(0, L"", words.items);
  ASSERT_EQ(words.items.size(), 2 * first.size());
  EXPECT_EQ(Boxes(words.items, 0).size(), 2 * first.size());
  std::vector<Box> again = Boxes(words.items);
  EXPECT_EQ(std::vector<Box>(again.begin(), again.begin() + long(first.size())), first);
  EXPECT_EQ(std::vector<Box>(again.begin() + long(first.size()), again.end()), first);
}

TEST_F(PDFWordTest, BoxesFollowTheRotationCode) {
  const std::vector<Box> upright = Extract(0, L"");
  document->UnloadPDFDoc();
  document->AddRotation(Tarn::PRT_Clockwise);
  document->LoadPDFDoc(Wide(file));
  document->AddRotation(Tarn::PRT_Clockwise);
  Words words;
  document->ExtractText(0, L"", words.items);
  const std::vector<Box> turned = Boxes(words.items);
  ASSERT_EQ(turned.size(), upright.size());
  for (size_t i = 0; i < turned.size(); ++i) {
    // A quarter turn: the top of the page comes to the right of the image.
    EXPECT_NEAR(turned[i].left, 3300 - upright[i].bottom, 1) << i;
    EXPECT_NEAR(turned[i].right, 3300 - upright[i].top, 1) << i;
    EXPECT_NEAR(turned[i].top, upright[i].left, 1) << i;
    EXPECT_NEAR(turned[i].bottom, upright[i].right, 1) << i;
  }
}

TEST_F(PDFWordTest, FlaggedCharactersMakeASecondWord) {
  const std::vector<Box> plain = Extract(0, L"");
  document.Reset();
  document.document = Tarn::PDFDocument::Create();

  // Characters 0 and 1 of every word flagged: A keeps the word's text with
  // the box of its other characters, B holds the flagged ones.
  SetFaultScript(folder.File("script.txt"), "flag 0 1");
  const std::vector<Box> split = Extract(0, L"");
  ASSERT_EQ(split.size(), 2 * plain.size());
  EXPECT_EQ(split[0].text, L"Hello");
  EXPECT_EQ(split[1].text, L"He");
  EXPECT_EQ(split[1].left, plain[0].left);
  EXPECT_GT(split[0].left, split[1].right - 2);
  EXPECT_EQ(split[0].right, plain[0].right);
  // A two-character word takes the word's own box for both.
  EXPECT_EQ(split[6].text, L"Hi");
  EXPECT_EQ(split[7].text, L"Hi");
  EXPECT_EQ(split[6], (Box{L"Hi", plain[3].left, plain[3].top, plain[3].right, plain[3].bottom}));
  EXPECT_EQ(split[7], split[6]);
}

TEST_F(PDFWordTest, WordWhoseCharactersAreAllFlaggedKeepsItsQuad) {
  const std::vector<Box> plain = Extract(0, L"");
  document.Reset();
  document.document = Tarn::PDFDocument::Create();
  SetFaultScript(folder.File("script.txt"), "flag 0 1000");
  const std::vector<Box> split = Extract(0, L"");
  ASSERT_EQ(split.size(), 2 * plain.size());
  for (size_t i = 0; i < plain.size(); ++i) {
    EXPECT_EQ(split[2 * i + 1].text, plain[i].text) << i;
    // The word's quad holds all characters, the plain box only 200.
    if (plain[i].text.size() > 200) continue;
    // A has no character box of its own: the word's quad, not the start
    // values of the hull.
    EXPECT_NEAR(split[2 * i].left, plain[i].left, 1) << i;
    EXPECT_NEAR(split[2 * i].top, plain[i].top, 1) << i;
    EXPECT_NEAR(split[2 * i].right, plain[i].right, 1) << i;
    EXPECT_NEAR(split[2 * i].bottom, plain[i].bottom, 1) << i;
  }
}

TEST_F(PDFWordTest, OnlyTheFirst200CharactersMakeTheBox) {
  const std::vector<Box> words = Extract(0, L"");
  ASSERT_EQ(words.size(), 6u);
  EXPECT_EQ(words[4].text.size(), 200u);
  EXPECT_EQ(words[5].text.size(), 250u);
  EXPECT_EQ(words[4].left, words[5].left);
  EXPECT_NEAR(words[4].right, words[5].right, 1);
}

}  // namespace
