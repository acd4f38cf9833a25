// ModuleStrings: a library's string table, registered with the resource
// manager (ResMgr.h) under the library's own module handle, and the texts
// the library keeps made from it.
//
// A library declares one, at namespace scope, with TARN_MODULE_STRINGS:
//
//   constexpr ResString kStrings[] = {{101, L"Address Evaluator"}, ...};
//   TARN_MODULE_STRINGS(g_strings, kStrings);
//
// The object is constant-initialised (the macro says `constinit`, so a
// table that would need a constructor does not compile) and its destructor
// does nothing, so it is there before any of the library's code runs and
// after all of it: the library's attach and detach steps (LibraryModule.h)
// may use it whatever the order of the library's other objects.
// - Attach registers the table under the module that holds the object and
//   binds a manager to it; the library's attach step calls it. Any use
//   before that, or after a Detach, attaches first.
// - Get answers a text of the table (with up to three inserted texts, as
//   ResMgr::GetString does).
// - Cached, Kept and Slot hand out texts the library shows for as long as
//   it is loaded (a method's name, display name and description): each is
//   made on first use into the caller's slot, a plain pointer, so that no
//   destructor of the library runs in an order of its own.
// - Detach gives back the kept texts and the manager and takes the table
//   back from the resource manager, so that an unloaded library leaves
//   nothing registered; the library's detach step calls it after the
//   factories that answer those texts are removed.
// Thread safety: the first uses may come from any thread; Detach runs when
// nothing of the library is in use any more. Cost: one lookup of the
// module at attach; Get is a ResMgr lookup.
#pragma once

#include <cstddef>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "tarn/ResMgr.h"
#include "tarn/platform/Export.h"
#include "tarn/platform/Types.h"

namespace Tarn {

class TARN_EXPORT ModuleStrings {
 public:
  constexpr ModuleStrings(const ResString* table, size_t count) : m_table(table), m_count(count) {}
  ModuleStrings(const ModuleStrings&) = delete;
  ModuleStrings& operator=(const ModuleStrings&) = delete;

  void Attach();
  void Detach();
  // The manager bound to the table (attached first when it is not).
  const ResMgr& Manager();
  // The module the table is registered under; null while it is not.
  HINSTANCE Module();

  std::wstring Get(unsigned int id);
  std::wstring Get(unsigned int id, const wchar_t* first, const wchar_t* second = nullptr,
                   const wchar_t* third = nullptr);

  // The text of the id, read once and then kept for every caller.
  const std::wstring& Cached(std::wstring*& slot, unsigned int id);
  // A fixed text, kept as a string for every caller.
  const std::wstring& Kept(std::wstring*& slot, const wchar_t* text);
  // A kept text that starts empty and that the library fills itself.
  std::wstring& Slot(std::wstring*& slot);

 private:
  void AttachLocked();
  std::wstring& Keep(std::wstring*& slot, std::wstring text);

  std::mutex m_mutex;
  const ResString* m_table;
  size_t m_count;
  HINSTANCE m_module = nullptr;
  ResMgr* m_manager = nullptr;
  std::vector<std::wstring**>* m_kept = nullptr;  // the slots Detach empties
};

// The three texts an extraction method and its factory answer: the fixed
// method name, and the display name and description from the string table.
// Those two are read either when first asked for (kReadWhenAsked), or by
// Fill, which the first method made calls, so that they stay empty until a
// method exists (kFilledByFirstMethod), as the host's tools of some
// plug-ins expect. Declared beside the library's ModuleStrings and
// constant-initialised as it is; its texts are the strings' kept texts,
// given back by their Detach.
class TARN_EXPORT MethodTexts {
 public:
  enum Reading { kReadWhenAsked, kFilledByFirstMethod };

  constexpr MethodTexts(ModuleStrings& strings, const wchar_t* name, unsigned int displayNameId,
                        unsigned int descriptionId, Reading reading)
      : m_strings(strings),
        m_nameText(name),
        m_displayNameId(displayNameId),
        m_descriptionId(descriptionId),
        m_reading(reading) {}
  MethodTexts(const MethodTexts&) = delete;
  MethodTexts& operator=(const MethodTexts&) = delete;

  // The library's attach step: attaches the strings and makes the fixed
  // name (and the two empty texts that Fill fills), so that they outlive
  // the detach step's removal of the factory that answers them.
  void Attach();
  // Reads the display name and the description once (kFilledByFirstMethod).
  void Fill();

  const std::wstring& Name();
  const std::wstring& DisplayName();
  const std::wstring& Description();

 private:
  const std::wstring& Text(std::wstring*& slot, unsigned int id);

  ModuleStrings& m_strings;
  const wchar_t* m_nameText;
  unsigned int m_displayNameId;
  unsigned int m_descriptionId;
  Reading m_reading;
  std::wstring* m_name = nullptr;
  std::wstring* m_displayName = nullptr;
  std::wstring* m_description = nullptr;
};

}  // namespace Tarn

// Declares the library's string table object `name` over the constant
// array `table`.
#define TARN_MODULE_STRINGS(name, table) constinit ::Tarn::ModuleStrings name(table, std::size(table))

// Defines the text members of an extraction method `Method` and of its
// factory `Factory` from the MethodTexts `texts`: the method's static
// GetMethodName and its GetName, GetDisplayName and GetDescription, and the
// factory's GetName (the method name), GetDisplayName and GetDescription.
// Written once in the library's module file, inside its namespace.
#define TARN_METHOD_TEXT_MEMBERS(Method, Factory, texts)                                  \
  const std::wstring& Method::GetMethodName() { return (texts).Name(); }                  \
  const std::wstring& Method::GetName() { return GetMethodName(); }                       \
  const std::wstring& Method::GetDisplayName() { return (texts).DisplayName(); }          \
  const std::wstring& Method::GetDescription() { return (texts).Description(); }          \
  const std::wstring& Factory::GetName() const { return Method::GetMethodName(); }        \
  const std::wstring& Factory::GetDisplayName() const { return (texts).DisplayName(); }   \
  const std::wstring& Factory::GetDescription() const { return (texts).Description(); }   \
  static_assert(true, "")

// Defines the functions `strings` and `texts` of a library with one
// extraction method: its string table over the constant array `table` and
// the method's texts (the fixed `name`, the display name and description of
// the given ids, read as `reading` says). Written once at namespace scope
// of the library's resources file; the objects are file-local.
#define TARN_MODULE_METHOD_TEXTS(strings, texts, table, name, displayNameId, descriptionId, reading)        \
  namespace {                                                                                               \
  TARN_MODULE_STRINGS(g_moduleStrings, table);                                                              \
  constinit ::Tarn::MethodTexts g_methodTexts(g_moduleStrings, name, displayNameId, descriptionId,          \
                                              ::Tarn::MethodTexts::reading);                                \
  }                                                                                                         \
  ::Tarn::ModuleStrings& strings() { return g_moduleStrings; }                                             \
  ::Tarn::MethodTexts& texts() { return g_methodTexts; }                                                    \
  static_assert(true, "")

// Declares, in a library's own texts header, the two functions that
// TARN_MODULE_METHOD_TEXTS defines (`<Prefix>Strings`, `<Prefix>Texts`) and
// the short forms its code reads them by: `<Prefix>String(id)`,
// `<Prefix>MethodName()`, `<Prefix>DisplayName()`, `<Prefix>Description()`,
// and `fill()`, which fills the display name and description once.
#define TARN_MODULE_METHOD_TEXT_ACCESSORS(Prefix, fill)                                                     \
  ::Tarn::ModuleStrings& Prefix##Strings();                                                                 \
  ::Tarn::MethodTexts& Prefix##Texts();                                                                     \
  inline std::wstring Prefix##String(unsigned int id) { return Prefix##Strings().Get(id); }                 \
  inline const std::wstring& Prefix##MethodName() { return Prefix##Texts().Name(); }                        \
  inline const std::wstring& Prefix##DisplayName() { return Prefix##Texts().DisplayName(); }                \
  inline const std::wstring& Prefix##Description() { return Prefix##Texts().Description(); }                \
  inline void fill() { Prefix##Texts().Fill(); }                                                            \
  static_assert(true, "")
