// The mixed-print profile: the settings of the mixed-print page recognizer,
// class "RECOG_PAGE_OCR_MIXED". It names, by id, the project's page profile
// for machine print and its page or zone profile for hand print, holds the
// single-profile switch with its threshold, the separators that zone
// results are cut into words at, and whether form lines stay in the
// machine-print image.
//
// XML (attributes of the profile's element, beside the page profile's):
//   WordSep  separators (text)         MachID  machine-print profile id
//   HandID   hand-print profile id     Single  single-profile mode (bool)
//   MinHand  threshold in percent      RemLines  remove lines (bool)
// A missing key loads its default (-1, -1, false, 50, true); a missing
// "WordSep" loads an empty text. Saving with the flag set writes both ids
// as -1 (a profile carried to another project names no profiles of this one).
//
// Out-of-process data: the class name of the held machine-print profile (or
// "___CLASSNAME_NONE___") and its XML, then the class name of the held
// hand-print profile (or "___CLASSNAME_NONE___"), its type and its XML. A
// class that no registered factory knows leaves that profile null.
#pragma once

#include <string>

#include "tarn/RecogProfile.h"
#include "tarn/RecogProfileFactory.h"
#include "tarn/platform/Export.h"

namespace Tarn {

class XmlNode;

class TARN_EXPORT RecogProfileMixed {
 public:
  RecogProfileMixed() = default;
  RecogProfileMixed(const RecogProfileMixed& other) = default;
  RecogProfileMixed& operator=(const RecogProfileMixed& other) = default;
  virtual ~RecogProfileMixed() = default;

  // Reads and writes the mix-in's keys on a node of the whole profile.
  virtual bool LoadFromXmlNode(XmlNode* node, bool flag);
  virtual bool SaveToXmlNode(XmlNode* node, bool flag);

  std::wstring& GetWordSeparators() { return m_wordSeparators; }
  void SetWordSeparators(std::wstring separators) { m_wordSeparators = std::move(separators); }
  int GetMachinePrintProfileID() const { return m_machinePrintProfileId; }
  void SetMachinePrintProfileID(int id) { m_machinePrintProfileId = id; }
  int GetHandPrintProfileID() const { return m_handPrintProfileId; }
  void SetHandPrintProfileID(int id) { m_handPrintProfileId = id; }
  int GetMinHandPrint() const { return m_minHandPrint; }
  void SetMinHandPrint(int percent) { m_minHandPrint = percent; }
  bool GetUseSingleProfileOnly() const { return m_useSingleProfileOnly; }
  void SetUseSingleProfileOnly(bool single) { m_useSingleProfileOnly = single; }

 private:
  std::wstring m_wordSeparators = L"/:()-#";
  int m_machinePrintProfileId = -1;
  int m_handPrintProfileId = -1;
  int m_minHandPrint = 50;
  bool m_useSingleProfileOnly = false;
};

class TARN_EXPORT PageRecogProfileMixed : public PageRecogProfile, public RecogProfileMixed {
 public:
  static constexpr const wchar_t* kNoClassName = L"___CLASSNAME_NONE___";

  // The class name, made on first use (the module makes it at load).
  static const std::wstring& ClassName();
  // Index 0 is the predefined profile "Mixed Print"; any other index gives
  // an unnamed profile. One reference for the caller; BaseException 5
  // without memory.
  static PageRecogProfileMixed* Create(int index = -1);

  const std::wstring& GetClassname() override { return ClassName(); }
  const std::wstring& GetDisplayname() override { return DisplayName(); }
  const std::wstring& GetDescription() override { return Description(); }
  RecogType GetType() override { return RECOG_TYPE_PAGE; }
  RecogSubtype GetSubtype() override { return RECOG_SUBTYPE_OCR; }
  XmlNode* SaveToXmlNode(bool flag) override;
  // Also serves the mix-in's slot: loading through either part loads all.
  bool LoadFromXmlNode(XmlNode* node, bool flag) override;
  using RecogProfileMixed::SaveToXmlNode;
  // Chooses the first RecoStar page profile for machine print (font not
  // given or machine) and the first RecoStar zone profile for alphanumeric
  // hand print; an id without a match stays as it was.
  void Init(RecogProfiles* profiles) override;
  PageRecognizer* CreateRecognizer() override;
  void PrepareForRecognizeOutProc(PageRecognizerCallback* callback) override;
  void EncodeDataForRecognizeOutProc(ByteBuffer& buffer, unsigned int& position) override;
  void DecodeDataForRecognizeOutProc(ByteBuffer& buffer, unsigned int& position) override;

  bool GetRemoveLines() const { return m_removeLines; }
  void SetRemoveLines(bool remove) { m_removeLines = remove; }
  // The profiles carried for out-of-process recognition (no reference added).
  RecogProfile* GetProfileForRecognizeOutProcMachinePrint() const { return m_machinePrintOutProc; }
  RecogProfile* GetProfileForRecognizeOutProcHandPrint() const { return m_handPrintOutProc; }

  // Class-wide texts shared with the factory: empty until the first
  // profile has been constructed in the process.
  static std::wstring& DisplayName();
  static std::wstring& Description();

 protected:
  explicit PageRecogProfileMixed(int index);
  ~PageRecogProfileMixed() override;
  PageRecogProfileMixed(const PageRecogProfileMixed&) = delete;
  PageRecogProfileMixed& operator=(const PageRecogProfileMixed&) = delete;

 private:
  void ReleaseOutProcProfiles();

  RecogProfile* m_machinePrintOutProc = nullptr;
  RecogProfile* m_handPrintOutProc = nullptr;
  bool m_removeLines = false;
};

class TARN_EXPORT PageRecogProfileFactoryMixed : public PageRecogProfileFactory {
 public:
  // One reference for the caller; BaseException 5 without memory.
  static PageRecogProfileFactoryMixed* Create();
  static const std::wstring& GetFactoryName();

  const std::wstring& GetClassname() const override;
  const std::wstring& GetDisplayname() const override;
  const std::wstring& GetDescription() const override;
  int GetDefaultCount() const override { return 1; }
  PageRecogProfile* CreatePageRecogProfile(int index) const override;

 protected:
  PageRecogProfileFactoryMixed() = default;
  ~PageRecogProfileFactoryMixed() override = default;
};

// Adds a new factory to the page profile registry (a second registration
// leaves the first factory): a plain exported entry (C linkage) that throws
// nothing.
TARN_C_EXPORT void RegisterPageRecogProfileMixed();
// Removes it again; the library calls it when it is unloaded.
TARN_C_EXPORT void UnregisterPageRecogProfileMixed();

}  // namespace Tarn
