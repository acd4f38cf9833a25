// A server's registration and its removal in a registry file of a real
// machine's size (10,000 and 100,000 keys): DllRegisterServer and
// DllUnregisterServer of CvnRecoStar2, each timed with the file it finds
// already in place (both read and parse the file, change it and write it
// back once). Removal should cost what registration costs: one pass over
// the registry, whatever the number of keys the server's script names.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "BenchRatios.h"
#include "tarn/platform/Com.h"
#include "tarn/platform/Environment.h"
#include "tarn/platform/Module.h"
#include "tarn/platform/Registry.h"
#include "tarn/platform/Text.h"

namespace {

using tarn::platform::RegistryKeyRecord;
using tarn::platform::RegistryValue;

// Keys an installed class leaves behind: its ProgID with the class id, and
// the class id's key with its server, ProgID and type library.
constexpr int kKeysPerClass = 6;

std::string MachineRegistry(int keys) {
  // The parents a server's removal keeps are there before it came.
  std::vector<RegistryKeyRecord> records;
  for (const wchar_t* parent : {L"AppID", L"CLSID", L"Interface", L"TypeLib"})
    records.push_back({std::wstring(L"HKEY_CLASSES_ROOT\\") + parent, {}});
  for (int i = 0; records.size() + kKeysPerClass <= size_t(keys); ++i) {
    wchar_t id[40];
    std::swprintf(id, 40, L"{%08X-1111-2222-3333-444455556666}", i);
    const std::wstring progid = L"Installed.Component" + std::to_wstring(i);
    const std::wstring clsid = L"HKEY_CLASSES_ROOT\\CLSID\\" + std::wstring(id);
    const RegistryValue description{L"", REG_SZ, progid + L" Class", 0};
    records.push_back({L"HKEY_CLASSES_ROOT\\" + progid, {description}});
    records.push_back({L"HKEY_CLASSES_ROOT\\" + progid + L"\\CLSID", {RegistryValue{L"", REG_SZ, id, 0}}});
    records.push_back({clsid, {description}});
    records.push_back({clsid + L"\\InprocServer32",
                       {RegistryValue{L"", REG_SZ, L"/usr/lib/component" + std::to_wstring(i) + L".so", 0},
                        RegistryValue{L"ThreadingModel", REG_SZ, L"Both", 0}}});
    records.push_back({clsid + L"\\ProgID", {RegistryValue{L"", REG_SZ, progid, 0}}});
    records.push_back({clsid + L"\\TypeLib", {RegistryValue{L"", REG_SZ, id, 0}}});
  }
  return tarn::platform::FormatRegistryText(records);
}

std::string RegistryFile() {
  static const std::string file = [] {
    const auto folder = std::filesystem::temp_directory_path() / ("tarn_registry_removal_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    return (folder / "registry.reg").string();
  }();
  return file;
}

void Put(const std::string& text) { std::ofstream(RegistryFile(), std::ios::binary | std::ios::trunc) << text; }

std::string Get() {
  std::ifstream in(RegistryFile(), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

HRESULT Call(const char* entry) {
  HMODULE module = LoadLibraryW(tarn::platform::FromUtf8(TARN_RECOSTAR_LIBRARY).c_str());
  auto function = reinterpret_cast<HRESULT (*)()>(GetProcAddress(module, entry));
  if (function == nullptr) std::abort();
  return function();
}

void BM_RegisterServer(benchmark::State& state) {
  tarn::platform::SetEnv(L"TARN_REGISTRY_FILE", tarn::platform::FromUtf8(RegistryFile()));
  const std::string machine = MachineRegistry(int(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    Put(machine);
    state.ResumeTiming();
    if (FAILED(Call("DllRegisterServer"))) std::abort();
  }
}
BENCHMARK(BM_RegisterServer)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_UnregisterServer(benchmark::State& state) {
  tarn::platform::SetEnv(L"TARN_REGISTRY_FILE", tarn::platform::FromUtf8(RegistryFile()));
  const std::string machine = MachineRegistry(int(state.range(0)));
  Put(machine);
  if (FAILED(Call("DllRegisterServer"))) std::abort();
  const std::string registered = Get();
  for (auto _ : state) {
    state.PauseTiming();
    Put(registered);
    state.ResumeTiming();
    if (FAILED(Call("DllUnregisterServer"))) std::abort();
  }
  if (Get() != machine) std::abort();  // exactly the server's keys went
}
BENCHMARK(BM_UnregisterServer)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

TARN_BENCH_MAIN({})
