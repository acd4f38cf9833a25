// ZoneRecogProfileFR and its factory: the zone recognition profile of the
// outside FR OCR engine (library CvnFR2), which a project's recognition
// profiles may name and which the zone locator creates when it converts an
// old definition.
//
// XML: the element "RecogProfile" of the base profile (class name
// "RECOG_ZONE_OCR_FR", type 2, subtype 1) with one attribute per setting,
// named as its accessor without Get (flags "1"/"0", numbers in decimal).
// Loading keeps a setting whose attribute is missing or does not parse.
//
// Profiles by index (GetDefaultCount() is 4): 0 machine print, 1 numbers,
// 2 hand print, 3 typewriter; any other index (such as -1) gives the class's
// defaults (normal text, English, one line per block off) with an empty name.
// This stand-in engine recognizes nothing: the profile creates no recognizer.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "tarn/RecogProfile.h"
#include "tarn/RecogProfileFactory.h"
#include "tarn/platform/Export.h"

namespace Tarn {

enum FRWritingStyle : int32_t {
  FRWS_Default = 0,
  FRWS_European = 1,
  FRWS_American = 2,
};

enum FRFieldMarkingType : int32_t {
  FRFM_SimpleText = 0,
  FRFM_UnderlinedText = 1,
  FRFM_TextInFrame = 2,
  FRFM_CharacterCells = 3,
  FRFM_Comb = 4,
};

enum FRCaseRecognitionMode : int32_t {
  FRCR_Automatic = 0,
  FRCR_UpperCase = 1,
  FRCR_LowerCase = 2,
};

enum FRTextCategory : int32_t {
  FRTC_Default = 0,
  FRTC_Address = 1,
  FRTC_Code = 2,
};

class TARN_EXPORT ZoneRecogProfileFR : public ZoneRecogProfile {
 public:
  static const wchar_t* const kClassname;  // "RECOG_ZONE_OCR_FR"

  // A new profile of the given index holding one reference; throws
  // BaseException(5) when it cannot be allocated.
  static ZoneRecogProfileFR* Create(int index);

  ZoneRecogProfileFR(const ZoneRecogProfileFR&) = default;
  ZoneRecogProfileFR& operator=(const ZoneRecogProfileFR&) = default;

  const std::wstring& GetClassname() override;
  const std::wstring& GetDisplayname() override;
  const std::wstring& GetDescription() override;
  RecogType GetType() override { return RECOG_TYPE_ZONE; }
  RecogSubtype GetSubtype() override { return RECOG_SUBTYPE_OCR; }
  XmlNode* SaveToXmlNode(bool flag) override;
  bool LoadFromXmlNode(XmlNode* node, bool flag) override;
  ZoneRecognizer* CreateRecognizer() override { return nullptr; }

  bool GetNumeric() const { return numeric_; }
  void SetNumeric(bool on) { numeric_ = on; }
  std::wstring GetTextLanguage() const { return text_language_; }
  void SetTextLanguage(std::wstring language) { text_language_ = std::move(language); }
  bool GetTTNormal() const { return tt_normal_; }
  void SetTTNormal(bool on) { tt_normal_ = on; }
  bool GetTTTypewriter() const { return tt_typewriter_; }
  void SetTTTypewriter(bool on) { tt_typewriter_ = on; }
  bool GetTTMatrix() const { return tt_matrix_; }
  void SetTTMatrix(bool on) { tt_matrix_ = on; }
  bool GetTTIndex() const { return tt_index_; }
  void SetTTIndex(bool on) { tt_index_ = on; }
  bool GetTTHandprint() const { return tt_handprint_; }
  void SetTTHandprint(bool on) { tt_handprint_ = on; }
  FRWritingStyle GetWritingStyle() const { return writing_style_; }
  void SetWritingStyle(FRWritingStyle style) { writing_style_ = style; }
  bool GetTTOCRA() const { return tt_ocra_; }
  void SetTTOCRA(bool on) { tt_ocra_ = on; }
  bool GetTTOCRB() const { return tt_ocrb_; }
  void SetTTOCRB(bool on) { tt_ocrb_ = on; }
  bool GetTTMicrE13B() const { return tt_micr_e13b_; }
  void SetTTMicrE13B(bool on) { tt_micr_e13b_ = on; }
  bool GetTTMicrCMC7() const { return tt_micr_cmc7_; }
  void SetTTMicrCMC7(bool on) { tt_micr_cmc7_ = on; }
  bool GetTTGothic() const { return tt_gothic_; }
  void SetTTGothic(bool on) { tt_gothic_ = on; }
  bool GetOneWordPerLine() const { return one_word_per_line_; }
  void SetOneWordPerLine(bool on) { one_word_per_line_ = on; }
  bool GetOneLinePerBlock() const { return one_line_per_block_; }
  void SetOneLinePerBlock(bool on) { one_line_per_block_ = on; }
  bool GetProhibitSuperscript() const { return prohibit_superscript_; }
  void SetProhibitSuperscript(bool on) { prohibit_superscript_ = on; }
  bool GetProhibitSubscript() const { return prohibit_subscript_; }
  void SetProhibitSubscript(bool on) { prohibit_subscript_ = on; }
  bool GetProhibitItalic() const { return prohibit_italic_; }
  void SetProhibitItalic(bool on) { prohibit_italic_ = on; }
  FRFieldMarkingType GetFieldMarkingType() const { return field_marking_type_; }
  void SetFieldMarkingType(FRFieldMarkingType type) { field_marking_type_ = type; }
  int32_t GetCellsCount() const { return cells_count_; }
  void SetCellsCount(int32_t count) { cells_count_ = count; }
  FRCaseRecognitionMode GetCaseRecognitionMode() const { return case_recognition_mode_; }
  void SetCaseRecognitionMode(FRCaseRecognitionMode mode) { case_recognition_mode_ = mode; }
  bool GetFastMode() const { return fast_mode_; }
  void SetFastMode(bool on) { fast_mode_ = on; }
  FRTextCategory GetImpliedTextCategory() const { return implied_text_category_; }
  void SetImpliedTextCategory(FRTextCategory category) { implied_text_category_ = category; }
  std::wstring GetLetterSetProhibitedLetters() const { return prohibited_letters_; }
  void SetLetterSetProhibitedLetters(std::wstring letters) { prohibited_letters_ = std::move(letters); }
  bool GetReadPageAsSingleColumn() const { return read_page_as_single_column_; }
  void SetReadPageAsSingleColumn(bool on) { read_page_as_single_column_ = on; }
  bool GetSingleLine() const { return single_line_; }
  void SetSingleLine(bool on) { single_line_ = on; }
  bool GetRemoveNoise() const { return remove_noise_; }
  void SetRemoveNoise(bool on) { remove_noise_ = on; }

 protected:
  explicit ZoneRecogProfileFR(int index);
  ZoneRecogProfileFR() : ZoneRecogProfileFR(-1) {}

 private:
  bool numeric_ = false;
  std::wstring text_language_ = L"English";
  bool tt_normal_ = true;
  bool tt_typewriter_ = false;
  bool tt_matrix_ = false;
  bool tt_index_ = false;
  bool tt_handprint_ = false;
  FRWritingStyle writing_style_ = FRWS_Default;
  bool tt_ocra_ = false;
  bool tt_ocrb_ = false;
  bool tt_micr_e13b_ = false;
  bool tt_micr_cmc7_ = false;
  bool tt_gothic_ = false;
  bool one_word_per_line_ = false;
  bool one_line_per_block_ = false;
  bool prohibit_superscript_ = false;
  bool prohibit_subscript_ = false;
  bool prohibit_italic_ = false;
  FRFieldMarkingType field_marking_type_ = FRFM_SimpleText;
  int32_t cells_count_ = 1;
  FRCaseRecognitionMode case_recognition_mode_ = FRCR_Automatic;
  bool fast_mode_ = false;
  FRTextCategory implied_text_category_ = FRTC_Default;
  std::wstring prohibited_letters_;
  bool read_page_as_single_column_ = false;
  bool single_line_ = false;
  bool remove_noise_ = false;
};

class TARN_EXPORT ZoneRecogProfileFactoryFR : public ZoneRecogProfileFactory {
 public:
  // A new factory holding one reference; throws BaseException(5) when it
  // cannot be allocated.
  static ZoneRecogProfileFactoryFR* Create();

  ZoneRecogProfileFactoryFR(const ZoneRecogProfileFactoryFR&) = default;
  ZoneRecogProfileFactoryFR& operator=(const ZoneRecogProfileFactoryFR&) = default;

  const std::wstring& GetClassname() const override;
  const std::wstring& GetDisplayname() const override;
  const std::wstring& GetDescription() const override;
  int GetDefaultCount() const override { return 4; }
  ZoneRecogProfile* CreateZoneRecogProfile(int index) const override;

 protected:
  ZoneRecogProfileFactoryFR() = default;
  ~ZoneRecogProfileFactoryFR() override = default;
};

}  // namespace Tarn
