// Fuzz target: the document XML reader. Any input either loads or is refused
// with XDocException; a loaded document saves, and what it saves loads back
// and saves the same text again (word references, inline words and the
// pixels of representation images included).
#include <cstddef>
#include <cstdint>
#include <string>

#include "tarn/Exceptions.h"
#include "tarn/Image.h"
#include "tarn/XDocRepresentation.h"
#include "tarn/XDocument.h"

namespace {
// Larger inputs only repeat structures the small ones already reach.
constexpr size_t kMaxInput = 64 * 1024;
// A few bytes of TIFF can declare a huge page; the pixels of a stored image
// are capped well below the fuzzer's memory limit.
constexpr uint64_t kFuzzLoadLimit = 16u << 20;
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
  for (unsigned int i = 0; i < doc->GetRepresentationCount(); ++i) doc->GetRepresentation(i)->AnalyzeLines();
  std::string saved = doc->SaveToMemory();
  Tarn::XDocument* again = Tarn::XDocument::Create();
  again->LoadFromMemory(saved);  // must not throw: it is our own output
  if (again->SaveToMemory() != saved) __builtin_trap();
  again->Release();
  doc->Release();
  return 0;
}
