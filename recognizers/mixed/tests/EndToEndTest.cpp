// The whole road on a generated A4 form at 300 dpi (printed labels in
// Liberation Sans, hand fill-ins in the DKG handwriting font and opencv-doc
// digits, ruled lines and a frame): the real detector splits the page, the
// RecoStar recognizer with the scripted stand-in engine reads both parts,
// and the page gets words, boxes and its hand-print percentage.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <numeric>

#include "FormPages.h"
#include "PageRecognizerMixed.h"
#include "TestProfiles.h"
#include "tarn/PageRecogProfileRecoStar.h"
#include "tarn/RecogProfileMixed.h"
#include "tarn/XDocBox.h"
#include "tarn/XDocRepresentation.h"
#include "tarn/ZoneRecogProfileRecoStar.h"
#include "tarn/platform/Environment.h"
#include "tarn/platform/Text.h"
#include "tarn/testing/RecoStarJobRecord.h"
#include "tarn/testing/RecoStarScript.h"
#include "tarn/testing/TempFolder.h"

namespace {

using namespace Tarn;
using mixed_test::Ref;
using handprint_test::FormPage;

// The RecoStar page profile, whose recognizer keeps a copy of the image it
// is given before the RecoStar recognizer reads it.
class CapturingRecoStarProfile : public PageRecogProfileRecoStar {
 public:
  static CapturingRecoStarProfile* Create() {
    auto* p = new CapturingRecoStarProfile();
    p->AddRefCount();
    return p;
  }
  PageRecognizer* CreateRecognizer() override;
  std::vector<Image*> seen;
  ~CapturingRecoStarProfile() override {
    for (Image* i : seen) i->Release();
  }

 private:
  CapturingRecoStarProfile() : PageRecogProfileRecoStar(0) {}
};

class CapturingRecognizer : public PageRecognizer {
 public:
  CapturingRecognizer(CapturingRecoStarProfile* owner, PageRecognizer* inner) : owner_(owner), inner_(inner) {
    AddRefCount();
  }
  ~CapturingRecognizer() override { inner_->Release(); }
  const std::wstring& GetClassname() override { return inner_->GetClassname(); }
  const std::wstring& GetDisplayname() override { return inner_->GetDisplayname(); }
  const std::wstring& GetDescription() override { return inner_->GetDescription(); }
  void GetVersion(std::wstring& e, std::wstring& b) override { inner_->GetVersion(e, b); }
  int32_t Init() override { return inner_->Init(); }
  int32_t Deinit() override { return inner_->Deinit(); }
  bool IsParallelizable() override { return inner_->IsParallelizable(); }
  int32_t Recognize(XDocument* document, PageRecogProfile* profile, int32_t page) override {
    owner_->seen.push_back(document->GetCDocument()->GetPage(0)->GetImage()->Clone(true));
    inner_->SetCallback(callback_);
    return inner_->Recognize(document, profile, page);
  }

 private:
  CapturingRecoStarProfile* owner_;
  PageRecognizer* inner_;
};

PageRecognizer* CapturingRecoStarProfile::CreateRecognizer() {
  return new CapturingRecognizer(this, PageRecogProfileRecoStar::CreateRecognizer());
}

class Resolver : public PageRecognizerCallback {
 public:
  void OnStartPageProcessing(int32_t, int32_t, bool*) override {}
  void OnEndPageProcessing(int32_t, int32_t, bool*) override {}
  void OnReportRecognizedRect(int32_t, int32_t, int32_t, int32_t, int32_t, bool*) override {}
  void OnReportPercentage(int32_t, bool*) override {}
  void OnRotate(int32_t, eRotationType, bool*, bool*) override {}
  void OnGetRecogProfileByID(int32_t id, RecogProfile** profile) override {
    *profile = id == 1 ? machine : id == 2 ? hand : nullptr;
  }
  RecogProfile* machine = nullptr;
  RecogProfile* hand = nullptr;
};

// The generated form as a page image of the host (a set bit is black).
Image* PageImage(const FormPage& form) {
  Image* image = Image::Create();
  image->CreateBinaryImage(uint32_t(form.width), uint32_t(form.height), 300, 300);
  for (int32_t y = 0; y < form.height; ++y) {
    uint8_t* row = image->GetRow(uint32_t(y));
    for (int32_t x = 0; x < form.width; ++x)
      if (form.Ink(x, y)) row[x / 8] |= uint8_t(0x80u >> (x % 8));
  }
  return image;
}

bool Overlaps(const XDocBox* box, const handprint_test::Box& b) {
  return box->GetLeft() <= b.right && b.left <= box->GetLeft() + box->GetWidth() - 1 && box->GetTop() <= b.bottom &&
         b.top <= box->GetTop() + box->GetHeight() - 1;
}

uint32_t ByteSum(const Image* image) {
  const uint8_t* data = image->GetData();
  return std::accumulate(data, data + size_t(image->GetByteWidth()) * image->GetImageHeight(), 0u);
}

class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    handprint_test::FormStyle style;
    style.machineFont = handprint_test::DebianFont("LiberationSans");
    style.handFont = handprint_test::DebianFont("dkg");
    style.digitsImage = handprint_test::DigitsImage();
    form = handprint_test::MakeFormPage(style);
    tarn::testing::RecordRecoStarJobs(temp.File("record.txt"));
    tarn::testing::RecoStarScript script;
    script.Block().Line().Word().Rect('O', 200, 500, 30, 40, 230).Rect('K', 232, 500, 30, 40, 230);
    script.Install(temp.File("script.txt"));
    machine->SetIPP(L"");  // the stand-in engine has no image pre-processing files
    hand->SetIPP(L"");
    resolver.machine = machine.get();
    resolver.hand = hand.get();
    profile->SetMachinePrintProfileID(1);
    profile->SetHandPrintProfileID(2);
    profile->SetRemoveLines(true);
    Image* image = PageImage(form);
    doc.ptr->GetCDocument()->AddPage()->SetImage(image);
    image->Release();
  }
  void Recognize() {
    Ref<PageRecognizer> recognizer(profile->CreateRecognizer());
    recognizer->SetCallback(&resolver);
    ASSERT_EQ(recognizer->Recognize(doc.get(), profile.get(), -1), 0);
  }
  std::vector<tarn::testing::RecoStarRun> Runs() { return tarn::testing::ReadRecoStarJobs(temp.File("record.txt")); }

  FormPage form;
  tarn::testing::TempFolder temp;
  Ref<XDocument> doc{XDocument::Create()};
  Ref<PageRecogProfileMixed> profile{PageRecogProfileMixed::Create(0)};
  Ref<CapturingRecoStarProfile> machine{CapturingRecoStarProfile::Create()};
  Ref<ZoneRecogProfileRecoStar> hand{ZoneRecogProfileRecoStar::Create(0)};  // hand print, alphanumeric
  Resolver resolver;
};

TEST_F(EndToEnd, SplitModeReadsMachinePrintAndTheHandPrintRegions) {
  Recognize();
  XDocPage* page = doc->GetPage(0);
  const int percent = std::stoi(doc->GetXValue(L"PercentageHP_Page0"));
  EXPECT_NEAR(percent, form.HandPercent(), 10) << "truth " << form.HandPercent();
  EXPECT_TRUE(page->GetOCRPerformed());

  // The machine-print image: the page without its hand ink (the pixels the
  // detector missed aside) and with its printed ink.
  ASSERT_EQ(machine->seen.size(), 1u);
  const Image* machineImage = machine->seen[0];
  int64_t handLeft = 0, machineKept = 0;
  for (int32_t y = 0; y < form.height; ++y)
    for (int32_t x = 0; x < form.width; ++x) {
      const uint8_t k = form.kind[size_t(y) * size_t(form.width) + size_t(x)];
      if (k != 1 && k != 2) continue;
      const bool ink = machineImage->GetRow(uint32_t(y))[x / 8] & (0x80u >> (x % 8));
      (k == 2 ? handLeft : machineKept) += ink;
    }
  EXPECT_LT(handLeft, form.handInk / 20) << "hand ink left in the machine-print image";
  EXPECT_GT(machineKept, form.machineInk * 8 / 10);
  std::printf("hand ink %lld, left in the machine image %lld; machine ink %lld, kept %lld; percent %d, truth %d\n",
              (long long)form.handInk, (long long)handLeft, (long long)form.machineInk, (long long)machineKept,
              percent, form.HandPercent());

  // The engine was given that image, then one zone image per region, each
  // cut to the rectangle of one of the page's boxes.
  const auto runs = Runs();
  ASSERT_GE(runs.size(), 2u);
  ASSERT_TRUE(runs[0].image.has_value());
  EXPECT_EQ(runs[0].image->width, form.width);
  EXPECT_EQ(runs[0].image->height, form.height);
  EXPECT_EQ(runs[0].image->bitsPerPixel, 1);
  ASSERT_GT(page->GetBoxCount(), 0u);
  EXPECT_EQ(runs.size(), 1 + page->GetBoxCount());
  for (size_t r = 1; r < runs.size(); ++r) {
    ASSERT_TRUE(runs[r].image.has_value()) << r;
    // Boxes and zones are both made last region first.
    const XDocBox* box = page->GetBox(unsigned(r - 1));
    EXPECT_EQ(runs[r].image->width, box->GetWidth()) << r;
    EXPECT_EQ(runs[r].image->height, box->GetHeight()) << r;
  }
  // Every box lies on hand ink of the form.
  for (unsigned int i = 0; i < page->GetBoxCount(); ++i) {
    const XDocBox* box = page->GetBox(i);
    EXPECT_TRUE(std::any_of(form.handBoxes.begin(), form.handBoxes.end(),
                            [&](const handprint_test::Box& b) { return Overlaps(box, b); }))
        << box->GetLeft() << "," << box->GetTop();
  }
  // Words: the page run's and one per zone run.
  EXPECT_EQ(page->GetWordCount(), runs.size());
  EXPECT_EQ(page->GetWord(0)->GetText(), L"OK");
}

TEST_F(EndToEnd, SingleProfileModeSendsTheWholePageToOneProfile) {
  profile->SetUseSingleProfileOnly(true);
  // Above any percentage: machine print, the whole page.
  profile->SetMinHandPrint(101);
  Recognize();
  auto runs = Runs();
  ASSERT_EQ(runs.size(), 1u);
  ASSERT_EQ(machine->seen.size(), 1u);
  ASSERT_TRUE(runs[0].image.has_value());
  EXPECT_EQ(runs[0].image->width, form.width);
  Ref<Image> original(PageImage(form));
  EXPECT_EQ(ByteSum(machine->seen[0]), ByteSum(original.get()));
  EXPECT_EQ(doc->GetPage(0)->GetWord(0)->GetText(), L"OK");

  // At 0 every page is hand print: zones only, read on the line-free page.
  profile->SetMinHandPrint(0);
  tarn::testing::RecordRecoStarJobs(temp.File("record.txt"));
  Recognize();
  runs = Runs();
  EXPECT_EQ(machine->seen.size(), 1u);
  ASSERT_GT(doc->GetPage(0)->GetBoxCount(), 0u);
  EXPECT_EQ(runs.size(), doc->GetPage(0)->GetBoxCount());
  for (unsigned int i = 0; i < runs.size(); ++i) {
    ASSERT_TRUE(runs[i].image.has_value());
    EXPECT_EQ(runs[i].image->width, doc->GetPage(0)->GetBox(i)->GetWidth());
  }
}

}  // namespace
