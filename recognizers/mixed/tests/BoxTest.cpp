// Boxes of a page: their members, their place in the page's items and in
// the document file.
#include <gtest/gtest.h>

#include "tarn/CDocument.h"
#include "tarn/Exceptions.h"
#include "tarn/XDocBox.h"
#include "tarn/XDocPage.h"
#include "tarn/XDocRepresentation.h"
#include "tarn/XDocument.h"

namespace {

using namespace Tarn;

TEST(XDocBox, MembersAndCopyRules) {
  XDocBox* box = XDocBox::Create();
  EXPECT_EQ(box->GetWordIDCount(), 0u);
  // Word ids are kept in the order added and read by a zero-based index: after 4 and 9, index 1
  // gives 9, and index 2, equal to the count, throws.
  box->AddWordID(4);
  box->AddWordID(9);
  EXPECT_EQ(box->GetWordIDCount(), 2u);
  EXPECT_EQ(box->GetWordID(1), 9);
  EXPECT_THROW(box->GetWordID(2), OutOfBoundsException);
  box->SetText(L"abc");
  std::wstring copy = box->GetText();
  copy += L"d";
  EXPECT_EQ(box->GetText(), L"abc");
  box->Release();
}

TEST(XDocBox, PageBoxesAreSavedLoadedAndDeletedWithThePage) {
  XDocument* doc = XDocument::Create();
  // Two pages, so that the box can go on page 1 and its page index cannot be mistaken for a plain
  // 0.
  doc->GetCDocument()->AddPage();
  doc->GetCDocument()->AddPage();
  XDocRepresentation* representation = XDocRepresentation::Create();
  doc->AddRepresentation(representation);
  representation->Release();
  XDocBox* box = XDocBox::Create();
  box->SetLeft(5);
  box->SetTop(6);
  box->SetWidth(7);
  box->SetHeight(8);
  box->SetLongTag(2);
  box->SetConfidence(1.0);
  box->SetText(L"x y");
  box->AddWordID(3);
  box->AddWordID(11);
  doc->GetPage(1)->AddNewBox(box);
  box->Release();
  EXPECT_EQ(doc->GetPage(1)->GetBox(0)->GetPageIndex(), 1);

  XDocument* loaded = XDocument::Create();
  loaded->LoadFromMemory(doc->SaveToMemory());
  // Saving the loaded document again must give the same bytes, which compares all that the file
  // holds; the getters below then check single values.
  EXPECT_EQ(loaded->SaveToMemory(), doc->SaveToMemory());
  ASSERT_EQ(loaded->GetPage(1)->GetBoxCount(), 1u);
  XDocBox* back = loaded->GetPage(1)->GetBox(0);
  EXPECT_EQ(back->GetLeft(), 5);
  EXPECT_EQ(back->GetHeight(), 8);
  EXPECT_EQ(back->GetLongTag(), 2);
  EXPECT_EQ(back->GetText(), L"x y");
  EXPECT_EQ(back->GetWordIDCount(), 2u);
  EXPECT_EQ(back->GetWordID(1), 11);
  // No start line was set before saving, so -1 stands for none and must survive the round trip.
  EXPECT_EQ(back->GetStartLine(), -1);

  // The deletion is asked of the representation, yet the page's own box list must be empty
  // afterwards.
  doc->GetRepresentation(0)->DeleteAllItemsOnPage(1);
  EXPECT_EQ(doc->GetPage(1)->GetBoxCount(), 0u);
  loaded->Release();
  doc->Release();
}

}  // namespace
