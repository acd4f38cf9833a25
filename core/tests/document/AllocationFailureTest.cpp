// The document model when memory runs out: each operation below is run once
// for every allocation it makes, with that allocation failing, and after
// each failed run the objects it was given keep their reference counts, a
// document that was being loaded keeps what it held, and once the objects
// are gone no block is left.
#include "AllocationFailure.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tarn/CDocument.h"
#include "tarn/Held.h"
#include "tarn/XDocChar.h"
#include "tarn/XDocChars.h"
#include "tarn/XDocField.h"
#include "tarn/XDocFieldAlternative.h"
#include "tarn/XDocPage.h"
#include "tarn/XDocRepresentation.h"
#include "tarn/XDocSubField.h"
#include "tarn/XDocWord.h"
#include "tarn/XDocument.h"

using namespace Tarn;
using tarn::testing::ReferenceCount;

namespace {

// No operation here makes this many allocations.
constexpr uint64_t kMaxRuns = 20000;

// Two characters, the first with an alternative.
XDocChars* MakeChars() {
  Held<XDocChars> chars(XDocChars::Create());
  for (const wchar_t* text : {L"A", L"7"}) {
    Held<XDocChar> c(XDocChar::Create());
    c->SetText(text);
    c->SetLeft(10);
    c->SetWidth(8);
    c->SetHeight(12);
    chars->AppendItem(c.object);
  }
  Held<XDocChar> alternative(XDocChar::Create());
  alternative->SetText(L"4");
  chars->GetItem(0)->AppendAlternative(alternative.object);
  return chars.Take();
}

// A document with a page of two words and a result field whose
// alternative holds a sub-field with characters.
XDocument* MakeDocument() {
  Held<XDocument> document(XDocument::Create());
  Held<XDocRepresentation> representation(XDocRepresentation::Create());
  representation->SetName(L"Text");
  document->AddRepresentation(representation.object);
  XDocPage* page = representation->AddPage();
  for (const wchar_t* text : {L"Total", L"12.50"}) {
    Held<XDocWord> word(XDocWord::Create());
    word->SetText(text);
    word->SetWidth(40);
    word->SetHeight(12);
    page->AddNewWord(word.object);
  }
  Held<XDocField> field(XDocField::Create());
  field->SetName(L"Amount");
  Held<XDocFieldAlternative> alternative(XDocFieldAlternative::Create());
  Held<XDocSubField> subField(XDocSubField::Create());
  subField->SetName(L"Value");
  Held<XDocChars> chars(MakeChars());
  subField->SetChars(chars.object, true);
  alternative->AddSubField(subField.object);
  field->AddAlternative(alternative.object);
  document->AddLocator(field.object);
  return document.Take();
}

// What each operation is given, made before the failure is armed.
struct Material {
  Held<XDocument> document{MakeDocument()};
  Held<XDocSubField> subField{XDocSubField::Create()};
  Held<XDocChars> chars{MakeChars()};
  std::string xml = document->SaveToMemory();

  // The reference counts of the objects an operation is given, and what the
  // document holds.
  std::vector<int64_t> State() {
    XDocRepresentation* representation = document->GetRepresentation(0);
    return {ReferenceCount(document.object),
            ReferenceCount(subField.object),
            ReferenceCount(chars->GetItem(0)),
            ReferenceCount(chars->GetItem(1)),
            document->GetRepresentationCount(),
            representation->GetPageCount(),
            representation->GetPage(0)->GetWordCount(),
            document->GetLocatorCount(),
            document->GetLocator(0)->GetAlternativeCount()};
  }
};

struct Operation {
  const char* name;
  void (*run)(Material&);
};

// Test names and messages show the operation by its name.
void PrintTo(const Operation& operation, std::ostream* out) { *out << operation.name; }

const Operation kOperations[] = {
    {"AddSubFieldTakesNoReferenceWhenTheListCannotGrow",
     [](Material& m) {
       Held<XDocField> field(XDocField::Create());
       field->AddSubField(m.subField.object);
     }},
    {"AppendItemTakesNoReferenceWhenTheListCannotGrow",
     [](Material& m) {
       Held<XDocChars> chars(XDocChars::Create());
       chars->AppendItem(m.chars->GetItem(0));
     }},
    {"AppendAlternativeTakesNoReferenceWhenTheListCannotGrow",
     [](Material& m) {
       Held<XDocChar> c(XDocChar::Create());
       c->AppendAlternative(m.chars->GetItem(1));
     }},
    {"LoadFromMemoryKeepsTheDocument", [](Material& m) { m.document->LoadFromMemory(m.xml); }},
    {"CharacterClone", [](Material& m) { Held<XDocChar> copy(m.chars->GetItem(0)->Clone()); }},
    {"CharactersClone", [](Material& m) { Held<XDocChars> copy(m.chars->Clone()); }},
    {"SubFieldCreate", [](Material&) { Held<XDocSubField> made(XDocSubField::Create()); }},
    {"AlternativeCreate", [](Material&) { Held<XDocFieldAlternative> made(XDocFieldAlternative::Create()); }},
    {"SubFieldCreateAlternative",
     [](Material& m) { Held<XDocFieldAlternative> made(m.subField->CreateAlternative()); }},
    {"SubFieldAppendChars", [](Material& m) { m.subField->AppendChars(m.chars.object); }},
    {"ImageDocumentAddPage", [](Material& m) { m.document->GetCDocument()->AddPage(); }},
};

class AllocationFailure : public ::testing::TestWithParam<Operation> {};

TEST_P(AllocationFailure, NothingIsLostOrLeftBehind) {
  const Operation& operation = GetParam();
  {
    // Once, undisturbed: what the process keeps once made is made.
    Material warmUp;
    operation.run(warmUp);
  }
  const tarn::testing::FailureSweep sweep = tarn::testing::SweepAllocationFailures(
      [&](uint64_t n) {
        Material material;
        const std::vector<int64_t> before = material.State();
        try {
          tarn::testing::FailingAllocation failing(n);
          operation.run(material);
        } catch (...) {
          EXPECT_EQ(material.State(), before) << "allocation " << n;
          return false;
        }
        return true;
      },
      kMaxRuns);
  EXPECT_TRUE(tarn::testing::SweptCleanly(sweep, 0));
  RecordProperty("allocations", std::to_string(sweep.failedRuns));
}

INSTANTIATE_TEST_SUITE_P(Operations, AllocationFailure, ::testing::ValuesIn(kOperations),
                         [](const ::testing::TestParamInfo<Operation>& info) { return std::string(info.param.name); });

}  // namespace
