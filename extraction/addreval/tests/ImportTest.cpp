// The database import: files and maps checked by readers written from the
// formats, the folder numbering, the caption rule, and the mended failure
// paths that keep the previous database.
#include <gtest/gtest.h>
#include <iconv.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "AddrEvalTesting.h"
#include "tarn/AddressEvaluatorDBImportCallback.h"
#include "tarn/Exceptions.h"
#include "tarn/RecordSearch.h"

namespace Tarn::testing {
namespace {

namespace fs = std::filesystem;

// A role's place in the list is its column number, because AssignRoles maps roles[c] to column c:
// zip 0, city 1, street 2. Sources for these tests must keep that column order.
const std::vector<eformatDatabaseField> kZipCityStreet = {FDF_ZipCode, FDF_City, FDF_Street};

// The index holds one record per distinct zip and city pair, not one per source line, so three
// lines with two lines for the same Berlin zip count as 2. It is opened apart from the evaluator's
// own index and released before the count is returned.
uint32_t IndexRecords(const std::wstring& path) {
  Rivo2::RecordSearch* index = Rivo2::RecordSearch::Create(path, false, true);
  const uint32_t count = index->GetRecordCount();
  index->Release();
  return count;
}

// Converts with iconv so that the expected bytes do not come from the code under test.
// Windows-1252 needs one byte per character, so twice the input length is ample room; outLeft is
// what remained unused. "K\xC3\xB6ln" has 5 bytes, gets a buffer of 10, leaves 6 and is cut to 4.
std::string ToCp1252WithIconv(const std::string& utf8) {
  iconv_t cd = iconv_open("WINDOWS-1252", "UTF-8");
  std::string in = utf8, out(utf8.size() * 2, '\0');
  char* inPtr = in.data();
  char* outPtr = out.data();
  size_t inLeft = in.size(), outLeft = out.size();
  iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
  iconv_close(cd);
  out.resize(out.size() - outLeft);
  return out;
}

TEST(Import, ThreeLinesGiveTwoGroupsAndBothMaps) {
  EvaluatorProject p;
  p.AssignRoles(kZipCityStreet);
  const std::wstring source = p.WriteSource(
      "db.txt", L"Zip;City;Street\r\n10115;Berlin;Hauptstr\r\n20095;Hamburg;Elbweg\r\n10115;Berlin;Ostweg\r\n");
  p.method().ImportDatabase(source);

  EXPECT_EQ(p.method().GetDataFolderRel(), L"\\Data\\AddressEvaluator.000");
  int32_t fields = 0;
  p.method().GetNumberOfDBFields(&fields);
  EXPECT_EQ(fields, 3);
  const fs::path folder = p.Root() / "Data" / "AddressEvaluator.000";
  const auto lines = ReadProcessed(folder / "ProcessedDB.txt");
  ASSERT_EQ(lines.size(), 3u);
  // The order of the two Berlin lines inside their group is left open, so they are compared as a
  // set; the Hamburg line must still come after both of them.
  std::set<std::string> berlin = {lines[0].bytes, lines[1].bytes};
  EXPECT_EQ(berlin, (std::set<std::string>{"10115;Berlin;Hauptstr", "10115;Berlin;Ostweg"}));
  EXPECT_EQ(lines[2].bytes, "20095;Hamburg;Elbweg");
  const uint64_t end = lines[2].position + lines[2].bytes.size() + 2;
  const std::map<uint64_t, uint32_t> expected = {{0, 0}, {lines[2].position, 2}, {end, 3}};
  EXPECT_EQ(ReadMapFile(folder / "ZipMap.mp"), expected);
  EXPECT_EQ(ReadMapFile(folder / "CityMap.mp"), expected);
  // The map kept in memory must equal the one in the file, closing entry included.
  EXPECT_EQ(p.method().GetZipMap(), (LineMap(expected.begin(), expected.end())));
  EXPECT_EQ(IndexRecords(p.method().GetIndexFile()), 2u);
  EXPECT_TRUE(p.method().HasOpenIndex());
}

// The zip map starts a new entry when the zip changes, the city map when either the zip or the
// city changes. Sorted, Deutz comes before the two Koeln lines, all under 50667: one zip group but
// two city groups, hence 2 and 3 entries with the closing one.
TEST(Import, TwoCitiesUnderOneZipGiveOneZipEntry) {
  EvaluatorProject p;
  p.AssignRoles(kZipCityStreet);
  p.method().ImportDatabase(
      p.WriteSource("db.txt", L"caption\r\n50667;Koeln;Ring\r\n50667;Deutz;Markt\r\n50667;Koeln;Dom\r\n"));
  const fs::path folder = p.Root() / "Data" / "AddressEvaluator.000";
  EXPECT_EQ(ReadMapFile(folder / "ZipMap.mp").size(), 2u);   // the zip group and the end
  EXPECT_EQ(ReadMapFile(folder / "CityMap.mp").size(), 3u);  // two groups and the end
  EXPECT_EQ(IndexRecords(p.method().GetIndexFile()), 2u);
}

// The caption alone sets the number of columns: three delimiters give 4, although the data lines
// hold two fields and one. A line with no city field still becomes a record of its own.
TEST(Import, CaptionWithThreeDelimitersGivesFourColumnsAndShortLinesAreKept) {
  EvaluatorProject p;
  p.AssignRoles({FDF_ZipCode, FDF_City, FDF_Street, FDF_TextField});
  p.method().ImportDatabase(p.WriteSource("db.txt", L"a;b;c;d\r\n10115;Berlin\r\n20095\r\n"));
  int32_t fields = 0;
  p.method().GetNumberOfDBFields(&fields);
  EXPECT_EQ(fields, 4);
  EXPECT_EQ(IndexRecords(p.method().GetIndexFile()), 2u);
}

// A number counts as taken as soon as its folder exists, even an empty one that no import made, so
// 000 and 001 are passed over.
TEST(Import, TakesTheFirstFreeFolderNumber) {
  EvaluatorProject p;
  fs::create_directories(p.Root() / "Data" / "AddressEvaluator.000");
  fs::create_directories(p.Root() / "Data" / "AddressEvaluator.001");
  p.AssignRoles(kZipCityStreet);
  p.method().ImportDatabase(p.WriteSource("db.txt", L"c\r\n10115;Berlin;Hauptstr\r\n"));
  EXPECT_EQ(p.method().GetDataFolderRel(), L"\\Data\\AddressEvaluator.002");
  EXPECT_TRUE(fs::exists(p.Root() / "Data" / "AddressEvaluator.002" / "Grell.tk"));
}

// Two empty lines stand between the records; Hamburg is found only if reading goes on past both of
// them.
TEST(Import, EmptyLinesAreSkippedNotTheEndOfTheData) {
  EvaluatorProject p;
  p.AssignRoles(kZipCityStreet);
  p.method().ImportDatabase(p.WriteSource("db.txt", L"c\r\n10115;Berlin;A\r\n\r\n\r\n20095;Hamburg;B\r\n"));
  EXPECT_EQ(ReadProcessed(p.Native(p.method().GetProcessedDBFile())).size(), 2u);
}

// The source is cut at tabs while the processed text is always joined with ";", so a field can
// hold the output separator. A;B is therefore put in quotes, and a field with quotes of its own
// has each of them doubled inside the outer pair: "Alte" Gasse becomes """Alte"" Gasse".
TEST(Import, ProcessedTextIsWindows1252AndQuotesFieldsHoldingTheSeparator) {
  EvaluatorProject p;
  p.AssignRoles(kZipCityStreet, L"\t");
  p.method().ImportDatabase(
      p.WriteSource("db.txt", L"z\tc\ts\r\n50667\tK\u00f6ln\tA;B\r\n80331\tM\u00fcnchen\t\"Alte\" Gasse\r\n"));
  const auto lines = ReadProcessed(p.Native(p.method().GetProcessedDBFile()));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].bytes, ToCp1252WithIconv("50667;K\xC3\xB6ln;\"A;B\""));
  EXPECT_EQ(lines[1].bytes, ToCp1252WithIconv("80331;M\xC3\xBCnchen;\"\"\"Alte\"\" Gasse\""));
}

// A field outside Windows-1252 makes the whole file UTF-8 with its
// byte-order mark (nothing becomes "?"), sorted as before by UTF-16 units.
TEST(Import, LettersOutsideWindows1252MakeTheFileUtf8) {
  EvaluatorProject p;
  p.AssignRoles(kZipCityStreet);
  p.method().ImportDatabase(p.WriteSource(
      "db.txt", L"z;c;s\r\n23-400;Bi\u0142goraj;Lubelska\r\n10115;Berlin;Hauptstr\r\n23-400;Bi\u00e9;Rynek\r\n"));
  const std::string bytes = ReadBytes(p.Native(p.method().GetProcessedDBFile()));
  EXPECT_EQ(bytes,
            "\xEF\xBB\xBF"
            "10115;Berlin;Hauptstr\r\n23-400;Bi\xC3\xA9;Rynek\r\n23-400;Bi\xC5\x82goraj;Lubelska\r\n");
  EXPECT_EQ(IndexRecords(p.method().GetIndexFile()), 3u);
}

// Records every progress value and can act in the middle of an import. The value is stored first,
// then onReport runs, then the cancel flag is set, so a cancelling report is in the list too.
struct Recorder : AddressEvaluatorDBImportCallback {
  std::vector<uint32_t> progress;
  // Counted from 0; the default SIZE_MAX is not reached, so such a recorder lets the import run to
  // its end.
  size_t cancelAt = SIZE_MAX;  // report index that cancels
  std::function<void()> onReport;
  void OnImportProgress(uint32_t value, bool* cancel) override {
    // The import must hand over a cleared flag with each report; otherwise a callback that leaves
    // it alone would cancel.
    EXPECT_FALSE(*cancel);
    progress.push_back(value);
    if (onReport) onReport();
    // The value has already been appended, so size() - 1 is the index of this report: 0 for the
    // first one.
    if (progress.size() - 1 == cancelAt) *cancel = true;
  }
};

// Each line gets its own zip, 10000 + i, so every line is also a group of its own. The count
// decides how many reports come, since reading reports at each 50 records.
std::wstring ManyLines(int count, const std::wstring& city) {
  std::wstring text = L"caption\r\n";
  for (int i = 0; i < count; ++i) text += std::to_wstring(10000 + i) + L";" + city + L";Street " + std::to_wstring(i) + L"\r\n";
  return text;
}

// A first database that later failures must leave in place.
struct Imported {
  EvaluatorProject p;
  std::wstring indexFile;
  // This import takes folder 000, so a later import in the same project works in 001.
  // ExpectUnchanged relies on that number.
  Imported() {
    p.AssignRoles(kZipCityStreet);
    p.method().ImportDatabase(p.WriteSource("first.txt", L"c\r\n10115;Berlin;Hauptstr\r\n"));
    indexFile = p.method().GetIndexFile();
  }
  // The old index must still be named, present, open and readable with its single record, and the
  // failed import must have taken its new folder 001 away again. A test that puts something into
  // 001 itself has to remove it before this call.
  void ExpectUnchanged() {
    EXPECT_EQ(p.method().GetIndexFile(), indexFile);
    EXPECT_TRUE(fs::exists(p.Native(indexFile)));
    EXPECT_TRUE(p.method().HasOpenIndex());
    EXPECT_EQ(IndexRecords(indexFile), 1u);
    EXPECT_FALSE(fs::exists(p.Root() / "Data" / "AddressEvaluator.001"));
  }
};

// A caption without any data line counts as a failed import, not as a new empty database.
TEST(ImportFailure, SourceWithOnlyItsCaptionKeepsThePreviousDatabase) {
  Imported i;
  i.p.method().ImportDatabase(i.p.WriteSource("empty.txt", L"Zip;City;Street\r\n"));
  i.ExpectUnchanged();
}

TEST(ImportFailure, CancelWhileReadingOrBuildingKeepsThePreviousDatabase) {
  for (size_t cancelAt : {size_t{0}, size_t{2}}) {  // 0: reading phase (report 50); 2: building phase
    Imported i;
    Recorder recorder;
    recorder.cancelAt = cancelAt;
    i.p.method().SetCallBack(&recorder);
    i.p.method().ImportDatabase(i.p.WriteSource("big.txt", ManyLines(60, L"Hamburg")));
    i.ExpectUnchanged();
  }
}

TEST(ImportFailure, ProgressRunsThroughBothPhases) {
  EvaluatorProject p;
  p.AssignRoles(kZipCityStreet);
  Recorder recorder;
  p.method().SetCallBack(&recorder);
  p.method().ImportDatabase(p.WriteSource("big.txt", ManyLines(120, L"Hamburg")));
  // Reading: 50 and 100 records; building: lines 0, 50, 100.
  EXPECT_EQ(recorder.progress, (std::vector<uint32_t>{25, 50, 60, 85, 110}));
}

TEST(ImportFailure, ProcessedTextThatCannotBeCreatedIsAnErrorAndKeepsThePreviousDatabase) {
  Imported i;
  Recorder recorder;
  // While the source is read, a folder takes the place of the new file.
  recorder.onReport = [&] { fs::create_directories(i.p.Root() / "Data" / "AddressEvaluator.001" / "ProcessedDB.txt"); };
  i.p.method().SetCallBack(&recorder);
  try {
    // The source needs at least 50 lines so that a report comes during reading, before the
    // processed text is created. The folder set up by that report has the file's name, so creating
    // the file must fail.
    i.p.method().ImportDatabase(i.p.WriteSource("big.txt", ManyLines(60, L"Hamburg")));
    FAIL() << "no exception";
  } catch (const FileIOException& error) {
    EXPECT_EQ(error.GetErrorId(), 2001);
  }
  const fs::path intruded = i.p.Root() / "Data" / "AddressEvaluator.001";
  // The intruding folder belongs to the test, so the test takes it away. What is left in 001 would
  // come from the import, and it must be nothing; only then is 001 removed for ExpectUnchanged.
  fs::remove(intruded / "ProcessedDB.txt");
  EXPECT_TRUE(fs::is_empty(intruded));  // nothing of the failed import stays
  fs::remove(intruded);
  i.ExpectUnchanged();
}

// Bytes that are no text are refused, naming the file and its first line
// of such bytes; the previous database stays.
TEST(ImportFailure, SourceThatIsNoTextIsRefusedAndKeepsThePreviousDatabase) {
  Imported i;
  std::string noise = "Zip;City;Street\r\n10115;Berlin;Hauptstr\r\n";
  uint32_t state = 7;
  for (int n = 0; n < 5000; ++n) {
    // A fixed seed and unsigned arithmetic that wraps at 32 bits give the same 5000 bytes on each
    // run and platform. The top byte is taken because the low bits of such a generator repeat
    // after short periods.
    state = state * 1103515245u + 12345u;
    noise.push_back(char(state >> 24));
  }
  const fs::path source = i.p.Root() / "noise.txt";
  std::ofstream(source, std::ios::binary) << noise;
  try {
    i.p.method().ImportDatabase(tarn::platform::FromUtf8(source.string()));
    // ADD_FAILURE notes the failure and goes on, so the state of the old database is still checked
    // below; FAIL would leave the test here.
    ADD_FAILURE() << "no exception";
  } catch (const BaseException& e) {
    EXPECT_EQ(e.GetErrorId(), 3);
    EXPECT_NE(e.GetMessageText().find(L"noise.txt: not a text file (line 3 "), std::wstring::npos)
        << tarn::platform::ToUtf8(e.GetMessageText());
  }
  i.ExpectUnchanged();
}

TEST(ImportFailure, MissingSourceFileKeepsThePreviousDatabase) {
  Imported i;
  EXPECT_THROW(i.p.method().ImportDatabase(i.p.Folder() + L"/missing.txt"), FileIOException);
  i.ExpectUnchanged();
}

// A zip column without a city column is not enough. The import ends quietly, without an exception,
// and before it creates even the Data folder.
TEST(ImportFailure, NoZipOrCityColumnDoesNothing) {
  EvaluatorProject p;
  p.AssignRoles({FDF_ZipCode, FDF_Street});
  p.method().ImportDatabase(p.WriteSource("db.txt", L"c\r\n10115;Berlin\r\n"));
  EXPECT_TRUE(p.method().GetIndexFile().empty());
  EXPECT_FALSE(fs::exists(p.Root() / "Data"));
}

// The new folder gets number 001 because 000 still exists while the second database is built. The
// old folder is deleted only after that, which is what lets a failed import fall back on it.
TEST(Import, SecondImportReplacesTheFirstFolder) {
  Imported i;
  i.p.method().ImportDatabase(i.p.WriteSource("second.txt", L"c\r\n20095;Hamburg;Elbweg\r\n30159;Hannover;Ring\r\n"));
  EXPECT_EQ(i.p.method().GetDataFolderRel(), L"\\Data\\AddressEvaluator.001");
  EXPECT_FALSE(fs::exists(i.p.Root() / "Data" / "AddressEvaluator.000"));
  EXPECT_EQ(IndexRecords(i.p.method().GetIndexFile()), 2u);
}

}  // namespace
}  // namespace Tarn::testing
