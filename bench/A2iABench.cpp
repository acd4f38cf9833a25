// The pixel bytes that the A2iA engines get for a page (one byte a pixel,
// 0 or 1), for an A4 page at 300 dpi, beside Leptonica's pixConvert1To8 with
// the same values. Prints "ratio PixelBytes_Ours vs Leptonica".
#include <benchmark/benchmark.h>

#include <cstring>

#include "BenchRatios.h"
#include "internal/A2iAResults.h"
#include "tarn/Image.h"

#ifdef A2IA_BENCH_LEPTONICA
#include <leptonica/allheaders.h>
#endif

namespace {

constexpr uint32_t kWidth = 2480, kHeight = 3508;  // A4 at 300 dpi

// A page of text-like ink: short runs on lines, about 8 % black.
Tarn::Image* Page() {
  Tarn::Image* image = Tarn::Image::Create();
  image->CreateBinaryImage(kWidth, kHeight, 300, 300);
  uint32_t seed = 12345;
  for (uint32_t y = 200; y < kHeight - 200; ++y) {
    if (y % 50 > 30) continue;
    uint8_t* row = image->GetRow(y);
    for (uint32_t b = 25; b < kWidth / 8 - 25; ++b) {
      seed = seed * 1103515245u + 12345u;
      row[b] = (seed >> 24) < 60 ? static_cast<uint8_t>(seed >> 8) : 0;
    }
  }
  return image;
}

void PixelBytes_Ours(benchmark::State& state) {
  Tarn::Image* page = Page();
  for (auto _ : state) {
    uint8_t* bytes = Tarn::a2ia_detail::ConvertImageToGrayScale(*page);
    benchmark::DoNotOptimize(bytes);
    delete[] bytes;
  }
  page->Release();
}
BENCHMARK(PixelBytes_Ours)->Unit(benchmark::kMillisecond);

#ifdef A2IA_BENCH_LEPTONICA
void PixelBytes_Leptonica(benchmark::State& state) {
  Tarn::Image* page = Page();
  PIX* pix = pixCreate(kWidth, kHeight, 1);
  l_uint32* data = pixGetData(pix);
  const l_int32 wpl = pixGetWpl(pix);
  for (uint32_t y = 0; y < kHeight; ++y)
    for (uint32_t b = 0; b < page->GetByteWidth(); ++b) SET_DATA_BYTE(data + y * wpl, b, page->GetRow(y)[b]);
  for (auto _ : state) {
    PIX* bytes = pixConvert1To8(nullptr, pix, 0, 1);
    benchmark::DoNotOptimize(bytes);
    pixDestroy(&bytes);
  }
  pixDestroy(&pix);
  page->Release();
}
BENCHMARK(PixelBytes_Leptonica)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

TARN_BENCH_MAIN({})
