// The A2iA document-table text: any 8-bit text is read (or refused with the
// reader's out-of-range error), written, and the written text read again.
// The format does not promise that the second reading gives the same text
// (a header whose name holds " = " reads back as an entry), so only the
// reader's and writer's soundness is checked, with the sanitizers.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "tarn/A2iATable.h"

namespace {
struct NoOwner : Tarn::A2iATableOwner {
  void OnDocumentTypeChanged() override {}
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  NoOwner owner;
  Tarn::A2iATable* table = Tarn::A2iATable::Create(&owner);
  Tarn::A2iATable* again = Tarn::A2iATable::Create(&owner);
  try {
    table->SetContent(Tarn::A2iATable::StringToTarn(std::string(reinterpret_cast<const char*>(data), size)));
    const std::wstring written = table->GetContent();
    again->SetContent(written);
    if (again->GetContent().empty() && !written.empty()) __builtin_trap();
  } catch (const std::out_of_range&) {
  }
  again->Release();
  table->Release();
  return 0;
}
