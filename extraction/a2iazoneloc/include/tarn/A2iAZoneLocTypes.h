// The A2iA zone locator's two 32-bit enumerations: which engine reads the
// zones (A2iAZoneLocReader) and the A2iA document type of the table
// (A2iAZoneLocDocType, whose names the table file carries as
// "documentType"). Both keep their underlying int32_t, so that a value the
// definition stream holds beyond the named ones is kept as it was read (a
// Reader other than 0 and 1 runs the FieldReader).
#pragma once

#include <cstdint>

namespace Tarn {

enum A2iAZoneLocReader : int32_t {
  kA2iACheckReader = 0,
  kA2iAFieldReader = 1,
};

enum A2iAZoneLocDocType : int32_t {
  kA2iADocCheck = 0,          // "Check"
  kA2iADocCustom = 1,         // "Custom"
  kA2iADocDepositTicket = 2,  // "DepositTicket"
  kA2iADocSingleField = 3,    // "SingleField"
};

static_assert(sizeof(A2iAZoneLocReader) == 4 && sizeof(A2iAZoneLocDocType) == 4, "32-bit enumerations");

}  // namespace Tarn
