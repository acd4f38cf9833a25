// The stand-in RecoStar engine's job XML reader, and the writer over what it
// read: a written tree must read back to the same text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Objects.h"
#include "Xml.h"

namespace {
constexpr size_t kMaxInput = 64 * 1024;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  using namespace tarn::recostar_standin;
  std::string error;
  Ref tree(LoadXml(std::string_view(reinterpret_cast<const char*>(data), size), error), false);
  if (tree.get() == nullptr) return 0;
  const std::string written = SaveXml(tree.get());
  Ref again(LoadXml(written, error), false);
  if (again.get() == nullptr || SaveXml(again.get()) != written) __builtin_trap();
  return 0;
}
