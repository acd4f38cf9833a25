// Windows-style paths to native paths and back.
#include "tarn/platform/Path.h"

#include <sys/stat.h>

#include <vector>

#include "internal/NativeEnvironment.h"
#include "tarn/platform/Text.h"

namespace tarn::platform {
namespace {

// Maps each drive letter, and UNC names, to a native folder, and turns native paths back into
// drive form. DriveRoot finds the folder of drive C from the environment or the temp folder; the
// other drives and the UNC folder are placed beside it. ToNativePath picks a root and lets
// BelowRoot resolve the rest under it, while FromNativePath compares a path with the same roots.
// The environment is read on each call, so a path converts back correctly only if those variables
// stay the same.
constexpr std::string_view kDriveRootVariable = "TARN_DRIVE_ROOT";
constexpr std::string_view kTempVariable = "TMPDIR";
constexpr std::string_view kDefaultTemp = "/tmp";
constexpr std::string_view kDriveFolderPrefix = "drive_";
constexpr std::string_view kUncFolder = "unc";
constexpr std::wstring_view kLongPathPrefix = L"\\\\?\\";
constexpr std::wstring_view kLongUncPrefix = L"UNC\\";

bool IsLetter(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }

char LowerLetter(wchar_t c) {
  return static_cast<char>(c >= L'A' && c <= L'Z' ? c - L'A' + L'a' : c);
}

// A lone "/" is kept, since removing it would leave an empty path.
std::string WithoutFinalSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// The part of a native path before its last "/": "" for "/x" (so that
// appending "/name" gives "/name"), "." for a bare relative "x".
std::string ParentOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// Puts the elements of `rest` (slash-separated) below `root`, resolving
// "." and ".." in the text without climbing above the root. A final
// separator in `rest` is kept.
std::string BelowRoot(const std::string& root, std::wstring_view rest) {
  std::vector<std::wstring_view> parts;
  size_t pos = 0;
  // The bound includes rest.size(), so an empty rest makes one pass with an empty part, which is
  // skipped.
  while (pos <= rest.size()) {
    size_t end = rest.find(L'/', pos);
    if (end == std::wstring_view::npos) end = rest.size();
    const std::wstring_view part = rest.substr(pos, end - pos);
    if (part == L"..") {
      // At the root ".." is dropped: "a/../../b" gives "b".
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != L".") {
      parts.push_back(part);
    }
    pos = end + 1;
  }
  std::string out = root;
  for (std::wstring_view part : parts) {
    if (out.empty() || out.back() != '/') out.push_back('/');
    out += ToUtf8(part);
  }
  if (!parts.empty() && !rest.empty() && rest.back() == L'/') out.push_back('/');
  if (out.empty()) out = "/";
  return out;
}

}  // namespace

std::string NativeTempFolder() {
  const std::optional<std::string> tmp = detail::NativeGetEnv(kTempVariable);
  // A relative value is ignored, as it would make the drive folders depend on the current folder.
  if (tmp && !tmp->empty() && tmp->front() == '/') return WithoutFinalSlashes(*tmp);
  return std::string(kDefaultTemp);
}

std::string DriveRoot(wchar_t drive_letter) {
  if (!IsLetter(drive_letter)) return {};
  std::string c_root;
  const std::optional<std::string> configured = detail::NativeGetEnv(kDriveRootVariable);
  if (configured && !configured->empty()) {
    c_root = WithoutFinalSlashes(*configured);
  } else {
    c_root = NativeTempFolder() + "/" + std::string(kDriveFolderPrefix) + "c";
  }
  const char letter = LowerLetter(drive_letter);
  if (letter == 'c') return c_root;
  // If drive C is set to "/srv/c", drive D is "/srv/drive_d"; the configured name of C does not
  // affect the others.
  return ParentOf(c_root) + "/" + std::string(kDriveFolderPrefix) + letter;
}

std::string ToNativePath(std::wstring_view windows_path) {
  std::wstring_view path = windows_path;
  bool long_unc = false;
  if (path.substr(0, kLongPathPrefix.size()) == kLongPathPrefix) {
    path.remove_prefix(kLongPathPrefix.size());
    if (path.substr(0, kLongUncPrefix.size()) == kLongUncPrefix) {
      path.remove_prefix(kLongUncPrefix.size());
      long_unc = true;
    }
  }
  // Noted before the slashes are changed: "\x" lies on drive C, while "/x" is already native and
  // passes through.
  const bool starts_with_backslash = !path.empty() && path.front() == L'\\';
  std::wstring slashed(path);
  for (wchar_t& c : slashed) {
    if (c == L'\\') c = L'/';
  }
  const std::wstring_view s = slashed;

  // "C:x" and "C:\x" give the same file, as no current folder is kept per drive.
  if (s.size() >= 2 && IsLetter(s[0]) && s[1] == L':') return BelowRoot(DriveRoot(s[0]), s.substr(2));
  if (long_unc || s.substr(0, 2) == L"//") {
    const std::string unc_root = ParentOf(DriveRoot(L'c')) + "/" + std::string(kUncFolder);
    // The long form has already lost its prefix, so only the plain form still has two slashes to
    // drop.
    return BelowRoot(unc_root, long_unc ? s : s.substr(2));
  }
  if (starts_with_backslash) return BelowRoot(DriveRoot(L'c'), s);
  return ToUtf8(s);
}

std::wstring FromNativePath(const std::string& native_path) {
  // The character after the root must be "/" or the end, so "/tmp/drive_cx" is not inside
  // "/tmp/drive_c".
  const auto inside = [&](const std::string& root) {
    return !root.empty() && native_path.compare(0, root.size(), root) == 0 &&
           (native_path.size() == root.size() || native_path[root.size()] == '/');
  };
  const auto drive_form = [&](wchar_t letter, const std::string& root) {
    std::wstring out;
    out.push_back(static_cast<wchar_t>(letter));
    out += L":\\";
    std::wstring rest = FromUtf8(std::string_view(native_path).substr(root.size()));
    for (wchar_t& c : rest) {
      if (c == L'/') c = L'\\';
    }
    // The drive form already ends in a backslash, so the leading one of the rest is dropped.
    out += rest.empty() || rest.front() != L'\\' ? rest : rest.substr(1);
    return out;
  };
  const std::string c_root = DriveRoot(L'c');
  // When drive C is "/" itself, its paths are not rewritten to "C:\".
  if (c_root != "/" && inside(c_root)) return drive_form(L'C', c_root);
  const std::string parent = ParentOf(c_root);
  const std::string prefix = parent + "/" + std::string(kDriveFolderPrefix);
  if (native_path.compare(0, prefix.size(), prefix) == 0 && native_path.size() > prefix.size()) {
    const char letter = native_path[prefix.size()];
    // Drive C was tested above under its own root. The inside check keeps a folder such as
    // "drive_data" from being taken for drive D.
    if (letter >= 'a' && letter <= 'z' && letter != 'c' && inside(prefix + letter))
      return drive_form(static_cast<wchar_t>(letter - 'a' + 'A'), prefix + letter);
  }
  return FromUtf8(native_path);
}

}  // namespace tarn::platform

BOOL PathFileExistsW(LPCWSTR path) {
  if (path == nullptr || *path == L'\0') return FALSE;
  struct stat info;
  return stat(tarn::platform::ToNativePath(path).c_str(), &info) == 0 ? TRUE : FALSE;
}

BOOL PathRemoveFileSpecW(LPWSTR path) {
  if (path == nullptr || *path == L'\0') return FALSE;
  const std::wstring_view p(path);
  const auto is_separator = [](wchar_t c) { return c == L'\\' || c == L'/'; };
  // The root stays: "X:", "X:\" or a leading separator.
  size_t root = 0;
  if (p.size() >= 2 && p[1] == L':') {
    root = (p.size() >= 3 && is_separator(p[2])) ? 3 : 2;
  } else if (is_separator(p[0])) {
    root = 1;
  }
  const size_t separator = p.find_last_of(L"\\/");
  size_t keep;
  // For "C:\file" the separator at 2 lies within the root of 3, so "C:\" is kept. "C:\" alone has
  // nothing to remove and gives FALSE, while a bare "file" becomes empty and gives TRUE.
  if (separator == std::wstring_view::npos || separator < root) {
    if (p.size() <= root) return FALSE;
    keep = root;
  } else {
    keep = separator;
  }
  // Cuts the caller's buffer in place; the text never grows.
  path[keep] = L'\0';
  return TRUE;
}
