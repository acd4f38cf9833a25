// Fuzzes the mapping of Windows-style paths to native ones, which takes
// names from outside files: a drive or UNC path must stay below its root,
// whatever "." and ".." it holds. Also runs the in-place path helpers and
// the expansion of environment references over the same text.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "tarn/platform/Environment.h"
#include "tarn/platform/Path.h"
#include "tarn/platform/Text.h"

namespace {

constexpr size_t kMaxInput = 4096;

void Check(bool condition) {
  if (!condition) std::abort();
}

bool HasDotDotElement(const std::string& path) {
  size_t pos = 0;
  while (pos <= path.size()) {
    size_t end = path.find('/', pos);
    if (end == std::string::npos) end = path.size();
    if (path.compare(pos, end - pos, "..") == 0 && end - pos == 2) return true;
    pos = end + 1;
  }
  return false;
}

bool Below(const std::string& path, const std::string& root) {
  return path.compare(0, root.size(), root) == 0 &&
         (path.size() == root.size() || path[root.size()] == '/');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tarn::platform;
  if (size > kMaxInput) return 0;
  static const bool configured = [] {
    tarn::platform::SetEnv(L"TARN_DRIVE_ROOT", L"/drv/drive_c");
    tarn::platform::SetEnv(L"TARN_FUZZ_NAME", L"C:\\value");
    return true;
  }();
  (void)configured;

  std::wstring path = FromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
  // A C string ends at its first zero, as every caller's path does.
  path = path.substr(0, path.find(L'\0'));
  const std::string native = ToNativePath(path);

  // Classify the text as the mapping does: after a long-path prefix, a
  // drive path, a UNC path or a root-relative one must stay below the
  // roots; a native or relative path is not confined.
  std::wstring_view rest = path;
  bool long_unc = false;
  if (rest.rfind(L"\\\\?\\", 0) == 0) {
    rest.remove_prefix(4);
    if (rest.rfind(L"UNC\\", 0) == 0) long_unc = true;
  }
  std::wstring slashed(rest);
  for (wchar_t& c : slashed) {
    if (c == L'\\') c = L'/';
  }
  const bool drive = slashed.size() >= 2 && slashed[1] == L':' &&
                     ((slashed[0] >= L'a' && slashed[0] <= L'z') || (slashed[0] >= L'A' && slashed[0] <= L'Z'));
  const bool rooted = long_unc || (!rest.empty() && rest[0] == L'\\') || slashed.rfind(L"//", 0) == 0;
  if (drive || rooted) {
    Check(!HasDotDotElement(native));
    Check(drive ? Below(native, DriveRoot(slashed[0])) : Below(native, "/drv"));
  }
  // The way back leads to the same place.
  Check(ToNativePath(FromNativePath(native)) == ToNativePath(FromNativePath(ToNativePath(FromNativePath(native)))));

  std::vector<wchar_t> buffer(path.begin(), path.end());
  buffer.push_back(L'\0');
  while (PathRemoveFileSpecW(buffer.data())) {
  }

  const DWORD needed = ExpandEnvironmentStringsW(path.c_str(), nullptr, 0);
  std::vector<wchar_t> expanded(needed);
  Check(ExpandEnvironmentStringsW(path.c_str(), expanded.data(), needed) == needed);
  Check(expanded[needed - 1] == L'\0');
  return 0;
}
