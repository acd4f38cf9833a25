// The cost of COM on the RecoStar zone road: one zone read through the COM
// zone recognizer against the same read through the wrapped recognizer's
// class interface (both over the stand-in engine and one 300 dpi A4 page),
// and a property get through IDispatch::Invoke by dispid against the direct
// vtable call. The server is created by ProgID through a registry file of
// the benchmark's own, as a host creates it.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "BenchRatios.h"
#include "tarn/CvnRecoStarLib.h"
#include "tarn/Image.h"
#include "tarn/Recognizer.h"
#include "tarn/RecogProfile.h"
#include "tarn/platform/Com.h"
#include "tarn/platform/ComObject.h"
#include "tarn/platform/Environment.h"
#include "tarn/platform/Module.h"
#include "tarn/platform/Text.h"
#include "tarn/testing/Pages.h"
#include "tarn/testing/RecoStarScript.h"

namespace {

// Shared fixture for the four benchmarks. The order in the constructor matters: registry file,
// script, registration, creation by ProgID, then the profile's recognizer. It has no destructor,
// so the interface references and the image stay held until the process ends.
struct Server {
  Server() {
    const auto folder = std::filesystem::temp_directory_path() / ("tarn_com_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // Has to be set before reg() and CLSIDFromProgID below, so that registration and lookup use
    // this file. The process id in the folder name keeps simultaneous runs apart.
    tarn::platform::SetEnv(L"TARN_REGISTRY_FILE", tarn::platform::FromUtf8((folder / "registry.reg").string()));
    tarn::testing::RecoStarScript().Line().Word().Rect('4', 3, 4, 7, 9, 255).Rect('2', 12, 4, 7, 9, 204).Line().Install(
        folder / "script.txt");
    HMODULE library = LoadLibraryW(tarn::platform::FromUtf8(TARN_RECOSTAR_LIBRARY).c_str());
    auto reg = reinterpret_cast<DllRegisterServerFunction>(GetProcAddress(library, "DllRegisterServer"));
    if (reg == nullptr || FAILED(reg())) std::abort();
    CLSID clsid{};
    CLSIDFromProgID(u"CvnRecoStar.CvnZoneRecogProfileRecoStar", &clsid);
    if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_ICvnZoneRecogProfileRecoStar,
                                reinterpret_cast<void**>(&profile))))
      std::abort();
    // A BSTR carries a length prefix, so a plain literal won't do. The caller still owns it after
    // the put and frees it here.
    BSTR empty = SysAllocString(u"");
    profile->put_IPP(empty);
    SysFreeString(empty);
    if (FAILED(profile->CreateRecognizer(&recognizer))) std::abort();
    image = Tarn::Image::Create();
    tarn::testing::MakeBlankPage(image, tarn::testing::PageKind::kBitonal, 2480, 3508, 300, 300);
    // Made from the same image that the class interface road reads, so both roads get one page.
    PnxCreateImage(image, &pnxImage);
    // These two interfaces lead from the COM objects to the wrapped ones that
    // BM_ZoneThroughClassInterface calls directly.
    recognizer->QueryInterface(IID_ICvnZoneRecognizerInt, reinterpret_cast<void**>(&recognizerInt));
    profile->QueryInterface(IID_ICvnZoneRecogProfileInt, reinterpret_cast<void**>(&profileInt));
  }
  ICvnZoneRecogProfileRecoStar* profile = nullptr;
  ICvnZoneRecognizer* recognizer = nullptr;
  ICvnZoneRecognizerInt* recognizerInt = nullptr;
  ICvnZoneRecogProfileInt* profileInt = nullptr;
  Tarn::Image* image = nullptr;
  IPnxImage* pnxImage = nullptr;
};

Server& TheServer() {
  // Built on the first call, which each benchmark makes ahead of its loop, so the setup is never
  // timed.
  static Server server;
  return server;
}

void BM_ZoneThroughCom(benchmark::State& state) {
  Server& s = TheServer();
  for (auto _ : state) {
    BSTR text = nullptr;
    double confidence = 0;
    // The zone numbers must match those in BM_ZoneThroughClassInterface, or the two times no
    // longer compare.
    if (FAILED(s.recognizer->Recognize(s.pnxImage, s.profile, 400, 600, 800, 200, &text, &confidence, nullptr)))
      state.SkipWithError("Recognize failed");
    // The returned string belongs to the caller. Freeing it inside the loop counts it as part of
    // the COM cost.
    SysFreeString(text);
  }
}
BENCHMARK(BM_ZoneThroughCom)->Unit(benchmark::kMicrosecond);

void BM_ZoneThroughClassInterface(benchmark::State& state) {
  Server& s = TheServer();
  Tarn::ZoneRecognizer* recognizer = nullptr;
  Tarn::RecogProfile* profile = nullptr;
  // Unwrapping and the cast happen once, before the loop, leaving only the read itself to be
  // timed.
  s.recognizerInt->GetZoneRecognizer(&recognizer);
  s.profileInt->GetRecogProfile(&profile);
  auto* zoneProfile = dynamic_cast<Tarn::ZoneRecogProfile*>(profile);
  for (auto _ : state) {
    std::wstring text;
    double confidence = 0;
    if (recognizer->Recognize(s.image, zoneProfile, 400, 600, 800, 200, text, confidence, nullptr, false, nullptr) < 0)
      state.SkipWithError("Recognize failed");
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_ZoneThroughClassInterface)->Unit(benchmark::kMicrosecond);

void BM_InvokeByDispid(benchmark::State& state) {
  Server& s = TheServer();
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  for (auto _ : state) {
    VARIANT result;
    VariantInit(&result);
    // Dispid 115 must stay the property that BM_DirectVtableCall reads. No GetIDsOfNames call is
    // included. The result is a plain LONG, so the VARIANT needs no clearing.
    s.profile->Invoke(115, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr);  // VotingRisk
    benchmark::DoNotOptimize(result.lVal);
  }
}
BENCHMARK(BM_InvokeByDispid);

void BM_DirectVtableCall(benchmark::State& state) {
  Server& s = TheServer();
  for (auto _ : state) {
    LONG value = 0;
    s.profile->get_VotingRisk(&value);
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK(BM_DirectVtableCall);

}  // namespace

TARN_BENCH_MAIN({})
