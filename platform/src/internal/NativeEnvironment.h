// The process environment as UTF-8 bytes, under the one lock that every
// platform function touching it takes. Internal to the platform library.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarn::platform::detail {

// The value of the variable; an exact name match wins, otherwise the first
// variable whose name equals `name` ignoring ASCII case.
std::optional<std::string> NativeGetEnv(std::string_view name);
// Sets the variable, after removing every other spelling of its name.
// False when the C library refuses the name.
bool NativeSetEnv(std::string_view name, std::string_view value);
// Removes every spelling of the name.
void NativeUnsetEnv(std::string_view name);

}  // namespace tarn::platform::detail
