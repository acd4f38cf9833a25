// RegistrationSettings: the load presets and the stream layouts of the
// registration settings (see AdvZoneLocRegistrationSettings.h).
#include "tarn/AdvZoneLocRegistrationSettings.h"

#include "tarn/StreamHelper.h"

namespace Tarn {
namespace {

// The first layouts that changed the settings' shape.
constexpr int32_t kFirstFullLayout = 103;   // own modes, three confidences, split local flags
constexpr int32_t kFirstInvalidatesFlag = 104;
constexpr int32_t kFirstMetaMode = 105;
constexpr int32_t kExtraBoolVersion = 107;  // the one version with a trailing bool
// Lies below the full layout, so it concerns version 102 alone: a legacy mode, one local flag and
// three confidences.
constexpr int32_t kFirstLegacyConfidences = 102;

}  // namespace

// Gives values to fields that older streams lack, so it has to come before Read: version 101
// stores no confidences, and the 0.0 set here stays. Modes and the two local flags are left alone
// because each layout supplies them.
void RegistrationSettings::ApplyLoadPresets() {
  minConfImage = 0.0;
  minConfLines = 0.0;
  minConfOCR = 0.0;
  localImageMaxDistHor = 10.0;
  localImageMaxDistVer = 10.0;
  localImageMaxErrors = 1.0;
  localInvalidates = false;
  metaMode = RMT_Loaded;
}

// Translates the old mode number into mode bits: 1 to 1, 2 to 4, 3 to 2, and 4 to 3, which is the
// bits of 1 and 2 together. Other numbers switch registration off, and the meta mode with it.
void RegistrationSettings::SetLegacyMode(int32_t legacyMode, bool local) {
  switch (legacyMode) {
    case 1: modes = 1; break;
    case 2: modes = 4; break;
    case 3: modes = 2; break;
    case 4: modes = 3; break;
    default:
      modes = 0;
      metaMode = RMT_None;
      break;
  }
  // The old layouts had one local flag, which now drives both.
  localVectors = local;
  localImage = local;
}

// Order and types mirror what Read takes from version 105 on, apart from the extra bool of 107. A
// change here needs a matching branch in Read.
void RegistrationSettings::Write(std::ostream* stream) const {
  StreamHelper::WriteLong(stream, modes);
  StreamHelper::WriteDouble(stream, minConfImage);
  StreamHelper::WriteDouble(stream, minConfLines);
  StreamHelper::WriteDouble(stream, minConfOCR);
  StreamHelper::WriteBool(stream, localVectors);
  StreamHelper::WriteBool(stream, localImage);
  StreamHelper::WriteBool(stream, localInvalidates);
  StreamHelper::WriteDouble(stream, localImageMaxDistHor);
  StreamHelper::WriteDouble(stream, localImageMaxDistVer);
  StreamHelper::WriteDouble(stream, localImageMaxErrors);
  StreamHelper::WriteLong(stream, metaMode);
}

void RegistrationSettings::Read(std::istream* stream, int32_t version) {
  if (version < kFirstFullLayout) {
    // Read into a variable first: C++ does not fix the order in which call arguments are
    // evaluated, and the mode precedes the flag in the stream.
    const int32_t legacyMode = StreamHelper::ReadLong(stream);
    SetLegacyMode(legacyMode, StreamHelper::ReadBool(stream));
    if (version >= kFirstLegacyConfidences) {
      minConfImage = StreamHelper::ReadDouble(stream);
      minConfLines = StreamHelper::ReadDouble(stream);
      minConfOCR = StreamHelper::ReadDouble(stream);
    }
    return;
  }
  modes = StreamHelper::ReadLong(stream);
  minConfImage = StreamHelper::ReadDouble(stream);
  minConfLines = StreamHelper::ReadDouble(stream);
  minConfOCR = StreamHelper::ReadDouble(stream);
  if (version < kFirstInvalidatesFlag) {
    // Version 103 stored these two flags in the opposite order to later versions.
    localImage = StreamHelper::ReadBool(stream);
    localVectors = StreamHelper::ReadBool(stream);
  } else {
    localVectors = StreamHelper::ReadBool(stream);
    localImage = StreamHelper::ReadBool(stream);
    localInvalidates = StreamHelper::ReadBool(stream);
  }
  localImageMaxDistHor = StreamHelper::ReadDouble(stream);
  localImageMaxDistVer = StreamHelper::ReadDouble(stream);
  localImageMaxErrors = StreamHelper::ReadDouble(stream);
  if (version >= kFirstMetaMode) metaMode = static_cast<RegMetaType>(StreamHelper::ReadLong(stream));
  // The value is dropped; reading it only moves the stream on to whatever follows.
  if (version == kExtraBoolVersion) StreamHelper::ReadBool(stream);
}

}  // namespace Tarn
