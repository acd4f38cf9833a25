// The FR OCR engine's page profile: names, XML form and factory, as
// described in PageRecogProfileFR.h.
#include "tarn/PageRecogProfileFR.h"

#include <new>

#include "internal/ProfileXml.h"
#include "tarn/Exceptions.h"
#include "tarn/XmlNode.h"

namespace Tarn {
namespace {

using detail::EnumProperty;
using detail::TextProperty;

// The profile and its factory return references to these same two strings, so their names cannot
// drift apart.
const std::wstring kDisplayname = L"FR OCR page profile";
const std::wstring kDescription = L"Page recognition with the FR OCR engine";

// One on/off setting as its XML attribute name plus the accessors for it. Saving and loading both
// walk the table of these rows, so a setting added there is handled in both directions.
struct Flag {
  const wchar_t* key;
  bool (PageRecogProfileFR::*get)() const;
  void (PageRecogProfileFR::*set)(bool);
};

// The attribute name is made from the accessor name: RemoveNoise becomes L"RemoveNoise" with
// GetRemoveNoise and SetRemoveNoise. Renaming an accessor therefore also renames the attribute,
// and XML saved before would no longer set it.
#define TARN_FR_ROW(Name) {L## #Name, &PageRecogProfileFR::Get##Name, &PageRecogProfileFR::Set##Name}
const Flag kFlags[] = {
    TARN_FR_ROW(RemoveBackground), TARN_FR_ROW(RemoveNoise),   TARN_FR_ROW(CorrectSkew),
    TARN_FR_ROW(FastMode),         TARN_FR_ROW(SingleColumnMode), TARN_FR_ROW(FullTextDA),
    TARN_FR_ROW(RecognizeText),    TARN_FR_ROW(RecognizeBarcodes), TARN_FR_ROW(TTNormal),
    TARN_FR_ROW(TTTypewriter),     TARN_FR_ROW(TTMatrix),      TARN_FR_ROW(TTHandprint),
    TARN_FR_ROW(TTOCRA),           TARN_FR_ROW(TTOCRB),        TARN_FR_ROW(TTMicrCMC7),
    TARN_FR_ROW(TTMicrE13B),
};
#undef TARN_FR_ROW

}  // namespace

const wchar_t* const PageRecogProfileFR::kClassname = L"RECOG_PAGE_OCR_FR";

// Only index 0 gets a name; its settings, like those of any other index, are the members' own
// defaults.
PageRecogProfileFR::PageRecogProfileFR(int index) {
  if (index == 0) SetName(L"FR OCR");
}

PageRecogProfileFR* PageRecogProfileFR::Create(int index) {
  // The nothrow form turns a failed allocation into a null pointer, which becomes the library's
  // own exception below. An exception from the constructor itself still passes through.
  auto* profile = new (std::nothrow) PageRecogProfileFR(index);
  if (profile == nullptr) throw BaseException(ErrorId::kOutOfMemory);
  profile->AddRefCount();
  return profile;
}

const std::wstring& PageRecogProfileFR::GetClassname() {
  static const std::wstring name = kClassname;
  return name;
}

const std::wstring& PageRecogProfileFR::GetDisplayname() { return kDisplayname; }
const std::wstring& PageRecogProfileFR::GetDescription() { return kDescription; }

// The base class supplies the element, and this class adds its own attributes to it. Each key must
// match the one read in LoadFromXmlNode.
XmlNode* PageRecogProfileFR::SaveToXmlNode(bool flag) {
  XmlNode* node = PageRecogProfile::SaveToXmlNode(flag);
  node->AddProperty(L"WordSeparators", word_separators_);
  node->AddProperty(L"TextLanguage", text_language_);
  node->AddPropertyLong(L"WritingStyle", writing_style_);
  node->AddPropertyLong(L"BarcodeTypes", barcode_types_);
  for (const Flag& f : kFlags) node->AddPropertyBool(f.key, (this->*f.get)());
  // TTIndex has no row in kFlags, so it needs its own line here and in loading.
  node->AddPropertyBool(L"TTIndex", tt_index_);
  return node;
}

bool PageRecogProfileFR::LoadFromXmlNode(XmlNode* node, bool flag) {
  // The base decides first whether the element is acceptable; when it refuses, none of the
  // settings below has been touched.
  if (!PageRecogProfile::LoadFromXmlNode(node, flag)) return false;
  word_separators_ = TextProperty(node, L"WordSeparators", word_separators_);
  text_language_ = TextProperty(node, L"TextLanguage", text_language_);
  writing_style_ = EnumProperty(node, L"WritingStyle", writing_style_);
  barcode_types_ = node->GetPropertyLong(L"BarcodeTypes", barcode_types_);
  // The current value is passed as the fallback, so a missing attribute sets the flag to what it
  // already was.
  for (const Flag& f : kFlags) (this->*f.set)(node->GetPropertyBool(f.key, (this->*f.get)()));
  tt_index_ = node->GetPropertyBool(L"TTIndex", tt_index_);
  return true;
}

PageRecogProfileFactoryFR* PageRecogProfileFactoryFR::Create() {
  // Made adds no members and overrides nothing, so every call on the object ends in
  // PageRecogProfileFactoryFR.
  struct Made : PageRecogProfileFactoryFR {};
  PageRecogProfileFactoryFR* factory = new (std::nothrow) Made();
  if (factory == nullptr) throw BaseException(ErrorId::kOutOfMemory);
  factory->AddRefCount();
  return factory;
}

const std::wstring& PageRecogProfileFactoryFR::GetClassname() const {
  static const std::wstring name = PageRecogProfileFR::kClassname;
  return name;
}

const std::wstring& PageRecogProfileFactoryFR::GetDisplayname() const { return kDisplayname; }
const std::wstring& PageRecogProfileFactoryFR::GetDescription() const { return kDescription; }

PageRecogProfile* PageRecogProfileFactoryFR::CreatePageRecogProfile(int index) const {
  return PageRecogProfileFR::Create(index);
}

}  // namespace Tarn
