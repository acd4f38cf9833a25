// The FR and OMR zone profiles: factory counts, accessor forms, predefined
// profiles, the XML round trip of every setting, copies, and the density
// recognizer of the OMR profile.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tarn/Image.h"
#include "tarn/Recognizer.h"
#include "tarn/ZoneRecogProfileFR.h"
#include "tarn/ZoneRecogProfileOMR.h"

namespace Tarn {
namespace {

// Holds the reference that a Create method hands out and releases it at the end of the scope, also
// when an ASSERT leaves the test early. The constructor takes the pointer over without adding a
// reference.
template <typename T>
struct Ref {
  explicit Ref(T* p) : ptr(p) {}
  ~Ref() {
    // A failed ASSERT_NE on the recognizer leaves the test with a null pointer in its Ref, whose
    // destructor still runs.
    if (ptr != nullptr) ptr->Release();
  }
  T* operator->() const { return ptr; }
  T* ptr;
};

TEST(ZoneProfileFactories, DefaultCountsAndNames) {
  Ref<ZoneRecogProfileFactoryFR> fr(ZoneRecogProfileFactoryFR::Create());
  Ref<ZoneRecogProfileFactoryOMR> omr(ZoneRecogProfileFactoryOMR::Create());
  EXPECT_EQ(fr->GetDefaultCount(), 4);
  EXPECT_EQ(omr->GetDefaultCount(), 3);
  EXPECT_EQ(fr->GetClassname(), L"RECOG_ZONE_OCR_FR");
  EXPECT_EQ(omr->GetClassname(), L"RECOG_ZONE_OMR");
  // Starts at -1 to include the plain defaults, which must be created like the predefined profiles
  // but carry no name.
  for (int i = -1; i < fr->GetDefaultCount(); ++i) {
    Ref<ZoneRecogProfile> profile(fr->CreateZoneRecogProfile(i));
    EXPECT_EQ(profile->GetClassname(), fr->GetClassname());
    EXPECT_EQ(profile->GetSubtype(), RECOG_SUBTYPE_OCR);
    EXPECT_EQ(profile->GetName().empty(), i < 0) << i;
  }
  for (int i = -1; i < omr->GetDefaultCount(); ++i) {
    Ref<ZoneRecogProfile> profile(omr->CreateZoneRecogProfile(i));
    EXPECT_EQ(profile->GetType(), RECOG_TYPE_ZONE);
    EXPECT_EQ(profile->GetSubtype(), RECOG_SUBTYPE_OMR);
  }
}

TEST(ZoneRecogProfileFR, TextLanguageIsAnEqualSeparateString) {
  Ref<ZoneRecogProfileFR> profile(ZoneRecogProfileFR::Create(-1));
  std::wstring language = L"German";
  profile->SetTextLanguage(language);
  std::wstring got = profile->GetTextLanguage();
  EXPECT_EQ(got, L"German");
  // Changes the test's own copy; the profile must still answer the text it was given.
  got += L"!";
  EXPECT_EQ(profile->GetTextLanguage(), L"German");
}

TEST(ZoneRecogProfileOMR, MarkedTextIsAModifiableReference) {
  Ref<ZoneRecogProfileOMR> profile(ZoneRecogProfileOMR::Create(-1));
  EXPECT_EQ(profile->GetResultStringForMarkedOMR(), L"1");
  EXPECT_EQ(profile->GetResultStringForUnmarkedOMR(), L"0");
  EXPECT_EQ(profile->GetResultStringForUnsureOMR(), L"~");
  // Unlike the FR text language above, this getter returns a reference into the profile, so
  // assigning to it works as a setter.
  profile->GetResultStringForMarkedOMR() = L"X";
  EXPECT_EQ(profile->GetResultStringForMarkedOMR(), L"X");
}

TEST(ZoneRecogProfileFR, EverySettingRoundTripsThroughXml) {
  Ref<ZoneRecogProfileFR> source(ZoneRecogProfileFR::Create(-1));
  source->SetId(17);
  // The umlaut and the markup characters have to be escaped or encoded on saving and restored on
  // loading.
  source->SetName(L"Betr\u00e4ge <&>");
  source->SetNumeric(true);
  // An empty text has to arrive as an empty text and not be taken for a missing attribute, which
  // would keep the language of the loaded profile.
  source->SetTextLanguage(L"");
  source->SetTTNormal(false);
  source->SetTTTypewriter(true);
  source->SetTTMatrix(true);
  source->SetTTIndex(true);
  source->SetTTHandprint(true);
  source->SetWritingStyle(FRWS_American);
  source->SetTTOCRA(true);
  source->SetTTOCRB(true);
  source->SetTTMicrE13B(true);
  source->SetTTMicrCMC7(true);
  source->SetTTGothic(true);
  source->SetOneWordPerLine(true);
  source->SetOneLinePerBlock(true);
  source->SetProhibitSuperscript(true);
  source->SetProhibitSubscript(true);
  source->SetProhibitItalic(true);
  source->SetFieldMarkingType(FRFM_Comb);
  source->SetCellsCount(12);
  source->SetCaseRecognitionMode(FRCR_UpperCase);
  source->SetFastMode(true);
  source->SetImpliedTextCategory(FRTC_Code);
  // The quotation mark would end the attribute early if it were written unescaped.
  source->SetLetterSetProhibitedLetters(L"OIl\"");
  source->SetReadPageAsSingleColumn(true);
  source->SetSingleLine(true);
  source->SetRemoveNoise(true);

  std::wstring xml;
  ASSERT_TRUE(source->SaveXML(xml));
  // Loaded into a predefined profile, every setting is replaced.
  Ref<ZoneRecogProfileFR> loaded(ZoneRecogProfileFR::Create(2));
  ASSERT_TRUE(loaded->LoadXML(xml));
  std::wstring again;
  ASSERT_TRUE(loaded->SaveXML(again));
  // Compares all saved attributes at once, including those without a check of their own below. A
  // setting absent from both saving and loading would not show here, which is what the getter
  // checks are for.
  EXPECT_EQ(again, xml);
  EXPECT_EQ(loaded->GetId(), 17);
  EXPECT_EQ(loaded->GetName(), L"Betr\u00e4ge <&>");
  EXPECT_TRUE(loaded->GetNumeric());
  EXPECT_EQ(loaded->GetTextLanguage(), L"");
  EXPECT_FALSE(loaded->GetTTNormal());
  EXPECT_EQ(loaded->GetWritingStyle(), FRWS_American);
  EXPECT_EQ(loaded->GetFieldMarkingType(), FRFM_Comb);
  EXPECT_EQ(loaded->GetCellsCount(), 12);
  EXPECT_EQ(loaded->GetCaseRecognitionMode(), FRCR_UpperCase);
  EXPECT_EQ(loaded->GetImpliedTextCategory(), FRTC_Code);
  EXPECT_EQ(loaded->GetLetterSetProhibitedLetters(), L"OIl\"");
  EXPECT_TRUE(loaded->GetRemoveNoise());
  EXPECT_TRUE(loaded->GetTTMicrCMC7());
}

TEST(ZoneRecogProfileOMR, EverySettingRoundTripsThroughXml) {
  Ref<ZoneRecogProfileOMR> source(ZoneRecogProfileOMR::Create(-1));
  source->SetName(L"Boxes");
  source->SetResultStringForMarkedOMR(L"ja");
  // The empty answer must replace the "0" that the loaded profile starts with.
  source->SetResultStringForUnmarkedOMR(L"");
  source->SetResultStringForUnsureOMR(L"?");
  source->SetBoxesSize(true);
  source->SetNumberOfCheckedBoxes(COB_AtLeastOne);
  // The four densities differ from each other and from those of profile 2, which are 400, 1000, 0
  // and 100. A skipped or swapped attribute would thus show in the second XML text.
  source->SetMinDensityForMarkedBox(250);
  source->SetMaxDensityForMarkedBox(900);
  source->SetMinDensityForUnmarkedBox(5);
  source->SetMaxDensityForUnmarkedBox(60);
  source->SetOMRDetectionMode(OMRDM_Density);
  std::wstring xml;
  ASSERT_TRUE(source->SaveXML(xml));
  // Profile 2 is the target because it departs from the defaults: if the minimum for marked boxes
  // were not loaded, its 400 would remain instead of 250.
  Ref<ZoneRecogProfileOMR> loaded(ZoneRecogProfileOMR::Create(2));
  ASSERT_TRUE(loaded->LoadXML(xml));
  std::wstring again;
  ASSERT_TRUE(loaded->SaveXML(again));
  EXPECT_EQ(again, xml);
  EXPECT_EQ(loaded->GetResultStringForMarkedOMR(), L"ja");
  EXPECT_EQ(loaded->GetResultStringForUnmarkedOMR(), L"");
  EXPECT_EQ(loaded->GetNumberOfCheckedBoxes(), COB_AtLeastOne);
  EXPECT_EQ(loaded->GetMaxDensityForUnmarkedBox(), 60);
  EXPECT_EQ(loaded->GetOMRDetectionMode(), OMRDM_Density);
}

TEST(ZoneProfiles, LoadingRefusesOtherXmlAndKeepsTheProfile) {
  Ref<ZoneRecogProfileOMR> profile(ZoneRecogProfileOMR::Create(0));
  // The element is never closed, so this fails in parsing, while the next text is well-formed but
  // has the wrong element name.
  std::wstring notXml = L"<RecogProfile";
  EXPECT_FALSE(profile->LoadXML(notXml));
  std::wstring other = L"<Other MinDensityForMarkedBox=\"1\"/>";
  EXPECT_FALSE(profile->LoadXML(other));
  EXPECT_EQ(profile->GetName(), L"Check box");
  // The refused element carried the value 1 for this setting; 100 shows that nothing was taken
  // from it.
  EXPECT_EQ(profile->GetMinDensityForMarkedBox(), 100);
  // Missing attributes keep the settings.
  std::wstring partial = L"<RecogProfile Name=\"P\" MaxDensityForUnmarkedBox=\"44\"/>";
  EXPECT_TRUE(profile->LoadXML(partial));
  EXPECT_EQ(profile->GetMaxDensityForUnmarkedBox(), 44);
  EXPECT_EQ(profile->GetResultStringForMarkedOMR(), L"1");
}

TEST(ZoneProfiles, CopiesCarryTheSettings) {
  // Profile 1 is used for both classes because it sets something the defaults do not: the numeric
  // flag here and COB_One for the OMR profile.
  Ref<ZoneRecogProfileFR> fr(ZoneRecogProfileFR::Create(1));
  Ref<ZoneRecogProfileFR> frCopy(new ZoneRecogProfileFR(*fr.ptr));
  EXPECT_TRUE(frCopy->GetNumeric());
  EXPECT_EQ(frCopy->GetName(), L"Numbers");
  Ref<ZoneRecogProfileOMR> omr(ZoneRecogProfileOMR::Create(1));
  // Begins with COB_Any, so the COB_One expected below can only come from the assignment.
  Ref<ZoneRecogProfileOMR> omrCopy(ZoneRecogProfileOMR::Create(-1));
  *omrCopy.ptr = *omr.ptr;
  EXPECT_EQ(omrCopy->GetNumberOfCheckedBoxes(), COB_One);
  // The FR profile offers no recognizer of its own, unlike the OMR profile, and answers null.
  EXPECT_EQ(frCopy->CreateRecognizer(), nullptr);
}

// A bitonal page with a filled square, a square with a thin frame only and
// a half-filled square.
Image* CheckBoxPage() {
  // The caller takes over the image and releases it, here through a Ref.
  Image* image = Image::Create();
  // The page is wider than the squares drawn on it, so the columns from 60 on stay blank and serve
  // as an empty zone.
  image->CreateBinaryImage(100, 20, 200.0f, 200.0f);
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 10; ++x) {
      image->SetPixel(x, y, 1);                          // filled
      // The row and the column share the corner pixel, so 10 + 10 - 1 = 19 of 100 pixels are dark,
      // which is 190 per mille.
      if (y == 0 || x == 0) image->SetPixel(20 + x, y, 1);  // frame on two sides
      // Three full rows of ten are 30 of 100 pixels, or 300 per mille.
      if (y < 3) image->SetPixel(40 + x, y, 1);          // 30 per cent
    }
  }
  return image;
}

TEST(ZoneRecogProfileOMR, RecognizerReadsMarksByDensity) {
  Ref<Image> image(CheckBoxPage());
  Ref<ZoneRecogProfileOMR> profile(ZoneRecogProfileOMR::Create(-1));
  // The limits are moved to fit the drawn squares. Under the default minimum of 100 for marked
  // boxes, the frame with its 190 would be read as marked.
  profile->SetMaxDensityForUnmarkedBox(200);
  profile->SetMinDensityForMarkedBox(500);
  Ref<ZoneRecognizer> recognizer(profile->CreateRecognizer());
  ASSERT_NE(recognizer.ptr, nullptr);
  struct Case {
    int32_t left;
    const wchar_t* text;
    double confidence;
  };
  // The densities are 1000, 190, 300 and 0. The first is at least 500 and so marked, the second
  // and fourth are at most 200 and so unmarked, and 300 lies between the ranges and is unsure.
  for (const Case& c : {Case{0, L"1", 1.0}, Case{20, L"0", 1.0}, Case{40, L"~", 0.5}, Case{60, L"0", 1.0}}) {
    std::wstring text;
    // A value the recognizer never answers, so a confidence that was not written would be noticed.
    double confidence = -1.0;
    EXPECT_EQ(recognizer->Recognize(image.ptr, profile.ptr, c.left, 0, 10, 10, text, confidence, nullptr, false,
                                    nullptr),
              0);
    EXPECT_EQ(text, c.text) << c.left;
    EXPECT_EQ(confidence, c.confidence) << c.left;
  }
  // The zones are square, so the one vector of sizes serves as widths and as heights in the call.
  std::vector<int32_t> lefts{0, 40}, tops{0, 0}, sizes{10, 10};
  std::vector<std::wstring> texts;
  std::vector<double> confidences;
  EXPECT_EQ(recognizer->Recognize2(image.ptr, profile.ptr, 2, lefts, tops, sizes, sizes, texts, confidences,
                                   false, nullptr),
            0);
  // The answers must come in the order of the zones and equal those of the single calls at 0 and
  // 40.
  EXPECT_EQ(texts, (std::vector<std::wstring>{L"1", L"~"}));
  // A rectangle off the image is refused.
  std::wstring text;
  double confidence = 0;
  // Left 500 is beyond the page width of 100, so nothing remains after clipping. The test asks
  // only for a negative result, not for a certain code.
  EXPECT_LT(recognizer->Recognize(image.ptr, profile.ptr, 500, 0, 10, 10, text, confidence, nullptr, false,
                                  nullptr),
            0);
}

}  // namespace
}  // namespace Tarn
