// PDF bytes through TarnPDFDoc over the stand-in PDF library: load, measure
// the first and last page, a small image of the first, and its words. A
// malformed file must give a PDFDocumentException (1106 or 1107 while
// loading), never a crash.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tarn/Exceptions.h"
#include "tarn/Image.h"
#include "tarn/PDFDocument.h"
#include "tarn/PDFDocumentException.h"
#include "tarn/PDFWord.h"
#include "tarn/platform/Text.h"

namespace {

// Each input goes through one temporary file, since the document is loaded by path. A load failure
// ends the run through the outer catch, while measuring, rendering and text extraction each
// swallow their own BaseException so the next step still runs. Any other exception type escapes
// and stops the fuzzer.
constexpr size_t kMaxInput = 1 << 20;

const std::string& InputFile() {
  static const std::string path = [] {
    const char* folder = std::getenv("TMPDIR");
    return std::string(folder != nullptr ? folder : "/tmp") + "/tarn_pdf_fuzz_" +
           std::to_string(::getpid()) + ".pdf";
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("CommonProgramFiles", TARN_FUZZ_COMMON_FILES, 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Runs the setup once even under a driver that calls only LLVMFuzzerTestOneInput, such as
  // replay_main.cpp. A second call changes nothing, because setenv is told not to overwrite.
  static const bool initialized = (LLVMFuzzerInitialize(nullptr, nullptr), true);
  (void)initialized;
  if (size > kMaxInput) return 0;
  FILE* file = std::fopen(InputFile().c_str(), "wb");
  if (file == nullptr) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);

  Tarn::PDFDocument* document = Tarn::PDFDocument::Create();
  try {
    try {
      document->LoadPDFDoc(tarn::platform::FromUtf8(InputFile()));
    } catch (const Tarn::PDFDocumentException& e) {
      const int32_t id = e.GetErrorId();
      // Loading may also fail with 1111; any other id traps. The rethrow skips the page steps but
      // still reaches document->Release().
      if (id != 1106 && id != 1107 && id != 1111) __builtin_trap();
      throw;
    }
    const int32_t pages = document->GetPageCount();
    // A one-page document measures page 0 twice; a count of 0 asks for page -1.
    for (const int32_t page : {int32_t(0), pages - 1}) {
      int width = 0, height = 0;
      try {
        document->GetPageDimensions(page, width, height);
      } catch (const Tarn::BaseException&) {
      }
    }
    try {
      Tarn::Image* image = document->GetImage(0, 48, 48, true);
      if (image != nullptr) image->Release();
    } catch (const Tarn::BaseException&) {
    }
    std::vector<Tarn::PDFWord*> words;
    try {
      document->ExtractText(0, L",.", words);
    } catch (const Tarn::BaseException&) {
    }
    // Declared outside the try, the vector still releases words added before a throw.
    for (Tarn::PDFWord* word : words) word->Release();
  } catch (const Tarn::BaseException&) {
  }
  document->Release();
  return 0;
}
