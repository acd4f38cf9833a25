// The enumerations of the recognition framework.
#pragma once

#include <cstdint>

namespace Tarn {

// The kind of recognizer a profile is for.
enum RecogType : int32_t {
  RECOG_TYPE_PAGE = 1,
  RECOG_TYPE_ZONE = 2,
};

// What a profile recognises: text (OCR) or marks (OMR, check boxes).
enum RecogSubtype : int32_t {
  RECOG_SUBTYPE_OCR = 1,
  RECOG_SUBTYPE_OMR = 2,
};

// The kind of warning that RecogProfile::CheckForWarnings reports.
enum eRecogProfileWarningType : int32_t {
  RPW_General = 0,
};

// A page rotation that a recognizer found and reports through its
// callback; the values are those of the document's page rotations.
enum eRotationType : int32_t {
  ROT_None = 0,
  ROT_270 = 1,
  ROT_90 = 2,
  ROT_180 = 3,
  ROT_Unknown = 4,
};

}  // namespace Tarn
