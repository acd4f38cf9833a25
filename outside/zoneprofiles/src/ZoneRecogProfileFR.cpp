// The FR OCR engine's zone profile: its predefined profiles, names, XML form
// and factory, as described in ZoneRecogProfileFR.h.
#include "tarn/ZoneRecogProfileFR.h"

#include <new>

#include "internal/ProfileXml.h"
#include "tarn/Exceptions.h"
#include "tarn/XmlNode.h"

namespace Tarn {

namespace {

using detail::EnumProperty;
using detail::TextProperty;

// Shared by the profile and the factory, which both hand out references to these strings.
const std::wstring kDisplayname = L"FR OCR zone profile";
const std::wstring kDescription = L"Zone recognition with the FR OCR engine";

// Names of the predefined profiles, by index.
const wchar_t* const kDefaultNames[] = {L"Machine print", L"Numbers", L"Hand print", L"Typewriter"};
// Must equal the number of entries in kDefaultNames, since the constructor uses it as the bound
// before indexing that array. A further predefined profile needs a name there, a higher count here
// and, if it differs from the defaults, a case in the constructor.
constexpr int kDefaultCount = 4;

}  // namespace

const wchar_t* const ZoneRecogProfileFR::kClassname = L"RECOG_ZONE_OCR_FR";

// Starts from the members' defaults and changes only what sets the predefined profile apart. Index
// 0 differs from the plain defaults by its name alone.
ZoneRecogProfileFR::ZoneRecogProfileFR(int index) {
  // Leaves an index such as -1 or 4 with the defaults and without a name, and keeps the array
  // access below in range.
  if (index < 0 || index >= kDefaultCount) return;
  SetName(kDefaultNames[index]);
  switch (index) {
    case 1:
      numeric_ = true;
      // Numbers are read without a text language. The empty text is a real value and survives
      // saving and loading, because TextProperty falls back only when the attribute is missing.
      text_language_.clear();
      one_line_per_block_ = true;
      break;
    case 2:
      // The normal text type is switched off as the other one is switched on; without this line
      // both would be active. Case 3 does the same for typewriter text.
      tt_normal_ = false;
      tt_handprint_ = true;
      writing_style_ = FRWS_European;
      break;
    case 3:
      tt_normal_ = false;
      tt_typewriter_ = true;
      break;
    default:
      break;
  }
}

ZoneRecogProfileFR* ZoneRecogProfileFR::Create(int index) {
  // A failed allocation gives null here instead of std::bad_alloc, so that callers see
  // BaseException. The reference added afterwards belongs to the caller, who gives it back with
  // Release.
  auto* profile = new (std::nothrow) ZoneRecogProfileFR(index);
  if (profile == nullptr) throw BaseException(ErrorId::kOutOfMemory);
  profile->AddRefCount();
  return profile;
}

const std::wstring& ZoneRecogProfileFR::GetClassname() {
  // The interface returns a reference to a std::wstring while kClassname is a plain character
  // pointer, so the string is built once, on the first call, and lives on after the call.
  static const std::wstring name = kClassname;
  return name;
}

const std::wstring& ZoneRecogProfileFR::GetDisplayname() { return kDisplayname; }

const std::wstring& ZoneRecogProfileFR::GetDescription() { return kDescription; }

// Extends the element made by the base class. A new setting needs a line here and one in
// LoadFromXmlNode with the same key; if only one of them is added, the setting is lost on a round
// trip.
XmlNode* ZoneRecogProfileFR::SaveToXmlNode(bool flag) {
  XmlNode* node = ZoneRecogProfile::SaveToXmlNode(flag);
  node->AddPropertyBool(L"Numeric", numeric_);
  node->AddProperty(L"TextLanguage", text_language_);
  node->AddPropertyBool(L"TTNormal", tt_normal_);
  node->AddPropertyBool(L"TTTypewriter", tt_typewriter_);
  node->AddPropertyBool(L"TTMatrix", tt_matrix_);
  node->AddPropertyBool(L"TTIndex", tt_index_);
  node->AddPropertyBool(L"TTHandprint", tt_handprint_);
  // Enums are written as their numbers, so renumbering the enumerators would change the meaning of
  // XML that is already stored.
  node->AddPropertyLong(L"WritingStyle", writing_style_);
  node->AddPropertyBool(L"TTOCRA", tt_ocra_);
  node->AddPropertyBool(L"TTOCRB", tt_ocrb_);
  node->AddPropertyBool(L"TTMicrE13B", tt_micr_e13b_);
  node->AddPropertyBool(L"TTMicrCMC7", tt_micr_cmc7_);
  node->AddPropertyBool(L"TTGothic", tt_gothic_);
  node->AddPropertyBool(L"OneWordPerLine", one_word_per_line_);
  node->AddPropertyBool(L"OneLinePerBlock", one_line_per_block_);
  node->AddPropertyBool(L"ProhibitSuperscript", prohibit_superscript_);
  node->AddPropertyBool(L"ProhibitSubscript", prohibit_subscript_);
  node->AddPropertyBool(L"ProhibitItalic", prohibit_italic_);
  node->AddPropertyLong(L"FieldMarkingType", field_marking_type_);
  node->AddPropertyLong(L"CellsCount", cells_count_);
  node->AddPropertyLong(L"CaseRecognitionMode", case_recognition_mode_);
  node->AddPropertyBool(L"FastMode", fast_mode_);
  node->AddPropertyLong(L"ImpliedTextCategory", implied_text_category_);
  node->AddProperty(L"LetterSetProhibitedLetters", prohibited_letters_);
  node->AddPropertyBool(L"ReadPageAsSingleColumn", read_page_as_single_column_);
  node->AddPropertyBool(L"SingleLine", single_line_);
  node->AddPropertyBool(L"RemoveNoise", remove_noise_);
  return node;
}

bool ZoneRecogProfileFR::LoadFromXmlNode(XmlNode* node, bool flag) {
  // The base class checks the element and reads the common settings first. On refusal the method
  // leaves before any FR setting changes.
  if (!ZoneRecogProfile::LoadFromXmlNode(node, flag)) return false;
  // Every read passes the present value as the fallback. Loading into a predefined profile thus
  // overlays the XML on it: in profile 2, an element without TTHandprint leaves hand print on.
  numeric_ = node->GetPropertyBool(L"Numeric", numeric_);
  // An attribute that is present but empty replaces the language with an empty text, while a
  // missing one keeps it.
  text_language_ = TextProperty(node, L"TextLanguage", text_language_);
  tt_normal_ = node->GetPropertyBool(L"TTNormal", tt_normal_);
  tt_typewriter_ = node->GetPropertyBool(L"TTTypewriter", tt_typewriter_);
  tt_matrix_ = node->GetPropertyBool(L"TTMatrix", tt_matrix_);
  tt_index_ = node->GetPropertyBool(L"TTIndex", tt_index_);
  tt_handprint_ = node->GetPropertyBool(L"TTHandprint", tt_handprint_);
  writing_style_ = EnumProperty(node, L"WritingStyle", writing_style_);
  tt_ocra_ = node->GetPropertyBool(L"TTOCRA", tt_ocra_);
  tt_ocrb_ = node->GetPropertyBool(L"TTOCRB", tt_ocrb_);
  tt_micr_e13b_ = node->GetPropertyBool(L"TTMicrE13B", tt_micr_e13b_);
  tt_micr_cmc7_ = node->GetPropertyBool(L"TTMicrCMC7", tt_micr_cmc7_);
  tt_gothic_ = node->GetPropertyBool(L"TTGothic", tt_gothic_);
  one_word_per_line_ = node->GetPropertyBool(L"OneWordPerLine", one_word_per_line_);
  one_line_per_block_ = node->GetPropertyBool(L"OneLinePerBlock", one_line_per_block_);
  prohibit_superscript_ = node->GetPropertyBool(L"ProhibitSuperscript", prohibit_superscript_);
  prohibit_subscript_ = node->GetPropertyBool(L"ProhibitSubscript", prohibit_subscript_);
  prohibit_italic_ = node->GetPropertyBool(L"ProhibitItalic", prohibit_italic_);
  field_marking_type_ = EnumProperty(node, L"FieldMarkingType", field_marking_type_);
  cells_count_ = node->GetPropertyLong(L"CellsCount", cells_count_);
  case_recognition_mode_ = EnumProperty(node, L"CaseRecognitionMode", case_recognition_mode_);
  fast_mode_ = node->GetPropertyBool(L"FastMode", fast_mode_);
  implied_text_category_ = EnumProperty(node, L"ImpliedTextCategory", implied_text_category_);
  prohibited_letters_ = TextProperty(node, L"LetterSetProhibitedLetters", prohibited_letters_);
  read_page_as_single_column_ = node->GetPropertyBool(L"ReadPageAsSingleColumn", read_page_as_single_column_);
  single_line_ = node->GetPropertyBool(L"SingleLine", single_line_);
  remove_noise_ = node->GetPropertyBool(L"RemoveNoise", remove_noise_);
  return true;
}

ZoneRecogProfileFactoryFR* ZoneRecogProfileFactoryFR::Create() {
  auto* factory = new (std::nothrow) ZoneRecogProfileFactoryFR();
  if (factory == nullptr) throw BaseException(ErrorId::kOutOfMemory);
  factory->AddRefCount();
  return factory;
}

// Returns the same text as the profiles this factory creates, so a profile can be matched to its
// factory by class name.
const std::wstring& ZoneRecogProfileFactoryFR::GetClassname() const {
  static const std::wstring name = ZoneRecogProfileFR::kClassname;
  return name;
}

const std::wstring& ZoneRecogProfileFactoryFR::GetDisplayname() const { return kDisplayname; }

const std::wstring& ZoneRecogProfileFactoryFR::GetDescription() const { return kDescription; }

// Passes on the profile with the reference that Create added; the caller has to release it. An
// index outside the predefined ones is not an error but gives the default settings.
ZoneRecogProfile* ZoneRecogProfileFactoryFR::CreateZoneRecogProfile(int index) const {
  return ZoneRecogProfileFR::Create(index);
}

}  // namespace Tarn
