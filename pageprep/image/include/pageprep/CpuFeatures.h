// Processor feature flags that select the vector forms of the filters.
//
// The flags are library state, all 0 at load, and are set only by
// detect_cpu_features, which the adaptive binarization filter runs at the
// start of every call: until the first such call the routines that consult
// the flags take their plain forms. cpu_has_mmx reads the processor
// directly and does not depend on the flags. On processors other than x86
// every flag stays 0.
#pragma once

#include <cstdint>

struct cpu_feature_flags {
  int32_t mmx;      // MMX feature bit
  int32_t mmx_ext;  // the integer instructions added with SSE (or AMD's extended MMX)
  int32_t sse;      // SSE feature bit
  int32_t sse2;     // SSE2 feature bit with a family of at least 15
};

// Reads the processor identification, sets the flags and returns mmx.
int32_t detect_cpu_features();
// The flags as last set (all 0 before the first detection).
const cpu_feature_flags& cpu_features();
// The MMX feature bit read directly from the processor: 1 or 0.
int32_t cpu_has_mmx();
