// Plain-word reasons for files that cannot be read or written (see
// FileProblems.h).
#include "tarn/tools/FileProblems.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace tarn::tools {
namespace {

namespace fs = std::filesystem;

// The system's text for an errno value, starting in lower case as the rest
// of a message does ("Permission denied" -> "permission denied").
std::string ErrnoText(int code) {
  // The code is passed in rather than read from errno here, so that MakeFolder can use it for the
  // value of an error_code.
  std::string text = std::strerror(code);
  // Only the letters A to Z are changed; a text that starts with any other byte stays as it is.
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] - 'A' + 'a');
  return text;
}

// The folder a file lies in ("." for a bare file name).
fs::path FolderOf(const fs::path& file) {
  // "a.txt" has an empty parent, which exists and access would report as missing; "." stands for
  // the same folder and can be checked.
  const fs::path parent = file.parent_path();
  return parent.empty() ? fs::path(".") : parent;
}

// The highest folder above the path that does not exist, or empty when the
// path's own folder is there.
fs::path FirstMissingFolder(const fs::path& path) {
  std::error_code error;
  fs::path missing;
  // Climbs from the path's folder until one exists and keeps the last missing one. For
  // "out/x/y/a.png" with only "out" there, it passes "out/x/y" and "out/x" and answers "out/x". A
  // relative path ends the climb with an empty parent.
  for (fs::path folder = path.parent_path(); !folder.empty() && !fs::exists(folder, error);
       folder = folder.parent_path()) {
    missing = folder;
    // A root is its own parent, so without this a root reported as missing would keep the loop
    // running for ever.
    if (folder == folder.parent_path()) break;
  }
  return missing;
}

}  // namespace

std::string WhyUnreadable(const std::string& path) {
  std::error_code error;
  // status follows links, so a link whose target is gone counts as missing; with the error_code it
  // reports failures without throwing.
  const fs::file_status status = fs::status(path, error);
  if (!fs::exists(status)) {
    const fs::path missing = FirstMissingFolder(path);
    return missing.empty() ? "no such file or folder" : "the folder " + missing.string() + " does not exist";
  }
  // Asked before the test for a regular file, which a folder would fail as well, with a vaguer
  // reason.
  if (fs::is_directory(status)) return "is a folder, not a file";
  if (!fs::is_regular_file(status)) return "is not a regular file";
  // errno is valid only straight after the failed access, so no other call may come between.
  if (::access(path.c_str(), R_OK) != 0) return ErrnoText(errno);
  return "";
}

std::string WhyUnwritable(const std::string& path) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (fs::is_directory(status)) return "is a folder, not a file";
  const fs::path folder = FolderOf(path);
  if (!fs::exists(folder, error)) {
    const fs::path missing = FirstMissingFolder(path);
    // For a bare file name FirstMissingFolder has no folder to look at and answers empty; the
    // folder itself is named then.
    return "the folder " + (missing.empty() ? folder : missing).string() + " does not exist";
  }
  // Catches a path such as "a.txt/b" where "a.txt" is a file.
  if (!fs::is_directory(folder, error)) return folder.string() + " is not a folder";
  // Replacing a file needs write permission on the file, making a new one needs it on the folder;
  // only one of these two checks applies to a path.
  if (fs::exists(status) && ::access(path.c_str(), W_OK) != 0) return ErrnoText(errno);
  if (!fs::exists(status) && ::access(folder.c_str(), W_OK) != 0) return ErrnoText(errno);
  return "";
}

std::string UnreadableMessage(const std::string& path, const std::string& contentReason) {
  const std::string why = WhyUnreadable(path);
  return path + ": cannot be read: " + (why.empty() ? contentReason : why);
}

std::string NotAnImageMessage(const std::string& path) {
  return UnreadableMessage(path, "not an image file (TIFF, PNG, JPEG or BMP)");
}

namespace {

std::string DamagedReason(const std::string& detail) {
  return detail.empty() ? "the file is damaged" : "the file is damaged (" + detail + ")";
}

}  // namespace

std::string DamagedFileMessage(const std::string& path, const std::string& detail) {
  return UnreadableMessage(path, DamagedReason(detail));
}

std::string UnreadablePageMessage(const std::string& path, int page, const std::string& reason) {
  const std::string why = WhyUnreadable(path);
  // When the whole file is out of reach, the page number would mislead and is left out.
  if (!why.empty()) return path + ": cannot be read: " + why;
  return path + ": page " + std::to_string(page) + " cannot be read: " + reason;
}

std::string DamagedPageMessage(const std::string& path, int page, const std::string& detail) {
  return UnreadablePageMessage(path, page, DamagedReason(detail));
}

std::string WhyNotAFolder(const std::string& path) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (!fs::exists(status)) {
    const fs::path missing = FirstMissingFolder(path);
    return missing.empty() ? "no such folder" : "the folder " + missing.string() + " does not exist";
  }
  if (!fs::is_directory(status)) return "is a file, not a folder";
  // Listing a folder needs read permission, reaching the entries in it needs search permission.
  if (::access(path.c_str(), R_OK | X_OK) != 0) return ErrnoText(errno);
  return "";
}

std::string UnwritableMessage(const std::string& path, const std::string& otherReason) {
  const std::string why = WhyUnwritable(path);
  return path + ": cannot be written: " + (why.empty() ? otherReason : why);
}

std::string ExistingResult(const std::string& path, bool overwrite) {
  std::error_code error;
  // symlink_status looks at the link itself, so even a link without a target counts as an earlier
  // result and is kept.
  if (overwrite || !fs::exists(fs::symlink_status(path, error))) return "";
  return path + " exists already (--overwrite replaces it)";
}

std::string InputAsResult(const std::string& path, const std::string& name) {
  return path + " is an input and is kept (choose another " + name + ")";
}

std::string ResultFileProblem(const std::string& path, bool overwrite) {
  // Comes first, so an existing file without --overwrite is reported as such even when it could
  // not be written either.
  const std::string existing = ExistingResult(path, overwrite);
  if (!existing.empty()) return existing;
  const std::string why = WhyUnwritable(path);
  return why.empty() ? why : path + ": cannot be written: " + why;
}

std::string MakeFolder(const std::string& path) {
  std::error_code error;
  if (fs::is_directory(path, error)) return "";
  if (fs::exists(path, error)) return "cannot make the folder " + path + ": a file of that name is there";
  // create_directories answers false when it made nothing new, also without an error; the second
  // look counts a folder that is there by now as success.
  if (fs::create_directories(path, error) || fs::is_directory(path)) return "";
  // The reason comes from the error_code that create_directories filled, not from errno.
  return "cannot make the folder " + path + ": " + ErrnoText(error.value());
}

}  // namespace tarn::tools
