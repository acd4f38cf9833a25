// The cursive page recognizer's profile, class "RECOG_PAGE_OCR_A2IADR": the
// engine language, the vocabulary file the user chose and the lowest word
// score; its factory, its exception and the registration functions.
//
// The profile keeps a copy of its vocabulary in the open project, in
// "<project folder>\Data\A2iADR\Vocabularies", refreshed when the path is
// set, when the profile is saved and before every page recognised. Several
// profiles share that folder: a profile replaces only the copy it made
// itself when its vocabulary changes, and a vocabulary that cannot be
// reached removes nothing.
#pragma once

#include <cstdint>
#include <string>

#include "tarn/Exceptions.h"
#include "tarn/RecogProfile.h"
#include "tarn/RecogProfileFactory.h"
#include "tarn/platform/Export.h"

namespace Tarn {

// The engine's language codes.
enum A2iADRLanguage : int32_t {
  A2iADR_US = 1,
  A2iADR_France = 2,
  A2iADR_UK = 3,
  A2iADR_DE = 14,
};

class TARN_EXPORT PageRecogProfileA2iADR : public PageRecogProfile {
 public:
  static const std::wstring& ClassName();
  // Index 0 is the predefined profile "A2iADR_CursivePage"; any other index
  // an unnamed profile. One reference for the caller; BaseException 5
  // without memory.
  static PageRecogProfileA2iADR* Create(int index = -1);

  PageRecogProfileA2iADR(const PageRecogProfileA2iADR& other) = default;
  PageRecogProfileA2iADR& operator=(const PageRecogProfileA2iADR& other) = default;

  const std::wstring& GetClassname() override { return ClassName(); }
  const std::wstring& GetDisplayname() override { return DisplayName(); }
  const std::wstring& GetDescription() override { return Description(); }
  RecogType GetType() override { return RECOG_TYPE_PAGE; }
  RecogSubtype GetSubtype() override { return RECOG_SUBTYPE_OCR; }
  XmlNode* SaveToXmlNode(bool flag) override;
  bool LoadFromXmlNode(XmlNode* node, bool flag) override;
  void Init(RecogProfiles*) override {}
  PageRecognizer* CreateRecognizer() override;

  A2iADRLanguage GetLanguage() const { return language_; }
  void SetLanguage(A2iADRLanguage language) { language_ = language; }
  std::wstring GetVocabulary() const { return vocabulary_; }
  // Stores the path and refreshes the project's copy.
  void SetVocabulary(const std::wstring& path);
  double GetThreshold() const { return threshold_; }
  void SetThreshold(double threshold) { threshold_ = threshold; }

  static constexpr int32_t kLanguageCount = 4;
  int32_t GetLanguageCount() const { return kLanguageCount; }
  // OutOfBoundsException 8 (index, 4) outside 0 to 3.
  void GetLanguageInfo(int32_t index, A2iADRLanguage& language, std::wstring& name) const;

  void CopyVocabularyToProjectFolder();
  // The project's vocabulary folder, empty without an open project.
  static std::wstring ProjectVocabularyFolder();

  // folder + name when the folder ends in a backslash or a colon, the name
  // alone for an empty folder, otherwise folder + "\" + name.
  static std::wstring PathCombineW(const std::wstring& folder, const std::wstring& name);

  static std::wstring& DisplayName();
  static std::wstring& Description();

 protected:
  explicit PageRecogProfileA2iADR(int index = -1);
  ~PageRecogProfileA2iADR() override = default;

 private:
  A2iADRLanguage language_ = A2iADR_US;
  std::wstring vocabulary_;
  double threshold_ = 0.3;
  // The project copy this profile made last, so that a new vocabulary
  // replaces it and nothing else.
  std::wstring copied_;
};

class TARN_EXPORT PageRecogProfileFactoryA2iADR : public PageRecogProfileFactory {
 public:
  static PageRecogProfileFactoryA2iADR* Create();
  static const std::wstring& GetFactoryName();

  const std::wstring& GetClassname() const override;
  const std::wstring& GetDisplayname() const override;
  const std::wstring& GetDescription() const override;
  int GetDefaultCount() const override { return 1; }
  PageRecogProfile* CreatePageRecogProfile(int index) const override;

 protected:
  PageRecogProfileFactoryA2iADR() = default;
  ~PageRecogProfileFactoryA2iADR() override = default;
};

namespace A2iADRError {
constexpr int32_t kArgument = 3001;
constexpr int32_t kRecognizeFailed = 3002;
}  // namespace A2iADRError

class TARN_EXPORT PageRecognizerExceptionA2iADR : public BaseException {
 public:
  explicit PageRecognizerExceptionA2iADR(int32_t id) : BaseException(id) {}
  PageRecognizerExceptionA2iADR(int32_t id, const std::wstring& text) : BaseException(id, text) {}
  PageRecognizerExceptionA2iADR(const PageRecognizerExceptionA2iADR&) = default;
  ~PageRecognizerExceptionA2iADR() override = default;
  // 3001 and 3002 from the string table; other ids
  // "Unknown PageRecognizerExceptionA2iADR #<id>"; at most 1023 characters.
  std::wstring GetErrorDescription() const override;
};

// Adds a new factory to the page profile registry, and removes it again:
// plain exported entries (C linkage) that throw nothing.
TARN_C_EXPORT void RegisterPageRecogProfileA2iADR();
TARN_C_EXPORT void UnregisterPageRecogProfileA2iADR();

}  // namespace Tarn
