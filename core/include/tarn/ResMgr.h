// ResMgr: the resource manager through which a component fetches the texts
// it shows to users from its own string table.
//
// A component registers its table once, keyed by its module handle
// (RegisterStringTable, on the first use of its texts: a table of constant
// data needs no initialiser of its own), keeps one process-wide ResMgr and
// calls Init with the same handle; its detach step removes the table again
// (UnregisterStringTable), so that an unloaded library leaves none behind. GetString(id) answers the text of that id, or an
// empty text for an id the table does not hold. The form with three texts
// inserts them in order for the "%s" markers of the message ("%1" to "%3"
// name one of them directly, "%%" is a percent sign); a null text inserts
// nothing. Inserted texts are never read as formats themselves.
#pragma once

#include <cstddef>
#include <string>

#include "tarn/platform/Export.h"
#include "tarn/platform/Types.h"

namespace Tarn {

// One entry of a component's string table.
struct ResString {
  unsigned int id;
  const wchar_t* text;
};

class TARN_EXPORT ResMgr {
 public:
  static constexpr size_t kLanguageLength = 16;

  ResMgr();
  ResMgr(const ResMgr&) = default;
  ResMgr& operator=(const ResMgr&) = default;
  ~ResMgr();

  // Binds the manager to the module's string table. The flag (true for a
  // component that keeps its resources apart from its code) does not change
  // where texts are found here.
  void Init(HINSTANCE module, bool separateResources);
  void Init(HINSTANCE module);
  HINSTANCE GetResourceHandle() const { return m_module; }

  std::wstring GetString(unsigned int id) const;
  std::wstring GetString(unsigned int id, const wchar_t* first, const wchar_t* second,
                         const wchar_t* third) const;

  // The language of the texts, "en" by default.
  const wchar_t* GetLanguage() const { return m_language; }

  // Registers (or replaces) the string table of a module. The table must
  // stay valid while registered; it is not copied.
  static void RegisterStringTable(HINSTANCE module, const ResString* strings, size_t count);
  static void UnregisterStringTable(HINSTANCE module);

 private:
  HINSTANCE m_module = nullptr;
  int32_t m_separateResources = 0;
  wchar_t m_language[kLanguageLength];
};

}  // namespace Tarn
