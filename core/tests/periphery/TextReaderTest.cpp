// The line reader of database text files: line ends, encodings, positions,
// lower-case conversion, a line longer than the reader's block, and copies.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tarn/Exceptions.h"
#include "tarn/TextReader.h"
#include "tarn/platform/Path.h"
#include "tarn/testing/TempFolder.h"

namespace Tarn {

// Passes the call on to TextReader::SwapShort for the last test. It stands outside the unnamed
// namespace, so that other files can name this type.
struct TextReaderTestAccess {
  static wchar_t SwapShort(wchar_t c) { return TextReader::SwapShort(c); }
};

namespace {

// Googletest builds a new fixture for each test, so the reader's settings and files do not carry
// over from one test to the next.
class TextReaderTest : public ::testing::Test {
 protected:
  // Writes the bytes to a new file and opens a reader on it.
  std::wstring Write(const std::string& name, const std::string& bytes) {
    const auto path = folder_.File(name);
    // Binary mode keeps CR and LF as given. The temporary stream closes at the end of the
    // statement, so the bytes are in the file before a reader opens it.
    std::ofstream(path, std::ios::binary) << bytes;
    return tarn::platform::FromNativePath(path.string());
  }

  std::vector<std::wstring> ReadAll(const std::wstring& path) {
    reader_->Open(path);
    std::vector<std::wstring> lines;
    // An empty line is the only end signal, so a blank line inside a file would stop the loop too;
    // the texts read through here must have none.
    for (std::wstring line = reader_->GetNextLine(); !line.empty(); line = reader_->GetNextLine()) {
      lines.push_back(line);
    }
    return lines;
  }

  // Runs before the fixture's members are destroyed, so the reader is released before the folder
  // is.
  void TearDown() override { reader_->Release(); }

  tarn::testing::TempFolder folder_;
  TextReader* reader_ = TextReader::Create();
};

// The text as UTF-16 bytes (characters of the basic plane only).
std::string Utf16(const std::wstring& text, bool bigEndian) {
  // U+00FC becomes FC 00 in little-endian order and 00 FC in big-endian order. Bits above the
  // lowest sixteen are dropped.
  std::string bytes;
  for (wchar_t c : text) {
    const char lo = static_cast<char>(c & 0xFF);
    const char hi = static_cast<char>((c >> 8) & 0xFF);
    bytes += bigEndian ? hi : lo;
    bytes += bigEndian ? lo : hi;
  }
  return bytes;
}

struct LineEndCase {
  // Becomes part of the test's name, so it must be unique and made of letters and digits.
  const char* name;
  std::string bytes;
};

class LineEnds : public TextReaderTest, public ::testing::WithParamInterface<LineEndCase> {};

TEST_P(LineEnds, ReadLinesWithoutTheirEnds) {
  const std::wstring path = Write("lines.txt", GetParam().bytes);
  // Each encoding must lead to the same three lines: the u umlaut is the byte FC in the 8-bit
  // files, C3 BC in UTF-8 and one 16-bit unit in UTF-16.
  EXPECT_EQ(ReadAll(path), (std::vector<std::wstring>{L"10115;Berlin", L"80331;M\u00fcnchen", L"last"}));
  // The end of the file answers an empty line, again and again.
  EXPECT_EQ(reader_->GetNextLine(), L"");
  EXPECT_EQ(reader_->GetNextLine(), L"");
}

// The literals are split after the UTF-8 mark because the "1" that follows would be read as part
// of the hex escape. NoLastEnd mixes CR LF with LF and ends without either, so its last line is
// closed by the end of the file.
INSTANTIATE_TEST_SUITE_P(
    Files, LineEnds,
    ::testing::Values(LineEndCase{"CrLf", "10115;Berlin\r\n80331;M\xfc" "nchen\r\nlast\r\n"},
                      LineEndCase{"Lf", "10115;Berlin\n80331;M\xfc" "nchen\nlast\n"},
                      LineEndCase{"NoLastEnd", "10115;Berlin\r\n80331;M\xfc" "nchen\nlast"},
                      LineEndCase{"Utf8Bom", "\xEF\xBB\xBF" "10115;Berlin\r\n80331;M\xC3\xBC" "nchen\nlast\r\n"},
                      LineEndCase{"Utf16Le", Utf16(L"\uFEFF10115;Berlin\r\n80331;M\u00fcnchen\nlast", false)},
                      LineEndCase{"Utf16Be", Utf16(L"\uFEFF10115;Berlin\r\n80331;M\u00fcnchen\nlast", true)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextReaderTest, ReadsALineLongerThanItsBlockWhole) {
  // The line starts at byte 7, after "first" and CR LF, and ends 24 bytes past three full blocks.
  // It therefore has to be pieced together from several blocks, whatever the block size is.
  const std::string longLine(TextReader::kBlockSize * 3 + 17, 'x');
  const std::wstring path = Write("long.txt", "first\r\n" + longLine + "\r\nafter\r\n");
  const std::vector<std::wstring> lines = ReadAll(path);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], std::wstring(longLine.size(), L'x'));
  EXPECT_EQ(lines[2], L"after");
}

TEST_F(TextReaderTest, PositionsNameTheNextLine) {
  const std::wstring path = Write("pos.txt", "\xEF\xBB\xBF" "aa\r\nbbb\ncc\r\n");
  reader_->Open(path);
  EXPECT_EQ(reader_->GetNextLine(), L"aa");
  const uint64_t second = reader_->GetCurrentFilePos();
  EXPECT_EQ(second, 7u);  // three bytes of mark, "aa" and CR LF
  EXPECT_EQ(reader_->GetNextLine(), L"bbb");
  // The position is 11 here: 7 plus "bbb" and a single LF. Assuming two bytes for every line end
  // would give 12.
  const uint64_t third = reader_->GetCurrentFilePos();
  EXPECT_EQ(reader_->GetNextLine(), L"cc");
  // Goes back after the last line was read, so text the reader has already buffered must not be
  // served in place of the line at this position.
  reader_->SetCurrentFilePos(second);
  EXPECT_EQ(reader_->GetNextLine(), L"bbb");
  // Reading the same line again must end at the same position, so positions stay valid after a
  // jump.
  EXPECT_EQ(reader_->GetCurrentFilePos(), third);
  // Position 0 is the first line, after the byte-order mark.
  reader_->SetCurrentFilePos(0);
  EXPECT_EQ(reader_->GetNextLine(), L"aa");
}

TEST_F(TextReaderTest, ConvertsToLowerCaseWhenAsked) {
  const std::wstring path = Write("case.txt", "\xC4RGER Stra\xdf" "e \xC9T\xC9\n");
  // Set before ReadAll opens the file, so the setting has to survive Open. The sharp s is already
  // lower case and stays as it is.
  reader_->SetConvertToLowerCase(true);
  EXPECT_EQ(ReadAll(path), (std::vector<std::wstring>{L"\u00e4rger stra\u00dfe \u00e9t\u00e9"}));
}

TEST_F(TextReaderTest, ALoneCarriageReturnStaysInTheLine) {
  const std::wstring path = Write("cr.txt", "a\rb\r\nc\n");
  // Only the CR directly before an LF belongs to the line end; the one between "a" and "b" is
  // text.
  EXPECT_EQ(ReadAll(path), (std::vector<std::wstring>{L"a\rb", L"c"}));
}

TEST_F(TextReaderTest, MissingFileIsAReadError) {
  const std::wstring path = tarn::platform::FromNativePath(folder_.File("missing.txt").string());
  try {
    reader_->Open(path);
    // Leaves the test when Open does not throw. The try block stands in for EXPECT_THROW because
    // the error number and the path are checked too.
    FAIL();
  } catch (const FileIOException& e) {
    EXPECT_EQ(e.GetErrorId(), 2004);
    EXPECT_EQ(e.GetPathname(), path);
  }
  EXPECT_FALSE(reader_->IsOpen());
  // After the failed Open a read answers the same empty line as at the end of a file.
  EXPECT_EQ(reader_->GetNextLine(), L"");
}

TEST_F(TextReaderTest, ACopyTakesTheSettingsButNotTheOpenFile) {
  const std::wstring path = Write("copy.txt", "one\ntwo\n");
  reader_->SetConvertToLowerCase(true);
  reader_->Open(path);
  {
    // Copied while the original is open. The inner scope ends both copies before the original
    // reads on, so a copy that closed a shared file would show up below.
    TextReader copy(*reader_);
    EXPECT_EQ(copy.GetFileName(), path);
    EXPECT_TRUE(copy.GetConvertToLowerCase());
    EXPECT_FALSE(copy.IsOpen());
    TextReader assigned;
    assigned = *reader_;
    EXPECT_FALSE(assigned.IsOpen());
  }
  // The original reads on after its copies are gone.
  EXPECT_EQ(reader_->GetNextLine(), L"one");
  EXPECT_EQ(reader_->GetNextLine(), L"two");
}

TEST(TextReaderSwapShort, ExchangesTheTwoBytes) {
  EXPECT_EQ(TextReaderTestAccess::SwapShort(L'\u0041'), L'\u4100');
  // FFFE is how the byte-order mark FEFF looks when its two bytes are read in the wrong order.
  EXPECT_EQ(TextReaderTestAccess::SwapShort(L'\uFEFF'), L'\uFFFE');
  EXPECT_EQ(TextReaderTestAccess::SwapShort(L'\u1234'), L'\u3412');
}

}  // namespace
}  // namespace Tarn
