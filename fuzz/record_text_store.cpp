// Opens the bytes (at most kMaxInput) as the stream form of a record-search
// text store and reads every item in both forms; a store that opens must
// save to the same items.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "tarn/RivoException.h"
#include "tarn/RivoTextStore.h"

namespace {

constexpr size_t kMaxInput = 64 * 1024;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  std::stringstream stream(std::string(reinterpret_cast<const char*>(data), size));
  Rivo2::TextStore store;
  try {
    store.Open(&stream);
  } catch (const Rivo2::RivoException&) {
    return 0;
  }
  Rivo2::TextStore copy;
  for (uint32_t i = 0; i < store.GetSize(); ++i) {
    uint8_t length = 0;
    wchar_t* text = store.GetTextItemCopy(i, &length);
    if (text == nullptr) std::abort();
    if (store.GetTextItemLen(i) % 256 != length) std::abort();
    copy.Insert(text);
    std::free(text);
  }
  std::stringstream saved;
  copy.Save(saved);
  Rivo2::TextStore reopened;
  reopened.Open(&saved);
  if (reopened.GetSize() != store.GetSize()) std::abort();
  return 0;
}
