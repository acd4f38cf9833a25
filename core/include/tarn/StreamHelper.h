// StreamHelper: the primitives with which definition streams are written and
// read field by field, little-endian and fixed-width:
//
//   long    4 bytes, two's complement        short   2 bytes
//   double  8 bytes, IEEE 754 binary64       bool    1 byte, 0 or 1
//   string  a long byte count = 2 x (UTF-16 units + 1), then the text as
//           UTF-16LE and its zero unit
//
// Reading is strict: a read past the end of the stream, or a string whose
// byte count is negative, odd, or larger than what the stream still holds,
// throws FileIOException 2004 (with an empty path) and reads no further. A
// string is read in bounded pieces, so a forged byte count never makes it
// allocate more than the stream really holds. A bool byte other than 0
// reads as true. A write to a stream that then reports failure throws
// FileIOException 2001.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "tarn/platform/Export.h"

namespace Tarn {

class TARN_EXPORT StreamHelper {
 public:
  static void WriteLong(std::ostream* stream, int32_t value);
  static void WriteShort(std::ostream* stream, int16_t value);
  static void WriteDouble(std::ostream* stream, double value);
  static void WriteBool(std::ostream* stream, bool value);
  static void WriteString(std::ostream* stream, const std::wstring& value);

  static int32_t ReadLong(std::istream* stream);
  static int16_t ReadShort(std::istream* stream);
  static double ReadDouble(std::istream* stream);
  static bool ReadBool(std::istream* stream);
  static std::wstring ReadString(std::istream* stream);

  // The same reads into a caller's variable.
  static void ReadLong(std::istream* stream, int32_t& value) { value = ReadLong(stream); }
  static void ReadShort(std::istream* stream, int16_t& value) { value = ReadShort(stream); }
  static void ReadDouble(std::istream* stream, double& value) { value = ReadDouble(stream); }
  static void ReadBool(std::istream* stream, bool& value) { value = ReadBool(stream); }
  static void ReadString(std::istream* stream, std::wstring& value) { value = ReadString(stream); }
};

}  // namespace Tarn
