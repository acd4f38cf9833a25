#include "FormCleaning.h"

#include <fstream>
#include <sstream>

#include "tarn/AutoFormsPreprocessing.h"
#include "tarn/FieldDetection.h"
#include "tarn/FormDef.h"
#include "tarn/FormZone.h"
#include "tarn/LinesDetection.h"
#include "tarn/XDocPage.h"
#include "tarn/XDocRepresentation.h"
#include "tarn/XDocWord.h"
#include "tarn/XDocument.h"

namespace tarn::autoforms {

void SetFormLineSettings(Tarn::LinesDetection& lines) {
  lines.SetMinHorRunLenMM(1.0);
  lines.SetMinVerRunLenMM(1.0);
  lines.SetMinHorLineLenMM(2.5);
  lines.SetMinVerLineLenMM(2.5);
  lines.SetMaxHorLineWidthMM(1.5);
  lines.SetMaxVerLineWidthMM(1.5);
}

std::vector<Tarn::BDRect> ReadLabelBoxes(const std::string& path) {
  std::vector<Tarn::BDRect> boxes;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    Tarn::BDRect box;
    if (fields >> box.left >> box.top >> box.width >> box.height) boxes.push_back(box);
  }
  return boxes;
}

Tarn::AutoFormsPreprocessing* MethodForBlankForm(Tarn::Image* blank, const std::vector<Tarn::BDRect>& labels) {
  Tarn::LinesDetection* lines = Tarn::LinesDetection::Create();
  SetFormLineSettings(*lines);
  Tarn::FieldDetection detection;
  detection.AddLinesDetection(lines);
  detection.DetectFields(blank);

  Tarn::XDocument* document = Tarn::XDocument::Create();
  Tarn::XDocRepresentation* representation = Tarn::XDocRepresentation::Create();
  representation->SetName(L"OCR");
  document->AddRepresentation(representation);
  representation->Release();  // the document holds its own reference
  Tarn::XDocPage* page = representation->AddPage();
  for (const Tarn::BDRect& box : labels) {
    Tarn::XDocWord* word = Tarn::XDocWord::Create();
    word->SetText(L"label");
    word->SetLeft(box.left);
    word->SetTop(box.top);
    word->SetWidth(box.width);
    word->SetHeight(box.height);
    page->AddNewWord(word);
    word->Release();
  }
  detection.SetMatchedXDoc(document);

  Tarn::AutoFormsPreprocessing* found = Tarn::AutoFormsPreprocessing::Create();
  found->InitializeFromFieldDetection(&detection);
  Tarn::FormDef* form = Tarn::FormDef::Create();
  auto* zone = new Tarn::FormZone();
  zone->SetWidth(int32_t(blank->GetImageWidth()));
  zone->SetHeight(int32_t(blank->GetImageHeight()));
  form->AddZone(zone);
  Tarn::AutoFormsPreprocessing* method = Tarn::AutoFormsPreprocessing::Create();
  method->InitializeFromAutoFormsPreprocessing(found, form, blank);

  form->Release();
  found->Release();
  document->Release();
  lines->Release();
  return method;
}

Tarn::Image* CleanForm(Tarn::Image* blank, Tarn::Image* filled, const std::vector<Tarn::BDRect>& labels) {
  Tarn::AutoFormsPreprocessing* method = MethodForBlankForm(blank, labels);
  Tarn::Image* cleaned = nullptr;
  try {
    cleaned = method->Preprocess(filled, nullptr);
  } catch (...) {
    method->Release();
    throw;
  }
  method->Release();
  return cleaned;
}

CleaningFigures Measure(const Tarn::Image* blank, const Tarn::Image* fill, const Tarn::Image* cleaned) {
  int64_t formInk = 0, formRemoved = 0, fillInk = 0, fillKept = 0;
  for (uint32_t y = 0; y < blank->GetImageHeight(); ++y) {
    for (uint32_t x = 0; x < blank->GetImageWidth(); ++x) {
      const bool form = blank->GetPixel(int32_t(x), int32_t(y)) != 0;
      const bool filling = fill->GetPixel(int32_t(x), int32_t(y)) != 0;
      const bool left = cleaned->GetPixel(int32_t(x), int32_t(y)) != 0;
      if (filling) {
        ++fillInk;
        fillKept += left;
      } else if (form) {
        ++formInk;
        formRemoved += !left;
      }
    }
  }
  CleaningFigures figures;
  figures.formInkRemoved = formInk ? double(formRemoved) / double(formInk) : 1.0;
  figures.fillInkKept = fillInk ? double(fillKept) / double(fillInk) : 1.0;
  return figures;
}

}  // namespace tarn::autoforms
