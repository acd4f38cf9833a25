// The test plug-in, profiles and preprocessing method (see TestPlugins.h).
#include "tarn/testing/TestPlugins.h"

#include "tarn/CDocPage.h"
#include "tarn/CDocument.h"
#include "tarn/ExtractionMethodFactoryPlatform.h"
#include "tarn/Held.h"
#include "tarn/Image.h"
#include "tarn/LocatorDef.h"
#include "tarn/PreprocessingMethodFactoryPlatform.h"
#include "tarn/RecogProfileRegistry.h"
#include "tarn/RecogTools.h"
#include "tarn/StreamHelper.h"
#include "tarn/XDocChar.h"
#include "tarn/XDocChars.h"
#include "tarn/XDocPage.h"
#include "tarn/XDocument.h"
#include "tarn/XmlNode.h"

namespace Tarn::testing {

namespace {
// Each Create in this file passes its new object through here, so the object leaves with its count
// already raised and its holder gives it back with Release, not delete.
template <class T>
T* Counted(T* object) {
  object->AddRefCount();
  return object;
}
// A name's position is its sub-field index in SetupLocatorDef, which writes the count 2 out by
// hand in two places; a name added here must be counted there too.
const wchar_t* const kSubFieldNames[] = {L"Count", L"Setting"};
}  // namespace

// TestLocator -----------------------------------------------------------------

const std::wstring TestLocator::kName = L"TestLocator";

TestLocator* TestLocator::Create() { return Counted(new TestLocator()); }

eExtractionFieldType TestLocator::GetRequiredFieldType() {
  return static_cast<eExtractionFieldType>(LocatorDef::kSimpleFieldType);
}

// The old sub-fields are cleared first, so setting up the same definition twice still ends with
// two of them, Count at 0 and Setting at 1.
void TestLocator::SetupLocatorDef(LocatorDef* locatorDef) {
  locatorDef->ClearSubFields();
  locatorDef->SetSubFieldCount(2);
  for (unsigned int i = 0; i < 2; ++i) locatorDef->SetSubFieldName(i, kSubFieldNames[i]);
  locatorDef->SetFieldType(GetRequiredFieldType());
}

// Nothing is written to the document or the definition; the test reads the outcome from
// lastWordCount. A null document gives -1, which is also the value before the first run, while a
// document without words gives 0.
void TestLocator::Locate(XDocument* document, LocatorDef* /*locatorDef*/) {
  lastWordCount = document == nullptr ? -1 : static_cast<int32_t>(document->GetWordCount());
}

// The order version, setting, number is the order in which Load reads. Since Load accepts only an
// equal version, a change of layout needs a new kStreamVersion. lastWordCount is not stored.
bool TestLocator::Save(std::ostream* stream) {
  StreamHelper::WriteLong(stream, kStreamVersion);
  StreamHelper::WriteString(stream, setting);
  StreamHelper::WriteLong(stream, number);
  return true;
}

bool TestLocator::Load(std::istream* stream) {
  // The version is tested before a member is assigned, so a refused stream leaves setting and
  // number as they were.
  if (StreamHelper::ReadLong(stream) != kStreamVersion) return false;
  setting = StreamHelper::ReadString(stream);
  number = StreamHelper::ReadLong(stream);
  return true;
}

// A locator not bound to a definition passes as valid. Otherwise the verdict and the message come
// from the definition's sub-field check, and the level stays as the caller set it.
bool TestLocator::ValidateDefinition(std::wstring& message, eWarningType& /*level*/) {
  return GetLocatorDef() == nullptr || GetLocatorDef()->ValidateSubFields(message);
}

TestLocatorFactory* TestLocatorFactory::Create() { return Counted(new TestLocatorFactory()); }

void RegisterTestLocator() {
  ExtractionMethodFactoryPlatform::GetFactoryPlatform().AddFactory(TestLocatorFactory::Create());
}

// Removal goes by name, so no pointer to the factory has to be kept between the two calls. It
// works because the factory's GetName answers this same string.
void UnregisterTestLocator() { ExtractionMethodFactoryPlatform::GetFactoryPlatform().RemoveFactory(TestLocator::kName); }

// Zone profile and recognizer ----------------------------------------------------

const std::wstring TestZoneRecognizer::kClassname = L"RECOG_ZONE_OCR_TEST";
// The profile, its factory and the recognizer all answer the same class name;
// UnregisterTestProfiles removes the zone factory by it.
const std::wstring TestZoneProfile::kClassname = L"RECOG_ZONE_OCR_TEST";

TestZoneRecognizer* TestZoneRecognizer::Create() { return Counted(new TestZoneRecognizer()); }

void TestZoneRecognizer::GetVersion(std::wstring& engine, std::wstring& build) {
  engine = L"1.0";
  build = L"1";
}

// Always answers -1 and leaves the output lists untouched; the counting is done only in Recognize,
// which answers 0.
int32_t TestZoneRecognizer::Recognize2(Image*, ZoneRecogProfile*, int32_t, std::vector<int32_t>&,
                                       std::vector<int32_t>&, std::vector<int32_t>&, std::vector<int32_t>&,
                                       std::vector<std::wstring>&, std::vector<double>&, bool, std::wstring*) {
  return -1;
}

// The right and bottom edges are exclusive: left 10 and width 3 read x = 10, 11 and 12. A width or
// height of 0 reads no pixel and gives the text "0". The rectangle is not clipped here, and the
// profile's threshold plays no part.
int32_t TestZoneRecognizer::Recognize(Image* image, ZoneRecogProfile* /*profile*/, int32_t left, int32_t top,
                                      int32_t width, int32_t height, std::wstring& text, double& confidence,
                                      XDocChars* characters, bool /*withDiagnostics*/,
                                      std::wstring* /*diagnostics*/) {
  int32_t black = 0;
  for (int32_t y = top; y < top + height; ++y) {
    for (int32_t x = left; x < left + width; ++x) black += image->GetPixel(x, y) != 0 ? 1 : 0;
  }
  text = std::to_wstring(black);
  confidence = 1.0;
  // The character list is optional. The whole number goes into one character as large as the
  // rectangle, so 12 black pixels add a single character "12", not two digits.
  if (characters != nullptr) {
    Held<XDocChar> character(XDocChar::Create());
    character->SetText(text);
    character->SetLeft(left);
    character->SetTop(top);
    character->SetWidth(width);
    character->SetHeight(height);
    character->SetConf(confidence);
    characters->AppendItem(character.object);
  }
  return 0;
}

// An index outside 0 and 1 still gives a profile, just without a name set here. The range has to
// match GetDefaultCount of the factory.
TestZoneProfile* TestZoneProfile::Create(int index) {
  TestZoneProfile* profile = Counted(new TestZoneProfile());
  if (index >= 0 && index < 2) profile->SetName(L"TestZone" + std::to_wstring(index));
  return profile;
}

XmlNode* TestZoneProfile::SaveToXmlNode(bool flag) {
  XmlNode* node = ZoneRecogProfile::SaveToXmlNode(flag);
  node->AddPropertyLong(L"Threshold", threshold);
  return node;
}

// The base class reads its part first, and if it refuses, threshold keeps its old value. The
// fallback 0 equals the member's initial value.
bool TestZoneProfile::LoadFromXmlNode(XmlNode* node, bool flag) {
  if (!ZoneRecogProfile::LoadFromXmlNode(node, flag)) return false;
  threshold = node->GetPropertyLong(L"Threshold", 0);
  return true;
}

TestZoneProfileFactory* TestZoneProfileFactory::Create() { return Counted(new TestZoneProfileFactory()); }

// Page profile and recognizer ------------------------------------------------------

const std::wstring TestPageRecognizer::kClassname = L"RECOG_PAGE_OCR_TEST";
const std::wstring TestPageProfile::kClassname = L"RECOG_PAGE_OCR_TEST";

TestPageRecognizer* TestPageRecognizer::Create() { return Counted(new TestPageRecognizer()); }

void TestPageRecognizer::GetVersion(std::wstring& engine, std::wstring& build) {
  engine = L"1.0";
  build = L"1";
}

// A page of -1 runs through all pages, any other value picks the page with that zero-based index.
// An index that matches no page changes nothing and still returns 0.
int32_t TestPageRecognizer::Recognize(XDocument* document, PageRecogProfile* /*profile*/, int32_t page) {
  CDocument* images = document->GetCDocument();
  const int32_t count = static_cast<int32_t>(document->GetPageCount());
  for (int32_t i = 0; i < count; ++i) {
    if (page != -1 && page != i) continue;
    CDocPage* imagePage = images->GetPage(i);
    // The image page's own suppress and execute flags have a say besides the requested page. A
    // page skipped here gets neither a word nor the OCR mark.
    if (!IsOCRNeeded(imagePage->GetSuppressOCR(), imagePage->GetExecuteOCR(), page)) continue;
    // The list is made anew for each page, so a word stored for one page cannot turn up on the
    // next.
    std::vector<XDocWord*> words;
    std::wstring text = L"page" + std::to_wstring(i);
    int32_t left = 0, top = 0, right = 9, bottom = 9;
    double confidence = 1.0;
    RecogTools::StoreTempWordWithConf(words, text, left, top, right, bottom, confidence, false);
    XDocPage* target = document->GetPage(static_cast<unsigned int>(i));
    RecogTools::StoreTempWordsToPage(words, target, false);
    target->SetOCRPerformed(true);
  }
  return 0;
}

TestPageProfile* TestPageProfile::Create(int index) {
  TestPageProfile* profile = Counted(new TestPageProfile());
  if (index == 0) profile->SetName(L"TestPage0");
  return profile;
}

TestPageProfileFactory* TestPageProfileFactory::Create() { return Counted(new TestPageProfileFactory()); }

void RegisterTestProfiles() {
  PageRecogProfileRegistry::GetInstance().AddFactory(TestPageProfileFactory::Create());
  ZoneRecogProfileRegistry::GetInstance().AddFactory(TestZoneProfileFactory::Create());
}

void UnregisterTestProfiles() {
  PageRecogProfileRegistry::GetInstance().RemoveFactory(TestPageProfile::kClassname);
  ZoneRecogProfileRegistry::GetInstance().RemoveFactory(TestZoneProfile::kClassname);
}

// Preprocessing ---------------------------------------------------------------------

const std::wstring TestInvert::kName = L"TestInvert";

TestInvert* TestInvert::Create() { return Counted(new TestInvert()); }

// The source stays unchanged, as only the clone is inverted; the caller then has two images to
// look after. The longer overloads in the class all end here.
Image* TestInvert::Preprocess(Image* image) {
  Image* result = image->Clone(true);
  result->Invert();
  return result;
}

XmlNode* TestInvert::Save(const std::wstring& name) {
  XmlNode* node = XmlNode::Create(name);
  node->AddPropertyLong(L"Strength", strength);
  return node;
}

// The value is checked before it is stored, so a refused node leaves strength unchanged. 0 is
// accepted, and the fallback 1 equals the initial value.
bool TestInvert::Load(XmlNode* node, std::wstring /*path*/, int32_t /*major*/, int32_t /*minor*/) {
  const int32_t value = node->GetPropertyLong(L"Strength", 1);
  if (value < 0) return false;
  strength = value;
  return true;
}

TestInvertFactory* TestInvertFactory::Create() { return Counted(new TestInvertFactory()); }

void RegisterTestInvert() {
  PreprocessingMethodFactoryPlatform::GetFactoryPlatform().AddFactory(TestInvertFactory::Create());
}

void UnregisterTestInvert() {
  PreprocessingMethodFactoryPlatform::GetFactoryPlatform().RemoveFactory(TestInvert::kName);
}

}  // namespace Tarn::testing
