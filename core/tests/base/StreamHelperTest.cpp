// The stream primitives: their byte form, round trips, and every refused
// input (short reads, negative, odd or oversized string counts).
#include "tarn/StreamHelper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>

#include "tarn/Exceptions.h"

namespace Tarn {
namespace {

// Checks the stream primitives in both directions: written values are compared byte for byte or
// read back from the same stream, and damaged input built by this helper must end in a
// FileIOException. A failed read carries the id 2004 and a failed write 2001. UnseekableBuffer
// repeats the string checks on a stream that cannot report its size, where a count cannot be
// compared with what is left.
std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (int v : values) bytes += static_cast<char>(v);
  return bytes;
}

TEST(StreamHelperTest, ByteFormIsLittleEndianFixedWidth) {
  std::ostringstream out;
  StreamHelper::WriteLong(&out, 0x01020304);
  // In two's complement -2 is 0xFFFE, stored low byte first as FE FF.
  StreamHelper::WriteShort(&out, -2);
  StreamHelper::WriteBool(&out, true);
  StreamHelper::WriteBool(&out, false);
  // The bits of 1.0 are 0x3FF0000000000000, which gives six zero bytes followed by F0 3F.
  StreamHelper::WriteDouble(&out, 1.0);
  // U+1F600 lies above U+FFFF and is stored as the pair D83D DE00, whatever the width of wchar_t.
  // The count in front is in bytes and includes the terminator.
  StreamHelper::WriteString(&out, L"A\U0001F600");
  const std::string expected =
      Bytes({4, 3, 2, 1, 0xFE, 0xFF, 1, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F,
             // 3 UTF-16 units + terminator = 8 bytes
             8, 0, 0, 0, 'A', 0, 0x3D, 0xD8, 0x00, 0xDE, 0, 0});
  EXPECT_EQ(out.str(), expected);
}

TEST(StreamHelperTest, ValuesRoundTrip) {
  const int32_t longs[] = {0, -1, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()};
  const int16_t shorts[] = {0, -32768, 32767};
  const double doubles[] = {0.0, -0.0, 0.1, -1e308, std::numeric_limits<double>::denorm_min(),
                            std::numeric_limits<double>::infinity()};
  // The text with a zero inside shows that the stored count sets the length and not the first zero
  // character.
  const std::wstring strings[] = {L"", L"Zone 1", L"Gr\u00FC\u00DFe \u20AC \u65E5\U0001F600",
                                  std::wstring(L"with\0zero", 9), std::wstring(100000, L'x')};
  std::stringstream stream;
  for (int32_t v : longs) StreamHelper::WriteLong(&stream, v);
  for (int16_t v : shorts) StreamHelper::WriteShort(&stream, v);
  for (double v : doubles) StreamHelper::WriteDouble(&stream, v);
  for (bool v : {true, false}) StreamHelper::WriteBool(&stream, v);
  for (const std::wstring& v : strings) StreamHelper::WriteString(&stream, v);

  // The stream holds no type marks, so the reads must follow the order of the writes exactly.
  for (int32_t v : longs) EXPECT_EQ(StreamHelper::ReadLong(&stream), v);
  for (int16_t v : shorts) EXPECT_EQ(StreamHelper::ReadShort(&stream), v);
  for (double v : doubles) {
    const double read = StreamHelper::ReadDouble(&stream);
    EXPECT_EQ(read, v);
    // -0.0 equals 0.0, so a lost sign would pass the comparison above.
    EXPECT_EQ(std::signbit(read), std::signbit(v));
  }
  bool flag = false;
  StreamHelper::ReadBool(&stream, flag);
  EXPECT_TRUE(flag);
  EXPECT_FALSE(StreamHelper::ReadBool(&stream));
  for (const std::wstring& v : strings) {
    std::wstring read;
    StreamHelper::ReadString(&stream, read);
    EXPECT_EQ(read, v);
  }
  // Nothing may be left after the last string; a reader that took too few bytes would make this
  // read succeed.
  EXPECT_THROW(StreamHelper::ReadBool(&stream), FileIOException);
}

TEST(StreamHelperTest, DoubleNaNKeepsItsBits) {
  std::stringstream stream;
  StreamHelper::WriteDouble(&stream, std::numeric_limits<double>::quiet_NaN());
  // NaN is unequal even to itself, so EXPECT_EQ cannot be used here.
  EXPECT_TRUE(std::isnan(StreamHelper::ReadDouble(&stream)));
}

TEST(StreamHelperTest, NonZeroBoolByteReadsTrue) {
  std::istringstream in(Bytes({2}));
  EXPECT_TRUE(StreamHelper::ReadBool(&in));
}

struct BadStreamCase {
  const char* what;
  std::string bytes;
  int kind;  // 0 long, 1 short, 2 double, 3 bool, 4 string
};

class StreamErrorTest : public ::testing::TestWithParam<BadStreamCase> {};

TEST_P(StreamErrorTest, Throws2004) {
  std::istringstream in(GetParam().bytes);
  try {
    switch (GetParam().kind) {
      case 0: StreamHelper::ReadLong(&in); break;
      case 1: StreamHelper::ReadShort(&in); break;
      case 2: StreamHelper::ReadDouble(&in); break;
      case 3: StreamHelper::ReadBool(&in); break;
      default: StreamHelper::ReadString(&in); break;
    }
    // Reached only if the reader returned without throwing.
    FAIL() << "accepted";
  } catch (const FileIOException& error) {
    EXPECT_EQ(error.GetErrorId(), 2004);
    // The primitives know a stream but no file, so the path stays empty.
    EXPECT_TRUE(error.GetPathname().empty());
  }
}

// The bytes FE FF FF FF are the count -2, and a count of 3 cannot hold whole two-byte units. The
// huge count is 0x7FFFFFFE, positive and even, so just its size against the two bytes that follow
// gives it away.
INSTANTIATE_TEST_SUITE_P(
    Cases, StreamErrorTest,
    ::testing::Values(BadStreamCase{"empty long", "", 0}, BadStreamCase{"short long", Bytes({1, 2, 3}), 0},
                      BadStreamCase{"short short", Bytes({1}), 1},
                      BadStreamCase{"short double", Bytes({0, 0, 0, 0, 0, 0, 0}), 2},
                      BadStreamCase{"empty bool", "", 3},
                      BadStreamCase{"no count", Bytes({4, 0}), 4},
                      BadStreamCase{"negative count", Bytes({0xFE, 0xFF, 0xFF, 0xFF, 0, 0}), 4},
                      BadStreamCase{"odd count", Bytes({3, 0, 0, 0, 'a', 0, 0}), 4},
                      BadStreamCase{"count past the end", Bytes({6, 0, 0, 0, 'a', 0}), 4},
                      BadStreamCase{"huge count", Bytes({0xFE, 0xFF, 0xFF, 0x7F, 'a', 0}), 4}),
    [](const ::testing::TestParamInfo<BadStreamCase>& info) {
      std::string name = info.param.what;
      // Test names may hold letters, digits and underscores, so the blanks are replaced.
      for (char& c : name)
        if (c == ' ') c = '_';
      return name;
    });

// A stream that cannot tell its size: the string is still refused without
// reading more than the stream holds.
class UnseekableBuffer : public std::stringbuf {
 public:
  using std::stringbuf::stringbuf;

 protected:
  // -1 is the standard answer of a buffer that cannot seek, so tellg on the stream reports
  // failure.
  pos_type seekoff(off_type, std::ios_base::seekdir, std::ios_base::openmode) override {
    return pos_type(off_type(-1));
  }
  pos_type seekpos(pos_type, std::ios_base::openmode) override { return pos_type(off_type(-1)); }
};

TEST(StreamHelperTest, OversizedCountOnUnseekableStreamThrows2004) {
  UnseekableBuffer buffer(Bytes({0xFE, 0xFF, 0xFF, 0x7F, 'a', 0, 'b', 0}));
  std::istream in(&buffer);
  try {
    StreamHelper::ReadString(&in);
    FAIL() << "accepted";
  } catch (const FileIOException& error) {
    EXPECT_EQ(error.GetErrorId(), 2004);
  }
}

// Not knowing the size must not make the reader refuse a string that is complete.
TEST(StreamHelperTest, StringReadFromUnseekableStream) {
  std::ostringstream out;
  StreamHelper::WriteString(&out, L"abc");
  UnseekableBuffer buffer(out.str());
  std::istream in(&buffer);
  EXPECT_EQ(StreamHelper::ReadString(&in), L"abc");
}

TEST(StreamHelperTest, FailedWriteThrows2001) {
  std::ostringstream out;
  // With the stream already bad the write fails at once. Streams do not throw by default, so the
  // exception has to come from the helper.
  out.setstate(std::ios::badbit);
  try {
    StreamHelper::WriteLong(&out, 1);
    FAIL() << "accepted";
  } catch (const FileIOException& error) {
    EXPECT_EQ(error.GetErrorId(), 2001);
  }
}

}  // namespace
}  // namespace Tarn
