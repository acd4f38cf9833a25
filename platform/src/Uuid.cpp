// UuidCreate over libuuid's random generator (see Uuid.h).
#include "tarn/platform/Uuid.h"

#include <uuid/uuid.h>

namespace tarn::platform {

// Converts between the fields of a GUID and 16 bytes in the order of its text form, and makes
// random GUIDs from libuuid's bytes. The first three fields are big-endian in the bytes whatever
// the host's order: 4D BE 7A 4C gives Data1 = 0x4DBE7A4C. GuidToBytes is the exact inverse of
// GuidFromBytes.
GUID GuidFromBytes(const uint8_t bytes[16]) {
  GUID guid{};
  // Widening before the shift keeps a first byte of 0x80 or more out of the sign bit of an int.
  guid.Data1 = (static_cast<uint32_t>(bytes[0]) << 24) | (static_cast<uint32_t>(bytes[1]) << 16) |
               (static_cast<uint32_t>(bytes[2]) << 8) | static_cast<uint32_t>(bytes[3]);
  guid.Data2 = static_cast<uint16_t>((bytes[4] << 8) | bytes[5]);
  guid.Data3 = static_cast<uint16_t>((bytes[6] << 8) | bytes[7]);
  for (int i = 0; i < 8; ++i) guid.Data4[i] = bytes[8 + i];
  return guid;
}

void GuidToBytes(const GUID& guid, uint8_t bytes[16]) {
  bytes[0] = static_cast<uint8_t>(guid.Data1 >> 24);
  bytes[1] = static_cast<uint8_t>(guid.Data1 >> 16);
  bytes[2] = static_cast<uint8_t>(guid.Data1 >> 8);
  bytes[3] = static_cast<uint8_t>(guid.Data1);
  bytes[4] = static_cast<uint8_t>(guid.Data2 >> 8);
  bytes[5] = static_cast<uint8_t>(guid.Data2);
  bytes[6] = static_cast<uint8_t>(guid.Data3 >> 8);
  bytes[7] = static_cast<uint8_t>(guid.Data3);
  for (int i = 0; i < 8; ++i) bytes[8 + i] = guid.Data4[i];
}

}  // namespace tarn::platform

RPC_STATUS UuidCreate(UUID* uuid) {
  if (uuid == nullptr) return RPC_S_INVALID_ARG;
  uuid_t bytes;
  uuid_generate_random(bytes);
  *uuid = tarn::platform::GuidFromBytes(bytes);
  return RPC_S_OK;
}
