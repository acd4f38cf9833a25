// EvaluatorBench: a class with input locators ordered before an evaluator
// (or any extraction method that reads other locators' results), and a
// document holding the input locators' result fields, built in a few lines:
//
//   EvaluatorBench bench;                       // project, root class 0, 1 page
//   bench.AddInput(L"Ocr1", {L"Total"});        // index 0, sub-field "Total"
//   bench.AddInput(L"Ocr2");                    // index 1
//   auto* evaluator = bench.AddEvaluator(L"Eval", InvoiceEvaluator::Create());
//   bench.AddAlternative(L"Ocr2", L"123", 0.9, {10, 20, 30, 8});
//   bench.Locate();                             // the evaluator's Locate
//   bench.Result()->GetAlternativeCount();
//
// Inputs are locator definitions of the class, at the next index, each with
// a TestLocator as its method (so SupportCharacterInfo and the table model
// answer as the test plug-in does) unless `withMethod` is false, and an
// empty result field in the document. The evaluator's definition comes
// after them; it gets the project, class id 0 and its definition, and its
// field in the document too. Pages are 2480 x 3508 pixels at 300 dpi unless
// set otherwise. Everything belongs to the bench and goes with it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace Tarn {
class ClassNode;
class ExtractionMethod;
class LocatorDef;
class Project;
class XDocChars;
class XDocField;
class XDocFieldAlternative;
class XDocSubField;
class XDocument;
}  // namespace Tarn

namespace Tarn::testing {

// A box on a page (pixels); page -1 means "no coordinates".
struct Box {
  int32_t left = 0;
  int32_t top = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t page = 0;
};

class EvaluatorBench {
 public:
  explicit EvaluatorBench(int32_t pages = 1, int32_t pageWidth = 2480, int32_t pageHeight = 3508,
                          int32_t dpi = 300);
  ~EvaluatorBench();
  EvaluatorBench(const EvaluatorBench&) = delete;
  EvaluatorBench& operator=(const EvaluatorBench&) = delete;

  Project* project() const { return m_project; }
  ClassNode* root() const { return m_root; }
  XDocument* document() const { return m_document; }

  LocatorDef* AddInput(const std::wstring& name, std::initializer_list<std::wstring> subFields = {},
                       bool withMethod = true);
  // Takes over the caller's reference on the method.
  template <class Method>
  Method* AddEvaluator(const std::wstring& name, Method* method) {
    AttachEvaluator(name, method);
    return method;
  }
  LocatorDef* EvaluatorDef() const { return m_evaluatorDef; }

  // A new alternative of the locator's field (the field holds it).
  XDocFieldAlternative* AddAlternative(const std::wstring& locator, const std::wstring& text, double confidence,
                                       Box box = Box{0, 0, 0, 0, -1}, int32_t source = 0);
  // A new sub-field of the alternative (the alternative holds it).
  XDocSubField* AddSubField(XDocFieldAlternative* alternative, const std::wstring& name, const std::wstring& text,
                            double confidence, Box box = Box{0, 0, 0, 0, -1});
  // Characters side by side from `box`, one per letter of `text`, each
  // box.width wide with a gap of `gap` pixels, all with `confidence`.
  static XDocChars* MakeChars(const std::wstring& text, double confidence, Box box, int32_t gap = 0);

  // The evaluator's Locate on the document, and its result field.
  void Locate();
  XDocField* Result() const;
  XDocField* Field(const std::wstring& locator) const;

 private:
  void AttachEvaluator(const std::wstring& name, ExtractionMethod* method);
  LocatorDef* AddDefinition(const std::wstring& name);

  Project* m_project = nullptr;
  ClassNode* m_root = nullptr;
  XDocument* m_document = nullptr;
  LocatorDef* m_evaluatorDef = nullptr;
  ExtractionMethod* m_evaluator = nullptr;
  int32_t m_nextIndex = 0;
};

}  // namespace Tarn::testing
