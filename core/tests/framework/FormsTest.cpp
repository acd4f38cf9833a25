// The forms model: form definition files, preprocessing, the document-side
// records and the registration data.
#include <gtest/gtest.h>

#include "tarn/Exceptions.h"
#include "tarn/FormDef.h"
#include "tarn/FormZone.h"
#include "tarn/Image.h"
#include "tarn/ImageRegistration.h"
#include "tarn/ImgProcParams.h"
#include "tarn/MatchResult.h"
#include "tarn/RegistrationProfile.h"
#include "tarn/ThumbnailReps.h"
#include "tarn/XDocAnchorZone.h"
#include "tarn/XDocImage.h"
#include "tarn/platform/Files.h"
#include "tarn/platform/Path.h"
#include "tarn/testing/TempFolder.h"
#include "tarn/testing/TestPlugins.h"

namespace Tarn {
namespace {

using testing::TestInvert;

// The tests build form definitions and registration objects in code, save, load, copy and destroy
// them, and check the results mostly by counting references. Page supplies a 16 x 8 image with the
// single pixel (1, 1) set, whose one reference belongs to the caller. BuildForm supplies a filled
// form that is compared after loading, must survive refused files and serves preprocessing. Many
// setters here take over the reference they are passed, so a test that wants to look at an object
// after its owner is gone must add a reference first.
Image* Page() {
  Image* image = Image::Create();
  image->CreateBinaryImage(16, 8, 300.0f, 300.0f);
  image->SetPixel(1, 1, 1);
  return image;
}

// The count of an object's references, read by taking one and giving it back.
template <class T>
int32_t References(T* object) {
  // AddRefCount returns the new count, so an object with 2 references answers 3 and the result is
  // 2. The object must still have a reference of its own, or the Release below would destroy it.
  const int32_t count = object->AddRefCount() - 1;
  object->Release();
  return count;
}

// Loading a form finds preprocessing methods by their registered name, so TestInvert has to be
// registered around each test. The fixture is built anew for each test, and with it an empty
// folder.
class FormFiles : public ::testing::Test {
 protected:
  void SetUp() override { testing::RegisterTestInvert(); }
  void TearDown() override { testing::UnregisterTestInvert(); }
  std::wstring File(const char* name) const {
    return tarn::platform::FromNativePath(folder_.File(name).string());
  }
  tarn::testing::TempFolder folder_;
};

// Builds a form whose values differ from one another, so that mixed-up attributes show after
// loading. The form takes over the zone, the profile and the method, and the caller releases only
// the form.
FormDef* BuildForm() {
  FormDef* form = FormDef::Create();
  form->SetPageCount(2);
  form->SetRefImgPath(L"C:\\forms\\ref.tif");
  form->SetRegRefFilename(L"ref.xdc");
  auto* zone = new FormZone();
  zone->SetName(L"Total");
  zone->SetPageIndex(1);
  zone->SetLeft(10);
  zone->SetTop(20);
  zone->SetWidth(100);
  zone->SetHeight(30);
  zone->SetStringTag(L"amount");
  zone->SetLongTag(4);
  zone->SetFormZoneType(FZT_CheckBox);
  form->AddZone(zone);
  form->GetRegistration().SetTemplateFileName(L"C:\\forms\\template.tif");
  RegistrationProfile* profile = RegistrationProfile::Create();
  profile->SetRegModes(3);
  // The reference from Create passes to the registration; releasing the profile here as well would
  // leave the form with a deleted one.
  form->GetRegistration().SetRegistrationProfile(profile);
  TestInvert* invert = TestInvert::Create();
  invert->strength = 7;
  invert->SetLongTag(2);
  form->GetPreprocessing().GetMethods().AddPrepMethod(invert);
  return form;
}

TEST_F(FormFiles, SavedAndLoadedGivesTheSameDefinition) {
  FormDef* saved = BuildForm();
  const std::wstring path = File("BR_Guid_0.mfd");
  saved->Save(path);
  FormDef* loaded = FormDef::Create();
  loaded->Load(path);
  EXPECT_EQ(loaded->GetFilename(), path);
  EXPECT_EQ(loaded->GetPageCount(), 2);
  EXPECT_EQ(loaded->GetRefImgPath(), L"C:\\forms\\ref.tif");
  EXPECT_EQ(loaded->GetRegRefFilename(), L"ref.xdc");
  ASSERT_EQ(loaded->GetZoneCount(), 1u);
  FormZone* zone = loaded->GetZone(0);
  EXPECT_EQ(zone->GetName(), L"Total");
  EXPECT_EQ(zone->GetPageIndex(), 1);
  EXPECT_EQ(zone->GetWidth(), 100);
  EXPECT_EQ(zone->GetStringTag(), L"amount");
  EXPECT_EQ(zone->GetFormZoneType(), FZT_CheckBox);
  // The index was never set by the test; it follows from the zone's position in the form.
  EXPECT_EQ(zone->GetIndexInFormDef(), 0);
  EXPECT_EQ(loaded->GetZone(1), nullptr);
  EXPECT_EQ(loaded->GetRegistration().GetTemplateFileName(), L"C:\\forms\\template.tif");
  EXPECT_EQ(loaded->GetRegistration().GetRegistrationProfile()->GetRegModes(), 3);
  ASSERT_EQ(loaded->GetPreprocessing().GetPrepMethodCount(), 1u);
  // The static cast relies on the count asserted above and on TestInvert being the method that was
  // saved.
  auto* method = static_cast<TestInvert*>(loaded->GetPreprocessing().GetMethods().GetPrepMethod(0));
  EXPECT_EQ(method->strength, 7);
  EXPECT_EQ(method->GetLongTag(), 2);
  loaded->Release();
  saved->Release();
}

TEST_F(FormFiles, RefusedFilesThrowAndChangeNothing) {
  // The form is filled first, so a load that cleared or half replaced it before failing would be
  // noticed.
  FormDef* form = BuildForm();
  // A missing file is an exception here, unlike Project::Load, which answers false.
  EXPECT_THROW(form->Load(File("missing.mfd")), FileIOException);
  // The contents fail at different depths: broken markup, a wrong root, another version, negative
  // or non-numeric numbers, an unknown method, settings the method itself refuses, and a section
  // given twice. All must end in the same exception with the same id.
  const char* const files[] = {
      "",
      "<FormDef",
      "<Other Version=\"1\"/>",
      "<FormDef Version=\"9\"/>",
      "<FormDef Version=\"1\" PageCount=\"-1\"/>",
      "<FormDef Version=\"1\"><Zone Width=\"-3\"/></FormDef>",
      "<FormDef Version=\"1\"><Zone Left=\"ten\"/></FormDef>",
      "<FormDef Version=\"1\"><Preprocessing><Method Name=\"Unknown\"/></Preprocessing></FormDef>",
      "<FormDef Version=\"1\"><Preprocessing><Method Name=\"TestInvert\"><Settings Strength=\"-1\"/></Method></Preprocessing></FormDef>",
      "<FormDef Version=\"1\"><Registration/><Registration/></FormDef>",
  };
  for (const char* content : files) {
    const std::wstring path = File("bad.mfd");
    // Each round overwrites the same file, so the path in the exception stays the same and only
    // the content varies.
    ASSERT_TRUE(tarn::platform::WriteWholeFile(path, content));
    try {
      form->Load(path);
      ADD_FAILURE() << content;
    } catch (const FileIOException& e) {
      EXPECT_EQ(e.GetErrorId(), 2004) << content;
      EXPECT_EQ(e.GetPathname(), path);
    }
    // Some contents hold a zone or a method of their own. The count must stay at 1, so nothing
    // read before the error may reach the form.
    EXPECT_EQ(form->GetZoneCount(), 1u) << content;
    EXPECT_EQ(form->GetPreprocessing().GetPrepMethodCount(), 1u);
  }
  form->Release();
}

TEST_F(FormFiles, PreprocessReturnsANewImageOwnedByTheCaller) {
  FormDef* form = BuildForm();
  Image* page = Page();
  MatchResult* match = MatchResult::Create();
  // Both groups of four numbers cover the whole 16 x 8 page. The inversion turns pixel (0, 0) from
  // 0 to 1 and pixel (1, 1) from 1 to 0, while the page passed in keeps its pixels.
  Image* cleaned = form->GetPreprocessing().Preprocess(page, match, 0, 0, 16, 8, 0, 0, 16, 8);
  ASSERT_NE(cleaned, page);
  EXPECT_EQ(page->GetPixel(0, 0), 0);
  EXPECT_EQ(cleaned->GetPixel(0, 0), 1);
  EXPECT_EQ(cleaned->GetPixel(1, 1), 0);
  // The form keeps no reference to the result, so the caller's Release frees it.
  EXPECT_EQ(References(cleaned), 1);
  cleaned->Release();

  // Without an enabled method the result is a copy.
  form->GetPreprocessing().GetMethods().GetPrepMethod(0)->SetEnabled(false);
  Image* copy = form->GetPreprocessing().Preprocess(page, match, 0, 0, 16, 8, 0, 0, 16, 8);
  ASSERT_NE(copy, page);
  EXPECT_EQ(copy->GetPixel(1, 1), 1);
  copy->Release();
  EXPECT_THROW(form->GetPreprocessing().Preprocess(nullptr, match, 0, 0, 1, 1, 0, 0, 1, 1), ImageException);

  ImagePreprocessing cleanup;
  // The list takes over the method, so the test does not release it.
  cleanup.AddPrepMethod(TestInvert::Create());
  Image* inverted = cleanup.Preprocess(page);
  EXPECT_EQ(inverted->GetPixel(1, 1), 0);
  inverted->Release();
  match->Release();
  page->Release();
  form->Release();
}

TEST_F(FormFiles, CopiedRegistrationKeepsItsOwnReferenceOnTheProfile) {
  FormDef* form = BuildForm();
  RegistrationProfile* profile = form->GetRegistration().GetRegistrationProfile();
  // Just one reference, the registration's own: setting the profile took over the creator's
  // reference and added none.
  EXPECT_EQ(References(profile), 1);
  {
    // The block bounds the life of the copy: the count goes from 1 to 2 while it exists and must
    // be back at 1 afterwards.
    FormRegistration copy(form->GetRegistration());
    EXPECT_EQ(copy.GetRegistrationProfile(), profile);
    EXPECT_EQ(References(profile), 2);
  }
  // The copy gave back only its own reference: the form's profile lives on.
  EXPECT_EQ(References(profile), 1);
  EXPECT_EQ(form->GetRegistration().GetRegistrationProfile()->GetRegModes(), 3);
  form->Release();
}

TEST(FormRecords, AnchorZoneCopyCarriesTheOutcome) {
  XDocAnchorZone* zone = XDocAnchorZone::Create();
  zone->SetFailed(true);
  // Both values are exact in binary, so they compare equal whatever floating-point width stores
  // them.
  zone->SetAnchorConfidence(0.625);
  zone->SetThreshold(0.5);
  zone->SetAnchorType(AT_Text);
  // The local class lets a copy live on the stack, where the end of the scope destroys it and no
  // Release is needed.
  struct Copy : XDocAnchorZone {
    explicit Copy(const XDocAnchorZone& other) : XDocAnchorZone(other) {}
  } copy(*zone);
  EXPECT_TRUE(copy.GetFailed());
  EXPECT_DOUBLE_EQ(copy.GetAnchorConfidence(), 0.625);
  EXPECT_DOUBLE_EQ(copy.GetThreshold(), 0.5);
  EXPECT_EQ(copy.GetAnchorType(), AT_Text);
  zone->Release();
}

TEST(FormRecords, DocumentImageHoldsItsImage) {
  Image* image = Page();
  XDocImage* record = XDocImage::Create();
  record->SetImage(image);
  // The test's reference and the one SetImage took for the record. Unlike the registration
  // setters, SetImage leaves the caller's reference with the caller.
  EXPECT_EQ(References(image), 2);
  {
    struct Copy : XDocImage {
      explicit Copy(const XDocImage& other) : XDocImage(other) {}
    } copy(*record);  // shares, takes nothing
    EXPECT_EQ(copy.GetImage(), image);
  }
  // The copy took no reference, so its destructor must give none back. Otherwise the count would
  // be 1 here, and releasing the record would free the image while the test still uses it.
  EXPECT_EQ(References(image), 2);
  record->Release();
  EXPECT_EQ(References(image), 1);
  image->Release();
}

TEST(Registration, ParameterDefaults) {
  ImgProcParams params;
  EXPECT_EQ(params.GetMaxVal(), 255);
  EXPECT_EQ(params.GetBlockWidth(), 1);
  EXPECT_EQ(params.GetBlockHeight(), 1);
  EXPECT_EQ(params.GetMaxTics(), 1);
  EXPECT_EQ(params.GetClips(), 5);
  EXPECT_DOUBLE_EQ(params.GetTrigTable()[90][1], 1.0);

  ImageRegistration* registration = ImageRegistration::Create();
  ImgProcParams* own = registration->GetImgProcParams();
  // A registration starts with a maximum value of 16, not the 255 of plain parameters; the other
  // values checked are the same.
  EXPECT_EQ(own->GetMaxVal(), 16);
  EXPECT_EQ(own->GetBlockWidth(), 1);
  EXPECT_EQ(own->GetBlockHeight(), 1);
  EXPECT_EQ(own->GetMaxTics(), 1);
  EXPECT_EQ(own->GetClips(), 5);
  delete registration;
}

TEST(Registration, DestructorsGiveBackWhatTheyOwn) {
  Image* image = Page();
  ImageThumbnailRep* thumbnail = ImageThumbnailRep::Create();
  ImageRegistration* registration = ImageRegistration::Create();
  // AddReferenceImage takes over one reference to each object, so the test adds one to each and
  // keeps its own for the checks after the deletion.
  image->AddRefCount();
  thumbnail->AddRefCount();
  registration->AddReferenceImage(thumbnail, image);
  ImgProcParams* params = registration->GetImgProcParams();
  // Without this reference the parameters would be gone with the registration and could not be
  // counted below.
  params->AddRefCount();
  delete registration;  // null thumbnails: only the parameters and the pair
  EXPECT_EQ(References(params), 1);
  EXPECT_EQ(References(image), 1);
  EXPECT_EQ(References(thumbnail), 1);
  params->Release();

  LinesRegistration* lines = LinesRegistration::Create();
  for (int i = 0; i < 3; ++i) {
    // Only the image gets an extra reference: LinesRegistration takes over the image but not the
    // thumbnail. Three rounds give 3 + 1 = 4 for the image, while the thumbnail stays at the
    // test's 1.
    image->AddRefCount();
    lines->AddReferenceImage(thumbnail, image);
  }
  EXPECT_EQ(References(image), 4);
  delete lines;
  EXPECT_EQ(References(image), 1);
  EXPECT_EQ(References(thumbnail), 1);
  thumbnail->Release();
  image->Release();
}

TEST(Registration, CopiesTakeTheirOwnReferences) {
  Image* image = Page();
  ImageThumbnailRep* thumbnail = ImageThumbnailRep::Create();
  ClassThumbnailRep* classThumbnail = ClassThumbnailRep::Create();
  ImageRegistration* registration = ImageRegistration::Create();
  image->AddRefCount();
  thumbnail->AddRefCount();
  registration->AddReferenceImage(thumbnail, image);
  classThumbnail->AddRefCount();
  // The class thumbnail's reference passes to the registration as well, hence the extra one taken
  // above.
  registration->SetThumbnails(classThumbnail, nullptr, nullptr);
  ImgProcParams* params = registration->GetImgProcParams();
  params->AddRefCount();
  {
    ImageRegistration copy(*registration);
    EXPECT_EQ(copy.GetImgProcParams(), params);  // shared, not duplicated
    // One each for the test, the registration and the copy.
    EXPECT_EQ(References(params), 3);
    ImageRegistration* other = ImageRegistration::Create();
    *other = copy;
    // The reference names the same object, so the next statement assigns it to itself. The counts
    // of 4 show that this neither drops nor adds a reference: test, registration, copy and other.
    const ImageRegistration& self = *other;
    *other = self;
    EXPECT_EQ(References(params), 4);
    EXPECT_EQ(References(image), 4);
    EXPECT_EQ(References(thumbnail), 4);
    EXPECT_EQ(References(classThumbnail), 4);
    delete other;
  }
  delete registration;
  EXPECT_EQ(References(params), 1);
  EXPECT_EQ(References(image), 1);
  EXPECT_EQ(References(thumbnail), 1);
  EXPECT_EQ(References(classThumbnail), 1);
  params->Release();
  classThumbnail->Release();

  LinesRegistration* lines = LinesRegistration::Create();
  image->AddRefCount();
  lines->AddReferenceImage(thumbnail, image);
  {
    LinesRegistration copy(*lines);
    LinesRegistration* other = LinesRegistration::Create();
    *other = copy;
    // Test, lines, copy and other hold one each.
    EXPECT_EQ(References(image), 4);
    EXPECT_EQ(References(thumbnail), 1);  // the caller's, never the registration's
    // Deleting other and leaving the block give back two image references, and deleting lines the
    // third, which leaves the test's own.
    delete other;
  }
  delete lines;
  EXPECT_EQ(References(image), 1);
  thumbnail->Release();
  image->Release();
}

}  // namespace
}  // namespace Tarn
