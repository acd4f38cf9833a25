// The invoice evaluator's definition objects and their stream records (see
// InvEvalSubField.h).
#include "tarn/InvEvalSubField.h"

#include <istream>
#include <new>
#include <ostream>

#include "internal/InvEvalStrings.h"
#include "tarn/Exceptions.h"
#include "tarn/StreamHelper.h"
#include "tarn/evaluators/EvaluatorSupport.h"
#include "tarn/platform/Format.h"

namespace Tarn {

namespace {

using detail::Counted;

// An empty list refuses every index. Negative values are tested first, and the size is cast to
// signed so that both comparisons stay signed.
template <class List>
void CheckIndex(const List& list, int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(list.size()))
    throw OutOfBoundsException(ErrorId::kIndexOutOfBounds, index, static_cast<int32_t>(list.size()));
}

[[noreturn]] void VersionRefused() { throw BaseException(38, detail::kInvEvalStreamError); }
[[noreturn]] void StreamBroken() { throw FileIOException(ErrorId::kStreamRead, L""); }

// Raw counts are unsigned 32-bit values in the bytes of a long.
void WriteCounts(std::ostream* stream, std::initializer_list<uint32_t> counts) {
  for (uint32_t count : counts) StreamHelper::WriteLong(stream, static_cast<int32_t>(count));
}

// Undoes the cast in WriteCounts, so a stored -1 comes back as 4294967295. The loaders therefore
// pass counts to CountFits before they loop over them.
uint32_t ReadCount(std::istream* stream) { return static_cast<uint32_t>(StreamHelper::ReadLong(stream)); }

// Smallest records the readers accept, to bound counts by the stream.
constexpr uint64_t kMinStepLocBytes = 4 + 8 + 1;
// Version, loc count, confidence and overwrite flag make 17 bytes. The use flag is left out
// because version 1 records don't have it.
constexpr uint64_t kMinStepBytes = 4 + 4 + 8 + 1;
constexpr uint64_t kMinStringBytes = 4 + 2;

// Called after each nested record, so a loop over a large count ends at the first record that
// could not be read.
void CheckStream(std::istream* stream) {
  if (stream->fail()) StreamBroken();
}

}  // namespace

// InvEvalEvalStepLoc ------------------------------------------------------------

InvEvalEvalStepLoc* InvEvalEvalStepLoc::Create() { return Counted(new (std::nothrow) InvEvalEvalStepLoc()); }

int32_t InvEvalEvalStepLoc::AddRefCount() { return ++m_refCount; }

// The new count is kept in a local because the member is gone once the object has deleted itself.
int32_t InvEvalEvalStepLoc::Release() {
  const int32_t count = --m_refCount;
  if (count < 1) delete this;
  return count;
}

// The field order here is the stream format and must match Load. A new field needs a higher
// kVersion and a version test in Load.
bool InvEvalEvalStepLoc::Save(std::ostream* stream) {
  StreamHelper::WriteLong(stream, kVersion);
  StreamHelper::WriteLong(stream, m_inputLocAlg);
  StreamHelper::WriteDouble(stream, m_inputThreshold);
  StreamHelper::WriteBool(stream, m_check);
  return true;
}

bool InvEvalEvalStepLoc::Load(std::istream* stream) {
  const int32_t version = StreamHelper::ReadLong(stream);
  if (version < 1 || version > kVersion) VersionRefused();
  // Version 1 records have no kinds value, so the member keeps what it held before the load.
  if (version >= 2) m_inputLocAlg = StreamHelper::ReadLong(stream);
  m_inputThreshold = StreamHelper::ReadDouble(stream);
  m_check = StreamHelper::ReadBool(stream);
  return true;
}

// InvEvalEvalStep -----------------------------------------------------------------

InvEvalEvalStep* InvEvalEvalStep::Create() {
  // Builds a step with its kStepLocCount default locs. The caller owns the one reference that the
  // returned step carries.
  InvEvalEvalStep* step = Counted(new (std::nothrow) InvEvalEvalStep());
  try {
    for (int32_t i = 0; i < kStepLocCount; ++i) {
      InvEvalEvalStepLoc* loc = InvEvalEvalStepLoc::Create();
      step->AppendEvalStepLoc(loc);
      // AppendEvalStepLoc took a reference of its own, so dropping the creator's leaves the list
      // as the only owner.
      loc->Release();
    }
  } catch (...) {
    // Dropping the only reference runs the destructor, which also releases the locs appended
    // before the failure.
    step->Release();
    throw;
  }
  return step;
}

InvEvalEvalStep::~InvEvalEvalStep() { ClearStepLocs(); }

int32_t InvEvalEvalStep::AddRefCount() { return ++m_refCount; }

int32_t InvEvalEvalStep::Release() {
  const int32_t count = --m_refCount;
  if (count < 1) delete this;
  return count;
}

// The list is emptied by the swap before anything is released, so m_stepLocs never holds a pointer
// to a deleted loc.
void InvEvalEvalStep::ClearStepLocs() {
  std::vector<InvEvalEvalStepLoc*> taken;
  taken.swap(m_stepLocs);
  for (InvEvalEvalStepLoc* loc : taken) loc->Release();
}

// Returns the list's own pointer without adding a reference. A caller that keeps it beyond the
// loc's removal must call AddRefCount itself.
InvEvalEvalStepLoc* InvEvalEvalStep::GetEvalStepLoc(int32_t index) const {
  CheckIndex(m_stepLocs, index);
  return m_stepLocs[static_cast<size_t>(index)];
}

void InvEvalEvalStep::AppendEvalStepLoc(InvEvalEvalStepLoc* loc) {
  if (loc == nullptr) throw BaseException(ErrorId::kMissingObject);
  loc->AddRefCount();
  m_stepLocs.push_back(loc);
}

void InvEvalEvalStep::InsertEvalStepLoc(int32_t index, InvEvalEvalStepLoc* loc) {
  // The index must name an existing element, so this can't add at the end, nor to an empty list;
  // AppendEvalStepLoc does that.
  CheckIndex(m_stepLocs, index);
  if (loc == nullptr) throw BaseException(ErrorId::kMissingObject);
  loc->AddRefCount();
  m_stepLocs.insert(m_stepLocs.begin() + index, loc);
}

void InvEvalEvalStep::RemoveEvalStepLoc(int32_t index) {
  CheckIndex(m_stepLocs, index);
  InvEvalEvalStepLoc* loc = m_stepLocs[static_cast<size_t>(index)];
  m_stepLocs.erase(m_stepLocs.begin() + index);
  loc->Release();
}

// The position isn't stored but searched for by pointer, so it stays right after MoveEvalStep. A
// step without an owner, or no longer in the owner's list, gives -1.
int32_t InvEvalEvalStep::GetIndex() const {
  if (m_owner == nullptr) return -1;
  for (int32_t i = 0; i < m_owner->EvalStepCount(); ++i) {
    if (m_owner->GetEvalStep(i) == this) return i;
  }
  return -1;
}

// Describes the step by how many locs are checked: one gives its kinds and threshold, several give
// a list of compared inputs, none gives a hint on what is missing. A deactivated step gets only
// the fixed text.
std::wstring InvEvalEvalStep::GetTooltip() const {
  using namespace detail::InvEvalText;
  ModuleStrings& strings = detail::InvEvalStrings();
  constexpr size_t kPiece = 512;
  // The text goes in as an argument, not as the format, so a percent sign in it would not be read
  // as a placeholder.
  if (!m_use) return detail::FormatBounded(kPiece, L"%s", strings.Get(kStepDeactivated).c_str());

  int32_t checked = 0;
  int32_t last = -1;
  for (int32_t i = 0; i < GetEvalStepLocsCount(); ++i) {
    if (m_stepLocs[static_cast<size_t>(i)]->GetCheck()) {
      ++checked;
      // Only used when exactly one loc is checked, where the last one found is that one.
      last = i;
    }
  }
  // Loc index and input slot are the same number. A loaded step may have more locs than the owner
  // has slots, or a step may have no owner; both give an empty name here instead of an exception.
  auto entry = [this](int32_t slot) {
    return m_owner != nullptr && slot < m_owner->InputLocatorCount() ? m_owner->GetInputLocatorName(slot)
                                                                     : std::wstring();
  };
  // Truncated; a stored value outside what a percentage can show (negative,
  // huge, not a number) shows as 0 or the largest one.
  auto percent = [](double value) {
    const double p = value * 100.0;
    // Written as a negated test so that a value that is not a number, for which every comparison
    // is false, also ends here.
    if (!(p > 0.0)) return 0u;
    // The limit is tested before the cast because converting a double that is out of range is
    // undefined. Truncation means 0.29 shows as 28, since 0.29 * 100 is slightly below 29.
    return p >= 4294967295.0 ? 4294967295u : static_cast<unsigned int>(p);
  };

  std::wstring text;
  if (checked == 1) {
    const InvEvalEvalStepLoc& loc = *m_stepLocs[static_cast<size_t>(last)];
    const std::wstring name = entry(last);
    const int32_t kinds = loc.GetInputLocAlg();
    // All bits of IELA_All must be set for the short text; a partial set is spelled out below, for
    // example the generic and rules-based texts joined by " + ".
    if ((kinds & IELA_All) == IELA_All) {
      text += detail::FormatBounded(kPiece, strings.Get(kStepAllAlternatives).c_str(), name.c_str(),
                                    percent(loc.GetInputThreshold()));
    } else {
      std::wstring kindsText;
      auto add = [&kindsText](const std::wstring& piece) {
        if (!kindsText.empty()) kindsText += L" + ";
        kindsText += piece;
      };
      if (kinds & IELA_Generic) add(strings.Get(kGeneric));
      if (kinds & IELA_Specific) add(strings.Get(kSpecific));
      if (kinds & IELA_RulesBased) add(strings.Get(kRulesBased));
      text += detail::FormatBounded(kPiece, strings.Get(kStepKindsOfAlternatives).c_str(), kindsText.c_str(),
                                    name.c_str(), percent(loc.GetInputThreshold()));
    }
  } else if (checked > 1) {
    std::wstring names;
    for (int32_t i = 0; i < GetEvalStepLocsCount(); ++i) {
      if (!m_stepLocs[static_cast<size_t>(i)]->GetCheck()) continue;
      if (!names.empty()) names += L", ";
      names += entry(i);
    }
    text += detail::FormatBounded(kPiece, strings.Get(kStepCompares).c_str(), names.c_str());
  } else {
    // Tells a step whose sub-field has inputs but none checked from one that has no input to check
    // at all.
    const bool anyInput = m_owner != nullptr && m_owner->DefinedInputLocatorCount() > 0;
    text += detail::FormatBounded(kPiece, L"%s", strings.Get(anyInput ? kStepNoConfiguration : kStepNoInput).c_str());
  }
  // The output confidence is mentioned only if at least one input is checked.
  if (m_overwriteOutputConf && checked > 0) {
    text += detail::FormatBounded(kPiece, strings.Get(kStepNormalized).c_str(), percent(m_outputConf));
  }
  return text;
}

bool InvEvalEvalStep::Save(std::ostream* stream) {
  StreamHelper::WriteLong(stream, kVersion);
  // The count comes before the flags, although the locs themselves follow last; Load reads in this
  // same order.
  WriteCounts(stream, {static_cast<uint32_t>(m_stepLocs.size())});
  StreamHelper::WriteBool(stream, m_use);
  StreamHelper::WriteDouble(stream, m_outputConf);
  StreamHelper::WriteBool(stream, m_overwriteOutputConf);
  for (InvEvalEvalStepLoc* loc : m_stepLocs) loc->Save(stream);
  return true;
}

bool InvEvalEvalStep::Load(std::istream* stream) {
  const int32_t version = StreamHelper::ReadLong(stream);
  if (version < 1 || version > kVersion) VersionRefused();
  const uint32_t count = ReadCount(stream);
  if (version >= 2) m_use = StreamHelper::ReadBool(stream);
  m_outputConf = StreamHelper::ReadDouble(stream);
  m_overwriteOutputConf = StreamHelper::ReadBool(stream);
  // Three locs need at least 39 bytes. The test comes before ClearStepLocs, so a refused count
  // leaves the present locs in place.
  if (!detail::CountFits(stream, count, kMinStepLocBytes)) StreamBroken();
  ClearStepLocs();
  for (uint32_t i = 0; i < count; ++i) {
    InvEvalEvalStepLoc* loc = InvEvalEvalStepLoc::Create();
    // Stored before it is loaded, so if Load throws, the loc already belongs to the list and is
    // released with it.
    m_stepLocs.push_back(loc);  // the list takes the creator's reference
    loc->Load(stream);
    CheckStream(stream);
  }
  return true;
}

// InvEvalSubField --------------------------------------------------------------------

InvEvalSubField::InvEvalSubField() : m_inputLocators(kInputLocatorCount) {}

// A new sub-field starts with one default step. Load replaces that step with the stored ones.
InvEvalSubField* InvEvalSubField::Create() {
  InvEvalSubField* subField = Counted(new (std::nothrow) InvEvalSubField());
  try {
    InvEvalEvalStep* step = InvEvalEvalStep::Create();
    subField->AppendEvalStep(step);
    step->Release();
  } catch (...) {
    subField->Release();
    throw;
  }
  return subField;
}

InvEvalSubField::~InvEvalSubField() { ClearSteps(); }

int32_t InvEvalSubField::AddRefCount() { return ++m_refCount; }

int32_t InvEvalSubField::Release() {
  const int32_t count = --m_refCount;
  if (count < 1) delete this;
  return count;
}

void InvEvalSubField::ClearSteps() {
  std::vector<InvEvalEvalStep*> taken;
  taken.swap(m_steps);
  for (InvEvalEvalStep* step : taken) step->Release();
}

// A period separates locator and sub-field in input entries such as "A.Net", so a name may not
// contain one. The old name stays when either test throws.
void InvEvalSubField::SetName(const std::wstring& name) {
  using namespace detail::InvEvalText;
  if (name.find(L'.') != std::wstring::npos)
    throw BaseException(ErrorId::kMissingObject, detail::InvEvalStrings().Get(kNameWithPeriod));
  if (name.empty()) throw BaseException(ErrorId::kMissingObject, detail::InvEvalStrings().Get(kNameEmpty));
  m_name = name;
}

int32_t InvEvalSubField::DefinedInputLocatorCount() const {
  int32_t count = 0;
  for (const std::wstring& entry : m_inputLocators) count += entry.empty() ? 0 : 1;
  return count;
}

std::wstring InvEvalSubField::GetInputLocatorName(int32_t index) const {
  CheckIndex(m_inputLocators, index);
  return m_inputLocators[static_cast<size_t>(index)];
}

void InvEvalSubField::SetInputLocatorName(int32_t index, const std::wstring& name) {
  CheckIndex(m_inputLocators, index);
  m_inputLocators[static_cast<size_t>(index)] = name;
  // Slot n belongs to loc n of every step, so a new entry resets the kinds chosen for the old one.
  // Emptying the slot also unchecks the loc, so no step goes on comparing an input that is gone.
  for (InvEvalEvalStep* step : m_steps) {
    if (index >= step->GetEvalStepLocsCount()) continue;
    InvEvalEvalStepLoc* loc = step->GetEvalStepLoc(index);
    loc->ResetInputLocAlg();
    if (name.empty()) loc->SetCheck(false);
  }
}

void InvEvalSubField::AppendEvalStep(InvEvalEvalStep* step) {
  if (step == nullptr) throw BaseException(ErrorId::kMissingObject);
  step->AddRefCount();
  // The link back to the sub-field is what lets the step find its index and the input names for
  // its tooltip.
  step->SetSubField(this);
  m_steps.push_back(step);
}

InvEvalEvalStep* InvEvalSubField::GetEvalStep(int32_t index) const {
  CheckIndex(m_steps, index);
  return m_steps[static_cast<size_t>(index)];
}

void InvEvalSubField::RemoveEvalStep(int32_t index) {
  CheckIndex(m_steps, index);
  InvEvalEvalStep* step = m_steps[static_cast<size_t>(index)];
  m_steps.erase(m_steps.begin() + index);
  step->Release();
}

// The target is the position after the move: in A, B, C, moving 0 to 2 first leaves B, C and then
// gives B, C, A. The list keeps its reference throughout, so no count changes.
void InvEvalSubField::MoveEvalStep(int32_t from, int32_t to) {
  CheckIndex(m_steps, from);
  CheckIndex(m_steps, to);
  InvEvalEvalStep* step = m_steps[static_cast<size_t>(from)];
  m_steps.erase(m_steps.begin() + from);
  m_steps.insert(m_steps.begin() + to, step);
}

bool InvEvalSubField::Save(std::ostream* stream) {
  StreamHelper::WriteLong(stream, kVersion);
  WriteCounts(stream, {static_cast<uint32_t>(m_steps.size()), static_cast<uint32_t>(m_inputLocators.size())});
  StreamHelper::WriteString(stream, m_name);
  // Steps are written before the input entries, though their counts stand together at the front.
  for (InvEvalEvalStep* step : m_steps) step->Save(stream);
  for (const std::wstring& entry : m_inputLocators) StreamHelper::WriteString(stream, entry);
  StreamHelper::WriteString(stream, m_formatterName);
  return true;
}

bool InvEvalSubField::Load(std::istream* stream) {
  const int32_t version = StreamHelper::ReadLong(stream);
  if (version < 1 || version > kVersion) VersionRefused();
  const uint32_t stepCount = ReadCount(stream);
  const uint32_t entryCount = ReadCount(stream);
  // Every sub-field has exactly three input slots; the step locs follow them.
  if (entryCount != static_cast<uint32_t>(kInputLocatorCount)) StreamBroken();
  m_name = StreamHelper::ReadString(stream);
  if (!detail::CountFits(stream, stepCount, kMinStepBytes)) StreamBroken();
  ClearSteps();
  for (uint32_t i = 0; i < stepCount; ++i) {
    // Made without Create, because the default locs would only be thrown away when Load reads the
    // stored ones.
    InvEvalEvalStep* step = Counted(new (std::nothrow) InvEvalEvalStep());
    step->SetSubField(this);
    m_steps.push_back(step);  // the list takes the creator's reference
    step->Load(stream);
    CheckStream(stream);
  }
  if (!detail::CountFits(stream, entryCount, kMinStringBytes)) StreamBroken();
  for (uint32_t i = 0; i < entryCount; ++i) {
    // Assigned directly and not through SetInputLocatorName, which would reset the kinds and
    // checks just loaded into the steps.
    m_inputLocators[i] = StreamHelper::ReadString(stream);
    CheckStream(stream);
  }
  // Version 1 records end after the input entries and leave the formatter name as it was.
  if (version >= 2) m_formatterName = StreamHelper::ReadString(stream);
  return true;
}

}  // namespace Tarn
