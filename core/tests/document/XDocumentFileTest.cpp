// Document files: a document built in code saves and loads back equal;
// missing, malformed and foreign files throw XDocException and leave the
// document as it was; unknown elements are skipped.
#include <gtest/gtest.h>

#include <fstream>

#include "tarn/CDocPage.h"
#include "tarn/CDocSourceFile.h"
#include "tarn/CDocument.h"
#include "tarn/Exceptions.h"
#include "tarn/XDocAnchorZone.h"
#include "tarn/XDocChars.h"
#include "tarn/XDocField.h"
#include "tarn/XDocFieldAlternative.h"
#include "tarn/XDocFieldStateLog.h"
#include "tarn/XDocKeyword.h"
#include "tarn/XDocPage.h"
#include "tarn/XDocRepresentation.h"
#include "tarn/XDocSubField.h"
#include "tarn/XDocTable.h"
#include "tarn/XDocTextLine.h"
#include "tarn/XDocWord.h"
#include "tarn/XDocZone.h"
#include "tarn/XDocument.h"
#include "tarn/Image.h"
#include "tarn/platform/Environment.h"
#include "tarn/platform/Files.h"
#include "tarn/testing/TempFolder.h"

namespace {

using namespace Tarn;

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
    c->SetIsRejected(i == 1);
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
  XDocument* doc = XDocument::Create();
  doc->SetExtractionClass(L"Invoice");
  doc->SetTimeOCR(1234);
  doc->SetDocRevForceValidReason(L"Grüße \u20AC");
  doc->SetXValue(L"Batch", L"7");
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
  XDocRepresentation* rep = doc->GetRepresentation(0);
  AddWord(rep->GetPage(0), L"Total", 100, 200, 0.9);
  AddWord(rep->GetPage(0), L"12.50", 160, 202, 0.8);
  AddWord(rep->GetPage(1), L"Page2", 10, 10, 0.1 + 0.2);  // a double that needs all its digits
  rep->GetPage(0)->SetOCRPerformed(true);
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

  XDocField* locator = XDocField::Create();
  locator->SetName(L"ZoneLoc");
  for (int a = 0; a < 2; ++a) {
    XDocFieldAlternative* alternative = XDocFieldAlternative::Create();
    alternative->SetText(a == 0 ? L"12.50" : L"12.80");
    alternative->SetConfidence(a == 0 ? 0.9 : 0.4);
    alternative->SetLeft(160 + a);
    alternative->SetWinningKBName(L"kb");
    XDocChars* chars = MakeChars(alternative->GetText(), 160, 0.9);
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
    if (a == 0) {
      XDocTable* table = alternative->GetTable();
      table->AddColumn(L"Qty");
      table->AddColumn(L"Price");
      table->AddHeaderLine(4);
      table->AddEndOfTableLine(9);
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

TEST(XDocumentFile, ABuiltDocumentSavesAndLoadsBackEqual) {
  tarn::testing::TempFolder folder;
  std::wstring path = folder.File("doc.xdc").wstring();
  XDocument* original = BuildDocument();
  original->Save(path);
  XDocument* loaded = XDocument::Create();
  loaded->Load(path);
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
  EXPECT_EQ(rep->GetPage(1)->GetWord(0)->GetConf(), 0.1 + 0.2);
  EXPECT_EQ(rep->GetPage(0)->GetWord(0)->GetStringTag(), L"tag \"quoted\" & <angled>");
  EXPECT_TRUE(rep->GetPage(0)->GetOCRPerformed());
  EXPECT_EQ(rep->GetTextLineCount(), 2u);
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
  EXPECT_EQ(table->GetRow(1)->GetCell(1)->GetRowIndex(), 1);
  EXPECT_EQ(table->GetRow(1)->GetTag(), 11);
  EXPECT_FALSE(locator->GetAlternative(1)->HasTable());
  original->Release();
  loaded->Release();
}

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
    std::ofstream(folder.File("bad.xdc"), std::ios::binary) << text;
    EXPECT_THROW(doc->Load(folder.File("bad.xdc").wstring()), XDocException) << text;
    EXPECT_EQ(doc->SaveToMemory(), before) << text;
  }
  try {
    doc->Load(folder.File("missing.xdc").wstring());
    FAIL() << "a missing file loaded";
  } catch (const XDocException& e) {
    EXPECT_EQ(e.GetErrorId(), XDocument::kErrorLoad);
  }
  EXPECT_EQ(doc->SaveToMemory(), before);
  doc->Release();
}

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
  ASSERT_EQ(doc->GetRepresentationCount(), 1u);
  EXPECT_EQ(doc->GetRepresentation(0)->GetName(), L"R");
  ASSERT_EQ(doc->GetRepresentation(0)->GetWordCount(), 1u);
  EXPECT_EQ(doc->GetRepresentation(0)->GetWord(0)->GetConf(), 0.5);
  EXPECT_EQ(doc->GetField(0)->GetConfidence(), 0.0);  // the value that does not parse keeps the default
  EXPECT_EQ(doc->GetField(0)->GetAlternative(0)->GetText(), L"a");
  doc->Release();
}

}  // namespace

namespace {

// Documents and images are found through Windows-style paths as the
// components build them (the drive maps below TARN_DRIVE_ROOT).
TEST(XDocumentFile, WindowsStylePathsReachTheSameFiles) {
  tarn::testing::TempFolder folder;
  tarn::platform::SetEnv(L"TARN_DRIVE_ROOT", folder.path().wstring());
  ASSERT_TRUE(tarn::platform::CreateFolders(L"C:\\Docs\\Batch 1"));
  Tarn::XDocument* doc = Tarn::XDocument::Create();
  doc->SetExtractionClass(L"Letter");
  doc->Save(L"C:\\Docs\\Batch 1\\a.xdc");
  Tarn::XDocument* loaded = Tarn::XDocument::Create();
  loaded->Load(L"c:/Docs/Batch 1/a.xdc");
  EXPECT_EQ(loaded->GetExtractionClass(), L"Letter");
  Tarn::Image* image = Tarn::Image::Create();
  image->CreateGrayImage(3, 3, 100, 100);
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
