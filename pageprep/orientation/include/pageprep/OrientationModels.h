// The process-wide table of the orientation networks.
//
// Slot 0 holds the shared feature model (144 window pixels -> 16 features,
// one linear layer), slots 1-6 the built-in script classifiers (Latin,
// Chinese_Japanese, Korean, Cyrillic, Greek, Arabic; 144 features -> the four
// scores "URDL"), 7 and 8 stay empty, 9-16 take the user models User1-User8
// from files. The built-in models are constant blobs of the library, made by
// pageprep/orientation/training/ and embedded at build time; they are loaded
// on the first classification of the process. A user slot is loaded the
// first time its model is enabled and stays as it was loaded for the life of
// the process, even when later settings name another file.
//
// User model files are outside input: besides the engine's checks of every
// count and layer record, a file must describe a classifier the orientation
// stage can run (144 inputs, 4 outputs, at most kMaxModelUnits units, every
// layer with at least 3 inputs);
// anything else is refused with -4 and the slot stays out of use.
#pragma once

#include <cstddef>
#include <cstdint>

#include "netengine/NetworkEngine.h"

inline constexpr int32_t kOrientationModelSlots = 17;
inline constexpr int32_t kBuiltinModelCount = 7;
inline constexpr int32_t kFeatureInputs = 144;
inline constexpr int32_t kOrientationOutputs = 4;
// Largest work array a model may ask for (the built-ins use 408 units); it
// bounds what one classification allocates for a user model.
inline constexpr int32_t kMaxModelUnits = 1 << 16;
// Largest user model file read (a generous bound over the 20 kB built-ins).
inline constexpr int64_t kMaxUserModelBytes = 16 * 1024 * 1024;

// Result codes of the model loads.
inline constexpr int32_t kModelOk = 0;
inline constexpr int32_t kModelNoMemory = -1;
inline constexpr int32_t kModelUnreadable = -4;

struct network_model_table {
  tarn::netengine::network_model_slot slots[kOrientationModelSlots];
  int32_t in_use[kOrientationModelSlots];
  int32_t loaded_count;
  int32_t builtin_loaded;
  int32_t use_vector;
};

// The one table of the process (zeroed before the first load).
network_model_table& orientation_model_table();

// A built-in blob (index 0-6) as the library embeds it.
struct orientation_blob {
  const uint8_t* data;
  size_t size;
};
orientation_blob builtin_orientation_blob(int32_t index);

// Loads slots 0-6 from the built-in blobs (user values: 1 for
// Chinese_Japanese and Korean, which also judge complex components) and sets
// the vector switch from the processor. Does nothing once done. 0, or -1
// when a blob could not be loaded.
int32_t load_builtin_models();

// Parses a blob into `slot` as a user model: 0; -1 out of memory; -4 when
// the blob is not an orientation classifier the engine can run safely. The
// slot stays out of use on failure.
int32_t load_user_model_blob(const uint8_t* blob, size_t size, int32_t slot, int32_t user_value);

// Reads the file at `path` and loads it into `slot` (9-16) with the
// complex-script flag as user value: 0, -1 or -4 (missing, unreadable, not a
// regular file, larger than kMaxUserModelBytes, or malformed).
int32_t load_user_model_file(const char* path, int32_t slot, int32_t user_value);

// For tools and tests: replaces slot `slot` (0-6) with the blob given, as if
// it were built in (the blob is copied). 0, -1 or -4.
int32_t replace_builtin_model(int32_t slot, const uint8_t* blob, size_t size);

// Largest unit count (header word 9) and input count (word 1) over the
// slots in use.
int32_t largest_model_units();
int32_t largest_model_inputs();
