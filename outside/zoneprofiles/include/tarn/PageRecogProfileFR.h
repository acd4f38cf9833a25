// PageRecogProfileFR and its factory: the page recognition profile of the
// outside FR OCR engine (library CvnFR2), class "RECOG_PAGE_OCR_FR", which
// a project's mixed-print profile may name for machine print; the
// mixed-print engine then cuts zone results at its word separators.
//
// XML: the element "RecogProfile" of the page profile (type 1, subtype 1)
// with one attribute per setting, named as its accessor without Get, as the
// zone profile writes them. Loading keeps a setting whose attribute is
// missing or does not parse. This stand-in recognizes nothing: the profile
// creates no recognizer.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "tarn/RecogProfile.h"
#include "tarn/RecogProfileFactory.h"
#include "tarn/ZoneRecogProfileFR.h"
#include "tarn/platform/Export.h"

namespace Tarn {

class TARN_EXPORT PageRecogProfileFR : public PageRecogProfile {
 public:
  static const wchar_t* const kClassname;  // "RECOG_PAGE_OCR_FR"

  // A new profile with the class's defaults (index 0 is named "FR OCR");
  // one reference; BaseException(5) when it cannot be allocated.
  static PageRecogProfileFR* Create(int index);

  PageRecogProfileFR(const PageRecogProfileFR&) = default;
  PageRecogProfileFR& operator=(const PageRecogProfileFR&) = default;

  const std::wstring& GetClassname() override;
  const std::wstring& GetDisplayname() override;
  const std::wstring& GetDescription() override;
  RecogType GetType() override { return RECOG_TYPE_PAGE; }
  RecogSubtype GetSubtype() override { return RECOG_SUBTYPE_OCR; }
  XmlNode* SaveToXmlNode(bool flag) override;
  bool LoadFromXmlNode(XmlNode* node, bool flag) override;
  PageRecognizer* CreateRecognizer() override { return nullptr; }

  std::wstring& GetWordSeparators() { return word_separators_; }
  void SetWordSeparators(std::wstring separators) { word_separators_ = std::move(separators); }
  std::wstring& GetTextLanguage() { return text_language_; }
  void SetTextLanguage(std::wstring language) { text_language_ = std::move(language); }
  FRWritingStyle GetWritingStyle() const { return writing_style_; }
  void SetWritingStyle(FRWritingStyle style) { writing_style_ = style; }
  int32_t GetBarcodeTypes() const { return barcode_types_; }
  void SetBarcodeTypes(int32_t types) { barcode_types_ = types; }
#define TARN_FR_FLAG(Name, member) \
  bool Get##Name() const { return member; } \
  void Set##Name(bool on) { member = on; }
  TARN_FR_FLAG(RemoveBackground, remove_background_)
  TARN_FR_FLAG(RemoveNoise, remove_noise_)
  TARN_FR_FLAG(CorrectSkew, correct_skew_)
  TARN_FR_FLAG(FastMode, fast_mode_)
  TARN_FR_FLAG(SingleColumnMode, single_column_mode_)
  TARN_FR_FLAG(FullTextDA, full_text_da_)
  TARN_FR_FLAG(RecognizeText, recognize_text_)
  TARN_FR_FLAG(RecognizeBarcodes, recognize_barcodes_)
  TARN_FR_FLAG(TTNormal, tt_normal_)
  TARN_FR_FLAG(TTTypewriter, tt_typewriter_)
  TARN_FR_FLAG(TTMatrix, tt_matrix_)
  TARN_FR_FLAG(TTHandprint, tt_handprint_)
  TARN_FR_FLAG(TTOCRA, tt_ocra_)
  TARN_FR_FLAG(TTOCRB, tt_ocrb_)
  TARN_FR_FLAG(TTMicrCMC7, tt_micr_cmc7_)
  TARN_FR_FLAG(TTMicrE13B, tt_micr_e13b_)
#undef TARN_FR_FLAG
  void SetTTIndex(bool on) { tt_index_ = on; }

 protected:
  explicit PageRecogProfileFR(int index);

 private:
  std::wstring word_separators_ = L"/:()-#";
  std::wstring text_language_ = L"English";
  FRWritingStyle writing_style_ = FRWS_Default;
  int32_t barcode_types_ = 0;
  bool remove_background_ = false;
  bool remove_noise_ = false;
  bool correct_skew_ = true;
  bool fast_mode_ = false;
  bool single_column_mode_ = false;
  bool full_text_da_ = false;
  bool recognize_text_ = true;
  bool recognize_barcodes_ = false;
  bool tt_normal_ = true;
  bool tt_typewriter_ = false;
  bool tt_matrix_ = false;
  bool tt_handprint_ = false;
  bool tt_ocra_ = false;
  bool tt_ocrb_ = false;
  bool tt_micr_cmc7_ = false;
  bool tt_micr_e13b_ = false;
  bool tt_index_ = false;
};

class TARN_EXPORT PageRecogProfileFactoryFR : public PageRecogProfileFactory {
 public:
  // A new factory holding one reference; BaseException(5) without memory.
  static PageRecogProfileFactoryFR* Create();

  const std::wstring& GetClassname() const override;
  const std::wstring& GetDisplayname() const override;
  const std::wstring& GetDescription() const override;
  int GetDefaultCount() const override { return 1; }
  PageRecogProfile* CreatePageRecogProfile(int index) const override;

 protected:
  PageRecogProfileFactoryFR() = default;
  ~PageRecogProfileFactoryFR() override = default;
};

}  // namespace Tarn
