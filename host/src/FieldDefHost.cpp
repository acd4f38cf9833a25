// The project library's members of the field definitions: the defaults of a
// new definition, its sub-field look-ups and its reading from the project's
// XML element "FieldDef" (attributes named as the accessors without Get,
// numbers in the C locale, flags "1"/"true" or "0"/"false"; an attribute that
// does not parse leaves the setting as it was).
#include <memory>

#include "internal/XDocXml.h"
#include "tarn/FieldDef.h"

namespace Tarn {

namespace {

// Holds the defaults, the sub-field list and the XML reading of a field definition. The parser
// calls OnStartElement for each element: "FieldDef" fills the settings of this object, and
// "SubFieldDef" appends a sub-field through AddSubField. Each setting of the definition is read
// with its current value as the fallback, so an element changes only what it names. The sub-fields
// belong to the definition, and the look-ups hand out plain pointers to them.
constexpr int32_t kSimpleField = 1;

// Reads the enumeration as its number and passes the fallback through the same conversion, so a
// missing attribute gives back the fallback unchanged.
template <typename Enum>
Enum EnumAttribute(const detail::Attributes& attributes, const char* name, Enum fallback) {
  return static_cast<Enum>(attributes.Long(name, static_cast<int32_t>(fallback)));
}

}  // namespace

// OnStartElement compares with its own narrow literals rather than with these wide constants, so a
// renamed element must be changed in both places.
const wchar_t* const FieldDef::kElementName = L"FieldDef";
const wchar_t* const FieldDef::kSubElementName = L"SubFieldDef";

FieldDef::FieldDef() : field_type_(static_cast<eExtractionFieldType>(kSimpleField)) {}

FieldDef::~FieldDef() = default;

// Throws for a bad index, with the index and the count in the exception, whereas GetSubFieldByName
// answers an unknown name with null.
SubFieldDef* FieldDef::GetSubField(unsigned int index) const {
  if (index >= sub_fields_.size()) {
    throw OutOfBoundsException(ErrorId::kIndexOutOfBounds, static_cast<int32_t>(index),
                               static_cast<int32_t>(sub_fields_.size()));
  }
  // The definition keeps ownership; the caller must not delete the pointer.
  return sub_fields_[index].get();
}

SubFieldDef* FieldDef::GetSubFieldByName(const std::wstring& name) const {
  for (const auto& sub : sub_fields_) {
    // The match is exact and case counts. If two sub-fields share a name, the one added first is
    // found.
    if (sub->GetName() == name) return sub.get();
  }
  return nullptr;
}

// Takes ownership and returns the stored object for further set-up, or null for null. The list
// holds pointers, so the returned one stays valid when later additions make the vector grow.
SubFieldDef* FieldDef::AddSubField(std::unique_ptr<SubFieldDef> subField) {
  if (subField == nullptr) return nullptr;
  sub_fields_.push_back(std::shared_ptr<SubFieldDef>(std::move(subField)));
  return sub_fields_.back().get();
}

void FieldDef::OnStartElement(XmlSaxParser*, const unsigned char* name, const unsigned char** attributes) {
  const detail::Attributes a(attributes);
  if (detail::NameIs(name, "SubFieldDef")) {
    // Added before it is filled, so sub-fields keep the order of their elements in the XML.
    // Reading the same elements into one definition twice would append them twice.
    SubFieldDef* sub = AddSubField(std::make_unique<SubFieldDef>());
    sub->SetName(a.Text("Name"));
    sub->SetDescription(a.Text("Description"));
    // The fallback is the value the new sub-field was constructed with.
    sub->SetIndex(a.Long("Index", sub->GetIndex()));
    sub->SetTabIndex(a.Long("TabIndex", sub->GetTabIndex()));
    sub->SetFieldFormat(EnumAttribute(a, "FieldFormat", sub->GetFieldFormat()));
    return;
  }
  // Other elements are ignored, so the definition can sit among unrelated XML.
  if (!detail::NameIs(name, "FieldDef")) return;
  // Naming the member as its own fallback is what keeps the earlier setting. A new attribute needs
  // the same pattern, or its absence would overwrite the default.
  name_ = a.Text("Name", name_);
  locator_ = a.Text("Locator", locator_);
  locator_sub_field_ = a.Text("LocatorSubField", locator_sub_field_);
  group_name_ = a.Text("GroupName", group_name_);
  description_ = a.Text("Description", description_);
  default_result_ = a.Text("DefaultResult", default_result_);
  field_formatter_ = a.Text("FieldFormatter", field_formatter_);
  table_model_name_ = a.Text("TableModelName", table_model_name_);
  locator_threshold_ = a.Double("LocatorThreshold", locator_threshold_);
  locator_distance_ = a.Double("LocatorDistance", locator_distance_);
  locator_copy_threshold_ = a.Double("LocatorCopyThreshold", locator_copy_threshold_);
  index_ = a.Long("Index", index_);
  tab_index_ = a.Long("TabIndex", tab_index_);
  // The constructor's kSimpleField survives here if the element has no FieldType.
  field_type_ = EnumAttribute(a, "FieldType", field_type_);
  field_format_ = EnumAttribute(a, "FieldFormat", field_format_);
  reread_profile_id_ = a.Long("RereadProfileId", reread_profile_id_);
  reread_min_conf_ = a.Double("RereadMinConf", reread_min_conf_);
  table_sum_global_column_id_ = a.Long("TableSumGlobalColumnID", table_sum_global_column_id_);
  derived_ = a.Bool("Derived", derived_);
  use_default_result_ = a.Bool("UseDefaultResult", use_default_result_);
  must_confirm_field_ = a.Bool("MustConfirmField", must_confirm_field_);
  allow_empty_tables_ = a.Bool("AllowEmptyTables", allow_empty_tables_);
  always_valid_ = a.Bool("AlwaysValid", always_valid_);
  force_capital_ = a.Bool("ForceCapital", force_capital_);
  show_in_training_dialog_ = a.Bool("ShowInTrainingDialog", show_in_training_dialog_);
  use_for_statistics_ = a.Bool("UseForStatistics", use_for_statistics_);
  show_in_correction_ = a.Bool("ShowInCorrection", show_in_correction_);
  correction_mode_ = EnumAttribute(a, "CorrectionMode", correction_mode_);
  correction_limit_ = a.Long("CorrectionLimit", correction_limit_);
  verification_mode_ = EnumAttribute(a, "VerificationMode", verification_mode_);
}

// Nothing is left to do at the end of an element, since all settings come from attributes, which
// are complete at its start.
void FieldDef::OnEndElement(XmlSaxParser*, const unsigned char*) {}

FieldException::~FieldException() = default;

std::wstring FieldException::GetErrorDescription() const { return BaseException::GetErrorDescription(); }

}  // namespace Tarn
