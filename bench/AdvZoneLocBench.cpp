// Save and Load of zone locator definitions of 10, 100, 1000 and 10000 zones (each
// with a blank-out region, a sub-field and a mapping), and an import whose
// profiles are merged into a project that already holds 200 profiles.
// Items per second show whether the cost stays linear in the zone count.
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

#include "BenchRatios.h"
#include "tarn/AdvZoneLoc.h"
#include "tarn/Project.h"
#include "tarn/RecogProfileRegistry.h"
#include "tarn/RecogProfiles.h"
#include "tarn/ZoneRecogProfileFR.h"
#include "tarn/ZoneRecogProfileOMR.h"

namespace {

using namespace Tarn;

// Builds each zone with its region, sub-field and mapping, taking every new ID from the collection
// it goes into. The mapping reads both IDs after the local references are released, so it relies
// on the collections keeping the objects alive. Names and positions count from 0 on every call, so
// repeated calls on one locator repeat them.
void Fill(AdvZoneLoc* locator, int zones, int32_t profileId) {
  for (int i = 0; i < zones; ++i) {
    AdvZoneLocZone* zone = AdvZoneLocZone::Create();
    zone->SetId(locator->GetZones()->GetNextId(true));
    zone->SetName(L"Zone " + std::to_wstring(i));
    zone->SetRecogProfileId(profileId);
    zone->SetLeft(i * 0.5);
    AdvZoneLocBlankoutRegion* region = AdvZoneLocBlankoutRegion::Create();
    zone->GetBlankoutRegions()->AppendItem(region);
    region->Release();
    locator->GetZones()->AppendItem(zone);
    zone->Release();
    AdvZoneLocSubfield* subfield = AdvZoneLocSubfield::Create();
    subfield->SetId(locator->GetSubfields()->GetNextId(true));
    subfield->SetName(L"Field " + std::to_wstring(i));
    locator->GetSubfields()->AppendItem(subfield);
    subfield->Release();
    AdvZoneLocMapping* mapping = AdvZoneLocMapping::Create();
    mapping->SetZoneId(zone->GetId());
    mapping->SetSubfieldId(subfield->GetId());
    locator->GetMappings()->AppendItem(mapping);
    mapping->Release();
  }
}

void BM_Save(benchmark::State& state) {
  AdvZoneLoc* locator = AdvZoneLoc::Create();
  Fill(locator, static_cast<int>(state.range(0)), -2);
  for (auto _ : state) {
    // A new stream per iteration keeps the output from growing with the number of runs.
    std::ostringstream out;
    locator->Save(&out);
    benchmark::DoNotOptimize(out.tellp());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  locator->Release();
}

// The input is saved once and its source released before the timing starts. One locator takes all
// the loads, so from the second iteration on Load meets a locator that was loaded before, and
// dealing with that is part of the figure.
void BM_Load(benchmark::State& state) {
  AdvZoneLoc* source = AdvZoneLoc::Create();
  Fill(source, static_cast<int>(state.range(0)), -2);
  std::ostringstream out;
  source->Save(&out);
  const std::string bytes = out.str();
  source->Release();
  AdvZoneLoc* locator = AdvZoneLoc::Create();
  for (auto _ : state) {
    std::istringstream in(bytes);
    benchmark::DoNotOptimize(locator->Load(&in));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
  locator->Release();
}

BENCHMARK(BM_Save)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(BM_Load)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000);

// 200 project profiles (100 FR, 100 OMR, each distinct); the imported
// definition uses 10 FR profiles, 5 of them equal to project profiles.
void AddProfiles(Project* project, int count, int offset) {
  // The number i + offset goes into both the name and the cell count, which makes the profiles of
  // one call distinct and lets two projects overlap on purpose. An offset of 95 and a count of 10
  // give FR 95 to FR 104.
  RecogProfiles* profiles = project->GetRecogProfiles();
  for (int i = 0; i < count; ++i) {
    ZoneRecogProfileFR* fr = ZoneRecogProfileFR::Create(-1);
    fr->SetId(profiles->GetNextId(true));
    fr->SetName(L"FR " + std::to_wstring(i + offset));
    fr->SetCellsCount(i + offset);
    profiles->AppendItem(fr);
    fr->Release();
  }
}

void BM_ImportProfileMerge(benchmark::State& state) {
  // Both profile factories are registered before the first export or import.
  ZoneRecogProfileRegistry::GetInstance().AddFactory(ZoneRecogProfileFactoryFR::Create());
  ZoneRecogProfileRegistry::GetInstance().AddFactory(ZoneRecogProfileFactoryOMR::Create());
  Project* source = Project::Create();
  AddProfiles(source, 10, 95);  // cells 95..104: 95-99 exist in the target
  AdvZoneLoc* exporter = AdvZoneLoc::Create();
  exporter->SetProject(source);
  // Ten calls of one zone each, so that every zone gets its own profile ID from 0 to 9. All ten
  // are named Zone 0, since Fill starts counting anew.
  for (int i = 0; i < 10; ++i) Fill(exporter, 1, i);
  std::ostringstream out;
  exporter->Export(&out, L"");
  const std::string bytes = out.str();
  for (auto _ : state) {
    // Import changes the target project, so each iteration builds a fresh one with the clock
    // stopped; on a reused project the second import would meet the profiles left by the first.
    state.PauseTiming();
    Project* target = Project::Create();
    AddProfiles(target, 100, 0);
    RecogProfiles* profiles = target->GetRecogProfiles();
    for (int i = 0; i < 100; ++i) {
      ZoneRecogProfileOMR* omr = ZoneRecogProfileOMR::Create(-1);
      omr->SetId(profiles->GetNextId(true));
      omr->SetName(L"OMR " + std::to_wstring(i));
      omr->SetMinDensityForMarkedBox(i);
      profiles->AppendItem(omr);
      omr->Release();
    }
    AdvZoneLoc* importer = AdvZoneLoc::Create();
    // The importer must know the target before Import, as this is the project whose profiles the
    // merge works on.
    importer->SetProject(target);
    std::istringstream in(bytes);
    state.ResumeTiming();
    importer->Import(&in, L"");
    state.PauseTiming();
    importer->Release();
    target->Release();
    // The loop expects a running clock when an iteration ends, so timing resumes after the untimed
    // releases.
    state.ResumeTiming();
  }
  exporter->Release();
  source->Release();
}

BENCHMARK(BM_ImportProfileMerge)->Unit(benchmark::kMillisecond);

}  // namespace

TARN_BENCH_MAIN({})
