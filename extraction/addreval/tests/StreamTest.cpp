// The definition stream: round trip, older and newer versions, the string
// and count limits, the data-folder names it accepts, and reads that fail.
#include <gtest/gtest.h>

#include <sstream>

#include "AddrEvalTesting.h"
#include "tarn/Exceptions.h"
#include "tarn/ProjectExceptions.h"
#include "tarn/StreamHelper.h"

namespace Tarn::testing {
namespace {

// Writes a stream of the given version from its items, as the format says.
struct StreamWriter {
  // Collects the items in call order. In() reads from a copy, so the writer can go on or be read
  // again.
  std::ostringstream out;
  void Long(int32_t v) { StreamHelper::WriteLong(&out, v); }
  void Text(const std::wstring& t) { StreamHelper::WriteString(&out, t); }
  void Double(double v) { StreamHelper::WriteDouble(&out, v); }
  // Items 1 to 26 with the given paths and one field name; the thresholds
  // for versions above 2.
  void Definition(int32_t version, const std::wstring& folder, const std::wstring& fieldName,
                  const std::wstring& textField = L"Note") {
    Long(version);
    // Without a folder the four paths are still written, as empty strings, because the format has
    // a fixed place for each.
    if (folder.empty()) {
      for (int i = 0; i < 4; ++i) Text(L"");
    } else {
      Text(folder + L"\\Grell.tk");
      Text(folder + L"\\ProcessedDB.txt");
      Text(folder + L"\\ZipMap.mp");
      Text(folder + L"\\CityMap.mp");
    }
    // Each of the three input columns is a number followed by its name. The third is -1, meaning
    // no column, and is written without a name.
    Long(0);
    Text(L"Zip");
    Long(1);
    Text(L"City");
    Long(-1);
    // One text field at column 3 with its name, then a count of 0 for the number fields, which
    // therefore have no entries.
    Long(1);
    Long(3);
    Text(textField);
    Long(0);
    // The number of database fields, which the version 2 test reads back as 4.
    Long(4);
    Text(L";");
    Long(1);
    Long(0);
    Text(L"db.txt");
    Long(1);
    Text(L"str.");
    Text(L"strasse");
    Long(1);
    Text(fieldName);
    Long(2);
    Long(0);
    Long(1);
    if (version > 2) {
      Double(0.25);
      Double(0.75);
    }
  }
  std::istringstream In() const { return std::istringstream(out.str()); }
};

// Returns 0 if Load does not throw, otherwise the id of the exception, so a test can compare
// outcomes as plain numbers. Exceptions of other types pass through.
int32_t LoadError(AddressEvaluator& m, const std::string& bytes) {
  std::istringstream in(bytes);
  try {
    m.Load(&in);
  } catch (const BaseException& error) {
    return error.GetErrorId();
  }
  return 0;
}

TEST(Stream, SaveThenLoadReproducesTheDefinition) {
  EvaluatorProject p;
  AddressEvaluator& m = p.method();
  p.AssignRoles({FDF_ZipCode, FDF_City, FDF_Street, FDF_TextField, FDF_NumberField});
  m.ImportDatabase(p.WriteSource("db.txt", L"a;b;c;d;e\r\n10115;Berlin;S;T;1\r\n10117;Berlin;U;V;2\r\n"));
  m.SetFieldNames({L"Zip", L"City", L"Street", L"Note", L"N"});
  m.SetZipCode(L"InZip");
  m.SetCityName(L"InCity");
  m.SetStreetNumber(L"InStreet");
  m.SetTextFields({L"InNote"});
  m.SetNumberFields({L"InN"});
  m.SetIgnoreCase(true);
  m.SetFirstLineIsCaption(true);
  m.SetDatabaseName(L"C:\\db.txt");
  m.AddSubstitutionPair(L"str.", L"strasse");
  m.SetMinimumThresholdForNumericField(0.3);
  std::ostringstream saved;
  ASSERT_TRUE(m.Save(&saved));

  // Objects from Create are given back with Release, not with delete.
  AddressEvaluator* copy = AddressEvaluator::Create();
  // Set before Load because the full path expected below begins with this project's folder.
  copy->SetProject(&p.project());
  std::istringstream in(saved.str());
  ASSERT_TRUE(copy->Load(&in));
  std::ostringstream again;
  copy->Save(&again);
  // Equal bytes cover everything the stream carries; the getters afterwards check that the values
  // also arrived in the right members.
  EXPECT_EQ(again.str(), saved.str());
  EXPECT_EQ(copy->GetIndexFile(), m.GetIndexFile());
  EXPECT_EQ(copy->GetProcessedDBFile(), p.Folder() + L"\\Data\\AddressEvaluator.000\\ProcessedDB.txt");
  EXPECT_EQ(copy->GetZipMap(), m.GetZipMap());
  EXPECT_EQ(copy->GetCityMap(), m.GetCityMap());
  // An exact comparison holds because the double travels through the stream unrounded.
  EXPECT_EQ(copy->GetMinimumThresholdForNumericField(), 0.3);
  std::wstring name;
  copy->GetStreetNumber(&name);
  EXPECT_EQ(name, L"InStreet");
  copy->Release();
}

// Neither object is configured, so the stream shows the smallest form of a definition: 100 bytes
// in all, with each empty string taking 6.
TEST(Stream, ColumnsWithoutInputAreWrittenWithoutTheirNames) {
  EvaluatorProject p;
  std::ostringstream saved;
  p.method().Save(&saved);
  AddressEvaluator* copy = AddressEvaluator::Create();
  std::istringstream in(saved.str());
  copy->Load(&in);
  std::ostringstream again;
  copy->Save(&again);
  EXPECT_EQ(again.str(), saved.str());
  // Version, four empty paths (4 x 6 bytes), three -1 columns, two counts,
  // NumberOfDBFields, delimiters, two flags, database name, three counts and
  // two doubles.
  EXPECT_EQ(saved.str().size(), 4u + 24 + 12 + 8 + 4 + 6 + 8 + 6 + 12 + 16);
  copy->Release();
}

TEST(Stream, Version2LeavesTheThresholdsAndVersion4IsRefused) {
  EvaluatorProject p;
  StreamWriter v2;
  v2.Definition(2, L"", L"Zip");
  auto in = v2.In();
  ASSERT_TRUE(p.method().Load(&in));
  // A version 2 stream has no thresholds, so both keep the value 0.5 they had before the load.
  EXPECT_EQ(p.method().GetMinimumThresholdForOtherTextField(), 0.5);
  EXPECT_EQ(p.method().GetMinimumThresholdForNumericField(), 0.5);
  int32_t fields = 0;
  p.method().GetNumberOfDBFields(&fields);
  EXPECT_EQ(fields, 4);

  StreamWriter v4;
  v4.Definition(4, L"", L"Other");
  // The body is well formed apart from the version, so the version alone causes the refusal. The
  // stream is kept in a variable so that its position can be checked afterwards.
  std::istringstream four(v4.out.str());
  try {
    p.method().Load(&four);
    FAIL() << "no exception";
  } catch (const LocatorException& error) {
    EXPECT_EQ(error.GetErrorId(), 305);
    EXPECT_EQ(error.GetMessageText(), L"Address Evaluator");
  }
  EXPECT_EQ(four.tellg(), 4);  // nothing read beyond the version
}

TEST(Stream, StringsOf511UnitsLoadAnd512AreRefusedInEveryPlace) {
  // The two sides of the limit: 511 units are accepted, 512 are not.
  const std::wstring ok(511, L'x'), tooLong(512, L'x');
  EvaluatorProject p;
  {
    StreamWriter s;
    s.Definition(3, L"", ok, ok);
    EXPECT_EQ(LoadError(p.method(), s.out.str()), 0);
    std::vector<std::wstring> names;
    p.method().GetFieldNames(names);
    EXPECT_EQ(names, std::vector<std::wstring>{ok});
  }
  // Puts the long string once in the field name and once in the text field name, with the other at
  // the longest accepted length. Each must be refused by itself.
  for (int place = 0; place < 2; ++place) {
    StreamWriter s;
    s.Definition(3, L"", place == 0 ? tooLong : ok, place == 1 ? tooLong : ok);
    EXPECT_EQ(LoadError(p.method(), s.out.str()), 17);
  }
  // The refused loads left the definition of the accepted one.
  std::vector<std::wstring> names;
  p.method().GetFieldNames(names);
  EXPECT_EQ(names, std::vector<std::wstring>{ok});
}

TEST(Stream, SaveRefusesWhatLoadWouldRefuseBeforeWritingAnything) {
  EvaluatorProject p;
  p.method().SetFieldNames({std::wstring(512, L'n')});
  std::ostringstream out;
  try {
    // The lengths must be checked before the first write, since the stream is expected to be still
    // empty after the exception. The same object saves normally once the name is back at 511.
    p.method().Save(&out);
    FAIL() << "no exception";
  } catch (const BaseException& error) {
    EXPECT_EQ(error.GetErrorId(), 17);
  }
  EXPECT_TRUE(out.str().empty());
  p.method().SetFieldNames({std::wstring(511, L'n')});
  std::ostringstream saved;
  EXPECT_TRUE(p.method().Save(&saved));
  AddressEvaluator* copy = AddressEvaluator::Create();
  std::istringstream in(saved.str());
  EXPECT_TRUE(copy->Load(&in));
  copy->Release();
}

TEST(Stream, CountsAreBoundedAndShortStreamsFailWithoutChangingTheDefinition) {
  EvaluatorProject p;
  StreamWriter good;
  good.Definition(3, L"", L"Kept");
  // Sets the baseline: "Kept" must still be the field name after all the failed loads below.
  ASSERT_EQ(LoadError(p.method(), good.out.str()), 0);
  const std::string bytes = good.out.str();
  // Every cut of the stream is a failed read.
  for (size_t cut : {size_t{0}, size_t{3}, size_t{30}, bytes.size() / 2, bytes.size() - 1}) {
    // The cuts fall at different kinds of item. Cut 3 ends inside the version, 30 is two bytes
    // into the first column number after 4 + 4 * 6 = 28, and the last one takes a single byte from
    // the final double.
    EXPECT_EQ(LoadError(p.method(), bytes.substr(0, cut)), 2004) << cut;
  }
  // A text-field count beyond the limit.
  StreamWriter huge;
  huge.Long(3);
  for (int i = 0; i < 4; ++i) huge.Text(L"");
  huge.Long(-1);
  huge.Long(-1);
  huge.Long(-1);
  // The stream ends right after this count. Error 17 instead of 2004 shows that the limit is
  // checked before any entry is read.
  huge.Long(1025);
  EXPECT_EQ(LoadError(p.method(), huge.out.str()), 17);
  std::vector<std::wstring> names;
  p.method().GetFieldNames(names);
  EXPECT_EQ(names, std::vector<std::wstring>{L"Kept"});
}

// A second load replaces the lists and does not append to them; otherwise the one substitution
// pair in each stream would add up to 2.
TEST(Stream, LoadingTwiceKeepsTheSecondListsOnly) {
  EvaluatorProject p;
  for (const wchar_t* name : {L"First", L"Second"}) {
    StreamWriter s;
    s.Definition(3, L"", name);
    ASSERT_EQ(LoadError(p.method(), s.out.str()), 0);
  }
  std::vector<std::wstring> names, texts;
  p.method().GetFieldNames(names);
  p.method().GetTextFields(texts);
  EXPECT_EQ(names, std::vector<std::wstring>{L"Second"});
  EXPECT_EQ(texts, std::vector<std::wstring>{L"Note"});
  EXPECT_EQ(p.method().GetSubstitutionPairCount(), 1u);
}

TEST(Stream, OnlyTheImportsOwnDataFolderNamesAreAccepted) {
  EvaluatorProject p;
  // The lambda is called on the spot, so the writer lives only for this one expression.
  EXPECT_EQ(LoadError(p.method(), [] {
              StreamWriter s;
              s.Definition(3, L"\\Data\\AddressEvaluator.042", L"F");
              return s.out.str();
            }()),
            0);
  EXPECT_EQ(p.method().GetDataFolderRel(), L"\\Data\\AddressEvaluator.042");
  // Each entry breaks the accepted form in one way: extra path parts behind or in front, a drive
  // letter, an unrelated path, another folder name, a letter among the three digits, and only two
  // digits.
  for (const wchar_t* folder : {L"\\Data\\AddressEvaluator.000\\..\\..", L"\\..\\Data\\AddressEvaluator.000",
                                L"C:\\Data\\AddressEvaluator.000", L"/etc", L"\\Data\\Other.000",
                                L"\\Data\\AddressEvaluator.0a0", L"\\Data\\AddressEvaluator.00"}) {
    StreamWriter s;
    s.Definition(3, folder, L"F");
    EXPECT_EQ(LoadError(p.method(), s.out.str()), 305) << tarn::platform::ToUtf8(folder);
  }
  // Another file name inside a good folder.
  StreamWriter s;
  // Only the second name differs from what an import writes. The stream stops after the four
  // paths, yet the error is 305 and not the 2004 of a short read, so the names are judged before
  // the next item is needed.
  s.Long(3);
  s.Text(L"\\Data\\AddressEvaluator.000\\Grell.tk");
  s.Text(L"\\Data\\AddressEvaluator.000\\Project.xml");
  s.Text(L"\\Data\\AddressEvaluator.000\\ZipMap.mp");
  s.Text(L"\\Data\\AddressEvaluator.000\\CityMap.mp");
  EXPECT_EQ(LoadError(p.method(), s.out.str()), 305);
  // The folder from the one accepted load is still in place after all the refusals.
  EXPECT_EQ(p.method().GetDataFolderRel(), L"\\Data\\AddressEvaluator.042");
}

}  // namespace
}  // namespace Tarn::testing
