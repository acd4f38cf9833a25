// The document model in memory: reference rules, defaults and accessors,
// copies, the derived values of character collections and line analysis.
#include <gtest/gtest.h>

#include "tarn/CDocPage.h"
#include "tarn/CDocument.h"
#include "tarn/Exceptions.h"
#include "tarn/Image.h"
#include "tarn/XDocChars.h"
#include "tarn/XDocField.h"
#include "tarn/XDocFieldAlternative.h"
#include "tarn/XDocFieldStateLog.h"
#include "tarn/XDocPage.h"
#include "tarn/XDocRect.h"
#include "tarn/XDocRepresentation.h"
#include "tarn/XDocSubField.h"
#include "tarn/XDocTable.h"
#include "tarn/XDocTextLine.h"
#include "tarn/XDocWord.h"
#include "tarn/XDocument.h"

namespace {

using namespace Tarn;

// The number of references an object holds right now (probed by taking and
// giving back one).
template <class T>
int32_t References(T* item) {
  // AddRefCount returns the count with the probe's own reference in it, so the result takes one
  // off. For an item that only its creator holds, n is 2 and the answer is 1. At least one other
  // holder must exist, because the probe calls through the pointer.
  int32_t n = item->AddRefCount();
  item->Release();
  return n - 1;
}

// Each part reads the count while two holders exist, lets one of them go and reads it again. The
// second part chains the holders, field to alternative to sub-field, so one release at the top has
// to run down to the bottom.
TEST(XDocReferences, HandingOverTakesItsOwnReferenceAndReleasingTheOwnerGivesItBack) {
  // AppendItem of a character collection.
  XDocChars* chars = XDocChars::Create();
  XDocChar* c = XDocChar::Create();
  chars->AppendItem(c);
  EXPECT_EQ(References(c), 2);
  chars->Release();
  EXPECT_EQ(References(c), 1);
  c->Release();

  // AddSubField of an alternative and AddAlternative of a field.
  XDocField* field = XDocField::Create();
  XDocFieldAlternative* alternative = XDocFieldAlternative::Create();
  XDocSubField* sub = XDocSubField::Create();
  alternative->AddSubField(sub);
  EXPECT_EQ(References(sub), 2);
  field->AddAlternative(alternative);
  EXPECT_EQ(References(alternative), 2);
  alternative->Release();  // the caller gives up its creation reference
  EXPECT_EQ(References(alternative), 1);
  field->Release();  // releases the alternative once, which releases the sub-field once
  // The sub-field falls from 2 to 1 although the test never released it directly. Its second
  // reference was the alternative's and ended with it.
  EXPECT_EQ(References(sub), 1);
  sub->Release();
}

// Each caller gives back its own reference right after the call; the
// sub-field's characters stay usable (the sanitizer build would catch a
// collection freed under it).
TEST(XDocReferences, SetCharsSharesOrCopiesAndTheCallerKeepsItsReference) {
  // Gives the caller a collection with one creation reference to release. The character's own
  // creation reference is given back here, which leaves the collection as its only holder.
  auto sevens = [] {
    XDocChars* chars = XDocChars::Create();
    XDocChar* c = XDocChar::Create();
    c->SetText(L"7");
    chars->AppendItem(c);
    c->Release();
    return chars;
  };
  XDocSubField* sub = XDocSubField::Create();
  XDocChars* shared = sevens();
  // With false the sub-field takes a reference to the very same collection, which is why the
  // pointers are equal and the text still reads after the caller's release.
  sub->SetChars(shared, false);
  EXPECT_EQ(sub->GetChars(), shared);
  shared->Release();
  EXPECT_EQ(sub->GetChars()->GetText(), L"7");
  XDocChars* copied = sevens();
  // With true the sub-field builds its own collection. The pointer differs, and the caller's
  // release below frees the original without touching the text.
  sub->SetChars(copied, true);
  EXPECT_NE(sub->GetChars(), copied);
  copied->Release();
  EXPECT_EQ(sub->GetChars()->GetText(), L"7");
  // Null does not leave the sub-field without characters: GetChars still returns a collection, an
  // empty one, so callers can use it without a null check.
  sub->SetChars(nullptr, false);
  EXPECT_EQ(sub->GetChars()->GetCount(), 0u);
  sub->Release();
}

TEST(XDocReferences, PagesAndRepresentationsHoldTheirWords) {
  XDocument* doc = XDocument::Create();
  XDocRepresentation* rep = XDocRepresentation::Create();
  doc->AddRepresentation(rep);
  EXPECT_EQ(References(rep), 2);
  rep->Release();
  // The page comes back as a borrowed pointer. It is never released here and is usable only while
  // the document keeps the representation alive.
  XDocPage* page = rep->AddPage();
  XDocWord* word = XDocWord::Create();
  page->AddNewWord(word);
  EXPECT_EQ(References(word), 3);  // ours, the page's, the representation's
  // One AddNewWord call fills in all three positions. They start at -1 and become 0 because this
  // is the first word on the first page.
  EXPECT_EQ(word->GetPageIndex(), 0);
  EXPECT_EQ(word->GetIndexOnPage(), 0);
  EXPECT_EQ(word->GetIndexOnDocument(), 0);
  EXPECT_TRUE(page->GetWordsModified());
  // Releasing the document takes down the representation and its page, and each gives back its
  // reference to the word: 3 becomes 1. From here on rep and page must not be used.
  doc->Release();
  EXPECT_EQ(References(word), 1);
  word->Release();
}

TEST(XDocReferences, NullItemsAndBadIndicesAreRefused) {
  XDocFieldAlternative* alternative = XDocFieldAlternative::Create();
  EXPECT_THROW(alternative->AddSubField(nullptr), CollectionException);
  try {
    // Written as a try block because the error id is checked too. FAIL ends the test at once if
    // the call returns instead of throwing.
    alternative->GetSubField(0);
    FAIL();
  } catch (const CollectionException& e) {
    EXPECT_EQ(e.GetErrorId(), 1001);
  }
  alternative->Release();
  XDocument* doc = XDocument::Create();
  // Fetching an unknown locator by name throws, so LocatorExists is the way to ask without an
  // exception.
  EXPECT_THROW(doc->GetLocatorByName(L"none"), XDocException);
  EXPECT_FALSE(doc->LocatorExists(L"none"));
  EXPECT_THROW(doc->GetRepresentation(0), XDocException);
  EXPECT_EQ(doc->GetRepresentationCount(), 0u);
  doc->Release();
}

TEST(XDocDefaults, NewObjectsStartAsDocumented) {
  XDocWord* word = XDocWord::Create();
  EXPECT_EQ(word->GetConf(), 0.0);
  // -1 marks a word that has not been placed yet. 0 could not serve for that, since it is a valid
  // first index.
  for (int32_t v : {word->GetPageIndex(), word->GetTextLineIndex(), word->GetBlockIndex(), word->GetIndexInBlock(),
                    word->GetIndexInTextLine(), word->GetIndexOnDocument(), word->GetIndexOnPage()})
    EXPECT_EQ(v, -1);
  EXPECT_EQ(word->GetWordFlags(), 0);
  EXPECT_TRUE(word->GetText().empty());
  EXPECT_FALSE(word->GetRightToLeft());
  word->Release();

  XDocField* field = XDocField::Create();
  // A field's index and tab index start at 0, unlike the -1 of a word's positions.
  EXPECT_EQ(field->GetIndex(), 0);
  EXPECT_EQ(field->GetTabIndex(), 0);
  EXPECT_EQ(field->GetAlternativeCount(), 0u);
  EXPECT_EQ(field->GetKeywordState(), 0);
  EXPECT_FALSE(field->GetIsLocator());
  EXPECT_FALSE(field->GetNeedsTraining());
  EXPECT_FALSE(field->GetSuppressTraining());
  field->SetLeft(7);
  field->SetWidth(5);
  // The same position is read through the base class pointer, so the setters of the field and the
  // getters of the base must work on one value. The right edge is derived: left 7 plus width 5
  // gives 12.
  XDocValidationItem* item = field;
  EXPECT_EQ(item->GetLeft(), 7);
  EXPECT_EQ(field->GetRight(), 12);
  field->Release();

  XDocTableRow* row = XDocTableRow::Create();
  // A new row belongs to no table, page or text line, which shows as -1 in every index and a null
  // owner.
  EXPECT_EQ(row->GetTextLineIndexStart(), -1);
  EXPECT_EQ(row->GetTextLineIndexEnd(), -1);
  EXPECT_EQ(row->GetIndexInTable(), -1);
  EXPECT_EQ(row->GetStartPage(), -1);
  EXPECT_EQ(row->GetEndPage(), -1);
  EXPECT_FALSE(row->GetValid());
  EXPECT_EQ(row->GetTag(), 0);
  EXPECT_EQ(row->GetOwnerTable(), nullptr);
  row->Release();

  XDocTable* table = XDocTable::Create();
  // The extraction info and the line list are filled before they are cleared, so the empty results
  // come from the clearing. The debug info is cleared without ever being set, which must work as
  // well.
  table->SetExtractionInfo(L"x");
  table->ClearExtractionInfo();
  table->ClearDebugInfo();
  table->AddEndOfTableLine(3);
  table->ClearEndOfTableLines();
  EXPECT_TRUE(table->GetExtractionInfo().empty());
  EXPECT_TRUE(table->GetDebugInfo().empty());
  EXPECT_TRUE(table->GetEndOfTableLines().empty());
  table->Release();

  XDocRepresentation* rep = XDocRepresentation::Create();
  rep->SetTextUnavailable(L"");
  EXPECT_EQ(rep->GetTextUnavailable(), L"");
  rep->Release();
}

TEST(XDocDefaults, ResetWordsModifiedChangesNothingElse) {
  XDocPage* page = XDocPage::Create();
  // The tag and the OCR flag are given values other than the reset could leave by chance, so a
  // reset that also cleared its neighbours would show.
  page->SetLongTag(4);
  page->SetOCRPerformed(true);
  page->SetWordsModified(true);
  page->ResetWordsModified();
  EXPECT_FALSE(page->GetWordsModified());
  EXPECT_EQ(page->GetLongTag(), 4);
  EXPECT_TRUE(page->GetOCRPerformed());
  page->Release();
}

TEST(XDocRect, IntersectionIsStrict) {
  // The first two rectangles share only the edge at x = 10. A common edge has no area and does not
  // count as an intersection.
  XDocRECT a{0, 0, 10, 10}, touching{10, 0, 20, 10}, overlapping{5, 5, 15, 15};
  // Filled with 1 to 4 beforehand, so the zeros checked after the failed call prove that the
  // function writes the result even when it returns false.
  XDocRECT result{1, 2, 3, 4};
  EXPECT_FALSE(IntersectRect(&result, &a, &touching));
  EXPECT_EQ(result.left + result.top + result.right + result.bottom, 0);
  EXPECT_TRUE(IntersectRect(&result, &a, &overlapping));
  // The common part runs from the larger left and top, max(0, 5) = 5, to the smaller right and
  // bottom, min(10, 15) = 10.
  EXPECT_EQ(result.left, 5);
  EXPECT_EQ(result.top, 5);
  EXPECT_EQ(result.right, 10);
  EXPECT_EQ(result.bottom, 10);
  // A null result is allowed when only the yes or no answer is wanted.
  EXPECT_TRUE(IntersectRect(nullptr, &a, &overlapping));
  XDocWord* left = XDocWord::Create();
  // Only the size is set and the position keeps its starting value. The word's own method has to
  // apply the same strict rule against the touching rectangle.
  left->SetWidth(10);
  left->SetHeight(10);
  EXPECT_FALSE(left->IntersectRect(&result, &touching));
  left->Release();
}

TEST(XDocChars, DerivedValuesFollowTheCharacters) {
  XDocChars* chars = XDocChars::Create();
  // An empty collection answers with an empty text and zeros. The average in particular must not
  // become a division by a count of zero.
  EXPECT_EQ(chars->GetText(), L"");
  EXPECT_EQ(chars->GetWidth(), 0);
  EXPECT_EQ(chars->GetConfAvg(), 0.0);
  struct {
    const wchar_t* text;
    int32_t left, top, width, height;
    double conf;
  } specimens[] = {{L"A", 10, 20, 8, 10, 0.5}, {L"B", 20, 18, 8, 14, 1.0}, {L" ", 0, 0, 0, 0, 0.75}};
  for (auto& s : specimens) {
    XDocChar* c = XDocChar::Create();
    c->SetText(s.text);
    c->SetLeft(s.left);
    c->SetTop(s.top);
    c->SetWidth(s.width);
    c->SetHeight(s.height);
    c->SetConf(s.conf);
    chars->AppendItem(c);
    // The collection is now the only holder of the character. Later changes go through GetItem,
    // which lends a pointer and needs no release.
    c->Release();
  }
  EXPECT_EQ(chars->GetText(), L"AB ");
  // The space has an empty rectangle at 0, 0 and is left out of the bounds, or left and top would
  // be 0. From A and B alone, left is min(10, 20) = 10, top is min(20, 18) = 18, the right edge is
  // 28 and the bottom edge is 32. That gives width 18 and height 14.
  EXPECT_EQ(chars->GetLeft(), 10);
  EXPECT_EQ(chars->GetTop(), 18);
  EXPECT_EQ(chars->GetWidth(), 18);
  EXPECT_EQ(chars->GetHeight(), 14);
  // The three confidences add up to 2.25, and a third of that is 0.75. The minimum is that of A.
  EXPECT_DOUBLE_EQ(chars->GetConfAvg(), 0.75);
  EXPECT_EQ(chars->GetConfMin(), 0.5);
  chars->GetItem(0)->SetText(L"X");  // the character tells its collection
  EXPECT_EQ(chars->GetText(), L"XB ");
  chars->RemoveItem(2);
  EXPECT_EQ(chars->GetText(), L"XB");
  // Moving a character or changing its confidence shows in the collection's
  // rectangle and confidences.
  chars->GetItem(0)->SetLeft(4);
  EXPECT_EQ(chars->GetLeft(), 4);
  // A now starts at 4 while B still ends at 28, so the width grows to 24.
  EXPECT_EQ(chars->GetWidth(), 24);
  // B reaches from 18 to 48, past the bottom of A at 30, so the collection's height becomes 30.
  chars->GetItem(1)->SetHeight(30);
  EXPECT_EQ(chars->GetHeight(), 30);
  // B drops from 1.0 to below the 0.5 of A, so the minimum moves to the other character.
  chars->GetItem(1)->SetConf(0.25);
  EXPECT_EQ(chars->GetConfMin(), 0.25);
  chars->Release();
}

TEST(XDocFieldOps, SortAndCopyKeepEverything) {
  XDocField* field = XDocField::Create();
  // The confidences are added neither in rising nor in falling order, so a sort that does nothing
  // or merely reverses the list would fail the checks.
  for (double conf : {0.2, 0.9, 0.5}) {
    XDocFieldAlternative* a = XDocFieldAlternative::Create();
    a->SetConfidence(conf);
    XDocSubField* s = XDocSubField::Create();
    s->SetName(L"S");
    // The text repeats the confidence, which ties each sub-field to its alternative when the copy
    // is compared with the original.
    s->SetText(std::to_wstring(conf));
    a->AddSubField(s);
    s->Release();
    field->AddAlternative(a);
    a->Release();
  }
  field->SortAlternatives();
  // The highest confidence comes first: 0.9, 0.5, 0.2.
  EXPECT_EQ(field->GetAlternative(0)->GetConfidence(), 0.9);
  EXPECT_EQ(field->GetAlternative(2)->GetConfidence(), 0.2);
  XDocField* copy = XDocField::Create();
  field->CopyTo(copy);
  // The count is asserted, not just expected, because the lines below index into the copy.
  ASSERT_EQ(copy->GetAlternativeCount(), 3u);
  EXPECT_NE(copy->GetAlternative(0), field->GetAlternative(0));
  EXPECT_EQ(copy->GetAlternative(1)->GetSubFieldByName(L"S")->GetText(),
            field->GetAlternative(1)->GetSubFieldByName(L"S")->GetText());
  // The original goes first. Anything the copy had merely borrowed from it would be gone when the
  // next line reads a sub-field's name.
  field->Release();
  EXPECT_EQ(copy->GetAlternative(0)->GetSubField(0)->GetName(), L"S");
  copy->Release();
}

// Copies of alternatives and sub-fields carry their own state history: a
// change to a copied entry leaves the original as it was, and an entry that
// someone else also holds is not kept alive by the copy (the sanitizer build
// reports a leak otherwise).
TEST(XDocFieldOps, CopiesHaveTheirOwnStateLogs) {
  XDocFieldAlternative* alternative = XDocFieldAlternative::Create();
  XDocSubField* sub = XDocSubField::Create();
  alternative->AddSubField(sub);
  // Both collections are borrowed from their owners. Each gets one entry with values that differ
  // from the defaults, so a copy that only created fresh entries would be noticed.
  for (auto* logs : {alternative->GetStateLogs(), sub->GetStateLogs()}) {
    XDocFieldStateLog* log = XDocFieldStateLog::Create();
    log->SetName(L"Before");
    log->SetConfidence(0.5);
    log->SetValid(true);
    logs->AppendItem(log);
    log->Release();
  }
  XDocFieldStateLog* held = sub->GetStateLogs()->GetItem(0);
  held->AddRefCount();  // a second holder of the sub-field's entry

  // The two ways of copying are both covered: CreateCopy returns a new object whose reference the
  // caller must release, while CopyTo fills an object the caller already has.
  XDocFieldAlternative* copy = alternative->CreateCopy();
  XDocSubField* subCopy = XDocSubField::Create();
  sub->CopyTo(subCopy);
  for (auto [original, copied] : {std::pair{alternative->GetStateLogs(), copy->GetStateLogs()},
                                  std::pair{sub->GetStateLogs(), subCopy->GetStateLogs()}}) {
    ASSERT_EQ(copied->GetCount(), 1u);
    XDocFieldStateLog* entry = copied->GetItem(0);
    EXPECT_NE(entry, original->GetItem(0));
    EXPECT_EQ(entry->GetName(), L"Before");
    EXPECT_EQ(entry->GetConfidence(), 0.5);
    EXPECT_TRUE(entry->GetValid());
    // The new name is written to the copy and the old one read from the original. A shared entry
    // would show "After" in both places.
    entry->SetName(L"After");
    EXPECT_EQ(original->GetItem(0)->GetName(), L"Before");
  }
  // The extra reference goes back first, while the sub-field still holds the entry. The entry then
  // ends with its collection when the sub-field is released.
  held->Release();
  subCopy->Release();
  copy->Release();
  sub->Release();
  alternative->Release();
}

// Places a word on the page and returns it as a borrowed pointer. The creation reference is
// already given back, so the pointer is good only while the page keeps the word.
XDocWord* Word(XDocPage* page, const wchar_t* text, int32_t left, int32_t top, int32_t width, int32_t height) {
  XDocWord* w = XDocWord::Create();
  w->SetText(text);
  w->SetLeft(left);
  w->SetTop(top);
  w->SetWidth(width);
  w->SetHeight(height);
  page->AddNewWord(w);
  w->Release();
  return w;
}

TEST(XDocLines, WordsGroupIntoLinesByPageAndVerticalOverlapLeftToRight) {
  XDocRepresentation* rep = XDocRepresentation::Create();
  XDocPage* p0 = rep->AddPage();
  XDocPage* p1 = rep->AddPage();
  // Added out of order. "line" overlaps the first line by 4 pixels only, far
  // less than half a word's height, so it opens the second line.
  Word(p0, L"world", 200, 102, 80, 30);
  // From top to bottom "second" covers 131 to 161 and "line" 128 to 158, so they share 27 pixels.
  // "Hello" at 100 to 130 and "world" at 102 to 132 share 28. Those pairs form the two lines of
  // the page.
  Word(p0, L"second", 10, 131, 90, 30);
  Word(p0, L"Hello", 10, 100, 80, 30);
  Word(p0, L"line", 120, 128, 50, 30);
  Word(p1, L"other", 10, 100, 80, 30);  // same height, other page: its own line
  // Lines exist only after this call. It also writes the line index and the position in the line
  // into the words, so both have to be read afterwards.
  rep->AnalyzeLines();
  ASSERT_EQ(rep->GetTextLineCount(), 3u);
  ASSERT_EQ(p0->GetTextLineCount(), 2u);
  EXPECT_EQ(p0->GetTextLine(0)->GetText(), L"Hello world");
  EXPECT_EQ(p0->GetTextLine(1)->GetText(), L"second line");
  EXPECT_EQ(p0->GetText(L" "), L"Hello world\nsecond line");
  const XDocTextLine* first = p0->GetTextLine(0);
  // The line's rectangle encloses its words: left 10 to right 280 gives width 270, and top 100 to
  // bottom 132 gives height 32.
  EXPECT_EQ(first->GetLeft(), 10);
  EXPECT_EQ(first->GetTop(), 100);
  EXPECT_EQ(first->GetWidth(), 270);
  EXPECT_EQ(first->GetHeight(), 32);
  EXPECT_EQ(first->GetPageIndex(), 0);
  EXPECT_EQ(p1->GetTextLine(0)->GetIndexOnDocument(), 2);
  EXPECT_EQ(p1->GetTextLine(0)->GetPageIndex(), 1);
  // Analysis does not reorder the page's word list. Word 0 is still the one added first, although
  // it stands second in its line.
  EXPECT_EQ(p0->GetWord(0)->GetTextLineIndex(), 0);  // "world"
  EXPECT_EQ(p0->GetWord(0)->GetIndexInTextLine(), 1);
  EXPECT_EQ(p0->GetWord(3)->GetTextLineIndex(), 1);  // "line"
  // Analysing again gives the same lines; deleting a page's items drops them.
  rep->AnalyzeLines();
  EXPECT_EQ(rep->GetTextLineCount(), 3u);
  rep->DeleteAllItemsOnPage(0);
  EXPECT_EQ(p0->GetWordCount(), 0u);
  // Only "other" on page 1 is left. The line count drops to 0 for the whole document, not just for
  // page 0, so a caller who needs lines has to analyse again.
  EXPECT_EQ(rep->GetWordCount(), 1u);
  EXPECT_EQ(rep->GetTextLineCount(), 0u);
  rep->Release();
}

TEST(XDocCopies, AssigningADocumentToItselfChangesNothing) {
  XDocument* doc = XDocument::Create();
  doc->SetTimeOCR(5);
  XDocRepresentation* rep = XDocRepresentation::Create();
  doc->AddRepresentation(rep);
  rep->Release();
  // Both sides of the assignment are the same object. An assignment that emptied its target before
  // reading the source would lose the representation here.
  XDocument& self = *doc;
  *doc = self;
  EXPECT_EQ(doc->GetTimeOCR(), 5);
  EXPECT_EQ(doc->GetRepresentationCount(), 1u);
  doc->Release();
}

// A document of three image pages (gray, pixel (0, 0) = 10 * page) and one
// representation "ocr" whose page p holds p + 1 words "p.w".
XDocument* ThreePageDocument() {
  XDocument* doc = XDocument::Create();
  // The page widths are 20, 21 and 22 and the marked pixels 0, 10 and 20, so every page can be
  // recognised after copying.
  for (int32_t p = 0; p < 3; ++p) {
    Image* image = Image::Create();
    image->CreateGrayImage(20 + uint32_t(p), 10, 300.0f, 300.0f);
    image->SetPixel(0, 0, 10 * p);
    doc->GetCDocument()->AddPage()->SetImage(image);
    image->Release();
  }
  XDocRepresentation* rep = XDocRepresentation::Create();
  rep->SetName(L"ocr");
  doc->AddRepresentation(rep);
  rep->Release();
  // The image pages were added first, and the representation has a page for each of them without
  // any AddPage call. The words per page are 1, 2 and 3, six in all.
  for (unsigned int p = 0; p < 3; ++p)
    for (unsigned int w = 0; w <= p; ++w) {
      XDocWord* word = XDocWord::Create();
      word->SetText(std::to_wstring(p) + L"." + std::to_wstring(w));
      word->SetLeft(int32_t(10 * w));
      word->SetConf(0.5);
      rep->GetPage(p)->AddNewWord(word);
      word->Release();
    }
  // Only the last page carries the flag, so a copy has to take it over page by page.
  rep->GetPage(2)->SetOCRPerformed(true);
  // The caller receives the creation reference and must release it. The words, pages and images go
  // with the document.
  return doc;
}

TEST(XDocCopyPages, CopiedRangeComesBackWithItsPagesWordsAndOwnImages) {
  XDocument* source = ThreePageDocument();
  XDocument* copy = XDocument::Create();
  // The numbers are the first page and a count, not a last page: 1 and 2 mean source pages 1 and
  // 2. The final argument asks for the images too.
  copy->CopyPages(source, 1, 2, true);

  ASSERT_EQ(copy->GetCDocument()->GetPageCount(), 2u);
  ASSERT_EQ(copy->GetRepresentationCount(), 1u);
  XDocRepresentation* rep = copy->GetRepresentationByName(L"ocr");
  ASSERT_EQ(rep->GetPageCount(), 2u);
  EXPECT_EQ(copy->GetPageCount(), 2u);
  EXPECT_EQ(rep->GetWordCount(), 5u);  // pages 1 and 2 of the source
  for (unsigned int p = 0; p < 2; ++p) {
    XDocPage* page = rep->GetPage(p);
    XDocPage* original = source->GetRepresentation(0)->GetPage(p + 1);
    // Positions are renumbered for the target. Source page 1 becomes page 0 of the copy, hence the
    // p + 1 wherever the original is looked up.
    EXPECT_EQ(page->GetIndexOnDocument(), int32_t(p));
    EXPECT_EQ(page->GetOCRPerformed(), original->GetOCRPerformed());
    EXPECT_EQ(page->GetWidth(), 21 + int32_t(p));
    ASSERT_EQ(page->GetWordCount(), p + 2);
    for (unsigned int w = 0; w < page->GetWordCount(); ++w) {
      XDocWord* word = page->GetWord(w);
      EXPECT_NE(word, original->GetWord(w));  // the copy's own word
      EXPECT_EQ(word->GetText(), original->GetWord(w)->GetText());
      EXPECT_EQ(word->GetLeft(), original->GetWord(w)->GetLeft());
      EXPECT_EQ(word->GetConf(), 0.5);
      EXPECT_EQ(word->GetPageIndex(), int32_t(p));
      EXPECT_EQ(References(word), 2);  // the page's and the representation's
    }
    CDocPage* image = copy->GetCDocument()->GetPage(int32_t(p));
    CDocPage* originalImage = source->GetCDocument()->GetPage(int32_t(p + 1));
    ASSERT_NE(image->GetImage(), nullptr);
    EXPECT_NE(image->GetImage(), originalImage->GetImage());  // pixels of its own
    EXPECT_EQ(image->GetImage()->GetPixel(0, 0), 10 * int32_t(p + 1));
    EXPECT_EQ(image->GetWidth(), 21 + int32_t(p));
    EXPECT_EQ(image->GetXRes(), 300);
  }
  EXPECT_EQ(rep->GetPage(0)->GetWord(0)->GetText(), L"1.0");
  EXPECT_EQ(rep->GetPage(1)->GetWord(2)->GetText(), L"2.2");
  // The five copied words are numbered 0 to 4 in their new document, whatever their numbers in the
  // source were.
  EXPECT_EQ(rep->GetWord(4)->GetIndexOnDocument(), 4);

  // The source is as it was, and outlives nothing of the copy.
  XDocRepresentation* original = source->GetRepresentation(0);
  EXPECT_EQ(source->GetCDocument()->GetPageCount(), 3u);
  EXPECT_EQ(original->GetPageCount(), 3u);
  EXPECT_EQ(original->GetWordCount(), 6u);
  EXPECT_EQ(References(original->GetWord(5)), 2);
  // The source is released while the copy is still in use. Words or pixels shared without a
  // reference would be gone in the next two checks.
  source->Release();
  EXPECT_EQ(rep->GetPage(1)->GetWord(2)->GetText(), L"2.2");
  EXPECT_EQ(copy->GetCDocument()->GetPage(1)->GetImage()->GetPixel(0, 0), 20);

  // A second copy into the same document appends after the pages it has.
  XDocument* again = ThreePageDocument();
  // Takes one page, without its image. Its words join the existing "ocr" representation, found by
  // name, as page 2.
  copy->CopyPages(again, 0, 1, false);
  again->Release();
  EXPECT_EQ(copy->GetCDocument()->GetPageCount(), 3u);
  ASSERT_EQ(rep->GetPageCount(), 3u);
  EXPECT_EQ(rep->GetPage(2)->GetWord(0)->GetText(), L"0.0");
  EXPECT_EQ(rep->GetPage(2)->GetWord(0)->GetPageIndex(), 2);
  EXPECT_EQ(copy->GetCDocument()->GetPage(2)->GetImage(), nullptr);  // no pixels, no source file
  // The page size is copied even when the pixels are not.
  EXPECT_EQ(copy->GetCDocument()->GetPage(2)->GetWidth(), 20);
  copy->Release();
}

TEST(XDocCopyPages, BadRangesAndANullSourceAreRefusedAndChangeNothing) {
  XDocument* source = ThreePageDocument();
  XDocument* copy = XDocument::Create();
  // One good copy comes first, so the target has something to lose: one page with one word.
  copy->CopyPages(source, 0, 1, true);
  // In order: a negative start, a negative count, a range that runs past the third page, an empty
  // range that starts beyond the end, a count that is too large, and a count so large that start
  // plus count would overflow a 32-bit long.
  const long bad[][2] = {{-1, 1}, {0, -1}, {2, 2}, {4, 0}, {0, 4}, {1, 0x7fffffffL}};
  for (const auto& range : bad) {
    try {
      copy->CopyPages(source, range[0], range[1], true);
      ADD_FAILURE() << range[0] << "," << range[1];
    } catch (const XDocException& e) {
      EXPECT_EQ(e.GetErrorId(), XDocument::kErrorIndex);
    }
  }
  EXPECT_THROW(copy->CopyPages(nullptr, 0, 0, true), XDocException);
  EXPECT_EQ(copy->GetCDocument()->GetPageCount(), 1u);
  EXPECT_EQ(copy->GetRepresentationCount(), 1u);
  EXPECT_EQ(copy->GetRepresentation(0)->GetPageCount(), 1u);
  EXPECT_EQ(copy->GetWordCount(), 1u);
  EXPECT_EQ(source->GetCDocument()->GetPageCount(), 3u);
  EXPECT_EQ(source->GetWordCount(), 6u);
  // Start 3 equals the page count and is still allowed with a count of 0, whereas start 4 above is
  // refused.
  copy->CopyPages(source, 3, 0, true);  // an empty range at the end is no error
  EXPECT_EQ(copy->GetCDocument()->GetPageCount(), 1u);
  copy->Release();
  source->Release();
}

}  // namespace

namespace {

using namespace Tarn;

// The collection instances over the document's items: indices are checked
// before anything changes, and every entry holds one reference.
TEST(XDocCollections, StateLogsAndCharactersCheckIndicesFirst) {
  XDocFieldStateLogs* logs = XDocFieldStateLogs::Create();
  XDocFieldStateLog* log = XDocFieldStateLog::Create();
  logs->InsertItem(0, log);  // index = count appends
  // The list has one entry, so 1 would still append. 2 is the first index beyond that, and -1 lies
  // below the range.
  for (int32_t bad : {2, -1}) {
    try {
      logs->InsertItem(bad, log);
      FAIL() << bad;
    } catch (const CollectionException& e) {
      EXPECT_EQ(e.GetErrorId(), 1001);
    }
  }
  EXPECT_EQ(logs->GetCount(), 1u);
  logs->Release();  // releases the entry once; ours is still there
  EXPECT_EQ(log->GetConfidence(), 0.0);
  log->Release();

  XDocChars* chars = XDocChars::Create();
  XDocChar* c = XDocChar::Create();
  chars->AppendItem(c);
  chars->AppendItem(c);  // listed twice, two references
  EXPECT_EQ(References(c), 3);
  // Removal is stricter than insertion: an index equal to the count is refused, because no entry
  // stands there.
  EXPECT_THROW(chars->RemoveItem(2), CollectionException);
  // Takes out one listing and gives back one reference, although the same character is still
  // listed once more.
  chars->RemoveItem(0);
  EXPECT_EQ(References(c), 2);
  chars->Clear();
  EXPECT_EQ(References(c), 1);
  EXPECT_EQ(chars->GetCount(), 0u);
  c->Release();
  chars->Release();
}

}  // namespace
