// The stand-in A2iA engines' document-table parser: any text is parsed or
// refused with a problem; the fields it finds stand in index order.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  tarn::a2ia_standin::DocumentTable table;
  std::string problem;
  const bool parsed =
      tarn::a2ia_standin::ParseDocumentTable(std::string_view(reinterpret_cast<const char*>(data), size), table,
                                             problem);
  if (!parsed && problem.empty()) __builtin_trap();
  for (size_t i = 1; parsed && i < table.fields.size(); ++i)
    if (table.fields[i - 1].first > table.fields[i].first) __builtin_trap();
  return 0;
}
