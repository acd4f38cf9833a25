// Diff of an edited A2iA table file against a table with three zones, a
// sub-field and mappings: any file is taken back, refused with message 105
// or with 307 and the previous text kept; zones, sub-fields and mappings stay
// consistent (every mapping names a zone and a sub-field that exist).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "tarn/A2iATable.h"
#include "tarn/A2iAZoneLocModel.h"
#include "tarn/Exceptions.h"
#include "tarn/platform/Text.h"

namespace {
struct NoOwner : Tarn::A2iATableOwner {
  void OnDocumentTypeChanged() override {}
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  using namespace Tarn;
  char path[] = "/tmp/a2iazoneloc_diff_XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return 0;
  close(fd);
  NoOwner owner;
  A2iATable* table = A2iATable::Create(&owner);
  table->SetReader(Tarn::kA2iAFieldReader, true, nullptr);
  A2iAZoneLocZones* zones = A2iAZoneLocZones::Create(table);
  A2iAZoneLocSubfields* subfields = A2iAZoneLocSubfields::Create();
  A2iAZoneLocMappings* mappings = A2iAZoneLocMappings::Create();
  for (int i = 0; i < 3; ++i) {
    A2iAZoneLocZone* zone = A2iAZoneLocZone::Create(nullptr);
    zone->SetId(zones->GetNextId(true));
    zone->SetNameDirect(L"Z" + std::to_wstring(i));
    zones->AppendItem(zone);
    zone->Release();
    zone->SetA2iATable(table);
    A2iAZoneLocSubfield* sub = A2iAZoneLocSubfield::Create();
    sub->SetId(subfields->GetNextId(true));
    sub->SetName(L"S" + std::to_wstring(i));
    subfields->AppendItem(sub);
    sub->Release();
    A2iAZoneLocMapping* m = A2iAZoneLocMapping::Create();
    m->SetZoneId(i);
    m->SetSubfieldId(i % 2);
    mappings->AppendItem(m);
    m->Release();
  }
  table->SetFileName(tarn::platform::FromUtf8(path));
  table->Flush();
  if (FILE* f = std::fopen(path, "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  const std::wstring before = table->GetContent();
  std::wstring message;
  try {
    if (!table->Diff(zones, subfields, mappings, message) && table->GetContent() != before) __builtin_trap();
  } catch (const BaseException&) {
    if (table->GetContent() != before) __builtin_trap();
  }
  for (unsigned int i = 0; i < mappings->GetCount(); ++i) {
    const A2iAZoneLocMapping* m = mappings->GetItem(static_cast<int32_t>(i));
    if (!zones->ItemExistsById(m->GetZoneId()) || !subfields->ItemExistsById(m->GetSubfieldId())) __builtin_trap();
  }
  std::remove(path);
  mappings->Release();
  subfields->Release();
  zones->Release();
  table->Release();
  return 0;
}
