// The clarity pass: the main path of the bitonal conversion on a speckled
// grey A4 text page at 300 dpi (Liberation Serif from the orientation
// stage's page script, ink 50 on paper 215, one faint speck of 1 to 3
// pixels square per 400 pixels) with automatic contrast and brightness, without and with the
// clarity pass; after the run the time the pass adds is printed as a share
// of the main path's own time. Also the dithered rendering of an A4 grey
// page that is all picture, at each dither quality.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "BenchRatios.h"
#include "PbmPage.h"
#include "pageprep/BitonalPaths.h"
#include "pageprep/ImageRecord.h"
#include "pageprep/OrientationSettings.h"
#include "pageprep/PictureDither.h"

namespace {

const std::string kFolder = CLARITY_BENCH_FOLDER;

const image_record& grey_page() {
  static image_record grey = [] {
    const std::string path = kFolder + "/latin_a4_300.pbm";
    if (!std::filesystem::exists(path)) {
      const std::string command = std::string("/usr/bin/python3 ") + CLARITY_PAGE_SCRIPT + " " + kFolder + " --a4";
      if (std::system(command.c_str()) != 0) std::abort();
    }
    image_record bits;
    if (!orientation_tool::read_pbm(path, 300, &bits)) std::abort();
    image_record out;
    init_image_record(&out);
    if (alloc_image(&out, 8, 1, bits.width, bits.height, 300, 300, 0, 0) < 0) std::abort();
    for (int32_t y = 0; y < bits.height; ++y)
      for (int32_t x = 0; x < bits.width; ++x)
        out.rows[y][x] = ((bits.rows[y][x >> 3] >> (7 - (x & 7))) & 1) ? 215 : 50;
    uint32_t state = 7u;
    const int64_t specks = int64_t{bits.width} * bits.height / 400;
    for (int64_t k = 0; k < specks; ++k) {
      state = state * 1664525u + 1013904223u;
      const int32_t x = 4 + static_cast<int32_t>((state >> 8) % static_cast<uint32_t>(bits.width - 8));
      state = state * 1664525u + 1013904223u;
      const int32_t y = 4 + static_cast<int32_t>((state >> 8) % static_cast<uint32_t>(bits.height - 8));
      const int32_t size = 1 + static_cast<int32_t>((state >> 12) % 3);
      const uint8_t level = static_cast<uint8_t>(150 + (state >> 4) % 40);
      for (int32_t j = 0; j < size; ++j)
        for (int32_t i = 0; i < size; ++i)
          if (out.rows[y + j][x + i] == 215) out.rows[y + j][x + i] = level;
    }
    free_image_record(&bits);
    return out;
  }();
  return grey;
}

page_quad whole(const image_record& r) {
  page_quad q{};
  q.tl = q.lms_tl = {0.0, 0.0};
  q.tr = q.lms_tr = {r.width - 1.0, 0.0};
  q.bl = q.lms_bl = {0.0, r.height - 1.0};
  q.br = q.lms_br = {r.width - 1.0, r.height - 1.0};
  return q;
}

void BM_MainPath(benchmark::State& state) {
  const image_record& grey = grey_page();
  bitonal_settings s = default_bitonal_settings();
  s.adv_clarity = static_cast<int32_t>(state.range(0));
  const orientation_settings o = default_orientation_settings();
  int32_t contrast = -1;
  for (auto _ : state) {
    image_record out;
    init_image_record(&out);
    alloc_image(&out, 1, 1, grey.width, grey.height, 300, 300, 0, 0);
    contrast = -1;
    int32_t brightness = -1;
    benchmark::DoNotOptimize(
        convert_to_bitonal_main(s, whole(grey), o, &contrast, &brightness, grey, nullptr, nullptr, &out));
    free_image_record(&out);
  }
  state.counters["contrast"] = contrast;  // raised when the pass found specks
}
BENCHMARK(BM_MainPath)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_RenderPictureDither(benchmark::State& state) {
  const image_record& grey = grey_page();
  static image_record mask = [&] {
    image_record m;
    init_image_record(&m);
    alloc_image(&m, 1, 1, grey.width, grey.height, 300, 300, 0, 1);  // all picture
    return m;
  }();
  bitonal_settings s = default_bitonal_settings();
  s.dither_quality = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    image_record out;
    init_image_record(&out);
    int32_t box[4];
    benchmark::DoNotOptimize(render_picture_dither(s, grey, mask, &out, box));
    free_image_record(&out);
  }
}
BENCHMARK(BM_RenderPictureDither)->DenseRange(1, 5)->Unit(benchmark::kMillisecond);

// How much the clarity pass adds to the main path.
void print_clarity_cost(const pageprep_bench::Times& times) {
  const auto plain = times.find("BM_MainPath/0"), clear = times.find("BM_MainPath/1");
  if (plain == times.end() || clear == times.end() || plain->second <= 0) return;
  std::printf("clarity pass adds %.2f x the main path's own CPU time (%.1f ms -> %.1f ms)\n",
              (clear->second - plain->second) / plain->second, plain->second * 1e3, clear->second * 1e3);
}

}  // namespace

TARN_BENCH_MAIN({.after = print_clarity_cost})
