// UuidCreate: new universally unique identifiers, over libuuid.
//
// A GUID holds the identifier in the Windows layout: a 32-bit first part,
// two 16-bit parts and eight bytes. The 16 bytes of libuuid (RFC 4122
// order) map onto it big-endian: bytes 0-3 are Data1, 4-5 Data2, 6-7 Data3
// and 8-15 Data4, so the canonical text of both is the same. UuidCreate
// draws a random (version 4) identifier from the system's random source and
// answers RPC_S_OK; a null argument answers RPC_S_INVALID_ARG.
#pragma once

#include <cstdint>

#include "tarn/platform/Export.h"
#include "tarn/platform/Types.h"

#ifndef TARN_GUID_DEFINED
#define TARN_GUID_DEFINED
struct GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
};
#endif
using UUID = GUID;
using RPC_STATUS = LONG;

#define RPC_S_OK (static_cast<RPC_STATUS>(0))
#define RPC_S_INVALID_ARG (static_cast<RPC_STATUS>(87))

TARN_C_EXPORT RPC_STATUS UuidCreate(UUID* uuid);

namespace tarn::platform {

// The GUID of 16 bytes in RFC 4122 order, and back.
TARN_EXPORT GUID GuidFromBytes(const uint8_t bytes[16]);
TARN_EXPORT void GuidToBytes(const GUID& guid, uint8_t bytes[16]);

}  // namespace tarn::platform
