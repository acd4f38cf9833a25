// The committed 2,000-record sample (data/make_address_db.py): queries with
// one OCR-like error in the city or the street, and plain-ASCII spellings of
// accented names, must find their record.
#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <map>
#include <memory>

#include "AddrEvalTesting.h"
#include "tarn/LocatorDef.h"

namespace Tarn::testing {
namespace {

// Starts with one empty part and opens another at each semicolon, so empty fields survive: "a;;b"
// gives "a", "", "b", and a trailing semicolon gives a trailing empty part. There is no quoting.
std::vector<std::wstring> Split(const std::wstring& line) {
  std::vector<std::wstring> parts(1);
  for (wchar_t c : line) {
    if (c == L';') {
      parts.emplace_back();
    } else {
      parts.back().push_back(c);
    }
  }
  return parts;
}

// Binary mode leaves line ends untouched, so the '\r' is removed by hand, as is a UTF-8 byte order
// mark. Blank lines are dropped, so an index into the result counts non-empty lines only.
std::vector<std::vector<std::wstring>> ReadLines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string line;
  std::vector<std::vector<std::wstring>> lines;
  while (std::getline(in, line)) {
    if (line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(Split(tarn::platform::FromUtf8(line)));
  }
  return lines;
}

TEST(RealWorld, SampleQueriesFindTheirRecords) {
  const std::string data = std::string(TARN_ADDREVAL_DATA) + "/";
  auto records = ReadLines(data + "sample_addresses.txt");
  records.erase(records.begin());  // caption
  const auto queries = ReadLines(data + "sample_queries.txt");
  ASSERT_EQ(records.size(), 2000u);

  EvaluatorProject p;
  AddressEvaluator& m = p.method();
  // The role order fixes the subfield order: subfields 0 to 2 are compared below with columns 0 to
  // 2 of the record. Country takes part in no query.
  p.AssignRoles({FDF_ZipCode, FDF_City, FDF_Street, FDF_TextField});
  m.SetIgnoreCase(true);
  m.SetFieldNames({L"Zip", L"City", L"Street", L"Country"});
  m.SetZipCode(L"Zip");
  m.SetCityName(L"City");
  m.SetStreetNumber(L"Street");
  m.ImportDatabase(tarn::platform::FromUtf8(data + "sample_addresses.txt"));
  std::unique_ptr<LocatorDef> def(LocatorDef::Create(L"Address"));

  std::map<std::wstring, std::pair<int, int>> tally;  // kind -> found, total
  for (const auto& q : queries) {
    ASSERT_EQ(q.size(), 5u);
    InputDocument doc(L"Address");
    doc.Add(L"Zip", q[1]);
    doc.Add(L"City", q[2]);
    doc.Add(L"Street", q[3]);
    m.Locate(doc.get(), def.get());
    // The last query column is a zero-based row number that counts from the first row after the
    // caption, hence the erase above.
    const auto& expected = records.at(std::stoul(q[4]));
    XDocFieldAlternative* a = doc.Field(L"Address")->GetAlternative(0);
    // A hit needs a positive confidence and all three texts identical to the source row.
    const bool found = a->GetConfidence() > 0.0 && a->GetSubField(0)->GetText() == expected[0] &&
                       a->GetSubField(1)->GetText() == expected[1] && a->GetSubField(2)->GetText() == expected[2];
    auto& [hits, total] = tally[q[0]];
    hits += found ? 1 : 0;
    ++total;
  }
  const auto [ocrHits, ocrTotal] = tally[L"ocr"];
  const auto [asciiHits, asciiTotal] = tally[L"ascii"];
  std::cout << "one OCR-like error: " << ocrHits << " of " << ocrTotal << "; plain ASCII: " << asciiHits << " of "
            << asciiTotal << "\n";
  ASSERT_EQ(ocrTotal, 1000);
  ASSERT_GT(asciiTotal, 0);
  // Multiplying instead of dividing keeps the test in integers: 950 hits of 1000 give 95000
  // against 95000 and just pass.
  EXPECT_GE(ocrHits * 100, ocrTotal * 95);
  EXPECT_GE(asciiHits * 100, asciiTotal * 98);
}

}  // namespace
}  // namespace Tarn::testing
