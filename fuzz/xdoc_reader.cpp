// Fuzz target: the document XML reader. Any input either loads or is refused
// with XDocException; a loaded document keeps no more pixel bytes in all its
// images together than the load limit; it saves, and what it saves loads
// back and saves the same text again (word references, inline words and the
// pixels of representation images included).
#include <cstddef>
#include <cstdint>
#include <string>

#include "tarn/Exceptions.h"
#include "tarn/Image.h"
#include "tarn/XDocImage.h"
#include "tarn/XDocRepresentation.h"
#include "tarn/XDocument.h"

namespace {
// Larger inputs only repeat structures the small ones already reach.
constexpr size_t kMaxInput = 64 * 1024;
// A few bytes of TIFF can declare a huge page, and a few KiB of document
// many of them. The load limit is set well below the fuzzer's memory limit;
// the reader must hold the whole document to it, which is checked below.
constexpr uint64_t kFuzzLoadLimit = 16u << 20;

uint64_t PixelBytes(Tarn::XDocument* doc) {
  uint64_t total = 0;
  for (unsigned int r = 0; r < doc->GetRepresentationCount(); ++r) {
    Tarn::XDocRepresentation* rep = doc->GetRepresentation(r);
    for (unsigned int i = 0; i < rep->GetImageCount(); ++i) {
      const Tarn::Image* image = rep->GetImage(i)->GetImage();
      if (image != nullptr) total += uint64_t(image->GetByteWidth()) * image->GetImageHeight();
    }
  }
  return total;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  Tarn::Image::SetLoadLimit(kFuzzLoadLimit);
  Tarn::XDocument* doc = Tarn::XDocument::Create();
  try {
    doc->LoadFromMemory(std::string(reinterpret_cast<const char*>(data), size));
  } catch (const Tarn::XDocException&) {
    doc->Release();
    return 0;
  }
  if (PixelBytes(doc) > kFuzzLoadLimit) __builtin_trap();
  for (unsigned int i = 0; i < doc->GetRepresentationCount(); ++i) doc->GetRepresentation(i)->AnalyzeLines();
  std::string saved = doc->SaveToMemory();
  Tarn::XDocument* again = Tarn::XDocument::Create();
  again->LoadFromMemory(saved);  // must not throw: it is our own output
  if (again->SaveToMemory() != saved) __builtin_trap();
  again->Release();
  doc->Release();
  return 0;
}
