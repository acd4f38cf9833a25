// Lookup scenarios on small databases imported through the landed record
// search: which record is written, with which confidences, and what stays
// when nothing is found.
#include <gtest/gtest.h>

#include "AddrEvalTesting.h"
#include "tarn/LocatorDef.h"
#include "tarn/StrOvrlpEx.h"

namespace Tarn::testing {
namespace {

// The two 10115 lines form one group that only the street can tell apart, while 10117 is a second
// Berlin group. 01067 has a leading zero and 99998 has a single city; the cases below depend on
// both.
const wchar_t* const kDatabase =
    L"Zip;City;Street;Note;Number\r\n"
    L"10115;Berlin;Hauptstrasse;north;12\r\n"
    L"10115;Berlin;Schillerstrasse;south;34\r\n"
    L"10117;Berlin;Friedrichstrasse;east;56\r\n"
    L"20095;Hamburg;Moenckebergstrasse;west;78\r\n"
    L"01067;Dresden;Altmarkt;old;90\r\n"
    L"80331;Muenchen;Marienplatz;centre;11\r\n"
    L"99998;Xylophonville;Ring;x;22\r\n";

// SetUp names the database but does not import it: each test calls Import itself, so that one can
// start without an index and another can change the source first.
class Lookup : public ::testing::Test {
 protected:
  void SetUp() override {
    p.AssignRoles({FDF_ZipCode, FDF_City, FDF_Street, FDF_TextField, FDF_NumberField});
    AddressEvaluator& m = p.method();
    // The names stand in column order, and sub-field i of a result belongs to column i. The In...
    // names below are those of the input locators that the tests add to their documents.
    m.SetFieldNames({L"Zip", L"City", L"Street", L"Note", L"Number"});
    m.SetZipCode(L"InZip");
    m.SetCityName(L"InCity");
    m.SetStreetNumber(L"InStreet");
    m.SetTextFields({L"InNote"});
    m.SetNumberFields({L"InNumber"});
    m.SetIgnoreCase(true);
    m.SetDatabaseName(p.WriteSource("db.txt", kDatabase));
    // The name must equal the one given to InputDocument, because the result is written to the
    // document's field of that name and Run reads it there.
    def = LocatorDef::Create(L"Address");
  }
  void TearDown() override { delete def; }

  void Import() { p.method().ImportDatabase(p.method().GetDatabaseName()); }

  // Runs the lookup; the result alternative, or null.
  XDocFieldAlternative* Run(InputDocument& doc) {
    // Null means that the lookup left the result field alone; an alternative with confidence 0
    // means that it wrote the inputs but found no record. The alternative belongs to the document,
    // so it may be used only while doc lives.
    p.method().Locate(doc.get(), def);
    XDocField* field = doc.Field(L"Address");
    return field->GetAlternativeCount() == 0 ? nullptr : field->GetAlternative(0);
  }

  static std::wstring Text(XDocFieldAlternative* a, unsigned int i) { return a->GetSubField(i)->GetText(); }
  static double Conf(XDocFieldAlternative* a, unsigned int i) { return a->GetSubField(i)->GetConfidence(); }

  EvaluatorProject p;
  LocatorDef* def = nullptr;
};

// Zip and city lead to the 10115 Berlin group with two lines; the misspelled street is nearer to
// Schillerstrasse than to Hauptstrasse and so picks the second.
TEST_F(Lookup, StreetDecidesTheLineOfTheGroup) {
  Import();
  InputDocument doc(L"Address");
  doc.Add(L"InZip", L"10115");
  doc.Add(L"InCity", L"Berlin");
  doc.Add(L"InStreet", L"Schillerstrase", 0.8);
  doc.Add(L"InNote", L"soutb");
  doc.Add(L"InNumber", L"34");
  XDocFieldAlternative* a = Run(doc);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(Text(a, 0), L"10115");
  EXPECT_EQ(Text(a, 1), L"Berlin");
  EXPECT_EQ(Text(a, 2), L"Schillerstrasse");
  EXPECT_GT(Conf(a, 2), 0.7);
  // Only zip, city and street are multiplied. The number column ends with confidence 0 below,
  // which would bring the whole product to 0 if it took part.
  EXPECT_NEAR(a->GetConfidence(), Conf(a, 0) * Conf(a, 1) * Conf(a, 2), 1e-12);
  // Text and number columns keep the input texts, with the best overlaps.
  EXPECT_EQ(Text(a, 3), L"soutb");
  EXPECT_GT(Conf(a, 3), 0.0);
  EXPECT_EQ(Text(a, 4), L"34");
  EXPECT_EQ(Conf(a, 4), 0.0);  // two digits never form a cluster
}

// Letters outside Windows-1252 come back whole from the database: the
// record written into the document is the imported one, letter for letter.
TEST_F(Lookup, CitiesOutsideWindows1252ComeBackWhole) {
  // The name must be changed before Import, which reads it; the source written by SetUp is then
  // not used.
  p.method().SetDatabaseName(p.WriteSource("pl.txt", L"Zip;City;Street;Note;Number\r\n"
                                                     L"23-400;Bi\u0142goraj;Lubelska;a;1\r\n"
                                                     L"602 00;Brno-st\u0159ed;\u010cesk\u00e1;b;2\r\n"
                                                     L"10115;Berlin;Hauptstrasse;c;3\r\n"));
  Import();
  for (const auto& [zip, city] : {std::pair<std::wstring, std::wstring>{L"23-400", L"Bi\u0142goraj"},
                                  {L"602 00", L"Brno-st\u0159ed"}}) {
    // A new document for each case keeps the result of the first lookup out of the second.
    InputDocument doc(L"Address");
    doc.Add(L"InZip", zip);
    doc.Add(L"InCity", city);
    XDocFieldAlternative* a = Run(doc);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(Text(a, 1), city);
  }
}

struct CityCase {
  const char* name;
  std::wstring zip;
  std::wstring city;
  std::wstring expectedZip;
  std::wstring expectedCity;
};
// GoogleTest finds this function through the parameter's namespace and prints the short case name
// instead of the bytes of the struct, so it has to stay in the namespace of CityCase.
void PrintTo(const CityCase& c, std::ostream* out) { *out << c.name; }

// Each case gets its own fixture, and so its own project folder and import.
class LookupCities : public Lookup, public ::testing::WithParamInterface<CityCase> {};

// Without a street input the record rests on zip and city alone. The inputs may differ from the
// record, but the record's own spelling has to come back: Hamhurg gives Hamburg, and 1067 gives
// 01067.
TEST_P(LookupCities, FindsTheRecord) {
  Import();
  const CityCase& c = GetParam();
  InputDocument doc(L"Address");
  doc.Add(L"InZip", c.zip);
  doc.Add(L"InCity", c.city);
  XDocFieldAlternative* a = Run(doc);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(Text(a, 0), c.expectedZip);
  EXPECT_EQ(Text(a, 1), c.expectedCity);
  EXPECT_GT(a->GetConfidence(), 0.0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LookupCities,
    ::testing::Values(CityCase{"exact", L"20095", L"Hamburg", L"20095", L"Hamburg"},
                      CityCase{"substitution", L"20095", L"Hamhurg", L"20095", L"Hamburg"},
                      CityCase{"umlautSpelledOut", L"80331", L"M\u00fcnchen", L"80331", L"Muenchen"},
                      CityCase{"fourDigitZipGetsALeadingZero", L"1067", L"Dresden", L"01067", L"Dresden"},
                      CityCase{"zipPunctuationRemoved", L"20.095", L"Hamburg", L"20095", L"Hamburg"},
                      CityCase{"zipOnlyLiftsTheOnlyCity", L"99998", L"Xylofonvile", L"99998", L"Xylophonville"}));

// Zip and city match exactly, so the confidence is 1.0 * 1.0. The street has no input and must not
// lower it, and weaker candidates that come later must not replace the exact one.
TEST_F(Lookup, ExactResultFollowedByWeakerOnesGivesItsScore) {
  Import();
  InputDocument doc(L"Address");
  doc.Add(L"InZip", L"80331");
  doc.Add(L"InCity", L"Muenchen");
  XDocFieldAlternative* a = Run(doc);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(Text(a, 1), L"Muenchen");
  EXPECT_DOUBLE_EQ(a->GetConfidence(), 1.0);
  EXPECT_DOUBLE_EQ(Conf(a, 0), 1.0);
  EXPECT_DOUBLE_EQ(Conf(a, 1), 1.0);
  // No street input: the street keeps the input (empty) with half its confidence.
  EXPECT_EQ(Text(a, 2), L"");
}

// The zips have 3 and 7 digits, and the last city has 2 characters. No record is written in these
// cases, yet an alternative is made that shows the inputs with confidence 0.
TEST_F(Lookup, ZipOfWrongLengthOrShortCityEndsWithoutRecord) {
  Import();
  // std::pair deduces const wchar_t* for each literal, so texts of different lengths still share
  // one pair type, as the braced list requires.
  for (auto [zip, city] : {std::pair{L"101", L"Berlin"}, std::pair{L"1011599", L"Berlin"}, std::pair{L"10115", L"Be"}}) {
    InputDocument doc(L"Address");
    doc.Add(L"InZip", zip);
    doc.Add(L"InCity", city);
    XDocFieldAlternative* a = Run(doc);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(Text(a, 0), zip);  // the input values stay
    EXPECT_EQ(Text(a, 1), city);
    EXPECT_EQ(a->GetConfidence(), 0.0);
  }
}

TEST_F(Lookup, MissingInputs) {
  Import();
  {
    // An empty zip value: the alternative holds the inputs, nothing is searched.
    InputDocument doc(L"Address");
    // The evaluator still names InZip, but this document has no such locator, so the zip value is
    // empty.
    doc.Add(L"InCity", L"Berlin");
    XDocFieldAlternative* a = Run(doc);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(Text(a, 1), L"Berlin");
    EXPECT_EQ(a->GetConfidence(), 0.0);
  }
  {
    // No zip input locator: the result field is not touched.
    p.method().SetZipCode(L"");
    // Here the evaluator itself has no zip locator set, which leaves no alternative at all. The
    // setting stays changed, so this block has to come last in the test.
    InputDocument doc(L"Address");
    doc.Add(L"InCity", L"Berlin");
    EXPECT_EQ(Run(doc), nullptr);
  }
}

// A second project is needed because the fixture's columns include a street; only def is shared.
// With no street column the confidence has two factors, zip and city, and the wrong letter in
// Berlln keeps it below 1.
TEST_F(Lookup, WithoutStreetColumnTheGroupsFirstLineIsWritten) {
  EvaluatorProject q;
  q.AssignRoles({FDF_ZipCode, FDF_City, FDF_TextField});
  q.method().SetFieldNames({L"Zip", L"City", L"Street"});
  q.method().SetZipCode(L"InZip");
  q.method().SetCityName(L"InCity");
  q.method().ImportDatabase(q.WriteSource("db.txt", L"z;c;s\r\n10115;Berlin;First\r\n10115;Berlin;Second\r\n"));
  InputDocument doc(L"Address");
  doc.Add(L"InZip", L"10115");
  doc.Add(L"InCity", L"Berlln");
  q.method().Locate(doc.get(), def);
  XDocFieldAlternative* a = doc.Field(L"Address")->GetAlternative(0);
  EXPECT_EQ(a->GetSubField(1)->GetText(), L"Berlin");
  EXPECT_NEAR(a->GetConfidence(), a->GetSubField(0)->GetConfidence() * a->GetSubField(1)->GetConfidence(), 1e-12);
  EXPECT_LT(a->GetConfidence(), 1.0);
}

// Import is not called on purpose: Run has to find that there is no index, build one from the
// source named in SetUp and still answer the same lookup.
TEST_F(Lookup, MissingIndexImportsTheDatabaseFirst) {
  // Never imported: the first lookup builds the data folder from DatabaseName.
  InputDocument doc(L"Address");
  doc.Add(L"InZip", L"10117");
  doc.Add(L"InCity", L"Berlin");
  XDocFieldAlternative* a = Run(doc);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(Text(a, 0), L"10117");
  EXPECT_EQ(Text(a, 3), L"");  // no note input: the input (empty) stays
  EXPECT_TRUE(p.method().HasOpenIndex());
}

// The tab-separated source lets the street hold ";", the separator of the processed text. Cut
// there, the line would have four fields and the street would be just "Hof 1"; reading must undo
// the quoting to give the text back whole.
TEST_F(Lookup, SeparatorInsideAFieldKeepsTheFieldCount) {
  EvaluatorProject q;
  q.AssignRoles({FDF_ZipCode, FDF_City, FDF_Street}, L"\t");
  q.method().SetFieldNames({L"Zip", L"City", L"Street"});
  q.method().SetZipCode(L"InZip");
  q.method().SetCityName(L"InCity");
  q.method().SetStreetNumber(L"InStreet");
  q.method().ImportDatabase(q.WriteSource("db.txt", L"z\tc\ts\r\n10115\tBerlin\tHof 1; Haus B\r\n"));
  InputDocument doc(L"Address");
  doc.Add(L"InZip", L"10115");
  doc.Add(L"InCity", L"Berlin");
  doc.Add(L"InStreet", L"Hof 1; Haus B");
  q.method().Locate(doc.get(), def);
  XDocFieldAlternative* a = doc.Field(L"Address")->GetAlternative(0);
  EXPECT_EQ(a->GetSubField(2)->GetText(), L"Hof 1; Haus B");
  // A value this high needs the whole street to be compared with the input, not only its part
  // before the separator.
  EXPECT_GT(a->GetConfidence(), 0.9);
}

}  // namespace
}  // namespace Tarn::testing
