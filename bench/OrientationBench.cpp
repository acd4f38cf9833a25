// The orientation stage on an A4 text page at 300 dpi (1 bit, Liberation
// Serif, rendered by the training material's script and turned a quarter):
// - one side's detection, ours beside Leptonica's pixOrientDetect +
//   makeOrientDecision on the same page (the pair *_Ours / *_Leptonica);
// - a whole library call with "_Do90DegreeRotation_4" beside one run of the
//   tesseract OSD process ("tesseract page - --psm 0") on the same page,
//   when the program is installed, by the CPU time of its process;
// - the classifier's forward pass in its vector and its scalar form.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "BenchRatios.h"
#include "PbmPage.h"
#include "pageprep/ImageRecord.h"
#include "pageprep/OrientationModels.h"
#include "pageprep/PagePrepKit.h"
#include "pageprep/QuarterTurn.h"
#include "pageprep/SideOrientation.h"

#if PAGEPREP_BENCH_LEPTONICA
#include <leptonica/allheaders.h>
#endif

namespace {

const std::string kFolder = ORIENTATION_BENCH_FOLDER;
const std::string kUpright = kFolder + "/latin_a4_300.pbm";
const std::string kTurned = kFolder + "/latin_a4_300_turned.pbm";

// The page as the library holds it (a set bit white), turned so that one
// quarter turn of the rotation module makes it upright; also written as a
// PBM for the peers.
const image_record& page() {
  static image_record turned = [] {
    if (!std::filesystem::exists(kUpright)) {
      const std::string command = std::string("/usr/bin/python3 ") + ORIENTATION_PAGE_SCRIPT + " " + kFolder + " --a4";
      if (std::system(command.c_str()) != 0) std::abort();
    }
    image_record upright;
    if (!orientation_tool::read_pbm(kUpright, 300, &upright)) std::abort();
    image_record out;
    init_image_record(&out);
    rotate_image_quarter_turns(upright, &out, 3);
    free_image_record(&upright);
    orientation_tool::write_pbm(kTurned, out);
    return out;
  }();
  return turned;
}

orientation_settings settings() {
  orientation_settings s = default_orientation_settings();
  for (int32_t slot = 1; slot < kOrientationSlotCount; ++slot)
    if (s.enabled_models >> (slot - 1) & 1u) s.Confidence_Thr[slot] += 3 - 3 * s.Num_Act_To_Avg;
  return s;
}

void BM_DetectSide_Ours(benchmark::State& state) {
  const orientation_settings s = settings();
  for (auto _ : state) {
    orientation_result r{};
    detect_orientation(page(), s, &r, nullptr, nullptr);
    if (r.orientation != 1) state.SkipWithError("page not decided as turned by one");
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_DetectSide_Ours)->Unit(benchmark::kMillisecond);

#if PAGEPREP_BENCH_LEPTONICA
void BM_DetectSide_Leptonica(benchmark::State& state) {
  page();
  PIX* pix = pixRead(kTurned.c_str());
  for (auto _ : state) {
    l_float32 up = 0, left = 0;
    l_int32 orient = 0;
    pixOrientDetect(pix, &up, &left, 0, 0);
    makeOrientDecision(up, left, 0.0f, 0.0f, &orient, 0);
    benchmark::DoNotOptimize(orient);
  }
  pixDestroy(&pix);
}
BENCHMARK(BM_DetectSide_Leptonica)->Unit(benchmark::kMillisecond);
#endif

void BM_WholeCall_Ours(benchmark::State& state) {
  init_page_prep_kit(nullptr);
  char messages[512];
  for (auto _ : state) {
    image_record out{};
    page_prep_kit("_Do90DegreeRotation_4", messages, sizeof messages, &page(), &out, nullptr, nullptr, nullptr,
                  nullptr);
    release_page_prep_kit_image(&out);
  }
  shutdown_page_prep_kit();
}
BENCHMARK(BM_WholeCall_Ours)->Unit(benchmark::kMillisecond);

void BM_WholeCall_tesseract(benchmark::State& state) {
  page();
  if (std::system("command -v tesseract > /dev/null 2>&1") != 0) {
    state.SkipWithError("tesseract not installed");
    return;
  }
  const std::string command = "tesseract " + kTurned + " - --psm 0 > /dev/null 2>&1";
  for (auto _ : state) state.SetIterationTime(pageprep_bench::TimePeerCommand(state, command));
}
BENCHMARK(BM_WholeCall_tesseract)->Unit(benchmark::kMillisecond)->UseManualTime();

void forward_pass(benchmark::State& state, bool vector) {
  load_builtin_models();
  const network_model_table& table = orientation_model_table();
  int16_t features[kFeatureInputs];
  for (int32_t k = 0; k < kFeatureInputs; ++k) features[k] = static_cast<int16_t>((k * 97) % 2001 - 1000);
  int16_t work[512], scratch[kFeatureInputs + 1], out[16];
  for (auto _ : state) {
    tarn::netengine::run_network_model(features, out, table.slots[1], 1, work, scratch, vector);
    benchmark::DoNotOptimize(out);
  }
}
void BM_ClassifierForward_Vector(benchmark::State& state) { forward_pass(state, true); }
void BM_ClassifierForward_Scalar(benchmark::State& state) { forward_pass(state, false); }
BENCHMARK(BM_ClassifierForward_Vector);
BENCHMARK(BM_ClassifierForward_Scalar);

}  // namespace

TARN_BENCH_MAIN({.before = page})
