// The project's amount and date formatters, country settings and
// dictionaries.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "tarn/AmountFormatter.h"
#include "tarn/CountrySetting.h"
#include "tarn/DateFormatter.h"
#include "tarn/Dictionary.h"
#include "tarn/Exceptions.h"
#include "tarn/Project.h"
#include "tarn/RecordSearch.h"
#include "tarn/platform/Path.h"
#include "tarn/testing/TempFolder.h"

namespace Tarn {
namespace {

TEST(AmountFormatter, ReadsAmountsByItsFormat) {
  // For refused text the expected value is 0.0, which is also what the field must hold after a
  // failed read.
  struct Case {
    eAmountFormatType format;
    const wchar_t* text;
    bool ok;
    double value;
  };
  // In automatic mode a last separator followed by three digits groups thousands, so "1.234" is
  // 1234 and "12.345,678" is 12345678, while "119,00" has decimals. Group sizes are not checked:
  // "1.2.3,45" reads as 123.45. A minus may stand in front or behind, but not twice. With a fixed
  // format the other sign can only group: "12,5" in point format is 125, and "1,234.56" in comma
  // format fails because a group sign follows the decimal comma.
  const Case cases[] = {
      {AFT_Auto, L"1.234,56", true, 1234.56},   {AFT_Auto, L"1,234.56", true, 1234.56},
      {AFT_Auto, L"12.50-", true, -12.5},       {AFT_Auto, L"-7", true, -7.0},
      {AFT_Auto, L"1.234", true, 1234.0},       {AFT_Auto, L" 119,00 ", true, 119.0},
      {AFT_CommaDecimal, L"1.234,5", true, 1234.5}, {AFT_CommaDecimal, L"1,234.56", false, 0.0},
      {AFT_PointDecimal, L"1,234.56", true, 1234.56}, {AFT_PointDecimal, L"12,5", true, 125.0},
      {AFT_Auto, L"12a", false, 0.0},           {AFT_Auto, L"1..2", false, 0.0},
      {AFT_Auto, L",5", true, 0.5},            {AFT_Auto, L"", false, 0.0},
      {AFT_Auto, L"--1", false, 0.0},           {AFT_Auto, L"1234567890123456", false, 0.0},
      {AFT_Auto, L"1.2.3,45", true, 123.45},    {AFT_Auto, L"12.345,678", true, 12345678.0},
  };
  for (const Case& c : cases) {
    // A new formatter and a new field for every case, so no setting or value carries over from the
    // one before.
    AmountFormatter formatter;
    formatter.SetAmountFormat(c.format);
    AmountField field;
    EXPECT_EQ(formatter.FormatTextToAmount(c.text, &field), c.ok) << c.text;
    EXPECT_DOUBLE_EQ(field.GetValue(), c.value) << c.text;
  }
}

TEST(AmountFormatter, SettingsAndPrinting) {
  AmountFormatter formatter;
  // The number of decimal places is clamped to 0 to 4 instead of being refused: 7 becomes 4, -2
  // becomes 0 and 3 stays.
  for (auto [n, stored] : {std::pair{7, 4}, {-2, 0}, {3, 3}}) {
    formatter.SetNumberDecimalPlaces(n);
    EXPECT_EQ(formatter.GetNumberDecimalPlaces(), stored);
  }
  formatter.SetNumberDecimalPlaces(2);
  formatter.SetAmountFormat(AFT_CommaDecimal);
  std::wstring text;
  // The amount is returned and also printed. The text has the decimal comma and is filled up to
  // two places, but gets no thousands sign.
  EXPECT_DOUBLE_EQ(formatter.FormatAmount(-1234.5, text), -1234.5);
  EXPECT_EQ(text, L"-1234,50");
  // The settings add up on this one formatter. "12,50-" is readable in comma format and fails only
  // because negative amounts are now switched off.
  formatter.SetAllowNegativeAmounts(false);
  AmountField field;
  EXPECT_FALSE(formatter.FormatTextToAmount(L"12,50-", &field));
  // "12" is a valid number but has no decimal part, which is enough to refuse it from here on.
  formatter.SetRequireDecimalPoint(true);
  EXPECT_FALSE(formatter.FormatTextToAmount(L"12", &field));
  std::wstring result;
  // This text satisfies both restrictions. It is read as 1000.5 and printed again in the
  // formatter's own form, without the grouping point and with two decimals.
  EXPECT_TRUE(formatter.FormatFieldText(L"1.000,5", result));
  EXPECT_EQ(result, L"1000,50");
}

TEST(AmountField, SignedValueFollowsTheNegativeFlag) {
  AmountField field;
  field.SetRawValue(12.5);
  field.SetIsNegative(true);
  EXPECT_DOUBLE_EQ(field.GetValue(), -12.5);
  EXPECT_DOUBLE_EQ(field.GetRawValue(), 12.5);
  // The flag is still set. A negative raw value does not cancel it out: the result stays -12.5 and
  // does not flip to 12.5.
  field.SetRawValue(-12.5);
  EXPECT_DOUBLE_EQ(field.GetValue(), -12.5);
  // Not-a-number passes through the sign handling. It needs isnan, since it compares unequal even
  // to itself.
  field.SetRawValue(std::nan(""));
  EXPECT_TRUE(std::isnan(field.GetValue()));
}

TEST(DateFormatter, ReadsCommonFormsIntoOne) {
  // The day comes first unless set otherwise, so "1/2/24" is 1 February. Two-digit years land in
  // either century: 24 is 2024 and 99 is 1999. Days are checked against the calendar, which
  // refuses 29 February 2023 and 31 April. "12.13.2024" is refused too, with no attempt to swap
  // day and month.
  const std::pair<const wchar_t*, const wchar_t*> cases[] = {
      {L"12.03.2024", L"12.03.2024"}, {L"1/2/24", L"01.02.2024"},    {L"2024-03-12", L"12.03.2024"},
      {L"12 March 2024", L"12.03.2024"}, {L"12. M\u00e4rz 2024", L"12.03.2024"}, {L"Mar 12, 2024", L"12.03.2024"},
      {L"29.02.2024", L"29.02.2024"}, {L"29.02.2023", L""}, {L"31.04.2024", L""}, {L"12.03", L""},
      {L"hello", L""}, {L"12.13.2024", L""}, {L"05-06-99", L"05.06.1999"}};
  for (auto [text, expected] : cases) {
    DateFormatter formatter;
    // Starts with old text, so a refused date has to empty the result and not just leave it alone.
    std::wstring result = L"stale";
    // An expected text whose first character is the terminator is empty and stands for a refusal,
    // so the return value must be false there.
    EXPECT_EQ(formatter.FormatFieldText(text, result), *expected != 0) << text;
    EXPECT_EQ(result, expected) << text;
  }
  DateFormatter monthFirst;
  // With the month first, "3/12/2024" is 12 March. The output keeps its day-first form.
  monthFirst.SetMonthFirst(true);
  std::wstring result;
  EXPECT_TRUE(monthFirst.FormatFieldText(L"3/12/2024", result));
  EXPECT_EQ(result, L"12.03.2024");
}

TEST(CountrySetting, RatesCopiesAndProjectList) {
  CountrySetting* de = CountrySetting::Create();
  de->SetGeoID(94);
  de->AddTax(0.19);
  de->AddTax(0.07);
  de->SetTaxModel(TM_NoTax);
  de->SetRoundingMode(RM_Truncate);
  de->SetMaxRoundingError(0.01);
  // Rates are stored as fractions, so 19 percent is 0.19. They must also be found when the caller
  // works them out by division.
  EXPECT_TRUE(de->HasTax(19.0 / 100.0));
  EXPECT_TRUE(de->HasTax(7 / 100.0));
  EXPECT_FALSE(de->HasTax(0.16));
  // Two rates have the indices 0 and 1. An index equal to the count is already out of bounds.
  EXPECT_THROW(de->GetTax(2), OutOfBoundsException);

  CountrySetting* other = CountrySetting::Create();
  *other = *de;
  EXPECT_EQ(other->GetGeoID(), 94);
  EXPECT_EQ(other->GetTaxCount(), 2u);
  EXPECT_EQ(other->GetTaxModel(), TM_NoTax);
  EXPECT_EQ(other->GetRoundingMode(), RM_Truncate);
  EXPECT_DOUBLE_EQ(other->GetMaxRoundingError(), 0.01);

  Project* project = Project::Create();
  project->AddCountrySetting(de);
  // The assignment above gave the second setting the same GeoID, 94. The project refuses it by
  // that id, although it is a different object.
  EXPECT_THROW(project->AddCountrySetting(other), CountrySettingException);
  EXPECT_EQ(project->GetCountrySettingCount(), 1u);
  EXPECT_EQ(project->GetCountrySettingByGeoID(94), de);
  EXPECT_EQ(project->GetCountrySettingByGeoID(5), nullptr);
  // Placeholder ids are negative and count downwards. Asking does not reserve one: -1 stays free
  // until a setting with that id is added, and only then is -2 next.
  EXPECT_EQ(project->GetNextDummyCountrySettingID(), -1);
  other->SetGeoID(-1);
  project->AddCountrySetting(other);
  EXPECT_EQ(project->GetNextDummyCountrySettingID(), -2);
  de->Release();
  other->Release();
  project->Release();  // releases the project's references
}

// A dictionary index of one record, "rechnung", as "words.idx" in the folder.
void WriteOneWordIndex(const tarn::testing::TempFolder& folder) {
  Rivo2::RecordSearch* index = Rivo2::RecordSearch::Create();
  // The order matters: the head opens the record, the item goes into it, InsertRecord completes
  // it, and the index is fixed before it is saved.
  index->InsertRecordHead(1);
  index->InsertItem(L"rechnung", 1, Rivo2::eStrTypeText, false);
  index->InsertRecord();
  index->FixateActive();
  index->Save((folder.path() / "words.idx").wstring());
  index->Release();
}

TEST(Dictionary, OpensItsIndexFromTheProjectFolder) {
  tarn::testing::TempFolder folder;
  WriteOneWordIndex(folder);

  Project* project = Project::Create();
  // The dictionaries name their index files without a folder. The project's path supplies it, so
  // it is set before an index is asked for.
  project->SetProjectPath(folder.path().wstring());
  Dictionary* dictionary = Dictionary::Create();
  dictionary->SetName(L"Labels");
  dictionary->SetIndexFile(L"words.idx");
  ASSERT_TRUE(project->AddDictionary(dictionary));
  Dictionary* missing = Dictionary::Create();
  // A dictionary whose index file does not exist can still be added. The lack shows only later,
  // when GetRecSearch returns null.
  missing->SetName(L"Missing");
  missing->SetIndexFile(L"none.idx");
  ASSERT_TRUE(project->AddDictionary(missing));
  EXPECT_EQ(project->GetDictionary(L"Nope"), nullptr);
  ASSERT_NE(project->GetDictionary(L"Labels")->GetRecSearch(), nullptr);
  EXPECT_EQ(project->GetDictionary(L"Labels")->GetRecSearch()->GetRecordCount(), 1u);
  EXPECT_EQ(project->GetDictionary(L"Missing")->GetRecSearch(), nullptr);
  project->Release();
}

TEST(ProjectFile, CountrySettingsAndDictionariesSurviveSaveAndLoad) {
  tarn::testing::TempFolder folder;
  WriteOneWordIndex(folder);

  Project* project = Project::Create();
  CountrySetting* de = CountrySetting::Create();
  de->SetGeoID(94);
  de->AddTax(0.19);
  de->AddTax(0.07);
  de->SetRoundingMode(RM_Truncate);
  de->SetMaxRoundingError(0.015);
  project->AddCountrySetting(de);
  de->Release();
  CountrySetting* dummy = CountrySetting::Create();
  // The free id is fetched while the first setting is already in the project. It is -1, which the
  // loaded project must give back.
  dummy->SetGeoID(project->GetNextDummyCountrySettingID());
  dummy->SetTaxModel(TM_NoTax);
  project->AddCountrySetting(dummy);
  dummy->Release();
  Dictionary* labels = Dictionary::Create();
  labels->SetName(L"Labels");
  labels->SetIndexFile(L"words.idx");
  project->AddDictionary(labels);
  const std::wstring path = tarn::platform::FromNativePath(folder.path().string());
  project->Save(path);
  // The saving project is gone before the loading one is created, so everything checked below
  // comes from the folder.
  project->Release();

  Project* loaded = Project::Create();
  ASSERT_TRUE(loaded->Load(path));
  ASSERT_EQ(loaded->GetCountrySettingCount(), 2u);
  // Settings come back in the order they were added, so index 0 is the one with GeoID 94.
  CountrySetting* back = loaded->GetCountrySetting(0);
  EXPECT_EQ(back->GetGeoID(), 94);
  ASSERT_EQ(back->GetTaxCount(), 2u);
  EXPECT_EQ(back->GetTax(0), 0.19);  // written with every digit
  EXPECT_EQ(back->GetTax(1), 0.07);
  EXPECT_EQ(back->GetRoundingMode(), RM_Truncate);
  // Compared exactly, like the rates: a value rounded while writing would fail here.
  EXPECT_EQ(back->GetMaxRoundingError(), 0.015);
  EXPECT_EQ(loaded->GetCountrySetting(1)->GetGeoID(), -1);
  EXPECT_EQ(loaded->GetCountrySetting(1)->GetTaxModel(), TM_NoTax);
  EXPECT_EQ(loaded->GetCountrySetting(1)->GetTaxCount(), 0u);
  Dictionary* dictionary = loaded->GetDictionary(L"Labels");
  ASSERT_NE(dictionary, nullptr);
  EXPECT_EQ(dictionary->GetIndexFile(), L"words.idx");
  ASSERT_NE(dictionary->GetRecSearch(), nullptr);  // found in the loaded project's folder
  EXPECT_EQ(dictionary->GetRecSearch()->GetRecordCount(), 1u);
  loaded->Release();
}

TEST(ProjectFile, RefusesBrokenCountrySettingsAndDictionariesAndKeepsWhatItHad) {
  // Each body breaks one rule: a GeoID that is repeated, absent or not a number, a tax rate that
  // is unreadable or absent, a tax model or rounding mode outside its range, an infinite rounding
  // error, a section given twice, and a dictionary without a name or with one already used.
  const char* bodies[] = {
      "<CountrySettings><CountrySetting GeoID=\"94\"/><CountrySetting GeoID=\"94\"/></CountrySettings>",
      "<CountrySettings><CountrySetting/></CountrySettings>",
      "<CountrySettings><CountrySetting GeoID=\"x\"/></CountrySettings>",
      "<CountrySettings><CountrySetting GeoID=\"1\"><Tax Rate=\"abc\"/></CountrySetting></CountrySettings>",
      "<CountrySettings><CountrySetting GeoID=\"1\"><Tax/></CountrySetting></CountrySettings>",
      "<CountrySettings><CountrySetting GeoID=\"1\" TaxModel=\"7\"/></CountrySettings>",
      "<CountrySettings><CountrySetting GeoID=\"1\" RoundingMode=\"-1\"/></CountrySettings>",
      "<CountrySettings><CountrySetting GeoID=\"1\" MaxRoundingError=\"inf\"/></CountrySettings>",
      "<CountrySettings/><CountrySettings/>",
      "<Dictionaries><Dictionary IndexFile=\"a.idx\"/></Dictionaries>",
      "<Dictionaries><Dictionary Name=\"A\"/><Dictionary Name=\"A\"/></Dictionaries>",
  };
  for (const char* body : bodies) {
    tarn::testing::TempFolder folder;
    {
      // The stream lives in a block of its own. Its destructor writes out and closes the file
      // before Load opens it.
      std::ofstream out(folder.File("Project.xml"));
      out << "<TarnProject Version=\"1\"><Settings/>" << body << "</TarnProject>";
    }
    Project* project = Project::Create();
    // No body uses the GeoID 33. If it is still there after the failed load, the project kept its
    // old contents and took nothing over halfway.
    CountrySetting* kept = CountrySetting::Create();
    kept->SetGeoID(33);
    project->AddCountrySetting(kept);
    kept->Release();
    try {
      project->Load(tarn::platform::FromNativePath(folder.path().string()));
      // Records the failure and carries on, so the project is still released and the remaining
      // bodies are tried.
      ADD_FAILURE() << body;
    } catch (const FileIOException& e) {
      // All of these faults are reported under one error id, whichever rule was broken.
      EXPECT_EQ(e.GetErrorId(), 2004) << body;
    }
    EXPECT_TRUE(project->CountrySettingExists(33)) << body;
    project->Release();
  }
}

}  // namespace
}  // namespace Tarn
