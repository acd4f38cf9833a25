// A zone recognition through the stand-in engine that runs out of memory
// ends with its error and gives back everything it made: the zone is read
// once for every allocation the pass makes, with that allocation failing.
// Each run must come back to the caller, never stop the process: with an
// exception, or completed with the text an undisturbed pass reads (a failure
// the engine survives costs a message, never the result). Afterwards the
// image's reference count and, once the run's objects are gone, the number
// of live blocks are where they were before.
//
// The engine brackets its operations with method scopes whose end is a
// message through the engine's handlers; a failure inside that message,
// while an earlier failure unwinds, must not end the process.
#include "AllocationFailure.h"

#include <gtest/gtest.h>

#include <string>

#include "RecoStarTestSupport.h"
#include "ZoneRecognizerRecoStar.h"
#include "tarn/XDocChars.h"
#include "tarn/ZoneRecogProfileRecoStar.h"

namespace {

using namespace Tarn;
using tarn::testing::ReferenceCount;

// More runs than a zone pass makes allocations: a sweep that reaches it has
// not found the pass's end.
constexpr uint64_t kMaxRuns = 100000;
// Fewer allocations than this would mean the pass ended before the engine.
constexpr uint64_t kLeastAllocations = 100;

// What the sweep shares between its runs: the engine's script and record,
// and the page.
struct Material {
  recostar_test::EngineRun engine;
  tarn::testing::ImageRef image;
  Material() {
    tarn::testing::MakeBlankPage(image.get(), tarn::testing::PageKind::kBitonal, 400, 300, 300, 300);
    engine.Script(tarn::testing::RecoStarScript().Line().Word().Rect('A', 3, 4, 7, 9, 255).Alt('4', 51).Rect(
        'B', 12, 4, 7, 9, 204));
  }
};

// One pass's objects, made fresh, as a host holds them.
struct PassObjects {
  ZoneRecogProfileRecoStar* profile = ZoneRecogProfileRecoStar::Create(0);
  ZoneRecognizer* recognizer = nullptr;
  XDocChars* chars = XDocChars::Create();
  std::wstring text;
  double confidence = -1;
  PassObjects() {
    profile->SetIPP(L"");
    recognizer = profile->CreateRecognizer();
  }
  ~PassObjects() {
    chars->Release();
    recognizer->Release();
    profile->Release();
  }
  PassObjects(const PassObjects&) = delete;
  PassObjects& operator=(const PassObjects&) = delete;
  void Recognize(Image* image) {
    recognizer->Recognize(image, profile, 100, 200, 50, 40, text, confidence, chars, false, nullptr);
  }
};

// A failed pass shuts the engine down and the next pass starts it again, and
// the engine's handler keeps the messages of a failed operation until the
// next one begins: an undisturbed pass after every pass that met a failure
// brings the engine back to where the sweep's runs start, so that a run's
// count of live blocks shows only what the failure lost.
void Recover(const Material& material, const std::wstring& undisturbed) {
  PassObjects pass;
  pass.Recognize(material.image.get());
  EXPECT_EQ(pass.text, undisturbed);
}

// One pass with the n-th allocation failing; answers whether it completed.
// A pass that completes reads what an undisturbed pass reads.
bool RunOnce(const Material& material, uint64_t n, const std::wstring& undisturbed) {
  const int32_t before = ReferenceCount(material.image.get());
  PassObjects pass;
  try {
    tarn::testing::FailingAllocation failing(n);
    pass.Recognize(material.image.get());
  } catch (...) {
    EXPECT_EQ(ReferenceCount(material.image.get()), before) << "allocation " << n;
    Recover(material, undisturbed);
    return false;
  }
  EXPECT_EQ(ReferenceCount(material.image.get()), before) << "allocation " << n;
  EXPECT_EQ(pass.text, undisturbed) << "allocation " << n;
  if (tarn::testing::AllocationFailureFired()) Recover(material, undisturbed);
  return true;
}

TEST(RecoStarAllocationFailure, AZonePassThatRunsOutOfMemoryEndsWithItsErrorAndGivesBackEverything) {
  Material material;
  std::wstring undisturbed;
  {
    // A first pass loads the engine's libraries and makes what a process
    // keeps once made, so that every later pass starts from the same place.
    PassObjects warmUp;
    warmUp.Recognize(material.image.get());
    undisturbed = warmUp.text;
  }
  ASSERT_EQ(undisturbed, L"AB");
  const tarn::testing::FailureSweep sweep = tarn::testing::SweepAllocationFailures(
      [&](uint64_t n) { return RunOnce(material, n, undisturbed); }, kMaxRuns);
  EXPECT_TRUE(tarn::testing::SweptCleanly(sweep, kLeastAllocations));
  RecordProperty("allocations", std::to_string(sweep.failedRuns));
}

}  // namespace
