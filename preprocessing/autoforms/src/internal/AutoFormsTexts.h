// The texts of the TarnAutoFrm module: its string table, bound to the
// host's resource manager when the library is loaded, and the method's
// name, display name and description.
#pragma once

#include <string>

namespace Tarn::AutoFormsTexts {

constexpr unsigned int kDisplayName = 101;
constexpr unsigned int kDescription = 102;

// Registers the string table and binds the module's resource manager.
void Attach();
// Fills the display name and description from the string table; the first
// method object does so, as the host's tools expect them empty before.
void FillOnFirstMethod();

const std::wstring& Name();
const std::wstring& DisplayName();
const std::wstring& Description();

}  // namespace Tarn::AutoFormsTexts
