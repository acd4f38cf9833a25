// The RecoStar settings in the profile's XML, the values rewritten on
// loading, and the warnings after loading.
#include <cwctype>
#include <list>

#include "internal/EngineAdapter.h"
#include "internal/Resources.h"
#include "tarn/RecogProfileRecoStar.h"
#include "tarn/XmlNode.h"

namespace Tarn {
namespace {

// Property names shared by SaveToXmlNode and LoadFromXmlNode. If one is renamed, values in stored
// profiles can no longer be found under it. Dict is the exception: it is read on loading but not
// written on saving.
const wchar_t kWordSep[] = L"WordSep";
const wchar_t kCorNum[] = L"CorNum";
const wchar_t kLang[] = L"Lang";
const wchar_t kFont[] = L"Font";
const wchar_t kSyntax[] = L"Syntax";
const wchar_t kCharSet[] = L"CharSet";
const wchar_t kCharSetValid[] = L"CharSetValid";
const wchar_t kPattern[] = L"Pattern";
const wchar_t kLogCtx[] = L"LogCtx";
const wchar_t kTrigram[] = L"Trigram";
const wchar_t kEngine[] = L"Engine";
const wchar_t kVotRisk[] = L"VotRisk";
const wchar_t kVotBias[] = L"VotBias";
const wchar_t kIpp[] = L"IPP";
const wchar_t kLines[] = L"Lines";
const wchar_t kMachPt[] = L"MachPt";
const wchar_t kHandPt[] = L"HandPt";
const wchar_t kDictCom[] = L"DictCom";
const wchar_t kDict[] = L"Dict";
const wchar_t kDictionaries[] = L"Dictionaries";

// Character sets of older profiles, written without the engine's brackets.
const struct {
  // Compared with the whole character set, so "0-9." becomes "[0-9.]" while "0-9" stays as it is.
  const wchar_t* old;
  const wchar_t* current;
} kCharacterSetRewrites[] = {
    {L"0-9.", L"[0-9.]"}, {L"A-Z", L"[A-Z]"}, {L"A-Za-z0-9", L"[A-Za-z0-9]"}};

// Languages that the engine does not support, and the warning each gives.
const struct {
  // Has to equal the whole language setting; a longer text that merely contains it gives no
  // warning.
  const wchar_t* language;
  unsigned int text;
} kUnsupportedLanguages[] = {{L"CHINA", RecoStarText::kLanguageAsianChanged},
                             {L"JAPAN", RecoStarText::kLanguageAsianChanged},
                             {L"KOREA", RecoStarText::kLanguageAsianChanged},
                             {L"THAILAND", RecoStarText::kLanguageThaiChanged}};

// "Fast.ipp" -> "Fast": a name longer than the ending, ending in ".ipp" (any case).
void StripIppEnding(std::wstring& ipp) {
  constexpr size_t kEnding = 4;
  // Has to come before the subtraction below, which would wrap around for a shorter name. A name
  // that is just ".ipp" is kept, so stripping never produces an empty name.
  if (ipp.size() <= kEnding) return;
  // "Fast.ipp" has 8 characters, so at is 4: the index of the dot and also the length that
  // remains.
  const size_t at = ipp.size() - kEnding;
  if (ipp[at] == L'.' && std::towlower(ipp[at + 1]) == L'i' && std::towlower(ipp[at + 2]) == L'p' &&
      std::towlower(ipp[at + 3]) == L'p') {
    ipp.resize(at);
  }
}

// Reads an enum stored as a number, the counterpart of AddPropertyLong in SaveToXmlNode. The value
// held so far goes in as the fallback.
template <typename Enum>
Enum ReadEnum(XmlNode* node, const wchar_t* name, Enum current) {
  return static_cast<Enum>(node->GetPropertyLong(name, current));
}

}  // namespace

// Adds the settings to a node that the caller has already created; with a null node nothing is
// written.
void RecogProfileRecoStar::SaveToXmlNode(XmlNode* node, bool /*flag*/) {
  if (node == nullptr) return;
  node->AddProperty(kWordSep, m_wordSeparators);
  node->AddPropertyBool(kCorNum, m_correctSplitNumbers);
  node->AddProperty(kLang, m_languages);
  node->AddPropertyLong(kFont, m_font);
  node->AddPropertyLong(kSyntax, m_syntax);
  node->AddProperty(kCharSet, m_characterSet);
  // Stored next to the character set, so that a set the engine has accepted is not tested again
  // after loading.
  node->AddPropertyBool(kCharSetValid, m_characterSetValid);
  node->AddProperty(kPattern, m_pattern);
  node->AddPropertyBool(kLogCtx, m_logicalContext);
  node->AddPropertyLong(kTrigram, m_trigramMode);
  node->AddPropertyLong(kEngine, m_engine);
  node->AddPropertyLong(kVotRisk, m_votingRisk);
  node->AddPropertyLong(kVotBias, m_votingBias);
  node->AddProperty(kIpp, m_ipp);
  node->AddPropertyLong(kLines, m_lines);
  node->AddPropertyLong(kMachPt, m_machinePitch);
  node->AddPropertyLong(kHandPt, m_handPitch);
  node->AddPropertyBool(kDictCom, m_dictComplete);
  node->AddChild(m_dictionaries.SaveToXmlNode());
}

// Reads the properties first and then rewrites outdated values in the members; the node keeps its
// old text. A null node counts as success and leaves the settings as they are.
bool RecogProfileRecoStar::LoadFromXmlNode(XmlNode* node, bool /*flag*/) {
  if (node == nullptr) return true;
  m_wordSeparators = node->GetPropertyText(kWordSep);
  m_correctSplitNumbers = node->GetPropertyBool(kCorNum, m_correctSplitNumbers);
  m_languages = node->GetPropertyText(kLang);
  m_font = ReadEnum(node, kFont, m_font);
  m_syntax = ReadEnum(node, kSyntax, m_syntax);
  m_characterSet = node->GetPropertyText(kCharSet);
  // Falls back to false and not to the current flag: the flag belongs to the character set just
  // read, and without a stored one CheckForWarnings has to test that set.
  m_characterSetValid = node->GetPropertyBool(kCharSetValid, false);
  m_pattern = node->GetPropertyText(kPattern);
  m_logicalContext = node->GetPropertyBool(kLogCtx, m_logicalContext);
  m_trigramMode = ReadEnum(node, kTrigram, m_trigramMode);
  m_engine = ReadEnum(node, kEngine, m_engine);
  m_votingRisk = node->GetPropertyLong(kVotRisk, m_votingRisk);
  m_votingBias = node->GetPropertyLong(kVotBias, m_votingBias);
  m_ipp = node->GetPropertyText(kIpp);
  StripIppEnding(m_ipp);
  m_lines = ReadEnum(node, kLines, m_lines);
  m_machinePitch = ReadEnum(node, kMachPt, m_machinePitch);
  m_handPitch = ReadEnum(node, kHandPt, m_handPitch);
  m_dictComplete = node->GetPropertyBool(kDictCom, m_dictComplete);

  // Searches inside the text, unlike the whole-value comparison below. The 8 is the length of
  // MALAYSIA; its first occurrence becomes MALAY, the key in the string table.
  const size_t malaysia = m_languages.find(L"MALAYSIA");
  if (malaysia != std::wstring::npos) m_languages.replace(malaysia, 8, L"MALAY");
  for (const auto& rewrite : kCharacterSetRewrites) {
    if (!m_characterSet.empty() && m_characterSet == rewrite.old) {
      // The new value starts with a bracket and equals none of the old ones, so one rewrite is
      // enough.
      m_characterSet = rewrite.current;
      break;
    }
  }

  // The single dictionary property counts just when the node has no Dictionaries child. Otherwise
  // the first such child is loaded and this value is dropped.
  const std::wstring dict = node->GetPropertyText(kDict);
  std::list<XmlNode*> lists;
  node->FilterChildren(lists, kDictionaries);
  if (lists.empty()) {
    SetDictionary(dict);
  } else {
    m_dictionaries.LoadFromXmlNode(lists.front());
  }
  return true;
}

// Returns false when type, title and text hold a warning, and true when there is nothing to
// report. The language comes first, and its warning ends the call before the character set is
// looked at.
bool RecogProfileRecoStar::CheckForWarnings(eRecogProfileWarningType& type, std::wstring& title,
                                            std::wstring& text, std::wstring name) {
  for (const auto& unsupported : kUnsupportedLanguages) {
    if (m_languages == unsupported.language) {
      type = RPW_General;
      title = RecoStarString(RecoStarText::kProfileAdjustedTitle);
      text = RecoStarString(unsupported.text, name);
      // The warning text says that the language has been changed, so the setting is replaced in
      // the same step.
      SetLanguages(RecoStarString(RecoStarText::kDefaultLanguage));
      return false;
    }
  }
  // An empty set needs no test, and a set already marked valid spares starting the engine.
  if (m_characterSet.empty() || m_characterSetValid) return true;
  std::wstring message;
  if (!InitializeEngine(message)) return true;  // unchecked while the engine is missing
  if (TestCharacterSet(m_characterSet, message)) {
    // Kept for later calls and written by SaveToXmlNode. After a failed test the flag stays false,
    // so the warning comes again at the next check.
    m_characterSetValid = true;
    return true;
  }
  type = RPW_General;
  title = RecoStarString(RecoStarText::kCharacterSetTitle);
  // The arguments fill the placeholders in this order: profile name, character set, engine
  // message.
  text = RecoStarString(RecoStarText::kCharacterSetChanged, name, m_characterSet, message);
  return false;
}

}  // namespace Tarn
