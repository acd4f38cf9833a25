// RecogProfileRecoStar: the RecoStar settings that the page and the zone
// profile both carry (PageRecogProfileRecoStar, ZoneRecogProfileRecoStar):
// every option that the engine job turns into engine parameters, the user
// dictionaries, and the lists from which a user picks languages and image
// pre-processing (IPP) files; with the engine's answers about countries,
// combinations and the syntax of character sets and patterns.
//
// XML: the settings are attributes of the profile's element ("WordSep",
// "CorNum", "Lang", "Font", "Syntax", "CharSet", "CharSetValid", "Pattern",
// "LogCtx", "Trigram", "Engine", "VotRisk", "VotBias", "IPP", "Lines",
// "MachPt", "HandPt", "DictCom") and the child "Dictionaries". Loading
// rewrites a few values: an ".ipp" ending of the IPP name goes, "MALAYSIA"
// becomes "MALAY", the character sets "0-9.", "A-Z" and "A-Za-z0-9" get their
// brackets. Missing numbers and flags keep the constructor's values.
//
// The language list, IPP list and country map are filled on first use and
// kept for the object's life; the engine's country list is the process's.
// A profile object is used by one thread at a time.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tarn/RecoStarDictionaries.h"
#include "tarn/RecoStarTypes.h"
#include "tarn/RecogTypes.h"
#include "tarn/platform/Export.h"

namespace Tarn {

class XmlNode;

class TARN_EXPORT RecogProfileRecoStar {
 public:
  RecogProfileRecoStar();
  RecogProfileRecoStar(const RecogProfileRecoStar& other) = default;
  RecogProfileRecoStar& operator=(const RecogProfileRecoStar& other) = default;
  ~RecogProfileRecoStar() = default;

  virtual bool LoadFromXmlNode(XmlNode* node, bool flag);
  virtual void SaveToXmlNode(XmlNode* node, bool flag);

  std::wstring& GetWordSeparators() { return m_wordSeparators; }
  void SetWordSeparators(std::wstring value) { m_wordSeparators = std::move(value); }
  std::wstring& GetLanguages() { return m_languages; }
  // An empty text stores "USA".
  void SetLanguages(std::wstring value);
  RecoStarFontType GetFont() const { return m_font; }
  void SetFont(RecoStarFontType value) { m_font = value; }
  RecoStarSyntaxType GetSyntax() const { return m_syntax; }
  void SetSyntax(RecoStarSyntaxType value) { m_syntax = value; }
  std::wstring& GetCharacterSet() { return m_characterSet; }
  // Also marks the character set valid.
  void SetCharacterSet(std::wstring value);
  bool GetCharacterSetValid() const { return m_characterSetValid; }
  std::wstring& GetPattern() { return m_pattern; }
  void SetPattern(std::wstring value) { m_pattern = std::move(value); }
  bool GetLogicalContext() const { return m_logicalContext; }
  void SetLogicalContext(bool value) { m_logicalContext = value; }
  RecoStarTrigramType GetTrigramMode() const { return m_trigramMode; }
  void SetTrigramMode(RecoStarTrigramType value) { m_trigramMode = value; }
  bool GetCorrectSplitNumbers() const { return m_correctSplitNumbers; }
  void SetCorrectSplitNumbers(bool value) { m_correctSplitNumbers = value; }
  RecoStarEngineType GetEngine() const { return m_engine; }
  void SetEngine(RecoStarEngineType value) { m_engine = value; }
  bool GetFullPageMode() const { return m_fullPageMode; }
  void SetFullPageMode(bool value) { m_fullPageMode = value; }
  int32_t GetVotingRisk() const { return m_votingRisk; }
  void SetVotingRisk(int32_t value) { m_votingRisk = value; }
  int32_t GetVotingBias() const { return m_votingBias; }
  void SetVotingBias(int32_t value) { m_votingBias = value; }
  std::wstring& GetIPP() { return m_ipp; }
  void SetIPP(std::wstring value) { m_ipp = std::move(value); }
  RecoStarLinesType GetLines() const { return m_lines; }
  void SetLines(RecoStarLinesType value) { m_lines = value; }
  bool GetDictComplete() const { return m_dictComplete; }
  void SetDictComplete(bool value) { m_dictComplete = value; }
  RecoStarPitchType GetMachinePitch() const { return m_machinePitch; }
  void SetMachinePitch(RecoStarPitchType value) { m_machinePitch = value; }
  RecoStarPitchType GetHandPitch() const { return m_handPitch; }
  void SetHandPitch(RecoStarPitchType value) { m_handPitch = value; }

  // The first dictionary's name, or an empty text.
  std::wstring GetDictionary();
  // One dictionary of that name, or none for an empty name.
  void SetDictionary(std::wstring name);
  // The first dictionary's file as the engine reads it, or an empty text.
  std::wstring GetDictionaryFilePath();
  RecoStarDictionaries& GetDictionaries() { return m_dictionaries; }

  int32_t GetLanguageCount();
  // Throws OutOfBoundsException 8 outside the list.
  void GetLanguageInfo(int32_t index, std::wstring& internalName, std::wstring& externalName);
  int32_t GetIPPCount();
  void GetIPPInfo(int32_t index, std::wstring& name);
  void GetIPPInfoLocalized(int32_t index, std::wstring& name);
  // -1 when the engine cannot be started.
  int32_t GetCountryCount();
  void GetCountryInfo(int32_t index, std::wstring& countryName, CountryType& countryType,
                      int32_t& codePage, std::wstring& languages);
  std::wstring GetCountryLocalized(std::wstring countryName);
  bool IsCombinable(std::wstring countries, std::wstring& notCombinable);
  bool TestCharacterSet(std::wstring characterSet, std::wstring& errorMessage);
  bool TestRegex(std::wstring pattern, std::wstring& errorMessage);

 protected:
  void LoadLanguageList();
  void LoadIPPList();
  void InitCountryMap();
  // False with a warning filled in, true when there is nothing to report.
  bool CheckForWarnings(eRecogProfileWarningType& type, std::wstring& title, std::wstring& text,
                        std::wstring name);
  // Sets every setting to the page or zone profile's defaults.
  void SetDefaults(bool page);

 private:
  std::wstring GetLocalizedName(std::wstring ippName);

  std::wstring m_wordSeparators;
  std::wstring m_languages;
  RecoStarFontType m_font = RSFT_Unknown;
  RecoStarSyntaxType m_syntax = RSST_AlphaNum;
  std::wstring m_characterSet;
  std::wstring m_pattern;
  bool m_logicalContext = true;
  RecoStarTrigramType m_trigramMode = RSTT_Off;
  bool m_correctSplitNumbers = false;
  RecoStarEngineType m_engine = RSET_Both;
  bool m_fullPageMode = false;
  int32_t m_votingRisk = 1;
  int32_t m_votingBias = 0;
  std::wstring m_ipp;
  RecoStarLinesType m_lines = RSLT_Unknown;
  bool m_dictComplete = false;
  RecoStarPitchType m_machinePitch = RSPT_Unknown;
  RecoStarPitchType m_handPitch = RSPT_Unknown;
  std::map<std::wstring, int32_t> m_countryMap;
  std::vector<std::wstring> m_languageKeys;
  std::vector<std::wstring> m_languageNames;
  std::vector<std::wstring> m_ippNames;
  bool m_languagesLoaded = false;
  bool m_ippListLoaded = false;
  RecoStarDictionaries m_dictionaries;
  bool m_characterSetValid = false;
};

}  // namespace Tarn
