// The A2iA document table of 500 zones: its text read and written
// (SetContent + GetContent) beside SimpleIni's LoadData + Save on the same
// text, adding and removing a zone, and Diff of a 500-zone file. Prints
// "ratio TableText_Ours vs SimpleIni".
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "BenchRatios.h"
#include "tarn/A2iATable.h"
#include "tarn/A2iAZoneLocModel.h"
#include "tarn/platform/Text.h"
#include "tarn/testing/TempFolder.h"

#ifdef A2IA_BENCH_SIMPLEINI
// The Debian library is built with ICU conversion.
#define SI_CONVERT_ICU
#include <SimpleIni.h>
#endif

namespace {

using namespace Tarn;

// The table needs an owner to call back; with an empty callback the benches measure the table
// alone.
struct NoOwner : A2iATableOwner {
  void OnDocumentTypeChanged() override {}
};

// A table filled with count zones plus the empty sub-field and mapping collections that Diff asks
// for. The owner is a member, so it exists before the constructor body passes its address on and
// still exists while the destructor body releases the table.
struct Table {
  explicit Table(int count) {
    table = A2iATable::Create(&owner);
    table->SetReader(Tarn::kA2iAFieldReader, true, nullptr);
    zones = A2iAZoneLocZones::Create(table);
    subfields = A2iAZoneLocSubfields::Create();
    mappings = A2iAZoneLocMappings::Create();
    for (int i = 0; i < count; ++i) Add(L"Zone" + std::to_wstring(i), i);
  }
  ~Table() {
    mappings->Release();
    subfields->Release();
    zones->Release();
    table->Release();
  }
  // Lays the zones out 50 to a row: zone 57 gets left 10 + 7 = 17 and, by integer division, top 20
  // + 1 * 10 = 30. The zone is tied to the table only after it has its values and sits in the
  // collection. That last call follows Release, so it relies on the collection's own reference.
  void Add(const std::wstring& name, int i) {
    A2iAZoneLocZone* zone = A2iAZoneLocZone::Create(nullptr);
    zone->SetId(zones->GetNextId(true));
    zone->SetNameDirect(name);
    zone->SetPageNr(0);
    zone->SetLeft(10 + i % 50);
    zone->SetTop(20 + i / 50 * 10);
    zone->SetWidth(30.5);
    zone->SetHeight(6);
    zones->AppendItem(zone);
    zone->Release();
    zone->SetA2iATable(table);
  }
  NoOwner owner;
  A2iATable* table;
  A2iAZoneLocZones* zones;
  A2iAZoneLocSubfields* subfields;
  A2iAZoneLocMappings* mappings;
};

// Built once, on the first call, and shared by both text benches so that they work on identical
// input. The string is a copy that outlives the table it came from.
const std::wstring& Text500() {
  static const std::wstring text = [] {
    Table t(500);
    return t.table->GetContent();
  }();
  return text;
}

void TableText_Ours(benchmark::State& state) {
  const std::wstring& text = Text500();
  NoOwner owner;
  A2iATable* table = A2iATable::Create(&owner);
  for (auto _ : state) {
    table->SetContent(text);
    benchmark::DoNotOptimize(table->GetContent());
  }
  table->Release();
  state.SetLabel(std::to_string(text.size()) + " characters");
}
BENCHMARK(TableText_Ours)->Unit(benchmark::kMillisecond);

#ifdef A2IA_BENCH_SIMPLEINI
void TableText_SimpleIni(benchmark::State& state) {
  // The conversion to UTF-8 stays outside the loop, so only parsing and writing are timed.
  const std::string text = tarn::platform::ToUtf8(Text500());
  for (auto _ : state) {
    CSimpleIniA ini(false, true, false);  // no UTF-8 detection, multiple keys kept, no multi-line values
    ini.LoadData(text.data(), text.size());
    std::string out;
    ini.Save(out);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(TableText_SimpleIni)->Unit(benchmark::kMillisecond);
#endif

void AddAndRemoveAZoneOf500(benchmark::State& state) {
  Table t(500);
  for (auto _ : state) {
    // The added zone is removed again in the same pass, so each iteration starts from 500 zones.
    t.Add(L"Extra", 7);
    t.zones->RemoveItemByName(L"Extra");
  }
}
BENCHMARK(AddAndRemoveAZoneOf500)->Unit(benchmark::kMillisecond);

void DiffOf500Zones(benchmark::State& state) {
  // Declared before the table, so it is destroyed after it and the folder outlasts the table's use
  // of the file.
  tarn::testing::TempFolder folder;
  Table t(500);
  t.table->SetFileName(tarn::platform::FromUtf8(folder.File("t.tbl").string()));
  std::wstring message;
  for (auto _ : state) {
    // Flush runs with the clock stopped, so the figure holds Diff alone.
    state.PauseTiming();
    t.table->Flush();
    state.ResumeTiming();
    benchmark::DoNotOptimize(t.table->Diff(t.zones, t.subfields, t.mappings, message));
  }
}
BENCHMARK(DiffOf500Zones)->Unit(benchmark::kMillisecond);

}  // namespace

TARN_BENCH_MAIN({})
