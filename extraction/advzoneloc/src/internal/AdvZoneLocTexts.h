// The module's texts and error codes: the method name, the display name and
// description that the first locator fills, and the string table of
// messages 100 to 116.
#pragma once

#include <cstdint>
#include <string>

#include "tarn/ModuleStrings.h"

namespace Tarn {

// The text that every definition-stream error of the locator carries.
inline constexpr const wchar_t* kModuleTitle = L"Advanced Zone Locator";
inline constexpr const wchar_t* kRecognizeOperation = L"Recognize";

// LocatorException codes.
inline constexpr int32_t kLocatorGroupError = 1;        // group or parent zone missing or both set
inline constexpr int32_t kLocatorRecognizeError = 17;   // a zone recognition failed
inline constexpr int32_t kLocatorLegacyError = 300;     // a legacy definition cannot be converted
inline constexpr int32_t kLocatorVersionError = 305;    // a list or record newer than this reader
inline constexpr int32_t kLocatorNoReference = 307;     // no reference document

// Message ids of the string table.
namespace AdvZoneLocText {
inline constexpr unsigned int kDisplayName = 100;
inline constexpr unsigned int kDescription = 101;
inline constexpr unsigned int kProfileName = 102;
inline constexpr unsigned int kNoReference = 103;
inline constexpr unsigned int kLayout = 104;
inline constexpr unsigned int kLines = 105;
inline constexpr unsigned int kOcr = 106;
inline constexpr unsigned int kNoMatch = 107;
inline constexpr unsigned int kNoRegistration = 108;
inline constexpr unsigned int kUnknownMode = 109;
inline constexpr unsigned int kLocalTooManyFailures = 110;
inline constexpr unsigned int kLocalNotEnoughData = 111;
inline constexpr unsigned int kLocalCorrectionFailed = 112;
inline constexpr unsigned int kInvalidAnchors = 115;
inline constexpr unsigned int kManualAnchorsFailed = 116;
}  // namespace AdvZoneLocText

// The module's string table, and its module-wide texts: the method name is
// fixed; the display name and the description stay empty until
// FillModuleTexts (called by every locator constructor) fills them once.
// AdvZoneLocString answers a message of the table (empty for an id it does
// not hold).
TARN_MODULE_METHOD_TEXT_ACCESSORS(AdvZoneLoc, FillModuleTexts);

}  // namespace Tarn
