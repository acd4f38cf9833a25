// The attribute keys that more than one module reads (or that the frame
// writes for the modules), named once so that every reader spells them
// alike.
#pragma once

// Whether the scanner's own hardware processing is there (0 or 1).
inline constexpr const char* kHardwareAvailableKey = "SystemConfig.NivraHardwareAvailable";
// Holes are filled, or only left out of the blank-page judgement.
inline constexpr const char* kFillHolesKey = "Nivra.Fill.Holes.Enable";
inline constexpr const char* kIgnoreHolesKey = "Nivra.Ignore.Holes.Enable";
// The angle, in hundredths of a degree, below which the deskew passes a
// page through; the page detection judges its angles by it too.
inline constexpr const char* kPassthroughAngleKey = "Deskew.ResampleMethod.AngleThreshold.Passthrough";
// 0: the page detection is off and the stages use a stored detection record.
inline constexpr const char* kPageDetectionSwitchKey = "CSkwDet.PageDetection.Bool";
// The 256-byte tone table of the scanner, which the deskew and the
// scanner-background detection apply.
inline constexpr const char* kToneTableKey = "Gamma.lut";
// The colour format of the input and of the output (1 colour, 2 grey,
// 3 bitonal).
inline constexpr const char* kInputFormatKey = "input_image_color_format";
inline constexpr const char* kOutputFormatKey = "output_image_color_format";
// A warning a module leaves in a side bag for the page call's messages.
inline constexpr const char* kSideWarningKey = "Page.Warning.Str";
