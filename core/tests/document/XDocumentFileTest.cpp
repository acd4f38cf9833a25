// Document files: a document built in code saves and loads back equal (the
// words of fields as the loaded page words, the images of representations
// with their pixels, validation rules and annotations included); missing,
// malformed and foreign files, and references to words a file does not
// hold, throw XDocException and leave the document as it was; unknown
// elements are skipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "tarn/CDocPage.h"
#include "tarn/CDocSourceFile.h"
#include "tarn/CDocument.h"
#include "tarn/Exceptions.h"
#include "tarn/XDocAnchorZone.h"
#include "tarn/XDocChars.h"
#include "tarn/XDocField.h"
#include "tarn/XDocFieldAlternative.h"
#include "tarn/XDocFieldStateLog.h"
#include "tarn/XDocImage.h"
#include "tarn/XDocKeyword.h"
#include "tarn/XDocPage.h"
#include "tarn/XDocRepresentation.h"
#include "tarn/XDocSubField.h"
#include "tarn/XDocTable.h"
#include "tarn/XDocTextLine.h"
#include "tarn/XDocWord.h"
#include "tarn/XDocZone.h"
#include "tarn/XDocument.h"
#include "tarn/XmlOutStream.h"
#include "tarn/Image.h"
#include "tarn/platform/Environment.h"
#include "tarn/platform/Files.h"
#include "tarn/testing/TempFolder.h"

namespace {

using namespace Tarn;

// Makes one XDocChar per character of the text. Positions step by 10 while each character is 9
// wide, which leaves a gap of one, and the confidence falls by 0.01 per index. For "12.50" at left
// 160 with 0.9 the point, index 2, gets left 180 and confidence 0.88. The caller owns the returned
// collection and must release it.
XDocChars* MakeChars(const std::wstring& text, int32_t left, double conf) {
  XDocChars* chars = XDocChars::Create();
  for (size_t i = 0; i < text.size(); ++i) {
    XDocChar* c = XDocChar::Create();
    c->SetText(std::wstring(1, text[i]));
    c->SetLeft(left + int32_t(i) * 10);
    c->SetTop(5);
    c->SetWidth(9);
    c->SetHeight(12);
    c->SetConf(conf - 0.01 * double(i));
    // Only the second character is marked rejected, so a round trip that loses the flag, or sets
    // it on each character, can be told apart from a correct one.
    c->SetIsRejected(i == 1);
    // The first character gets a rival reading, so nested characters are written as well. The
    // local reference is released once the alternative is appended; from then on the character
    // keeps it alive. The same create, hand over, release order is used for the objects built
    // below.
    if (i == 0) {
      XDocChar* alt = XDocChar::Create();
      alt->SetText(L"8");
      alt->SetConf(0.25);
      c->AppendAlternative(alt);
      alt->Release();
    }
    chars->AppendItem(c);
    c->Release();
  }
  return chars;
}

// Places a word of fixed size 40 x 20 on the page. The tag holds quotes, an ampersand and angle
// brackets, so a document with any word in it only reads back if the writer escapes them. After
// the release the word lives on through the references taken when it was added to the page.
void AddWord(XDocPage* page, const std::wstring& text, int32_t left, int32_t top, double conf) {
  XDocWord* w = XDocWord::Create();
  w->SetText(text);
  w->SetLeft(left);
  w->SetTop(top);
  w->SetWidth(40);
  w->SetHeight(20);
  w->SetConf(conf);
  w->SetStringTag(L"tag \"quoted\" & <angled>");
  page->AddNewWord(w);
  w->Release();
}

// A document with two representations, pages, words, characters, fields,
// alternatives, sub-fields, a table, keywords, state logs and image pages.
XDocument* BuildDocument() {
  // The reference from Create passes to the caller, so each test that builds a document has to
  // release it.
  XDocument* doc = XDocument::Create();
  doc->SetExtractionClass(L"Invoice");
  doc->SetTimeOCR(1234);
  // The umlaut, the sharp s and the euro sign lie outside ASCII, so the text comes back only if
  // writer and reader agree on the encoding.
  doc->SetDocRevForceValidReason(L"Grüße \u20AC");
  doc->SetXValue(L"Batch", L"7");
  // Pages and source files of the inner document are handed out by it and not released here,
  // unlike objects made with Create. The two document pages are added before the representations,
  // whose pages 0 and 1 are used further down without being created in this function.
  CDocPage* image = doc->GetCDocument()->AddPage();
  image->SetWidth(2480);
  image->SetHeight(3508);
  image->SetXRes(300);
  image->SetYRes(300);
  image->SetRotation(XDocRotationClockwise);
  image->SetPageClassificationConfidence(0.625);
  CDocSourceFile* source = doc->GetCDocument()->AddSourceFile();
  source->SetFilename(L"C:\\scans\\a.tif");
  source->SetPageCount(2);
  doc->GetCDocument()->AddPage()->SetSuppressOCR(true);

  for (const wchar_t* name : {L"RecoStar", L"PDFTEXT"}) {
    XDocRepresentation* r = XDocRepresentation::Create();
    r->SetName(name);
    r->SetWordSeparationCharacters(L" ;");
    doc->AddRepresentation(r);
    r->Release();
  }
  // Index 0 is the representation added first, "RecoStar". It gets all the words; the second one
  // stays without words here, and a test that needs some there adds them itself.
  XDocRepresentation* rep = doc->GetRepresentation(0);
  AddWord(rep->GetPage(0), L"Total", 100, 200, 0.9);
  AddWord(rep->GetPage(0), L"12.50", 160, 202, 0.8);
  AddWord(rep->GetPage(1), L"Page2", 10, 10, 0.1 + 0.2);  // a double that needs all its digits
  rep->GetPage(0)->SetOCRPerformed(true);
  // Runs after the three words are in place. Tops 200 and 202 on page 0 make one line and the word
  // on page 1 makes another, which gives the two text lines expected after loading.
  rep->AnalyzeLines();
  doc->GetRepresentation(1)->SetTextUnavailable(L"no text layer");
  XDocZone* zone = XDocZone::Create();
  zone->SetName(L"Total");
  zone->SetPageNr(1);
  zone->SetLeft(150);
  zone->SetHeight(30);
  doc->GetRepresentation(1)->AddZone(zone);
  zone->Release();
  XDocAnchorZone* anchor = XDocAnchorZone::Create();
  anchor->SetName(L"Logo");
  // A negative shift shows that the sign survives, and 0.875 is exact in binary, so it can be
  // compared for equality later.
  anchor->SetAnchorXShift(-7);
  anchor->SetAnchorConfidence(0.875);
  anchor->SetAnchorType(AT_Blob);
  anchor->SetFailed(true);
  rep->GetPage(1)->AddAnchorZone(anchor);
  anchor->Release();

  XDocField* field = XDocField::Create();
  field->SetName(L"Amount");
  field->SetText(L"12.50");
  field->SetConfidence(0.75);
  field->SetDoubleValue(12.5);
  field->SetLeft(160);
  field->SetPageNr(0);
  field->SetForcedValidDescription(L"by rule");
  doc->AddField(field);
  field->Release();

  // A locator is an XDocField too, but it goes in through AddLocator and is looked up with
  // GetLocatorByName, apart from the plain field "Amount".
  XDocField* locator = XDocField::Create();
  locator->SetName(L"ZoneLoc");
  // The alternatives go in with the better one first: "12.50" with 0.9 at left 160, then "12.80"
  // with 0.4 at left 161. The tests rely on this order when they take alternative 0 as the best.
  for (int a = 0; a < 2; ++a) {
    XDocFieldAlternative* alternative = XDocFieldAlternative::Create();
    alternative->SetText(a == 0 ? L"12.50" : L"12.80");
    alternative->SetConfidence(a == 0 ? 0.9 : 0.4);
    alternative->SetLeft(160 + a);
    alternative->SetWinningKBName(L"kb");
    XDocChars* chars = MakeChars(alternative->GetText(), 160, 0.9);
    // The alternative already has a character collection, so the new characters are appended to it
    // and the temporary collection is released. The sub-field below is given a whole collection
    // through SetChars instead, so both ways of filling are saved.
    alternative->GetChars()->AppendItems(chars);
    chars->Release();
    XDocSubField* sub = XDocSubField::Create();
    sub->SetName(L"Value");
    sub->SetText(L"12.50");
    sub->SetConfidence(0.5);
    sub->SetMaxGapLeft(3);
    XDocChars* subChars = MakeChars(L"12", 0, 0.6);
    sub->SetChars(subChars, true);
    subChars->Release();
    XDocFieldStateLog* log = XDocFieldStateLog::Create();
    // Called after the sub-field has its name: the loaded log is expected to be named "Value", and
    // nothing here sets that name on the log itself. The valid flag is set afterwards, on the
    // prepared log.
    sub->InitStateLog(log);
    log->SetValid(true);
    sub->GetStateLogs()->AppendItem(log);
    log->Release();
    alternative->AddSubField(sub);
    sub->Release();
    XDocKeyword* keyword = XDocKeyword::Create();
    keyword->SetText(L"Total");
    keyword->SetWordID(0);
    alternative->AddKeyword(keyword);
    keyword->Release();
    // Only the first alternative is asked for its table. The loading test expects HasTable to be
    // false for the second, so a table must not appear there after a round trip.
    if (a == 0) {
      XDocTable* table = alternative->GetTable();
      table->AddColumn(L"Qty");
      table->AddColumn(L"Price");
      table->AddHeaderLine(4);
      table->AddEndOfTableLine(9);
      // Each cell text is r * 2 + c, so the four cells read "0", "1", "2", "3" and a swapped row
      // or column shows at once. Row 1 has tag 11, and its cell 1 holds "3" with double tag 0.5.
      for (int r = 0; r < 2; ++r) {
        XDocTableRow* row = XDocTableRow::Create();
        row->SetTag(r + 10);
        for (int c = 0; c < 2; ++c) {
          XDocTableCell* cell = XDocTableCell::Create();
          cell->SetText(std::to_wstring(r * 2 + c));
          cell->SetDoubleTag(0.5 * c);
          row->AddCell(cell);
          cell->Release();
        }
        table->AddRow(row);
        row->Release();
      }
    }
    locator->AddAlternative(alternative);
    alternative->Release();
  }
  doc->AddLocator(locator);
  locator->Release();
  return doc;
}

// Checks the round trip in two ways. Comparing the two saved texts covers whatever the writer puts
// out, but a value the writer leaves out would be missing from both sides alike. The value checks
// after it catch that case for the parts they name.
TEST(XDocumentFile, ABuiltDocumentSavesAndLoadsBackEqual) {
  tarn::testing::TempFolder folder;
  std::wstring path = folder.File("doc.xdc").wstring();
  XDocument* original = BuildDocument();
  original->Save(path);
  XDocument* loaded = XDocument::Create();
  loaded->Load(path);
  // The builder sets no file name; the loaded document takes it from the path given to Load.
  EXPECT_EQ(loaded->GetFilename(), path);
  // Every value the file carries comes back: the loaded document writes the same file.
  EXPECT_EQ(loaded->SaveToMemory(), original->SaveToMemory());

  // And the values themselves, through the model.
  EXPECT_EQ(loaded->GetExtractionClass(), L"Invoice");
  EXPECT_EQ(loaded->GetDocRevForceValidReason(), L"Grüße \u20AC");
  EXPECT_EQ(loaded->GetXValue(L"Batch"), L"7");
  ASSERT_EQ(loaded->GetRepresentationCount(), 2u);
  XDocRepresentation* rep = loaded->GetRepresentation(0);
  EXPECT_EQ(rep->GetName(), L"RecoStar");
  EXPECT_EQ(rep->GetWordSeparationCharacters(), L" ;");
  EXPECT_EQ(loaded->GetRepresentation(1)->GetTextUnavailable(), L"no text layer");
  ASSERT_EQ(rep->GetPageCount(), 2u);
  ASSERT_EQ(rep->GetWordCount(), 3u);
  // Compared for exact equality. As a double 0.1 + 0.2 is 0.30000000000000004, so a writer that
  // kept 16 significant digits would give back 0.3 and fail here.
  EXPECT_EQ(rep->GetPage(1)->GetWord(0)->GetConf(), 0.1 + 0.2);
  EXPECT_EQ(rep->GetPage(0)->GetWord(0)->GetStringTag(), L"tag \"quoted\" & <angled>");
  EXPECT_TRUE(rep->GetPage(0)->GetOCRPerformed());
  EXPECT_EQ(rep->GetTextLineCount(), 2u);
  // The words of the page are joined with the separator passed in, in the order they were added.
  EXPECT_EQ(rep->GetPage(0)->GetText(L" "), L"Total 12.50");
  ASSERT_EQ(loaded->GetRepresentation(1)->GetZoneCount(), 1u);
  XDocZone* zone = loaded->GetRepresentation(1)->GetZone(0);
  EXPECT_EQ(zone->GetName(), L"Total");
  EXPECT_EQ(zone->GetPageNr(), 1);
  EXPECT_EQ(zone->GetLeft(), 150);
  EXPECT_EQ(zone->GetHeight(), 30);
  ASSERT_EQ(rep->GetPage(1)->GetAnchorZoneCount(), 1u);
  XDocAnchorZone* anchor = rep->GetPage(1)->GetAnchorZone(0);
  EXPECT_EQ(anchor->GetName(), L"Logo");
  EXPECT_EQ(anchor->GetAnchorXShift(), -7);
  EXPECT_EQ(anchor->GetAnchorConfidence(), 0.875);
  EXPECT_EQ(anchor->GetAnchorType(), AT_Blob);
  EXPECT_TRUE(anchor->GetFailed());
  ASSERT_EQ(loaded->GetCDocument()->GetPageCount(), 2u);
  EXPECT_EQ(loaded->GetCDocument()->GetPage(0)->GetRotation(), XDocRotationClockwise);
  EXPECT_TRUE(loaded->GetCDocument()->GetPage(1)->GetSuppressOCR());
  EXPECT_EQ(loaded->GetCDocument()->GetSourceFile(0)->GetFilename(), L"C:\\scans\\a.tif");

  XDocField* field = loaded->GetFieldByName(L"Amount");
  EXPECT_EQ(field->GetText(), L"12.50");
  EXPECT_EQ(field->GetDoubleValue(), 12.5);
  EXPECT_EQ(field->GetForcedValidDescription(), L"by rule");
  XDocField* locator = loaded->GetLocatorByName(L"ZoneLoc");
  ASSERT_EQ(locator->GetAlternativeCount(), 2u);
  XDocFieldAlternative* best = locator->GetAlternative(0);
  EXPECT_EQ(best->GetConfidence(), 0.9);
  ASSERT_EQ(best->GetChars()->GetCount(), 5u);
  XDocChar* first = best->GetChars()->GetItem(0);
  EXPECT_EQ(first->GetText(), L"1");
  EXPECT_EQ(first->GetLeft(), 160);
  EXPECT_EQ(first->GetHeight(), 12);
  // Index 0 takes nothing off the starting confidence, so the value is exactly 0.9 and not a
  // rounded difference.
  EXPECT_EQ(first->GetConf(), 0.9);
  ASSERT_EQ(first->GetAlternativeCount(), 1);
  EXPECT_EQ(first->GetAlternative(0)->GetText(), L"8");
  EXPECT_TRUE(best->GetChars()->GetItem(1)->GetIsRejected());
  XDocSubField* sub = best->GetSubFieldByName(L"Value");
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->GetChars()->GetText(), L"12");
  EXPECT_EQ(sub->GetMaxGapLeft(), 3);
  ASSERT_EQ(sub->GetStateLogs()->GetCount(), 1u);
  EXPECT_TRUE(sub->GetStateLogs()->GetItem(0)->GetValid());
  EXPECT_EQ(sub->GetStateLogs()->GetItem(0)->GetName(), L"Value");
  ASSERT_TRUE(best->HasTable());
  XDocTable* table = best->GetTable();
  ASSERT_EQ(table->GetRowCount(), 2u);
  EXPECT_EQ(table->GetColumnName(1), L"Price");
  EXPECT_EQ(table->GetRow(1)->GetCell(1)->GetText(), L"3");
  // The builder never sets a row index. The cell is expected to know it from the place of its row
  // in the table.
  EXPECT_EQ(table->GetRow(1)->GetCell(1)->GetRowIndex(), 1);
  EXPECT_EQ(table->GetRow(1)->GetTag(), 11);
  EXPECT_FALSE(locator->GetAlternative(1)->HasTable());
  original->Release();
  loaded->Release();
}

// Saves two collections into a stream of their own, without a document around them, to fix the
// element form: the caller chooses the element name, each character's values are attributes, and
// rival readings are CharAlternative elements.
TEST(XDocumentFile, CharsSaveAsOneElementOfTheGivenName) {
  XDocChars* chars = XDocChars::Create();
  XDocChar* c = XDocChar::Create();
  c->SetText(L"<");
  c->SetConf(0.5);
  c->SetLeft(3);
  c->SetWidth(7);
  XDocChar* alternative = XDocChar::Create();
  alternative->SetText(L"c");
  c->AppendAlternative(alternative);
  alternative->Release();
  chars->AppendItem(c);
  c->Release();
  XDocChars* empty = XDocChars::Create();
  // This stream keeps its output in memory. The collections write only their own elements, so the
  // test opens a Report node around them and closes it before it takes the text.
  TarnXmlOutStream out(TarnXmlOutStream::StorageString);
  out.CreateNode("Report");
  chars->Save(&out, "Group");
  empty->Save(&out, "Chars");
  out.CloseNode("Report");
  const std::string xml = out.getXmlString();
  EXPECT_NE(xml.find("<Group>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("Text=\"&lt;\""), std::string::npos) << xml;
  EXPECT_NE(xml.find("<CharAlternative "), std::string::npos) << xml;
  // The closing quote is left out of the search text, so the check holds however many digits
  // follow 0.5.
  EXPECT_NE(xml.find("Conf=\"0.5"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<Chars/>"), std::string::npos) << xml;  // an empty collection is an empty element
  chars->Release();
  empty->Release();
}

// One document is used for all the bad inputs, and its saved form is compared after each of them.
// A load that changed the document before it failed would therefore show up at the case that
// caused it.
TEST(XDocumentFile, BadFilesThrowAndLeaveTheDocumentAsItWas) {
  tarn::testing::TempFolder folder;
  XDocument* doc = BuildDocument();
  std::string before = doc->SaveToMemory();
  const char* cases[] = {
      "<XDocument><Representation Name=\"x\">",    // cut short
      "<XDocument></Representation></XDocument>",  // mismatched
      "not xml at all",
      "<Project Name=\"p\"/>",  // well-formed, but no document
      "",
  };
  for (const char* text : cases) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // Load opens the file. Opening it again for the next case cuts off the old content.
    std::ofstream(folder.File("bad.xdc"), std::ios::binary) << text;
    EXPECT_THROW(doc->Load(folder.File("bad.xdc").wstring()), XDocException) << text;
    EXPECT_EQ(doc->SaveToMemory(), before) << text;
  }
  // Written as try and catch, not EXPECT_THROW, because the error id of the exception is checked
  // too: a file that is not there reports the same load error as other failed loads in these
  // tests.
  try {
    doc->Load(folder.File("missing.xdc").wstring());
    FAIL() << "a missing file loaded";
  } catch (const XDocException& e) {
    EXPECT_EQ(e.GetErrorId(), XDocument::kErrorLoad);
  }
  EXPECT_EQ(doc->SaveToMemory(), before);
  doc->Release();
}

// Loads a file with unknown attributes and with unknown elements at several depths: directly in
// the document, in a page, in a word and in an alternative. The known parts around them must still
// be read.
TEST(XDocumentFile, UnknownElementsAndAttributesAreSkipped) {
  XDocument* doc = XDocument::Create();
  doc->LoadFromMemory(
      "<XDocument ExtractionClass=\"A\" Future=\"1\">"
      "<Hologram><Representation Name=\"hidden\"/></Hologram>"
      "<Representation Name=\"R\"><Page Index=\"0\"><Word Text=\"w\" Conf=\"0.5\" Shade=\"x\">"
      "<Glyph/></Word><Sticker/></Page></Representation>"
      "<Field Name=\"F\" Confidence=\"not a number\"><Alternative Text=\"a\"><Hint/></Alternative></Field>"
      "</XDocument>");
  EXPECT_EQ(doc->GetExtractionClass(), L"A");
  // An unknown element is skipped with all it contains: the representation inside Hologram is not
  // counted, so only "R" is left.
  ASSERT_EQ(doc->GetRepresentationCount(), 1u);
  EXPECT_EQ(doc->GetRepresentation(0)->GetName(), L"R");
  ASSERT_EQ(doc->GetRepresentation(0)->GetWordCount(), 1u);
  EXPECT_EQ(doc->GetRepresentation(0)->GetWord(0)->GetConf(), 0.5);
  EXPECT_EQ(doc->GetField(0)->GetConfidence(), 0.0);  // the value that does not parse keeps the default
  EXPECT_EQ(doc->GetField(0)->GetAlternative(0)->GetText(), L"a");
  // A file without word references, images, rules or annotations has none.
  EXPECT_EQ(doc->GetField(0)->GetWordCount(), 0u);
  EXPECT_EQ(doc->GetField(0)->GetAlternative(0)->GetWordCount(), 0u);
  EXPECT_EQ(doc->GetRepresentation(0)->GetImageCount(), 0u);
  EXPECT_EQ(doc->GetValidationRuleCount(), 0u);
  EXPECT_EQ(doc->GetAnnotationCount(), 0u);
  doc->Release();
}

// The number of references an item holds now (AddRefCount answers the new
// count).
template <class T>
int32_t References(T* item) {
  // AddRefCount adds a reference of its own, which is taken off the answer and then given back.
  // With two holders it answers 3, and the result is 2. The item must already be held by someone,
  // or the release would be the last one.
  int32_t count = item->AddRefCount() - 1;
  item->Release();
  return count;
}

// Fields and pages share word objects, and that sharing has to survive saving. The test attaches
// page words to a field, an alternative and a sub-field, loads the result, and then checks
// identity, order and reference counts.
TEST(XDocumentFile, WordsOfFieldsComeBackAsTheLoadedPageWords) {
  XDocument* original = BuildDocument();
  XDocRepresentation* second = original->GetRepresentation(1);
  // The second representation has no words so far. With this one, a reference must carry the right
  // representation index as well as page and word.
  AddWord(second->GetPage(0), L"Summe", 90, 190, 0.7);
  XDocRepresentation* first = original->GetRepresentation(0);
  XDocField* field = original->GetFieldByName(L"Amount");
  field->AddWord(first->GetPage(0)->GetWord(1));
  XDocWord* loose = XDocWord::Create();  // on no page: stored whole
  loose->SetText(L"typed");
  loose->SetConf(0.125);
  field->AddWord(loose);
  loose->Release();
  XDocFieldAlternative* best = original->GetLocatorByName(L"ZoneLoc")->GetAlternative(0);
  // The three words come from different pages and representations and are not in page order. The
  // loaded alternative must list them in this same order.
  best->AddWord(first->GetPage(1)->GetWord(0));
  best->AddWord(second->GetPage(0)->GetWord(0));
  best->AddWord(first->GetPage(0)->GetWord(0));
  best->GetSubField(0)->AddWord(first->GetPage(0)->GetWord(1));

  XDocument* loaded = XDocument::Create();
  loaded->LoadFromMemory(original->SaveToMemory());
  EXPECT_EQ(loaded->SaveToMemory(), original->SaveToMemory());
  XDocRepresentation* rep = loaded->GetRepresentation(0);
  XDocField* amount = loaded->GetFieldByName(L"Amount");
  ASSERT_EQ(amount->GetWordCount(), 2u);
  // The two sides are pointers, so this asks for the very same object. A copy with equal text
  // would fail.
  EXPECT_EQ(amount->GetWord(0), rep->GetPage(0)->GetWord(1));
  XDocWord* typed = amount->GetWord(1);
  EXPECT_EQ(typed->GetText(), L"typed");
  EXPECT_EQ(typed->GetConf(), 0.125);
  // The word typed in lies on no page, so neither a page nor a representation holds it.
  EXPECT_EQ(References(typed), 1);  // the field's own
  XDocFieldAlternative* alternative = loaded->GetLocatorByName(L"ZoneLoc")->GetAlternative(0);
  ASSERT_EQ(alternative->GetWordCount(), 3u);
  EXPECT_EQ(alternative->GetWord(0), rep->GetPage(1)->GetWord(0));
  EXPECT_EQ(alternative->GetWord(1), loaded->GetRepresentation(1)->GetPage(0)->GetWord(0));
  EXPECT_EQ(alternative->GetWord(2), rep->GetPage(0)->GetWord(0));
  ASSERT_EQ(alternative->GetSubField(0)->GetWordCount(), 1u);
  EXPECT_EQ(alternative->GetSubField(0)->GetWord(0), rep->GetPage(0)->GetWord(1));
  // Page, representation, field and sub-field each hold one reference.
  EXPECT_EQ(References(rep->GetPage(0)->GetWord(1)), References(first->GetPage(0)->GetWord(1)));
  EXPECT_EQ(References(rep->GetPage(0)->GetWord(1)), 4);
  // The word on page 1 is named by one alternative and no sub-field, so page, representation and
  // alternative make three.
  EXPECT_EQ(References(rep->GetPage(1)->GetWord(0)), 3);
  // The referenced words stay valid while the field holds them.
  amount->AddRefCount();
  XDocWord* kept = amount->GetWord(0);
  // Page, representation and sub-field give up the word together with the document, so its count
  // drops from 4 to the 1 of the kept field. Pointers such as rep must not be used from here on.
  loaded->Release();
  EXPECT_EQ(References(kept), 1);
  EXPECT_EQ(kept->GetText(), L"12.50");
  amount->Release();
  original->Release();
}

// A document of one representation with one page of two words, whose field
// holds the given children.
std::string FileWithFieldChildren(const std::string& children) {
  // The children are pasted in as they are, so they must be well-formed XML. References that
  // resolve have Rep 0, Page 0 and Index 0 or 1; page 1 exists but has no words.
  return "<XDocument><Representation Name=\"R\"><Page Index=\"0\">"
         "<Word Text=\"a\"/><Word Text=\"b\"/></Page><Page Index=\"1\"/></Representation>"
         "<Field Name=\"F\">" +
         children + "</Field></XDocument>";
}

// Places references in each kind of owner: the field, an alternative, the sub-field of an
// alternative and the sub-field of the field itself.
TEST(XDocumentFile, WordReferencesReadInEveryOwner) {
  XDocument* doc = XDocument::Create();
  doc->LoadFromMemory(FileWithFieldChildren(
      "<WordRef Rep=\"0\" Page=\"0\" Index=\"1\"/>"
      "<Alternative><WordRef Rep=\"0\" Page=\"0\" Index=\"0\"/>"
      "<SubField Name=\"S\"><WordRef Rep=\"0\" Page=\"0\" Index=\"1\"/><Word Text=\"own\"/></SubField>"
      "</Alternative><SubField Name=\"T\"><WordRef Rep=\"0\" Page=\"0\" Index=\"0\"/></SubField>"));
  XDocPage* page = doc->GetRepresentation(0)->GetPage(0);
  XDocField* field = doc->GetField(0);
  ASSERT_EQ(field->GetWordCount(), 1u);
  EXPECT_EQ(field->GetWord(0), page->GetWord(1));
  EXPECT_EQ(field->GetAlternative(0)->GetWord(0), page->GetWord(0));
  XDocSubField* inner = field->GetAlternative(0)->GetSubField(0);
  // One owner may mix references and words stored whole. They keep the order of the file: first
  // the shown page word, then its own word.
  ASSERT_EQ(inner->GetWordCount(), 2u);
  EXPECT_EQ(inner->GetWord(0), page->GetWord(1));
  EXPECT_EQ(inner->GetWord(1)->GetText(), L"own");
  EXPECT_EQ(field->GetSubField(0)->GetWord(0), page->GetWord(0));
  EXPECT_EQ(References(page->GetWord(1)), 4);  // page, representation, field, sub-field

  // References are bound once the whole file is read: the words may come
  // after the fields that name them.
  doc->LoadFromMemory(
      "<XDocument><Field Name=\"F\"><WordRef Rep=\"0\" Page=\"0\" Index=\"0\"/></Field>"
      "<XDocument/><Representation Name=\"R\"><Page Index=\"0\"><Word Text=\"late\"/></Page></Representation>"
      "</XDocument>");
  // The second load has replaced the first content, so page, field and inner from above are no
  // longer used. The empty nested XDocument element does not end the reading either, as the
  // representation after it is still found.
  EXPECT_EQ(doc->GetField(0)->GetWord(0), doc->GetRepresentation(0)->GetPage(0)->GetWord(0));
  EXPECT_EQ(doc->GetField(0)->GetWord(0)->GetText(), L"late");
  doc->Release();
}

TEST(XDocumentFile, ReferencesToWordsTheFileDoesNotHoldAreRefused) {
  XDocument* doc = BuildDocument();
  std::string before = doc->SaveToMemory();
  // Each case is tried against one representation with two pages, of which page 0 has the words 0
  // and 1. The cases with a missing index and with "zero" matter most: if either fell back to 0,
  // it would quietly bind to word "a". That differs from a confidence that does not parse, which
  // keeps its default. The last case shows that a reference deep inside an alternative is checked
  // as well.
  const char* cases[] = {
      "<WordRef Rep=\"1\" Page=\"0\" Index=\"0\"/>",   // no such representation
      "<WordRef Rep=\"0\" Page=\"2\" Index=\"0\"/>",   // no such page
      "<WordRef Rep=\"0\" Page=\"1\" Index=\"0\"/>",   // a page without words
      "<WordRef Rep=\"0\" Page=\"0\" Index=\"2\"/>",   // past the words
      "<WordRef Rep=\"0\" Page=\"0\" Index=\"-1\"/>",  // before them
      "<WordRef Rep=\"0\" Page=\"0\"/>",                // no index
      "<WordRef Rep=\"0\" Page=\"zero\" Index=\"0\"/>",
      "<Alternative><SubField><WordRef Rep=\"-1\" Page=\"0\" Index=\"0\"/></SubField></Alternative>",
  };
  for (const char* children : cases) {
    try {
      doc->LoadFromMemory(FileWithFieldChildren(children));
      // ADD_FAILURE records the failure and goes on, so the remaining cases still run and the
      // document is released at the end.
      ADD_FAILURE() << "loaded " << children;
    } catch (const XDocException& e) {
      EXPECT_EQ(e.GetErrorId(), XDocument::kErrorLoad) << children;
    }
    EXPECT_EQ(doc->SaveToMemory(), before) << children;
  }
  doc->Release();
}

// One pixel format to test. The create member allocates the pixels from width, height and the two
// resolutions. The pixel function gives the value at a position and serves both to fill the image
// and to check it after loading, so it must depend on nothing but x and y.
struct ImageCase {
  const char* name;
  void (Image::*create)(uint32_t, uint32_t, float, float);
  int32_t (*pixel)(int32_t x, int32_t y);
};

// Adds nothing to the gtest base; it only gives the parameterized test its name and lets it run
// once per ImageCase.
class RepresentationImages : public ::testing::TestWithParam<ImageCase> {};

TEST_P(RepresentationImages, ComeBackWithTheirPixelsAndPlaces) {
  const ImageCase& c = GetParam();
  constexpr int32_t kWidth = 37, kHeight = 11;  // a width that is no whole number of bytes
  Image* pixels = Image::Create();
  (pixels->*c.create)(kWidth, kHeight, 200, 300);
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x) pixels->SetPixel(x, y, c.pixel(x, y));
  XDocument* original = BuildDocument();
  XDocImage* record = XDocImage::Create();
  // The record holds the image from here on, so the local reference can go right after.
  record->SetImage(pixels);
  pixels->Release();
  record->SetName(L"Total");
  record->SetPageNr(1);
  // All sixteen coordinates have different values, two of them negative. If two attributes were
  // mixed up in saving or loading, the comparison below would see it.
  record->SetOLeft(10), record->SetOTop(20), record->SetOWidth(30), record->SetOHeight(40);
  record->SetRLeft(-11), record->SetRTop(21), record->SetRWidth(31), record->SetRHeight(41);
  record->SetP1X(1), record->SetP1Y(2), record->SetP2X(3), record->SetP2Y(4);
  record->SetP3X(5), record->SetP3Y(6), record->SetP4X(7), record->SetP4Y(-8);
  original->GetRepresentation(1)->AddImage(record);
  record->Release();
  XDocImage* empty = XDocImage::Create();  // a record without pixels
  empty->SetName(L"Placed only");
  empty->SetRWidth(5);
  original->GetRepresentation(1)->AddImage(empty);
  empty->Release();

  XDocument* loaded = XDocument::Create();
  loaded->LoadFromMemory(original->SaveToMemory());
  EXPECT_EQ(loaded->SaveToMemory(), original->SaveToMemory());
  XDocRepresentation* rep = loaded->GetRepresentation(1);
  ASSERT_EQ(rep->GetImageCount(), 2u);
  XDocImage* back = rep->GetImage(0);
  EXPECT_EQ(back->GetName(), L"Total");
  EXPECT_EQ(back->GetPageNr(), 1);
  // Listed in the same order as the expected values: the O rectangle, the R rectangle, then the
  // four points.
  const int32_t placed[] = {back->GetOLeft(), back->GetOTop(), back->GetOWidth(), back->GetOHeight(),
                            back->GetRLeft(), back->GetRTop(), back->GetRWidth(), back->GetRHeight(),
                            back->GetP1X(),   back->GetP1Y(),  back->GetP2X(),    back->GetP2Y(),
                            back->GetP3X(),   back->GetP3Y(),  back->GetP4X(),    back->GetP4Y()};
  const int32_t expected[] = {10, 20, 30, 40, -11, 21, 31, 41, 1, 2, 3, 4, 5, 6, 7, -8};
  // This form of std::equal takes the length from the first array only, so both arrays must keep
  // the same number of entries.
  EXPECT_TRUE(std::equal(std::begin(placed), std::end(placed), std::begin(expected)));
  Image* image = back->GetImage();
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->GetImageWidth(), uint32_t(kWidth));
  EXPECT_EQ(image->GetImageHeight(), uint32_t(kHeight));
  // The expected format is read from the original image, so the same check fits each of the
  // formats without naming their numbers.
  EXPECT_EQ(image->GetBitsPerSample(), original->GetRepresentation(1)->GetImage(0)->GetImage()->GetBitsPerSample());
  EXPECT_EQ(image->GetSamplesPerPixel(),
            original->GetRepresentation(1)->GetImage(0)->GetImage()->GetSamplesPerPixel());
  EXPECT_EQ(image->GetXResolution(), 200.0f);
  EXPECT_EQ(image->GetYResolution(), 300.0f);
  // ASSERT stops at the first pixel that differs, and the message gives its place, instead of
  // reporting hundreds of them.
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x) ASSERT_EQ(image->GetPixel(x, y), c.pixel(x, y)) << x << "," << y;
  EXPECT_EQ(References(image), 1);  // the record's own
  EXPECT_EQ(rep->GetImage(1)->GetName(), L"Placed only");
  EXPECT_EQ(rep->GetImage(1)->GetRWidth(), 5);
  // A record without pixels comes back with a null image. That is not the same as an Image element
  // with an empty Data attribute, which is refused in the test further down.
  EXPECT_EQ(rep->GetImage(1)->GetImage(), nullptr);
  loaded->Release();
  original->Release();
}

// The patterns stay within what each format can hold. Bitonal gives 0 or 1; grey wraps at 256, so
// x 36, y 10 gives 382 % 256 = 126; colour is masked to 24 bits, because the sum passes 0xFFFFFF
// for larger y. The last function turns the case name into part of the test name, so names must be
// unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    XDocumentFile, RepresentationImages,
    ::testing::Values(ImageCase{"Bitonal", &Image::CreateBinaryImage, [](int32_t x, int32_t y) { return (x * y + x) % 3 == 0 ? 1 : 0; }},
                      ImageCase{"Gray", &Image::CreateGrayImage, [](int32_t x, int32_t y) { return (x * 7 + y * 13) % 256; }},
                      ImageCase{"Colour", &Image::CreateColorImage,
                                [](int32_t x, int32_t y) { return (x * 0x10307 + y * 0x2b0d11) & 0xFFFFFF; }}),
    [](const ::testing::TestParamInfo<ImageCase>& info) { return std::string(info.param.name); });

// Pixel data that cannot be turned into an image fails the whole load; the record is not kept
// without its pixels. The three cases stop at different points: text that is not Base64, bytes
// that are no image, and no bytes at all.
TEST(XDocumentFile, ImagesWhosePixelsDoNotReadAreRefused) {
  XDocument* doc = BuildDocument();
  std::string before = doc->SaveToMemory();
  const char* cases[] = {
      "<Image Name=\"a\" Data=\"not base64!\"/>",
      "<Image Name=\"a\" Data=\"bm90IGFuIGltYWdl\"/>",  // Base64 of bytes that are no image
      "<Image Name=\"a\" Data=\"\"/>",
  };
  for (const char* image : cases) {
    std::string file = std::string("<XDocument><Representation Name=\"R\">") + image + "</Representation></XDocument>";
    try {
      doc->LoadFromMemory(file);
      ADD_FAILURE() << "loaded " << image;
    } catch (const XDocException& e) {
      EXPECT_EQ(e.GetErrorId(), XDocument::kErrorLoad) << image;
    }
    EXPECT_EQ(doc->SaveToMemory(), before) << image;
  }
  doc->Release();
}

// The stored page images of a document count against the load limit
// together: images that each fit but together do not make the whole file
// refused, and nothing of it is kept.
TEST(XDocumentFile, StoredImagesCountAgainstTheLoadLimitTogether) {
  // The load limit is set through a static function and outlives this test. The destructor puts
  // the default back on any way out, so later tests do not run with the small limit.
  struct LimitGuard {
    ~LimitGuard() { Image::SetLoadLimit(Image::kDefaultLoadLimit); }
  } guard;
  constexpr uint32_t kSide = 256;  // 256 x 256 grey: 64 KiB of pixels each
  // 256 * 256 is 65536 bytes. The limit set below is twice that, 131072.
  constexpr uint64_t kImageBytes = uint64_t(kSide) * kSide;
  // Builds a document with the given number of equal images in its second representation and
  // returns it as saved text. The document itself is released before the return.
  auto documentWith = [&](int images) {
    XDocument* doc = BuildDocument();
    for (int i = 0; i < images; ++i) {
      Image* pixels = Image::Create();
      pixels->CreateGrayImage(kSide, kSide, 300, 300);
      XDocImage* record = XDocImage::Create();
      record->SetImage(pixels);
      record->SetName(L"Image " + std::to_wstring(i));
      pixels->Release();
      doc->GetRepresentation(1)->AddImage(record);
      record->Release();
    }
    std::string file = doc->SaveToMemory();
    doc->Release();
    return file;
  };
  // Both files are made before the limit is lowered, so the small limit is in force for the loads
  // that are being tested.
  const std::string three = documentWith(3);
  const std::string two = documentWith(2);
  Image::SetLoadLimit(2 * kImageBytes);
  XDocument* doc = BuildDocument();
  const std::string before = doc->SaveToMemory();
  try {
    // Three images need 196608 bytes against a limit of 131072. Each fits by itself, so only a
    // running total over the whole file can refuse this.
    doc->LoadFromMemory(three);
    ADD_FAILURE() << "three images loaded";
  } catch (const XDocException& e) {
    EXPECT_EQ(e.GetErrorId(), XDocument::kErrorLoad);
  }
  EXPECT_EQ(doc->SaveToMemory(), before);
  // Exactly at the limit the document loads, and a second load has the whole
  // limit again.
  doc->LoadFromMemory(two);
  EXPECT_EQ(doc->GetRepresentation(1)->GetImageCount(), 2u);
  // If the total carried over from the first load, this one would reach 262144 bytes and be
  // refused. The count stays at 2 because the loaded content replaces the old one and is not added
  // to it.
  doc->LoadFromMemory(two);
  EXPECT_EQ(doc->GetRepresentation(1)->GetImageCount(), 2u);
  // The default is back before the last save; the guard sets the same value once more at the end.
  Image::SetLoadLimit(Image::kDefaultLoadLimit);
  EXPECT_EQ(doc->SaveToMemory(), two);
  doc->Release();
}

// The rules include an empty one between two others. The count of 3 and the comparison by index
// show that it is neither dropped nor moved to another place.
TEST(XDocumentFile, ValidationRulesAndAnnotationsComeBackInOrder) {
  XDocument* original = BuildDocument();
  const std::wstring rules[] = {L"Amount > 0", L"", L"Name <> \"x\" & Grüße"};
  for (const std::wstring& rule : rules) original->AddValidationRule(rule);
  original->AddAnnotation(L"checked by hand");
  // A raw line break in an XML attribute is read back as a space, so a text kept in an attribute
  // needs it written as a character reference. The check for "second\nline" below would notice the
  // change.
  original->AddAnnotation(L"second\nline");
  XDocument* loaded = XDocument::Create();
  loaded->LoadFromMemory(original->SaveToMemory());
  EXPECT_EQ(loaded->SaveToMemory(), original->SaveToMemory());
  ASSERT_EQ(loaded->GetValidationRuleCount(), 3u);
  for (unsigned int i = 0; i < 3; ++i) EXPECT_EQ(loaded->GetValidationRule(i), rules[i]);
  ASSERT_EQ(loaded->GetAnnotationCount(), 2u);
  EXPECT_EQ(loaded->GetAnnotation(0), L"checked by hand");
  EXPECT_EQ(loaded->GetAnnotation(1), L"second\nline");
  // An index one past the end throws; it does not answer with an empty text.
  EXPECT_THROW(loaded->GetAnnotation(2), CollectionException);
  loaded->Release();
  original->Release();
}

}  // namespace

namespace {

// Documents and images are found through Windows-style paths as the
// components build them (the drive maps below TARN_DRIVE_ROOT).
TEST(XDocumentFile, WindowsStylePathsReachTheSameFiles) {
  tarn::testing::TempFolder folder;
  // Has to be set before the first path is used: it puts drive C: below the temporary folder,
  // where the folders and files of this test are then made.
  tarn::platform::SetEnv(L"TARN_DRIVE_ROOT", folder.path().wstring());
  // An ASSERT, because without this folder the saves below could not work and their failures would
  // say little.
  ASSERT_TRUE(tarn::platform::CreateFolders(L"C:\\Docs\\Batch 1"));
  Tarn::XDocument* doc = Tarn::XDocument::Create();
  doc->SetExtractionClass(L"Letter");
  doc->Save(L"C:\\Docs\\Batch 1\\a.xdc");
  Tarn::XDocument* loaded = Tarn::XDocument::Create();
  // The same file, written with a lower-case drive letter and forward slashes. It loads only if
  // both spellings lead to one place.
  loaded->Load(L"c:/Docs/Batch 1/a.xdc");
  EXPECT_EQ(loaded->GetExtractionClass(), L"Letter");
  Tarn::Image* image = Tarn::Image::Create();
  image->CreateGrayImage(3, 3, 100, 100);
  // Images take their own path through Save and Load, so the mapping is checked for them as well
  // as for documents.
  image->Save(L"C:\\Docs\\Batch 1\\p.png");
  Tarn::Image* back = Tarn::Image::Create();
  back->Load(L"C:\\Docs\\Batch 1\\p.png");
  EXPECT_EQ(back->GetImageWidth(), 3u);
  back->Release();
  image->Release();
  loaded->Release();
  doc->Release();
}

}  // namespace
