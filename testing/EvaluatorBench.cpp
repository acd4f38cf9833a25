// The evaluator test bench (see EvaluatorBench.h).
#include "tarn/testing/EvaluatorBench.h"

#include "tarn/ClassNode.h"
#include "tarn/ExtractionMethod.h"
#include "tarn/LocatorDef.h"
#include "tarn/Project.h"
#include "tarn/XDocChar.h"
#include "tarn/XDocChars.h"
#include "tarn/XDocField.h"
#include "tarn/XDocFieldAlternative.h"
#include "tarn/XDocPage.h"
#include "tarn/XDocRepresentation.h"
#include "tarn/XDocSubField.h"
#include "tarn/XDocument.h"
#include "tarn/testing/TestPlugins.h"

namespace Tarn::testing {

// Each Create gives the bench one reference. The representation's is released once the document
// has it, while those on the document and the project are kept until the destructor. A page count
// of 0 leaves the representation without pages.
EvaluatorBench::EvaluatorBench(int32_t pages, int32_t pageWidth, int32_t pageHeight, int32_t dpi) {
  m_project = Project::Create();
  m_root = ClassNode::Create(0, L"Root", m_project);
  m_project->SetRootClass(m_root);  // the project holds the creator's reference
  m_document = XDocument::Create();
  XDocRepresentation* representation = XDocRepresentation::Create();
  for (int32_t p = 0; p < pages; ++p) {
    XDocPage* page = representation->AddPage();
    page->SetWidth(pageWidth);
    page->SetHeight(pageHeight);
    page->SetXResolution(dpi);
    page->SetYResolution(dpi);
  }
  m_document->AddRepresentation(representation);
  representation->Release();
}

EvaluatorBench::~EvaluatorBench() {
  // The root class is not released here, because its creation reference went to the project.
  m_document->Release();
  m_project->Release();
}

// Pairs a definition in the class with an empty document field of the same name, which is how
// Field() later finds a locator's results. Indexes follow call order: two inputs get 0 and 1 and
// an evaluator attached next gets 2, so inputs must be added first to come before it.
LocatorDef* EvaluatorBench::AddDefinition(const std::wstring& name) {
  LocatorDef* def = LocatorDef::Create(name);
  def->SetIndex(m_nextIndex++);
  def->SetDisplayName(name);
  m_root->AddLocator(def);
  XDocField* field = XDocField::Create();
  field->SetName(name);
  m_document->AddLocator(field);
  field->Release();
  return def;
}

LocatorDef* EvaluatorBench::AddInput(const std::wstring& name, std::initializer_list<std::wstring> subFields,
                                     bool withMethod) {
  LocatorDef* def = AddDefinition(name);
  if (withMethod) {
    TestLocator* method = TestLocator::Create();
    method->SetProject(m_project);
    method->SetLocatorDef(def);
    def->SetLocatorMethod(method, TestLocator::kName);
    method->Release();
  }
  // The count is set before the names, which are then stored by position: {L"Total"} gives count 1
  // and name 0.
  def->SetSubFieldCount(static_cast<unsigned int>(subFields.size()));
  unsigned int i = 0;
  for (const std::wstring& subField : subFields) def->SetSubFieldName(i++, subField);
  return def;
}

// The definition and method pointers kept here are borrowed, and Locate() and Result() work
// through them. A second call redirects both to the new evaluator, while the earlier definition
// and its field stay in place.
void EvaluatorBench::AttachEvaluator(const std::wstring& name, ExtractionMethod* method) {
  m_evaluatorDef = AddDefinition(name);
  method->SetProject(m_project);
  method->SetClassId(0);
  method->SetLocatorDef(m_evaluatorDef);
  m_evaluatorDef->SetLocatorMethod(method, method->GetName());
  method->Release();  // the definition holds it
  m_evaluator = method;
}

// `locator` must name a definition added earlier, since its field is used directly. The returned
// pointer is borrowed: the field keeps the alternative alive, so the caller must not release it.
XDocFieldAlternative* EvaluatorBench::AddAlternative(const std::wstring& locator, const std::wstring& text,
                                                     double confidence, Box box, int32_t source) {
  XDocFieldAlternative* alternative = XDocFieldAlternative::Create();
  alternative->SetText(text);
  alternative->SetConfidence(confidence);
  alternative->SetLeft(box.left);
  alternative->SetTop(box.top);
  alternative->SetWidth(box.width);
  alternative->SetHeight(box.height);
  alternative->SetPageNr(box.page);
  alternative->SetSource(source);
  Field(locator)->AddAlternative(alternative);
  alternative->Release();
  return alternative;
}

XDocSubField* EvaluatorBench::AddSubField(XDocFieldAlternative* alternative, const std::wstring& name,
                                          const std::wstring& text, double confidence, Box box) {
  XDocSubField* subField = XDocSubField::Create();
  subField->SetName(name);
  subField->SetText(text);
  subField->SetConfidence(confidence);
  subField->SetLeft(box.left);
  subField->SetTop(box.top);
  subField->SetWidth(box.width);
  subField->SetHeight(box.height);
  subField->SetPageNr(box.page);
  alternative->AddSubField(subField);
  subField->Release();
  return subField;
}

// The caller owns the returned reference. The box describes the first letter, and its page number
// is not carried over to the characters; empty text gives an empty collection.
XDocChars* EvaluatorBench::MakeChars(const std::wstring& text, double confidence, Box box, int32_t gap) {
  XDocChars* chars = XDocChars::Create();
  int32_t left = box.left;
  for (wchar_t letter : text) {
    XDocChar* c = XDocChar::Create();
    c->SetText(std::wstring(1, letter));
    c->SetConf(confidence);
    c->SetLeft(left);
    c->SetTop(box.top);
    c->SetWidth(box.width);
    c->SetHeight(box.height);
    chars->AppendItem(c);
    c->Release();
    // With left 10, width 8 and gap 2, three letters start at 10, 20 and 30.
    left += box.width + gap;
  }
  return chars;
}

// Needs an attached evaluator, because both pointers are null until then.
void EvaluatorBench::Locate() { m_evaluator->Locate(m_document, m_evaluatorDef); }

XDocField* EvaluatorBench::Result() const { return Field(m_evaluatorDef->GetName()); }

XDocField* EvaluatorBench::Field(const std::wstring& locator) const { return m_document->GetLocatorByName(locator); }

}  // namespace Tarn::testing
