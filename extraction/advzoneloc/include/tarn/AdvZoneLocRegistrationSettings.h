// RegistrationSettings: how an advanced zone locator registers a document
// on its reference sample (which registrations, their minimum confidences,
// the local re-match and its limits) and the meta mode kept for the host.
//
// One value with default copy: a new setting is a member here, a line in
// Write and its version branch in Read, and nothing else.
//
// Stream layout (StreamHelper primitives), written by Write as the current
// definition stream holds it: RegModes, RegMinConfImage, RegMinConfLines,
// RegMinConfOCR, RegLocalVectors, RegLocalImage, RegLocalInvalidates,
// RegLocalImageMaxDistHor, RegLocalImageMaxDistVer, RegLocalImageMaxErrors,
// RegMetaMode. Read knows the older layouts: versions 100 to 102 hold a
// legacy registration mode and one flag for both local re-matches (102 adds
// the three confidences); 103 stores the image flag before the vectors flag
// and no invalidation flag; 105 adds RegMetaMode; 107 one extra bool after
// it, skipped. A version above the current one is read with its layout.
// Settings a version does not hold keep the presets of a load
// (ApplyLoadPresets), which differ from a new locator's values.
// Cost: a few stream reads or writes.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "tarn/platform/Export.h"

namespace Tarn {

// The registration meta mode, kept and stored for the host.
enum RegMetaType : int32_t {
  RMT_None = 0,
  RMT_Default = 1,
  RMT_Loaded = 2,
};

struct TARN_EXPORT RegistrationSettings {
  // A new locator's values.
  int32_t modes = 3;
  double minConfImage = 0.7;
  double minConfLines = 0.8;
  double minConfOCR = 0.5;
  bool localVectors = false;
  bool localImage = true;
  bool localInvalidates = true;
  double localImageMaxDistHor = 5.0;
  double localImageMaxDistVer = 5.0;
  double localImageMaxErrors = 0.25;
  RegMetaType metaMode = RMT_Default;

  // The values a load starts from for the settings its version may lack
  // (confidences 0.0, shifts 10.0 mm, error share 1.0, no invalidation,
  // RegMetaMode 2); the modes and both local flags stay, every version sets
  // them.
  void ApplyLoadPresets();

  // The legacy registration mode of the old stream headers (1 layout,
  // 2 OCR, 3 lines, 4 layout and lines; anything else none, which also sets
  // the meta mode to none) and the one flag for both local re-matches.
  void SetLegacyMode(int32_t legacyMode, bool local);

  // Writes the settings in the current layout; StreamHelper's
  // FileIOException 2001 when the stream fails.
  void Write(std::ostream* stream) const;
  // Reads the settings of a definition stream of `version` (100 or above)
  // over the load presets; StreamHelper's FileIOException 2004 when the
  // stream ends early.
  void Read(std::istream* stream, int32_t version);

  bool operator==(const RegistrationSettings&) const = default;
};

}  // namespace Tarn
