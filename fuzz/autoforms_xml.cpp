// Fuzz target: the "AutoFormsPrep" method read from XML. The input is the
// method's settings element (zones with their infos, global infos); what
// loads is saved, loaded again and applied to a small page, so that the
// rectangles a file can carry reach every erasing routine.
#include <cstddef>
#include <cstdint>

#include "tarn/AutoFormsPreprocessing.h"
#include "tarn/Exceptions.h"
#include "tarn/Image.h"
#include "tarn/XmlNode.h"
#include "tarn/XmlTree.h"

namespace {

constexpr size_t kMaxInput = 64 * 1024;
constexpr uint32_t kPageWidth = 97, kPageHeight = 61;

// A small page with a grid of lines and a few blocks, the same every run.
Tarn::Image* Page() {
  Tarn::Image* page = Tarn::Image::Create();
  page->CreateBinaryImage(kPageWidth, kPageHeight, 300, 300);
  for (uint32_t y = 0; y < kPageHeight; ++y) {
    for (uint32_t x = 0; x < kPageWidth; ++x) {
      if (y % 20 < 2 || x % 24 < 3 || (x * 7 + y * 3) % 17 == 0) page->SetPixel(int32_t(x), int32_t(y), 1);
    }
  }
  return page;
}

void Run(Tarn::AutoFormsPreprocessing* method, Tarn::Image* page) {
  if (Tarn::Image* all = method->Preprocess(page, nullptr)) all->Release();
  for (int32_t zone = 0; zone < method->GetBDZCount() && zone < 4; ++zone) {
    int32_t left = 0, top = 0, width = 0, height = 0;
    method->GetBDZ(zone, &left, &top, &width, &height);
    if (width > 0 && height > 0 && width <= 4096 && height <= 4096) {
      Tarn::Image* one = method->Preprocess(page, nullptr, left, top, width, height, left, top, width, height);
      one->Release();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  Tarn::XmlTree tree;
  if (!tree.ReadFromMemory(data, size) || tree.GetRoot() == nullptr) return 0;
  static Tarn::Image* page = Page();
  Tarn::AutoFormsPreprocessing* method = Tarn::AutoFormsPreprocessing::Create();
  Tarn::AutoFormsPreprocessing* again = Tarn::AutoFormsPreprocessing::Create();
  try {
    method->Load(tree.GetRoot(), L"", 1, 0);
    Tarn::XmlNode* saved = method->Save(L"Settings");
    again->Load(saved, L"", 1, 0);
    saved->Release();
    if (again->GetBDZCount() != method->GetBDZCount() || again->GetGBDICount() != method->GetGBDICount()) {
      __builtin_trap();  // what was saved must load again whole
    }
    Run(again, page);
  } catch (const Tarn::BaseException&) {
  }
  again->Release();
  method->Release();
  return 0;
}
