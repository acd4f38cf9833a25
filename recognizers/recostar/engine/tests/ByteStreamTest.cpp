// Bounds of the client's memory stream, and the engine writing into it.
#include "tarn/recostar/ByteStream.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "EngineTestSupport.h"
#include "tarn/recostar/EngineEntryPoints.h"
#include "tarn/recostar/PFolder.h"

namespace {

using RecoStar::Runtime::ByteStream;

// One write into a 10-byte area and whether the stream should take it.
struct WriteCase {
  int32_t offset;
  int32_t count;
  bool accepted;
};

class ByteStreamWrite : public ::testing::TestWithParam<WriteCase> {};

// Checks every byte of the area after the write, so a refused piece must not have been written
// even in part.
TEST_P(ByteStreamWrite, OnlyPiecesInsideTheAreaAreWritten) {
  const WriteCase& c = GetParam();
  ByteStream stream;
  ASSERT_TRUE(stream.Allocate(10));
  ASSERT_EQ(stream.GetSize(), 10);
  const std::string data(64, 'z');
  EXPECT_EQ(stream.Write(c.offset, c.count, data.data()), c.accepted);
  const auto* bytes = static_cast<const unsigned char*>(stream.GetData());
  for (int32_t i = 0; i < 10; ++i) {
    // The sum is evaluated only for accepted cases, so the INT_MAX rows cannot overflow here.
    const bool written = c.accepted && i >= c.offset && i < c.offset + c.count;
    EXPECT_EQ(bytes[i], written ? 'z' : 0) << "byte " << i;
  }
}

// The area's end is exclusive: 5 + 5 = 10 just fits, 5 + 6 = 11 does not, and an empty write at
// offset 10 is allowed. The INT_MAX rows would pass a bounds check that adds offset and count in
// 32 bits and wraps to a negative sum.
INSTANTIATE_TEST_SUITE_P(Bounds, ByteStreamWrite,
                         ::testing::Values(WriteCase{0, 10, true}, WriteCase{5, 5, true},
                                           WriteCase{10, 0, true}, WriteCase{5, 6, false},
                                           WriteCase{0, 11, false}, WriteCase{-1, 1, false},
                                           WriteCase{0, -1, false}, WriteCase{INT_MIN, 5, false},
                                           WriteCase{5, INT_MAX, false},
                                           WriteCase{INT_MAX, INT_MAX, false}));

// A new stream has size 0 and refuses writes. Allocating again must not carry the old 'a' over,
// and a negative size fails and leaves the stream empty.
TEST(ByteStream, AllocateReplacesTheArea) {
  ByteStream stream;
  EXPECT_EQ(stream.GetSize(), 0);
  EXPECT_FALSE(stream.Write(0, 1, "x"));
  ASSERT_TRUE(stream.Allocate(4));
  ASSERT_TRUE(stream.Write(0, 4, "abcd"));
  ASSERT_TRUE(stream.Allocate(2));
  EXPECT_EQ(stream.GetSize(), 2);
  EXPECT_EQ(static_cast<const char*>(stream.GetData())[0], '\0');
  EXPECT_FALSE(stream.Allocate(-1));
  EXPECT_EQ(stream.GetSize(), 0);
}

// The engine writes through the client's own stream object. The text is built with an explicit
// size, so it needs no terminator, and the quotes come back as double ones.
TEST(ByteStream, EngineWritesAnObjectDescription) {
  ASSERT_TRUE(recostar_test::UseStandInEngine());
  RecoStar::PFolder folder = RecoStar::PFolder::FromString("<_Collection Name='List'/>");
  ASSERT_TRUE(folder.IsAttached());
  ByteStream stream;
  ASSERT_TRUE(StdApiSaveToStream(folder.GetObject(), &stream));
  const std::string text(static_cast<const char*>(stream.GetData()), stream.GetSize());
  EXPECT_NE(text.find("<_Collection Name=\"List\"/>"), std::string::npos);
}

}  // namespace
