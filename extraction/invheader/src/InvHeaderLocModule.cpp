// The invoice header locator plug-in: its string table, the library entry
// that binds it when the plug-in is loaded and removes the factory when it
// is unloaded, the factory, the registration functions, and the reference
// counting of its configuration objects.
#include <iterator>
#include <new>

#include "internal/InvHeaderLocStrings.h"
#include "tarn/Exceptions.h"
#include "tarn/InvoiceHeaderLocator.h"
#include "tarn/evaluators/EvaluatorSupport.h"
#include "tarn/platform/LibraryModule.h"

namespace Tarn {

namespace detail {
namespace {

// The names from 136 to 148 follow the sub-field indexes 0 to 12. The InvoiceHeaderLocator
// constructor steps through consecutive ids, so a changed order or a gap would give sub-fields the
// wrong default names.
constexpr ResString kStrings[] = {
    {101, L"Invoice Header Locator"},
    {102, L"Locates the header data on unknown invoices"},
    {131, L"No Order Number Locator defined!"},
    {132, L"No Amount Locator defined!"},
    {133, L"No Date Locator defined!"},
    {135, L"No Invoice Number Locator defined!"},
    {136, L"Order Number"},
    {137, L"Order Date"},
    {138, L"Invoice Number"},
    {139, L"Invoice Date"},
    {140, L"Total"},
    {141, L"Net Value 1"},
    {142, L"Tax Amount 1"},
    {143, L"Tax Rate 1"},
    {144, L"Net Value 0"},
    {145, L"Net Value 2"},
    {146, L"Tax Amount 2"},
    {147, L"Tax Rate 2"},
    {148, L"Currency"},
};

TARN_MODULE_STRINGS(gStrings, kStrings);
// constinit guarantees static initialisation, so the object is ready before any dynamic
// initialiser runs.
constinit MethodTexts gTexts(gStrings, L"Invoice Headers", InvHeaderLocText::kDisplayName,
                             InvHeaderLocText::kDescription, MethodTexts::kReadWhenAsked);

// Loading attaches only the strings; registering the factory is left to a call of
// RegisterInvHeaderLoc.
TARN_LIBRARY_MODULE([] { gStrings.Attach(); }, UnregisterInvHeaderLoc, [] { gStrings.Detach(); });

}  // namespace

// Gives the other sources access to the table, which has internal linkage here. They read default
// field names and validation messages through it.
ModuleStrings& InvHeaderLocStrings() { return gStrings; }

}  // namespace detail

namespace {
using detail::Counted;
}  // namespace

TARN_METHOD_TEXT_MEMBERS(InvoiceHeaderLocator, InvHeaderLocFactory, detail::gTexts);

// The nothrow form yields null instead of std::bad_alloc, so a failed allocation is passed on to
// Counted.
InvHeaderLocFactory* InvHeaderLocFactory::Create() { return Counted(new (std::nothrow) InvHeaderLocFactory()); }
InvHeaderLocFactory::~InvHeaderLocFactory() = default;
ExtractionMethod* InvHeaderLocFactory::CreateExtractionMethod() const { return InvoiceHeaderLocator::Create(); }

void RegisterInvHeaderLoc() { detail::RegisterFactory<InvHeaderLocFactory>(); }
void UnregisterInvHeaderLoc() { detail::UnregisterFactory<InvHeaderLocFactory>(); }

// Configuration objects ---------------------------------------------------------

InvHeaderLocKeyword* InvHeaderLocKeyword::Create() { return Counted(new (std::nothrow) InvHeaderLocKeyword()); }
// The caller owns one reference and must release it, even after handing the keyword to a list.
InvHeaderLocKeyword* InvHeaderLocKeyword::Create(const std::wstring& keyword) {
  InvHeaderLocKeyword* k = Create();
  k->SetKeyword(keyword);
  return k;
}
int32_t InvHeaderLocKeyword::AddRefCount() { return ++m_refCount; }
// The count is kept in a local because the member is gone once the object deletes itself. The
// return value is the number of references left.
int32_t InvHeaderLocKeyword::Release() {
  const int32_t left = --m_refCount;
  if (left <= 0) delete this;
  return left;
}

KeywordList* KeywordList::Create() { return Counted(new (std::nothrow) KeywordList()); }
KeywordList::~KeywordList() { Clear(); }
int32_t KeywordList::AddRefCount() { return ++m_refCount; }
int32_t KeywordList::Release() {
  const int32_t left = --m_refCount;
  if (left <= 0) delete this;
  return left;
}

// Takes a reference of its own. After Create and Add there are two, and the caller's Release
// leaves the list's one.
void KeywordList::Add(InvHeaderLocKeyword* keyword) {
  if (keyword == nullptr) throw BaseException(ErrorId::kMissingObject);
  keyword->AddRefCount();
  m_keywords.push_back(keyword);
}

// Returns a borrowed pointer. Call AddRefCount on it if it must outlive Remove or Clear.
InvHeaderLocKeyword* KeywordList::GetKeyword(unsigned int index) const {
  if (index >= m_keywords.size()) throw OutOfBoundsException(8, int32_t(index), int32_t(m_keywords.size()));
  return m_keywords[index];
}

void KeywordList::Remove(unsigned int index) {
  if (index >= m_keywords.size()) throw OutOfBoundsException(8, int32_t(index), int32_t(m_keywords.size()));
  // Erasing drops only the pointer, so the list's reference is given back first.
  m_keywords[index]->Release();
  m_keywords.erase(m_keywords.begin() + index);
}

void KeywordList::Clear() {
  for (InvHeaderLocKeyword* k : m_keywords) k->Release();
  m_keywords.clear();
}

Currency* Currency::Create() { return Counted(new (std::nothrow) Currency()); }
// The result carries one reference, which AddCurrency hands to the locator's list without raising
// the count.
Currency* Currency::Create(std::wstring abbreviation, std::wstring result) {
  Currency* c = Create();
  c->SetAbbreviation(abbreviation);
  c->SetResult(result);
  return c;
}
int32_t Currency::AddRefCount() { return ++m_refCount; }
// Deletes the object with the last reference, for example when the locator drops the currency from
// its list.
int32_t Currency::Release() {
  const int32_t left = --m_refCount;
  if (left <= 0) delete this;
  return left;
}

}  // namespace Tarn
