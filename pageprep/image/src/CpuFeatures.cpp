// Processor feature flags; see CpuFeatures.h.
#include "pageprep/CpuFeatures.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
// Reads the processor's MMX and SSE flags with the CPUID instruction and keeps them in one shared
// record. `detect_cpu_features` must run before `cpu_features` is read, since until then all flags
// are 0, whereas `cpu_has_mmx` asks the processor itself. On other architectures everything
// reports 0.
#define PAGEPREP_X86 1
#endif

#include <cstring>

namespace {

cpu_feature_flags g_flags{};

#if PAGEPREP_X86
constexpr unsigned kMmxBit = 1u << 23;
constexpr unsigned kSseBit = 1u << 25;
constexpr unsigned kSse2Bit = 1u << 26;
constexpr unsigned kAmdExtendedMmxBit = 1u << 22;
constexpr unsigned kExtendedFeatures = 0x80000001u;
// The family from which the SSE2 flag is trusted.
constexpr unsigned kSse2MinFamily = 15;
#endif

}  // namespace

int32_t detect_cpu_features() {
#if PAGEPREP_X86
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(0, &eax, &ebx, &ecx, &edx) == 0) return g_flags.mmx;
  char vendor[13] = {};
  // The vendor name comes in the order ebx, edx, ecx; the thirteenth byte stays 0 and ends the
  // string.
  std::memcpy(vendor, &ebx, 4);
  std::memcpy(vendor + 4, &edx, 4);
  std::memcpy(vendor + 8, &ecx, 4);
  __get_cpuid(1, &eax, &ebx, &ecx, &edx);
  const unsigned base_family = (eax >> 8) & 0xF;
  // The extended family counts only when the base is 15: base 15 with extension 8 is 23.
  const unsigned family = base_family == 0xF ? base_family + ((eax >> 20) & 0xFF) : base_family;
  g_flags.mmx = (edx & kMmxBit) ? 1 : 0;
  g_flags.sse = (edx & kSseBit) ? 1 : 0;
  g_flags.sse2 = ((edx & kSse2Bit) && family >= kSse2MinFamily) ? 1 : 0;
  g_flags.mmx_ext = g_flags.sse;
  if (!g_flags.sse && std::strcmp(vendor, "AuthenticAMD") == 0) {
    unsigned xa = 0, xb = 0, xc = 0, xd = 0;
    if (__get_cpuid(kExtendedFeatures, &xa, &xb, &xc, &xd) && (xd & kAmdExtendedMmxBit)) g_flags.mmx_ext = 1;
  }
#endif
  return g_flags.mmx;
}

const cpu_feature_flags& cpu_features() { return g_flags; }

int32_t cpu_has_mmx() {
#if PAGEPREP_X86
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return 0;
  return (edx & kMmxBit) ? 1 : 0;
#else
  return 0;
#endif
}
