// Failure lines for the system's exceptions (see FailureText.h).
#include "tarn/tools/FailureText.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "tarn/Image.h"
#include "tarn/platform/Path.h"
#include "tarn/platform/Text.h"
#include "tarn/tools/FileProblems.h"

namespace tarn::tools {
namespace {

// "(File error 2004)" or "(File error 2004: text)": the system's id stays
// in the line, so that a message can still be looked up by it.
std::string SystemPart(const Tarn::BaseException& failure) {
  // The text starts with a blank, so callers append it directly to a finished line.
  std::string part = " (File error " + std::to_string(failure.GetErrorId());
  if (!failure.GetMessageText().empty()) part += ": " + tarn::platform::ToUtf8(failure.GetMessageText());
  return part + ")";
}

bool IsReadError(int32_t id) { return id == Tarn::ErrorId::kStreamRead; }

bool IsWriteError(int32_t id) {
  return id == Tarn::ErrorId::kStreamWrite || id == Tarn::ErrorId::kFileCreate ||
         id == Tarn::ErrorId::kDictionaryWrite;
}

std::string ImagePart(const Tarn::BaseException& failure) {
  return " (Image error " + std::to_string(failure.GetErrorId()) + ")";
}

// The image loader names a file it cannot read as "cannot read PATH", with
// the path in the system's form.
constexpr std::wstring_view kCannotRead = L"cannot read ";

// compare cuts its range to the text's length, so a text shorter than the start is simply unequal
// and nothing is thrown.
bool StartsWith(const std::wstring& text, std::wstring_view start) { return text.compare(0, start.size(), start) == 0; }

// The path of a write error can be a folder, for which UnwritableMessage would only say that it is
// a folder; here the folder's own write permission gives the reason.
std::string WriteFailure(const std::string& path) {
  std::error_code error;
  if (!std::filesystem::is_directory(path, error)) return UnwritableMessage(path, "the write failed");
  const bool writable = ::access(path.c_str(), W_OK) == 0;
  return path + ": cannot be written into: " + (writable ? std::string("the write failed") : std::strerror(errno));
}

}  // namespace

std::string ShownPath(const std::wstring& path) { return tarn::platform::ToNativePath(path); }

// The cases run from the file system's reason to the loader's: a damaged file is only reported
// once the path is known to be a readable file.
std::string ImageFailureText(const std::string& path, const Tarn::BaseException& failure, int page) {
  const std::wstring& text = failure.GetMessageText();
  std::string line;
  if (!WhyUnreadable(path).empty() || StartsWith(text, kCannotRead)) {
    // UnreadableMessage asks WhyUnreadable again and prefers its answer, so these words appear
    // only when the file looks readable but the loader still could not read it.
    line = UnreadableMessage(path, "it cannot be read to its end");
  } else if (failure.GetErrorId() == Tarn::Image::kErrorUnsupported && StartsWith(text, L"not an image file")) {
    line = NotAnImageMessage(path);
  } else if (failure.GetErrorId() == Tarn::Image::kErrorFile) {
    const std::string detail = tarn::platform::ToUtf8(text);
    // Page 0, the default, speaks of the whole file.
    line = page > 0 ? DamagedPageMessage(path, page, detail) : DamagedFileMessage(path, detail);
  } else {
    // What is left, such as an unsupported kind of image, keeps the loader's own text as the
    // reason.
    line = UnreadableMessage(path, tarn::platform::ToUtf8(text));
  }
  return line + ImagePart(failure);
}

std::string FailureText(const Tarn::BaseException& failure) {
  // This exception's path is taken from its text, by cutting off the fixed start; what remains is
  // in the system's form and goes through ShownPath.
  if (dynamic_cast<const Tarn::ImageException*>(&failure) != nullptr &&
      failure.GetErrorId() == Tarn::Image::kErrorFile && StartsWith(failure.GetMessageText(), kCannotRead))
    return ImageFailureText(ShownPath(failure.GetMessageText().substr(kCannotRead.size())), failure);
  // The pointer cast gives null for other classes, which then fall through to their own
  // description at the end.
  const auto* file = dynamic_cast<const Tarn::FileIOException*>(&failure);
  if (file != nullptr && !file->GetPathname().empty()) {
    const std::string path = ShownPath(file->GetPathname());
    if (IsReadError(failure.GetErrorId()))
      return UnreadableMessage(path, "its content is not what its reader expects") + SystemPart(failure);
    if (IsWriteError(failure.GetErrorId())) return WriteFailure(path) + SystemPart(failure);
  }
  // File errors without a path, or with an id that is neither a read nor a write error, end here
  // too.
  return tarn::platform::ToUtf8(failure.GetErrorDescription());
}

}  // namespace tarn::tools
