// The probe side of a shipped library's load test (tarn_load_test in
// cmake/TarnTargets.cmake). A probe is a small module linked against the
// library; the load test opens the library by path, then the probe, and
// calls the probe's one entry point, which queries the library through what
// it exports and answers its failures as text:
//
//   TARN_LOAD_PROBE(report, library) {
//     report.Equal(Tarn::SomeExport(), std::wstring(L"text"), "what was asked");
//   }
//
// The probe gives back whatever it registered or created, as the host does
// before it unloads a library; the load test then checks that nothing of
// the library stays registered once it is unloaded.
#pragma once

#include <sstream>
#include <string>

#include "tarn/platform/Export.h"
#include "tarn/platform/Text.h"
#include "tarn/platform/Types.h"

namespace tarn::testing {

// Collects the failures of a probe, one line each.
class ProbeReport {
 public:
  void Check(bool condition, const std::string& what) {
    if (!condition) failures_ += what + "\n";
  }
  template <typename T, typename U>
  void Equal(const T& actual, const U& expected, const std::string& what) {
    if (actual == expected) return;
    failures_ += what + ": got " + Show(actual) + ", expected " + Show(expected) + "\n";
  }
  const std::string& Failures() const { return failures_; }

 private:
  static std::string Show(const std::wstring& text) { return "\"" + tarn::platform::ToUtf8(text) + "\""; }
  static std::string Show(const wchar_t* text) { return Show(std::wstring(text)); }
  template <typename T>
  static std::string Show(const T& value) {
    std::ostringstream out;
    out << value;
    return out.str();
  }
  std::string failures_;
};

}  // namespace tarn::testing

// Defines the probe's entry point; the body fills `report`.
#define TARN_LOAD_PROBE(report, library)                                           \
  static void TarnLoadProbeBody(tarn::testing::ProbeReport& report, HMODULE library); \
  TARN_C_EXPORT const char* tarn_load_probe(HMODULE library) {                   \
    static std::string failures;                                                 \
    tarn::testing::ProbeReport collected;                                        \
    try {                                                                        \
      TarnLoadProbeBody(collected, library);                                     \
    } catch (...) {                                                              \
      collected.Check(false, "the probe ended by an exception");                 \
    }                                                                            \
    failures = collected.Failures();                                             \
    return failures.c_str();                                                     \
  }                                                                              \
  static void TarnLoadProbeBody(tarn::testing::ProbeReport& report, HMODULE library)
