// The field definitions of a document class: FieldDef (one extraction field:
// its names, the locator that fills it, thresholds, re-reading, correction
// and verification settings and its sub-fields), SubFieldDef and
// FieldException. A definition reads itself from the project's XML through
// its element callbacks: an element "FieldDef" whose attributes carry the
// settings (named as the accessors without Get) and "SubFieldDef" children.
//
// Sub-field definitions are shared: a copied definition holds the same
// sub-field objects as its source, and they live until the last definition
// holding them goes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tarn/Exceptions.h"
#include "tarn/ExtractionTypes.h"
#include "tarn/XmlSaxCallback.h"
#include "tarn/platform/Export.h"

namespace Tarn {

// Keeps the settings of one extraction field and its sub-fields as plain values. They are filled
// either through the setters or through the two element callbacks while XML is parsed; SubFieldDef
// has no callbacks, so the FieldDef around it has to read it. The inline setters store what they
// are given, without a range check and without touching another setting. Locators, formatters and
// table models are held by name, so nothing here follows a rename made elsewhere until the setter
// is called with the new name. Copies get their own settings but point at the same sub-fields,
// extraction method and owner class.
class ExtractionMethod;
class ClassNode;

// Fields and sub-fields share this list. FF_Text is 0 and is also the format of a definition on
// which none was set.
enum eFieldFormat : int32_t {
  FF_Text = 0,
  FF_Number = 1,
  FF_Date = 2,
  FF_Amount = 3,
};

enum eCorrectionMode : int32_t {
  CM_None = 0,
  CM_Automatic = 1,
  CM_Manual = 2,
};

enum eVerificationMode : int32_t {
  VM_None = 0,
  VM_Single = 1,
  VM_Double = 2,
};

// A plain value type: copying a SubFieldDef directly gives an independent object, whereas copying
// the FieldDef that holds it does not.
class TARN_EXPORT SubFieldDef {
 public:
  SubFieldDef() = default;
  SubFieldDef(const SubFieldDef&) = default;
  SubFieldDef& operator=(const SubFieldDef&) = default;

  const std::wstring& GetName() const { return name_; }
  void SetName(const std::wstring& name) { name_ = name; }
  const std::wstring& GetDescription() const { return description_; }
  void SetDescription(const std::wstring& description) { description_ = description; }
  int32_t GetIndex() const { return index_; }
  // Stores the number and nothing more: it does not move the sub-field within its FieldDef, whose
  // GetSubField goes by list position.
  void SetIndex(int32_t index) { index_ = index; }
  int32_t GetTabIndex() const { return tab_index_; }
  void SetTabIndex(int32_t index) { tab_index_ = index; }
  eFieldFormat GetFieldFormat() const { return field_format_; }
  void SetFieldFormat(eFieldFormat format) { field_format_ = format; }

 private:
  std::wstring name_;
  std::wstring description_;
  int32_t index_ = -1;
  int32_t tab_index_ = -1;
  eFieldFormat field_format_ = FF_Text;
};

class TARN_EXPORT FieldDef : public XmlSaxCallback {
 public:
  static const wchar_t* const kElementName;     // "FieldDef"
  static const wchar_t* const kSubElementName;  // "SubFieldDef"

  FieldDef();
  // Memberwise copying is enough because the members manage themselves. With two sub-fields in the
  // source, AddSubField on the copy makes its count 3 while the source stays at 2, but renaming
  // sub-field 0 through either one shows in both.
  FieldDef(const FieldDef& other) = default;
  FieldDef& operator=(const FieldDef& other) = default;
  ~FieldDef() override;

  // Receives the start of the field element and of the sub-field elements nested in it, so the
  // field's own start comes before those of its sub-fields and its end after theirs. Names arrive
  // as bytes while kElementName and kSubElementName are wide text, so the two need a conversion
  // before they can be compared.
  void OnStartElement(XmlSaxParser* parser, const unsigned char* name,
                      const unsigned char** attributes) override;
  void OnEndElement(XmlSaxParser* parser, const unsigned char* name) override;

  std::wstring GetLocator() const { return locator_; }
  void SetLocator(const std::wstring& locator) { locator_ = locator; }
  std::wstring GetLocatorSubField() const { return locator_sub_field_; }
  void SetLocatorSubField(const std::wstring& name) { locator_sub_field_ = name; }
  const std::wstring& GetName() const { return name_; }
  void SetName(const std::wstring& name) { name_ = name; }
  const std::wstring& GetGroupName() const { return group_name_; }
  void SetGroupName(const std::wstring& name) { group_name_ = name; }
  const std::wstring& GetDescription() const { return description_; }
  void SetDescription(const std::wstring& description) { description_ = description; }
  const std::wstring& GetDefaultResult() const { return default_result_; }
  void SetDefaultResult(const std::wstring& result) { default_result_ = result; }
  const std::wstring& GetFieldFormatter() const { return field_formatter_; }
  void SetFieldFormatter(const std::wstring& formatter) { field_formatter_ = formatter; }
  const std::wstring& GetTableModelName() const { return table_model_name_; }
  void SetTableModelName(const std::wstring& name) { table_model_name_ = name; }

  // Valid positions run from 0 to the count minus 1, and an empty list has none. GetSubField takes
  // an unsigned index, so passing an index still at its initial -1 turns it into 4294967295, which
  // is outside the list and throws.
  unsigned int GetSubFieldCount() const { return static_cast<unsigned int>(sub_fields_.size()); }
  // The sub-field definition at the index; throws OutOfBoundsException(8)
  // outside the list.
  SubFieldDef* GetSubField(unsigned int index) const;
  // The sub-field definition of that name, or null.
  SubFieldDef* GetSubFieldByName(const std::wstring& name) const;
  // Appends a sub-field definition (the definition takes ownership) and
  // returns it.
  SubFieldDef* AddSubField(std::unique_ptr<SubFieldDef> subField);

  double GetLocatorThreshold() const { return locator_threshold_; }
  void SetLocatorThreshold(double value) { locator_threshold_ = value; }
  double GetLocatorDistance() const { return locator_distance_; }
  void SetLocatorDistance(double value) { locator_distance_ = value; }
  double GetLocatorCopyThreshold() const { return locator_copy_threshold_; }
  void SetLocatorCopyThreshold(double value) { locator_copy_threshold_ = value; }
  int32_t GetIndex() const { return index_; }
  void SetIndex(int32_t index) { index_ = index; }
  int32_t GetTabIndex() const { return tab_index_; }
  void SetTabIndex(int32_t index) { tab_index_ = index; }
  eExtractionFieldType GetFieldType() const { return field_type_; }
  void SetFieldType(eExtractionFieldType type) { field_type_ = type; }
  eFieldFormat GetFieldFormat() const { return field_format_; }
  void SetFieldFormat(eFieldFormat format) { field_format_ = format; }
  int32_t GetRereadProfileId() const { return reread_profile_id_; }
  void SetRereadProfileId(int32_t id) { reread_profile_id_ = id; }
  double GetRereadMinConf() const { return reread_min_conf_; }
  void SetRereadMinConf(double value) { reread_min_conf_ = value; }
  ExtractionMethod* GetExtractionMethod() const { return extraction_method_; }
  // Takes no reference although ExtractionMethod is reference counted, so whoever sets the method
  // must keep it alive for as long as this definition or a copy of it may use it.
  void SetExtractionMethod(ExtractionMethod* method) { extraction_method_ = method; }
  void SetOwnerClass(ClassNode* owner) { owner_class_ = owner; }
  ClassNode* GetOwnerClass() const { return owner_class_; }
  // Callers outside the class get just the number of column entries; the entry types are private,
  // so code that reads or fills them has to be a member.
  unsigned int GetColumnFormattingCount() const { return static_cast<unsigned int>(column_formattings_.size()); }
  unsigned int GetColumnRereadProfileIdCount() const {
    return static_cast<unsigned int>(column_reread_profile_ids_.size());
  }
  int32_t GetTableSumGlobalColumnID() const { return table_sum_global_column_id_; }
  void SetTableSumGlobalColumnID(int32_t id) { table_sum_global_column_id_ = id; }

  bool GetDerived() const { return derived_; }
  void SetDerived(bool on) { derived_ = on; }
  bool GetUseDefaultResult() const { return use_default_result_; }
  // Independent of the text: SetDefaultResult does not switch this on, and an empty default text
  // can therefore be told apart from having no default in use.
  void SetUseDefaultResult(bool on) { use_default_result_ = on; }
  bool GetMustConfirmField() const { return must_confirm_field_; }
  void SetMustConfirmField(bool on) { must_confirm_field_ = on; }
  bool GetAllowEmptyTables() const { return allow_empty_tables_; }
  void SetAllowEmptyTables(bool on) { allow_empty_tables_ = on; }
  bool GetAlwaysValid() const { return always_valid_; }
  void SetAlwaysValid(bool on) { always_valid_ = on; }
  bool GetForceCapital() const { return force_capital_; }
  void SetForceCapital(bool on) { force_capital_ = on; }
  bool GetShowInTrainingDialog() const { return show_in_training_dialog_; }
  void SetShowInTrainingDialog(bool on) { show_in_training_dialog_ = on; }
  bool GetUseForStatistics() const { return use_for_statistics_; }
  void SetUseForStatistics(bool on) { use_for_statistics_ = on; }
  bool GetShowInCorrection() const { return show_in_correction_; }
  void SetShowInCorrection(bool on) { show_in_correction_ = on; }
  eCorrectionMode GetCorrectionMode() const { return correction_mode_; }
  void SetCorrectionMode(eCorrectionMode mode) { correction_mode_ = mode; }
  int32_t GetCorrectionLimit() const { return correction_limit_; }
  void SetCorrectionLimit(int32_t limit) { correction_limit_ = limit; }
  eVerificationMode GetVerificationMode() const { return verification_mode_; }
  void SetVerificationMode(eVerificationMode mode) { verification_mode_ = mode; }

 private:
  // One column's formatter of a table field, and one column's re-read profile.
  struct ColumnFormatting {
    int32_t column_id = 0;
    std::wstring formatter;
  };
  // The profile starts at -1, like reread_profile_id_ for the whole field, so an entry without a
  // profile differs from one that names profile 0.
  struct ColumnRereadProfile {
    int32_t column_id = 0;
    int32_t profile_id = -1;
  };

  std::wstring locator_;
  std::wstring locator_sub_field_;
  std::wstring name_;
  std::wstring group_name_;
  std::wstring description_;
  std::wstring default_result_;
  std::wstring field_formatter_;
  std::wstring table_model_name_;
  // Shared pointers give copies the same sub-fields without a manual count. Each object has its
  // own heap address, so pointers returned by AddSubField or GetSubField stay valid when the
  // vector grows and moves its elements.
  std::vector<std::shared_ptr<SubFieldDef>> sub_fields_;
  double locator_threshold_ = 0.0;
  double locator_distance_ = 0.0;
  double locator_copy_threshold_ = 0.0;
  int32_t index_ = -1;
  int32_t tab_index_ = -1;
  // Has no initial value here, unlike its neighbours, because the enumeration is only declared in
  // ExtractionTypes.h and its enumerators are not visible; the value of a new definition depends
  // on the constructor.
  eExtractionFieldType field_type_;
  eFieldFormat field_format_ = FF_Text;
  int32_t reread_profile_id_ = -1;
  double reread_min_conf_ = 0.0;
  ExtractionMethod* extraction_method_ = nullptr;  // not owned
  ClassNode* owner_class_ = nullptr;               // not owned
  std::vector<ColumnFormatting> column_formattings_;
  std::vector<ColumnRereadProfile> column_reread_profile_ids_;
  int32_t table_sum_global_column_id_ = -1;
  bool derived_ = false;
  bool use_default_result_ = false;
  bool must_confirm_field_ = false;
  bool allow_empty_tables_ = false;
  bool always_valid_ = false;
  bool force_capital_ = false;
  // This and the next two switches start on, while the other switches start off, so a new
  // definition is shown and counted until told otherwise.
  bool show_in_training_dialog_ = true;
  bool use_for_statistics_ = true;
  bool show_in_correction_ = true;
  eCorrectionMode correction_mode_ = CM_None;
  // Kept separately from the mode: changing correction_mode_ neither clears nor adjusts the limit.
  int32_t correction_limit_ = 0;
  eVerificationMode verification_mode_ = VM_None;
};

// Adds no values of its own, just a distinct type to catch. A handler for it does not see the
// OutOfBoundsException from GetSubField; catching BaseException by reference covers both and still
// reaches the right GetErrorDescription.
class TARN_EXPORT FieldException : public BaseException {
 public:
  explicit FieldException(int32_t errorId) : BaseException(errorId) {}
  FieldException(int32_t errorId, const std::wstring& text) : BaseException(errorId, text) {}
  FieldException(const FieldException&) = default;
  FieldException& operator=(const FieldException&) = default;
  ~FieldException() override;
  std::wstring GetErrorDescription() const override;
};

}  // namespace Tarn
