// Marks what a library exports. Libraries build with hidden visibility, so a
// deliverable's exported surface is exactly what carries these marks.
#pragma once

#define TARN_EXPORT __attribute__((visibility("default")))

#ifdef __cplusplus
#define TARN_C_EXPORT extern "C" TARN_EXPORT
#else
#define TARN_C_EXPORT TARN_EXPORT
#endif
