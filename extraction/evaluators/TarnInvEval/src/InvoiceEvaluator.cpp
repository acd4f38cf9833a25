// The invoice evaluator's definition: sub-field list and name lists,
// locator definition set-up, validation, host commands and its stream (see
// InvoiceEvaluator.h). Evaluation is in InvEvalLocate.cpp.
#include "tarn/InvoiceEvaluator.h"

#include <istream>
#include <new>
#include <ostream>

#include "internal/InvEvalStrings.h"
#include "tarn/ClassNode.h"
#include "tarn/LocatorDef.h"
#include "tarn/StreamHelper.h"
#include "tarn/StringUtils.h"
#include "tarn/evaluators/EvaluatorSupport.h"

namespace Tarn {

namespace {

using detail::InvEvalStrings;
namespace Text = detail::InvEvalText;

// Shared by the index checks here and by GetInputLocator, which passes the number of defined
// inputs instead of a list size.
[[noreturn]] void OutOfBounds(int32_t index, size_t count) {
  throw OutOfBoundsException(ErrorId::kIndexOutOfBounds, index, static_cast<int32_t>(count));
}

template <class List>
void CheckIndex(const List& list, int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(list.size())) OutOfBounds(index, list.size());
}

// Version, two counts and an empty name, 18 bytes in all. Steps and input entries are not counted
// in, so this is a lower bound only.
constexpr uint64_t kMinSubFieldBytes = 4 + 8 + 6;
constexpr uint64_t kMinStringBytes = 4 + 2;

}  // namespace

// InvoiceEvaluatorException ---------------------------------------------------------

InvoiceEvaluatorException::~InvoiceEvaluatorException() = default;

// For this one error the message text is not a finished sentence but the value inserted into the
// localized string. Other errors keep the base class wording.
std::wstring InvoiceEvaluatorException::GetErrorDescription() const {
  if (GetErrorId() == kLocatorAlreadyAdded) {
    return InvEvalStrings().Manager().GetString(Text::kLocatorAlreadyAdded, GetMessageText().c_str(), nullptr,
                                                nullptr);
  }
  return BaseException::GetErrorDescription();
}

// Construction ------------------------------------------------------------------------

InvoiceEvaluator::InvoiceEvaluator() {
  GetDisplayName();
  GetDescription();
  SetupPredefinedSubFields();
}

InvoiceEvaluator::~InvoiceEvaluator() {
  // The member list is emptied before the sub-fields are released, so it never holds a pointer to
  // a deleted one.
  std::vector<InvEvalSubField*> taken;
  taken.swap(m_subFields);
  for (InvEvalSubField* subField : taken) subField->Release();
}

InvoiceEvaluator* InvoiceEvaluator::Create() { return detail::Counted(new (std::nothrow) InvoiceEvaluator()); }

// List positions follow kPredefinedIds and not the numeric ids: index 0 is string 134, index 1 is
// string 133. Reordering that table changes what PredefinedSubFieldsItemByIndex returns.
void InvoiceEvaluator::SetupPredefinedSubFields() {
  m_predefined.clear();
  for (unsigned int id : Text::kPredefinedIds) m_predefined.push_back(InvEvalStrings().Get(id));
}

eExtractionFieldType InvoiceEvaluator::GetRequiredFieldType() { return static_cast<eExtractionFieldType>(1); }

// Rebuilds the locator's sub-fields from scratch: old ones are cleared, the count is set, then the
// names are filled in by position. Sub-field i of the locator is therefore entry i of m_subFields.
void InvoiceEvaluator::SetupLocatorDef(LocatorDef* locatorDef) {
  locatorDef->SetFieldType(static_cast<eExtractionFieldType>(2));
  locatorDef->ClearSubFields();
  locatorDef->SetSubFieldCount(static_cast<unsigned int>(m_subFields.size()));
  for (size_t i = 0; i < m_subFields.size(); ++i) {
    locatorDef->SetSubFieldName(static_cast<unsigned int>(i), m_subFields[i]->GetName());
  }
}

// Sub-field list ----------------------------------------------------------------------

int32_t InvoiceEvaluator::GetSubFieldCount() { return static_cast<int32_t>(m_subFields.size()); }

// Case is ignored, so "Total" and "total" count as the same name and AppendSubField refuses the
// second.
bool InvoiceEvaluator::SubFieldExists(const std::wstring& name) {
  for (InvEvalSubField* subField : m_subFields) {
    if (TarnStrICmp(subField->GetName(), name) == 0) return true;
  }
  return false;
}

// All checks come before the reference is taken, so a refused sub-field is left as the caller
// passed it. On success the list holds its own reference and the caller keeps theirs.
void InvoiceEvaluator::AppendSubField(InvEvalSubField* subField) {
  if (subField == nullptr) throw BaseException(ErrorId::kMissingObject);
  if (subField->GetName().empty()) throw BaseException(ErrorId::kMissingObject, InvEvalStrings().Get(Text::kNameEmpty));
  if (SubFieldExists(subField->GetName()))
    throw BaseException(ErrorId::kMissingObject, InvEvalStrings().Get(Text::kNameExists));
  subField->AddRefCount();
  m_subFields.push_back(subField);
}

void InvoiceEvaluator::RemoveSubFieldByIndex(int32_t index) {
  CheckIndex(m_subFields, index);
  InvEvalSubField* subField = m_subFields[static_cast<size_t>(index)];
  // Erased from the list before the release, which may delete the object.
  m_subFields.erase(m_subFields.begin() + index);
  subField->Release();
}

void InvoiceEvaluator::RemoveSubFieldByName(const std::wstring& name) {
  // The same match SubFieldExists finds: names compared ignoring case.
  for (size_t i = 0; i < m_subFields.size(); ++i) {
    if (TarnStrICmp(m_subFields[i]->GetName(), name) == 0) {
      // Returning at once matters, since the removal shifts the later elements down and the loop
      // index would no longer fit.
      RemoveSubFieldByIndex(static_cast<int32_t>(i));
      return;
    }
  }
  throw BaseException(ErrorId::kMissingObject, detail::kSubFieldMissing);
}

// Returns the list's pointer without adding a reference.
InvEvalSubField* InvoiceEvaluator::GetSubFieldByIndex(int32_t index) {
  CheckIndex(m_subFields, index);
  return m_subFields[static_cast<size_t>(index)];
}

// Case matters here, unlike in SubFieldExists and RemoveSubFieldByName: with "Total" stored,
// asking for "total" throws.
InvEvalSubField* InvoiceEvaluator::GetSubFieldByName(const std::wstring& name) {
  for (InvEvalSubField* subField : m_subFields) {
    if (subField->GetName() == name) return subField;
  }
  throw BaseException(ErrorId::kMissingObject, detail::kSubFieldMissing);
}

void InvoiceEvaluator::MoveSubField(int32_t from, int32_t to) {
  if (from < 0 || to < 0 || from >= GetSubFieldCount() || to >= GetSubFieldCount()) {
    OutOfBounds(from, m_subFields.size());
  }
  // The target is the position after the removal: in A, B, C, moving 2 to 0 first leaves A, B and
  // then gives C, A, B. Reference counts don't change.
  InvEvalSubField* subField = m_subFields[static_cast<size_t>(from)];
  m_subFields.erase(m_subFields.begin() + from);
  m_subFields.insert(m_subFields.begin() + to, subField);
}

// Name lists ----------------------------------------------------------------------------

std::wstring InvoiceEvaluator::PredefinedSubFieldsItemByIndex(int32_t index) const {
  CheckIndex(m_predefined, index);
  return m_predefined[static_cast<size_t>(index)];
}

std::wstring InvoiceEvaluator::CustomSubFieldsItemByIndex(int32_t index) const {
  CheckIndex(m_custom, index);
  return m_custom[static_cast<size_t>(index)];
}

void InvoiceEvaluator::CustomSubFieldsRemoveByIndex(int32_t index) {
  CheckIndex(m_custom, index);
  m_custom.erase(m_custom.begin() + index);
}

// Compares without regard to case, like SubFieldExists, but looks only at the custom names and not
// at the predefined ones.
bool InvoiceEvaluator::CustomSubFieldsExists(const std::wstring& name) const {
  for (const std::wstring& entry : m_custom) {
    if (TarnStrICmp(entry, name) == 0) return true;
  }
  return false;
}

// Input locators ------------------------------------------------------------------------

int32_t InvoiceEvaluator::GetInputLocatorCount(int32_t index) {
  // With no sub-fields at all, any index gives 0; otherwise an index outside the list throws.
  if (m_subFields.empty()) return 0;
  CheckIndex(m_subFields, index);
  return m_subFields[static_cast<size_t>(index)]->DefinedInputLocatorCount();
}

// Here n counts only the filled slots, so it runs from 0 to GetInputLocatorCount - 1 and may
// differ from the slot number. With the slots "", "A" and "B.Net", n = 1 skips the empty slot,
// passes "A", and returns "B" with subName "Net".
std::wstring InvoiceEvaluator::GetInputLocator(int32_t index, int32_t n, std::wstring& subName) {
  CheckIndex(m_subFields, index);
  const InvEvalSubField& subField = *m_subFields[static_cast<size_t>(index)];
  const int32_t defined = subField.DefinedInputLocatorCount();
  if (n < 0 || n >= defined) OutOfBounds(n, static_cast<size_t>(defined));
  int32_t seen = 0;
  const int32_t slots = std::min(subField.InputLocatorCount(), int32_t{InvEvalSubField::kInputLocatorCount});
  for (int32_t slot = 0; slot < slots; ++slot) {
    const std::wstring entry = subField.GetInputLocatorName(slot);
    if (entry.empty()) continue;
    // The counter goes up for each filled slot whether or not it matches, and the comparison uses
    // the value from before the increment.
    if (seen++ != n) continue;
    std::wstring locator;
    // An entry without a period names a whole locator, so the caller's subName is cleared and
    // can't keep an older value.
    if (!Split(entry, L".", locator, subName)) subName.clear();
    return locator;
  }
  subName.clear();
  return std::wstring();
}

// Validation and commands -----------------------------------------------------------------

bool InvoiceEvaluator::ValidateDefinition(std::wstring& message, eWarningType& /*level*/) {
  // Checks every filled input slot and stops at the first problem, adding its text to message. The
  // warning level is left untouched.
  constexpr size_t kMessage = 1024;
  ClassNode* node = detail::EvaluatorClass(*this);
  LocatorDef* own = GetLocatorDef();
  for (InvEvalSubField* subField : m_subFields) {
    const std::wstring& outputName = subField->GetName();
    for (int32_t slot = 0; slot < subField->InputLocatorCount(); ++slot) {
      const std::wstring entry = subField->GetInputLocatorName(slot);
      if (entry.empty()) continue;
      std::wstring locatorName;
      std::wstring subName;
      const bool hasSub = Split(entry, L".", locatorName, subName);
      // Without a class node no locator can be looked up, so any filled slot is reported as a
      // missing input.
      if (node == nullptr || !node->LocatorExists(locatorName)) {
        message += detail::FormatBounded(kMessage, InvEvalStrings().Get(Text::kInputMissing).c_str(),
                                         locatorName.c_str(), outputName.c_str());
        return false;
      }
      LocatorDef* input = node->GetLocator(locatorName);
      // An input may not stand after this evaluator in the class's locator order. The test is
      // skipped when the evaluator has no locator definition of its own.
      if (own != nullptr && input->GetIndex() > own->GetIndex()) {
        message += detail::FormatBounded(kMessage, InvEvalStrings().Get(Text::kInputAfterEvaluator).c_str(),
                                         locatorName.c_str(), outputName.c_str());
        return false;
      }
      if (hasSub && !input->SubFieldExists(subName)) {
        message += detail::FormatBounded(kMessage, InvEvalStrings().Get(Text::kInputSubFieldMissing).c_str(),
                                         subName.c_str(), locatorName.c_str(), outputName.c_str());
        return false;
      }
    }
  }
  // Reached only when all inputs passed. The locator definition then checks its own sub-fields and
  // may add to the same message.
  return own == nullptr || own->ValidateSubFields(message);
}

// Keeps the stored names in step with changes made elsewhere in the project. Locator and formatter
// names are compared exactly, including case.
bool InvoiceEvaluator::Command(eCommandName command, const std::wstring& first, const std::wstring& second,
                               std::wstring& result) {
  switch (command) {
    case CMD_LocatorRenamed:
      for (InvEvalSubField* subField : m_subFields) {
        for (int32_t slot = 0; slot < subField->InputLocatorCount(); ++slot) {
          const std::wstring entry = subField->GetInputLocatorName(slot);
          if (entry.empty()) continue;
          std::wstring locator;
          std::wstring subName;
          if (!Split(entry, L".", locator, subName)) {
            // With first "A" and second "B", the entry "A" becomes "B" and "A.Net" becomes
            // "B.Net". An entry "AB" stays, since whole names are compared and not prefixes.
            if (entry == first) subField->SetInputLocatorName(slot, second);
          } else if (locator == first && !subName.empty()) {
            subField->SetInputLocatorName(slot, second + L"." + subName);
          }
        }
      }
      return true;
    case CMD_LocatorDeleted:
      for (InvEvalSubField* subField : m_subFields) {
        for (int32_t slot = subField->InputLocatorCount() - 1; slot >= 0; --slot) {
          const std::wstring entry = subField->GetInputLocatorName(slot);
          if (entry.empty()) continue;
          std::wstring locator;
          std::wstring subName;
          Split(entry, L".", locator, subName);
          // The slot is emptied, not removed, so the other inputs keep their slot numbers and
          // still match the locs of each step. SetInputLocatorName unchecks the loc for this slot.
          if (locator == first) subField->SetInputLocatorName(slot, std::wstring());
        }
      }
      return true;
    case CMD_FormatterRenamed:
      for (InvEvalSubField* subField : m_subFields) {
        if (subField->GetFormatterName() == first) subField->SetFormatterName(second);
      }
      return true;
    case CMD_IsFormatterUsed:
      for (InvEvalSubField* subField : m_subFields) {
        // The answer is the return value itself; result is not filled.
        if (subField->GetFormatterName() == first) return true;
      }
      return false;
    default:
      return ExtractionMethod::Command(command, first, second, result);
  }
}

// Stream ---------------------------------------------------------------------------------

bool InvoiceEvaluator::Save(std::ostream* stream) {
  StreamHelper::WriteLong(stream, kVersion);
  // Raw unsigned counts, in the bytes of a long each.
  for (size_t count : {m_subFields.size(), m_custom.size(), m_predefined.size()}) {
    StreamHelper::WriteLong(stream, static_cast<int32_t>(count));
  }
  for (InvEvalSubField* subField : m_subFields) subField->Save(stream);
  for (const std::wstring& name : m_custom) StreamHelper::WriteString(stream, name);
  // The predefined names are stored too, so a loaded definition shows the names it was saved with
  // and not those of the present string table.
  for (const std::wstring& name : m_predefined) StreamHelper::WriteString(stream, name);
  return true;
}

bool InvoiceEvaluator::Load(std::istream* stream) {
  const int32_t version = StreamHelper::ReadLong(stream);
  if (version < 1 || version > kVersion) throw BaseException(38, detail::kInvEvalStreamError);
  uint32_t counts[3] = {0, 0, 0};
  // A stream of version n holds n counts. In version 1 only the sub-field count is there; the
  // other two stay 0 and their lists are not read.
  for (int32_t i = 0; i < version; ++i) counts[i] = static_cast<uint32_t>(StreamHelper::ReadLong(stream));
  auto broken = []() { return FileIOException(ErrorId::kStreamRead, L""); };
  if (!detail::CountFits(stream, counts[0], kMinSubFieldBytes)) throw broken();
  for (uint32_t i = 0; i < counts[0]; ++i) {
    InvEvalSubField* subField = InvEvalSubField::Create();
    // Added before it is loaded, so a sub-field whose Load throws is still released by the
    // destructor. This path skips the name checks of AppendSubField.
    m_subFields.push_back(subField);  // the list takes the creator's reference
    subField->Load(stream);
    if (stream->fail()) throw broken();
  }
  if (!detail::CountFits(stream, counts[1], kMinStringBytes)) throw broken();
  for (uint32_t i = 0; i < counts[1]; ++i) m_custom.push_back(StreamHelper::ReadString(stream));
  // With no stored names, the list the constructor took from the string table stays in use.
  if (counts[2] != 0) {
    if (!detail::CountFits(stream, counts[2], kMinStringBytes)) throw broken();
    m_predefined.clear();
    for (uint32_t i = 0; i < counts[2]; ++i) m_predefined.push_back(StreamHelper::ReadString(stream));
  }
  return true;
}

}  // namespace Tarn
