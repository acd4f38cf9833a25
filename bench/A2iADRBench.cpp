// The cursive recognizer's work outside the engine. PixelBytes: an A4 page
// at 300 dpi (2480 x 3508, 1 bit) turned into the engine's one byte per
// pixel, against Leptonica's pixConvert1To8 (the same unpacking into an
// 8-bit image). Recognition: one page through the recognizer over the
// stand-in engine (which does nothing but count the ink), in ms: what the
// binding adds around a real engine's reading.
// Run with CommonProgramFiles pointing at build/CommonFiles.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "BenchRatios.h"
#include "tarn/A2iADREngine.h"
#include "tarn/CDocPage.h"
#include "tarn/CDocument.h"
#include "tarn/Image.h"
#include "tarn/PageRecogProfileA2iADR.h"
#include "tarn/Recognizer.h"
#include "tarn/XDocument.h"
#include "tarn/testing/Pages.h"

#if PAGEPREP_BENCH_LEPTONICA
#include <leptonica/allheaders.h>
#endif

namespace {

constexpr uint32_t kWidth = 2480, kHeight = 3508;

// A page with some writing-like ink: bars of varying length on text lines.
void MakePage(Tarn::Image* image) {
  tarn::testing::MakeBlankPage(image, tarn::testing::PageKind::kBitonal, kWidth, kHeight, 300, 300);
  for (int line = 0; line < 60; ++line)
    for (int word = 0; word < 12; ++word)
      tarn::testing::FillRect(image, 150 + word * 180, 200 + line * 52, 60 + (line * 7 + word * 13) % 100, 18, 1);
}

void PixelBytes_Ours(benchmark::State& state) {
  tarn::testing::ImageRef image;
  MakePage(image.get());
  for (auto _ : state) {
    uint32_t w = 0, h = 0;
    auto bytes = Tarn::A2iADREngine::BuildPixelBytes(image.get(), w, h);
    benchmark::DoNotOptimize(bytes.get());
  }
}
BENCHMARK(PixelBytes_Ours)->Unit(benchmark::kMillisecond);

#if PAGEPREP_BENCH_LEPTONICA
void PixelBytes_Leptonica(benchmark::State& state) {
  tarn::testing::ImageRef image;
  MakePage(image.get());
  PIX* pix = pixCreate(kWidth, kHeight, 1);
  for (uint32_t y = 0; y < kHeight; ++y) {
    const unsigned char* row = image->GetRow(y);
    l_uint32* line = pixGetData(pix) + y * pixGetWpl(pix);
    for (uint32_t x = 0; x < kWidth; ++x)
      if (row[x / 8] & (0x80 >> (x % 8))) SET_DATA_BIT(line, x);
  }
  for (auto _ : state) {
    PIX* bytes = pixConvert1To8(nullptr, pix, 0, 1);
    benchmark::DoNotOptimize(bytes);
    pixDestroy(&bytes);
  }
  pixDestroy(&pix);
}
BENCHMARK(PixelBytes_Leptonica)->Unit(benchmark::kMillisecond);
#endif

void Recognition(benchmark::State& state) {
  if (std::getenv("CommonProgramFiles") == nullptr) {
    state.SkipWithError("CommonProgramFiles is not set");
    return;
  }
  Tarn::PageRecogProfileA2iADR* profile = Tarn::PageRecogProfileA2iADR::Create(-1);
  Tarn::PageRecognizer* recognizer = profile->CreateRecognizer();
  Tarn::XDocument* doc = Tarn::XDocument::Create();
  Tarn::Image* image = Tarn::Image::Create();
  MakePage(image);
  doc->GetCDocument()->AddPage()->SetImage(image);
  image->Release();
  for (auto _ : state) recognizer->Recognize(doc, profile, -1);
  doc->Release();
  recognizer->Release();
  profile->Release();
}
BENCHMARK(Recognition)->Unit(benchmark::kMillisecond);

}  // namespace

TARN_BENCH_MAIN({})
