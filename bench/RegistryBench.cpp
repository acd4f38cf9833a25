// The registry file at the size of a real machine's: a ProgID lookup
// (CLSIDFromProgID) in a file of 1,000 and 10,000 keys, once settled (the
// file unchanged since it was read: one fstat) and once just written (read,
// compared and parsed again), the parse alone (a process's first lookup),
// and the registration of the five servers
// (DllRegisterServer of CvnRecoStar2, CvnMixed2, CvnA2iA2, CvnA2iADR2 and
// PnxXDocCharsServer) into a 10,000-key file. Before the one-pass parse, one
// lookup in a 4,000-key file took 1.2 to 1.9 s.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tarn/platform/Com.h"
#include "tarn/platform/Environment.h"
#include "tarn/platform/Module.h"
#include "tarn/platform/Registry.h"
#include "tarn/platform/Text.h"

namespace {

using tarn::platform::RegistryKeyRecord;
using tarn::platform::RegistryValue;

std::filesystem::path Folder() {
  static const std::filesystem::path folder = [] {
    auto f = std::filesystem::temp_directory_path() / ("tarn_registry_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(f);
    return f;
  }();
  return folder;
}

// `keys` keys of classes as servers write them (ProgID, its CLSID, the
// CLSID's server), the last class with a real class id.
std::string RegistryOf(int keys) {
  std::vector<RegistryKeyRecord> records;
  for (int i = 0; records.size() + 3 <= size_t(keys); ++i) {
    wchar_t clsid[40];
    std::swprintf(clsid, 40, L"{%08X-0000-0000-0000-000000000001}", i);
    const std::wstring name = L"Vendor.Class" + std::to_wstring(i);
    records.push_back({L"HKEY_CLASSES_ROOT\\" + name, {RegistryValue{L"", REG_SZ, name, 0}}});
    records.push_back({L"HKEY_CLASSES_ROOT\\" + name + L"\\CLSID", {RegistryValue{L"", REG_SZ, clsid, 0}}});
    records.push_back({L"HKEY_CLASSES_ROOT\\CLSID\\" + std::wstring(clsid) + L"\\InprocServer32",
                       {RegistryValue{L"", REG_SZ, L"/opt/lib/server" + std::to_wstring(i) + L".so", 0},
                        RegistryValue{L"ThreadingModel", REG_SZ, L"Apartment", 0}}});
  }
  return tarn::platform::FormatRegistryText(records);
}

std::string UseRegistry(const std::string& name, const std::string& text) {
  const std::string file = (Folder() / name).string();
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
  tarn::platform::SetEnv(L"TARN_REGISTRY_FILE", tarn::platform::FromUtf8(file));
  return file;
}

std::u16string LastProgId(int keys) { return u"Vendor.Class" + tarn::platform::ToUtf16(std::to_wstring(keys / 3 - 1)); }

void BM_ProgIdLookupSettled(benchmark::State& state) {
  const int keys = int(state.range(0));
  UseRegistry("settled.reg", RegistryOf(keys));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // past a clock tick of the last change
  const std::u16string progid = LastProgId(keys);
  for (auto _ : state) {
    CLSID clsid{};
    if (CLSIDFromProgID(progid.c_str(), &clsid) != S_OK) std::abort();
    benchmark::DoNotOptimize(clsid);
  }
}
BENCHMARK(BM_ProgIdLookupSettled)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Each lookup right after the file was rewritten in place with new times:
// the file is read and compared, and parsed again.
void BM_ProgIdLookupAfterChange(benchmark::State& state) {
  const int keys = int(state.range(0));
  const std::string text = RegistryOf(keys);
  const std::string changed = text + "\r\n[HKEY_CLASSES_ROOT\\Changed]\r\n";
  const std::u16string progid = LastProgId(keys);
  bool flip = false;
  const std::string file = UseRegistry("changed.reg", text);
  for (auto _ : state) {
    state.PauseTiming();
    std::ofstream(file, std::ios::binary | std::ios::trunc) << ((flip = !flip) ? changed : text);
    state.ResumeTiming();
    CLSID clsid{};
    if (CLSIDFromProgID(progid.c_str(), &clsid) != S_OK) std::abort();
  }
}
BENCHMARK(BM_ProgIdLookupAfterChange)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// What a process's first lookup adds to a settled one: parsing the file
// (the keys made are freed outside the timing, as a new process has nothing
// to free).
void BM_ParseRegistryText(benchmark::State& state) {
  const std::string text = RegistryOf(int(state.range(0)));
  for (auto _ : state) {
    auto keys = std::make_unique<std::vector<RegistryKeyRecord>>();
    if (!tarn::platform::ParseRegistryText(text, *keys)) std::abort();
    state.PauseTiming();
    keys.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ParseRegistryText)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_RegisterFiveServers(benchmark::State& state) {
  const std::string text = RegistryOf(int(state.range(0)));
  std::vector<DllRegisterServerFunction> servers;
  for (const char* library : {TARN_RECOSTAR_LIBRARY, TARN_MIXED_LIBRARY, TARN_A2IA_LIBRARY, TARN_A2IADR_LIBRARY,
                              TARN_PNX_CHARS_LIBRARY}) {
    HMODULE module = LoadLibraryW(tarn::platform::FromUtf8(library).c_str());
    auto reg = reinterpret_cast<DllRegisterServerFunction>(GetProcAddress(module, "DllRegisterServer"));
    if (reg == nullptr) std::abort();
    servers.push_back(reg);
  }
  for (auto _ : state) {
    state.PauseTiming();
    UseRegistry("servers.reg", text);
    state.ResumeTiming();
    for (auto reg : servers)
      if (FAILED(reg())) std::abort();
  }
}
BENCHMARK(BM_RegisterFiveServers)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
