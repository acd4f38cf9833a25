// UuidCreate: random version-4 identifiers whose fields map onto libuuid's
// bytes, checked against libuuid's own text of the same bytes.
#include "tarn/platform/Uuid.h"

#include <uuid/uuid.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

namespace {

// The text takes 32 digits, 4 dashes and a terminator, 37 characters, so it fits the buffer.
std::string FieldsText(const GUID& guid) {
  char text[40];
  std::snprintf(text, sizeof text, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                guid.Data1, guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1], guid.Data4[2],
                guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
  return text;
}

TEST(UuidTest, FieldsReadLikeLibuuidText) {
  for (int i = 0; i < 100; ++i) {
    GUID guid;
    ASSERT_EQ(UuidCreate(&guid), RPC_S_OK);
    uint8_t bytes[16];
    // libuuid prints its bytes in order, so the integer fields must be stored high byte first: a
    // Data1 of 0x12345678 has to become 12 34 56 78 for the two texts to agree.
    tarn::platform::GuidToBytes(guid, bytes);
    char expected[37];
    uuid_unparse_upper(bytes, expected);
    EXPECT_EQ(FieldsText(guid), expected);
    // Random identifiers: version 4, RFC 4122 variant.
    EXPECT_EQ(guid.Data3 >> 12, 4);
    EXPECT_EQ(guid.Data4[0] & 0xC0, 0x80);
    const GUID back = tarn::platform::GuidFromBytes(bytes);
    // The fields take 4 + 2 + 2 + 8 = 16 bytes without padding, so comparing raw memory compares
    // just the fields.
    EXPECT_EQ(std::memcmp(&back, &guid, sizeof guid), 0);
  }
}

TEST(UuidTest, IdentifiersDiffer) {
  std::set<std::string> seen;
  for (int i = 0; i < 1000; ++i) {
    GUID guid;
    UuidCreate(&guid);
    // A repeated identifier would collapse into one entry and leave the set smaller than 1000.
    seen.insert(FieldsText(guid));
  }
  EXPECT_EQ(seen.size(), 1000u);
}

TEST(UuidTest, NullArgumentIsRefused) { EXPECT_EQ(UuidCreate(nullptr), RPC_S_INVALID_ARG); }

}  // namespace
