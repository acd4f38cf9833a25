// A test extraction plug-in, test recognition profiles and a test
// preprocessing method: small, real implementations of the framework's
// interfaces through which tests drive the host's registries, platforms,
// projects and form definitions.
//
//   TestLocator       an extraction method with one text setting and one
//                     number, stored as a versioned stream (version 1: a
//                     long version, the wide setting, the long number);
//                     Locate counts the document's words.
//   RECOG_ZONE_OCR_TEST  a zone profile whose recognizer answers the number
//                     of black pixels of the rectangle, confidence 1.0, and
//                     one character per call.
//   RECOG_PAGE_OCR_TEST  a page profile whose recognizer stores one word
//                     "page<i>" on each page that takes part in the run.
//   TestInvert        a preprocessing method that inverts the image.
#pragma once

#include <cstdint>
#include <string>

#include "tarn/ExtractionMethod.h"
#include "tarn/ExtractionMethodFactory.h"
#include "tarn/PreprocessingMethod.h"
#include "tarn/PreprocessingMethodFactory.h"
#include "tarn/RecogProfile.h"
#include "tarn/RecogProfileFactory.h"
#include "tarn/Recognizer.h"

namespace Tarn::testing {

class TestLocator : public ExtractionMethod {
 public:
  static constexpr int32_t kStreamVersion = 1;
  static const std::wstring kName;

  static TestLocator* Create();

  const std::wstring& GetName() override { return kName; }
  const std::wstring& GetDisplayName() override { return kName; }
  const std::wstring& GetDescription() override { return kName; }
  eExtractionFieldType GetRequiredFieldType() override;
  void SetupLocatorDef(LocatorDef* locatorDef) override;
  void Locate(XDocument* document, LocatorDef* locatorDef) override;
  bool CanLocate() override { return true; }
  bool CanExtract() override { return false; }
  bool Save(std::ostream* stream) override;
  bool Load(std::istream* stream) override;
  bool NeedsOCR() override { return true; }
  bool SupportTraining(int32_t) override { return false; }
  bool SupportCharacterInfo() override { return false; }
  void StartTraining(bool) override {}
  void TrainDocument(XDocument*, uint32_t) override {}
  void StopTraining() override {}
  bool ValidateDefinition(std::wstring& message, eWarningType& level) override;

  std::wstring setting;
  int32_t number = 0;
  int32_t lastWordCount = -1;

 protected:
  TestLocator() = default;
  ~TestLocator() override = default;
};

class TestLocatorFactory : public ExtractionMethodFactory {
 public:
  static TestLocatorFactory* Create();
  const std::wstring& GetName() const override { return TestLocator::kName; }
  const std::wstring& GetDisplayName() const override { return TestLocator::kName; }
  const std::wstring& GetDescription() const override { return TestLocator::kName; }
  ExtractionMethod* CreateExtractionMethod() const override { return TestLocator::Create(); }
};

// Registration entries of the test plug-in, as a plug-in exports them.
void RegisterTestLocator();
void UnregisterTestLocator();

class TestZoneRecognizer : public ZoneRecognizer {
 public:
  static const std::wstring kClassname;
  static TestZoneRecognizer* Create();
  const std::wstring& GetClassname() override { return kClassname; }
  const std::wstring& GetDisplayname() override { return kClassname; }
  const std::wstring& GetDescription() override { return kClassname; }
  void GetVersion(std::wstring& engine, std::wstring& build) override;
  int32_t Init() override { return 0; }
  int32_t Deinit() override { return 0; }
  int32_t Recognize2(Image*, ZoneRecogProfile*, int32_t, std::vector<int32_t>&, std::vector<int32_t>&,
                     std::vector<int32_t>&, std::vector<int32_t>&, std::vector<std::wstring>&,
                     std::vector<double>&, bool, std::wstring*) override;
  int32_t Recognize(Image* image, ZoneRecogProfile* profile, int32_t left, int32_t top, int32_t width,
                    int32_t height, std::wstring& text, double& confidence, XDocChars* characters,
                    bool withDiagnostics, std::wstring* diagnostics) override;

 protected:
  TestZoneRecognizer() = default;
};

class TestZoneProfile : public ZoneRecogProfile {
 public:
  static const std::wstring kClassname;
  static TestZoneProfile* Create(int index);
  const std::wstring& GetClassname() override { return kClassname; }
  const std::wstring& GetDisplayname() override { return kClassname; }
  const std::wstring& GetDescription() override { return kClassname; }
  RecogType GetType() override { return RECOG_TYPE_ZONE; }
  RecogSubtype GetSubtype() override { return RECOG_SUBTYPE_OCR; }
  ZoneRecognizer* CreateRecognizer() override { return TestZoneRecognizer::Create(); }
  XmlNode* SaveToXmlNode(bool flag) override;
  bool LoadFromXmlNode(XmlNode* node, bool flag) override;

  // A setting of the profile's own, kept in its XML as "Threshold".
  int32_t threshold = 0;

 protected:
  TestZoneProfile() = default;
};

class TestZoneProfileFactory : public ZoneRecogProfileFactory {
 public:
  static TestZoneProfileFactory* Create();
  const std::wstring& GetClassname() const override { return TestZoneProfile::kClassname; }
  const std::wstring& GetDisplayname() const override { return TestZoneProfile::kClassname; }
  const std::wstring& GetDescription() const override { return TestZoneProfile::kClassname; }
  // Two predefined profiles: "TestZone0" and "TestZone1".
  int GetDefaultCount() const override { return 2; }
  ZoneRecogProfile* CreateZoneRecogProfile(int index) const override { return TestZoneProfile::Create(index); }
};

class TestPageRecognizer : public PageRecognizer {
 public:
  static const std::wstring kClassname;
  static TestPageRecognizer* Create();
  const std::wstring& GetClassname() override { return kClassname; }
  const std::wstring& GetDisplayname() override { return kClassname; }
  const std::wstring& GetDescription() override { return kClassname; }
  void GetVersion(std::wstring& engine, std::wstring& build) override;
  int32_t Init() override { return 0; }
  int32_t Deinit() override { return 0; }
  int32_t Recognize(XDocument* document, PageRecogProfile* profile, int32_t page) override;
  bool IsParallelizable() override { return true; }

 protected:
  TestPageRecognizer() = default;
};

class TestPageProfile : public PageRecogProfile {
 public:
  static const std::wstring kClassname;
  static TestPageProfile* Create(int index);
  const std::wstring& GetClassname() override { return kClassname; }
  const std::wstring& GetDisplayname() override { return kClassname; }
  const std::wstring& GetDescription() override { return kClassname; }
  RecogType GetType() override { return RECOG_TYPE_PAGE; }
  RecogSubtype GetSubtype() override { return RECOG_SUBTYPE_OCR; }
  PageRecognizer* CreateRecognizer() override { return TestPageRecognizer::Create(); }

 protected:
  TestPageProfile() = default;
};

class TestPageProfileFactory : public PageRecogProfileFactory {
 public:
  static TestPageProfileFactory* Create();
  const std::wstring& GetClassname() const override { return TestPageProfile::kClassname; }
  const std::wstring& GetDisplayname() const override { return TestPageProfile::kClassname; }
  const std::wstring& GetDescription() const override { return TestPageProfile::kClassname; }
  int GetDefaultCount() const override { return 1; }
  PageRecogProfile* CreatePageRecogProfile(int index) const override { return TestPageProfile::Create(index); }
};

class TestInvert : public PreprocessingMethod {
 public:
  static const std::wstring kName;
  static TestInvert* Create();
  const std::wstring& GetName() override { return kName; }
  const std::wstring& GetDisplayName() override { return kName; }
  const std::wstring& GetDescription() override { return kName; }
  Image* Preprocess(Image* image) override;
  Image* Preprocess(Image* image, MatchResult*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                    int32_t, int32_t) override {
    return Preprocess(image);
  }
  Image* Preprocess(Image* image, MatchResult*, int32_t, int32_t, int32_t, int32_t) override {
    return Preprocess(image);
  }
  Image* Preprocess(Image* image, MatchResult*) override { return Preprocess(image); }
  XmlNode* Save(const std::wstring& name) override;
  bool Load(XmlNode* node, std::wstring path, int32_t major, int32_t minor) override;

  // Kept in the method's XML as "Strength"; a negative strength is refused
  // by Load.
  int32_t strength = 1;

 protected:
  TestInvert() = default;
};

class TestInvertFactory : public PreprocessingMethodFactory {
 public:
  static TestInvertFactory* Create();
  const std::wstring& GetName() const override { return TestInvert::kName; }
  const std::wstring& GetDisplayName() const override { return TestInvert::kName; }
  const std::wstring& GetDescription() const override { return TestInvert::kName; }
  PreprocessingMethod* CreatePreprocessingMethod() const override { return TestInvert::Create(); }
};

// Registers (and removes) the test profiles and the test preprocessing
// method with the host's process-wide lists.
void RegisterTestProfiles();
void UnregisterTestProfiles();
void RegisterTestInvert();
void UnregisterTestInvert();

}  // namespace Tarn::testing
