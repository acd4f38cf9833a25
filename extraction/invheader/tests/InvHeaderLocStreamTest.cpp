// The invoice header locator's definition stream, against streams written
// straight from the format tables (StreamBytes) and read back by a reader
// written from them.
#include <gtest/gtest.h>

#include <sstream>

#include "InvHeaderLocTestDoc.h"
#include "StreamBytes.h"
#include "tarn/Exceptions.h"
#include "tarn/ProjectExceptions.h"
#include "tarn/StreamHelper.h"

namespace Tarn {
namespace {

using testing::StreamBytes;

// A stream of the version: the header names, a block of the version's
// size, and the lists the block counts.
struct Stream {
  // Decides which parts Header and Block write. The constructor puts it into the bytes at once, so
  // the calls must follow in stream order: Header, then Block.
  int32_t version;
  StreamBytes b;
  explicit Stream(int32_t v) : version(v) { b.I32(v); }
  Stream& Header() {
    // The number of names grows with the version: version 4 writes three (Amounts, Invoices,
    // Dates), version 5 adds Orders before Invoices, and version 8 puts the two formatter names in
    // front, which makes six.
    if (version >= 8) b.Str(L"AmountFmt").Str(L"DateFmt");
    b.Str(L"Amounts");
    if (version >= 5) b.Str(L"Orders");
    b.Str(L"Invoices").Str(L"Dates");
    return *this;
  }
  // One invoice-number keyword, one tax (19), one currency, GeoIDs.
  Stream& Block(std::vector<int32_t> geoIds = {}) {
    // Counts come before all list entries. The second one counts the invoice-number keywords; the
    // tax count joins from version 2 and the currency count from version 3.
    b.U32(0).U32(1).U32(0).U32(0);
    if (version >= 2) b.U32(1);
    if (version >= 3) b.U32(1);
    // SortAmountsByPage, then MultipleTaxRates, then reserved bytes: two up to version 8, six from
    // version 9.
    if (version >= 4) {
      b.Bool(true).Bool(false);
      b.bytes.append(version >= 9 ? 6 : 2, '\0');
    }
    if (version >= 9) {
      // Four thresholds, then the four active flags. The thresholds all differ, so a reader that
      // mixes up their order fails the checks for 0.1 (amounts) and 0.4 (invoice numbers).
      b.F64(0.1).F64(0.2).F64(0.3).F64(0.4).Bool(true).Bool(false).Bool(true).Bool(false);
      b.U32(uint32_t(geoIds.size()));
    }
    b.Str(L"Rechnung").F64(2.0);
    if (version >= 7) b.Str(L"Dict");
    if (version >= 2) b.F64(19.0);
    if (version >= 3) b.Str(L"EUR").Str(L"Euro");
    // Version 9 already writes the GeoID count but no IDs. With {5, 7} its block says 2 and
    // nothing follows, so a reader that trusted the count there would run past the end.
    if (version >= 10)
      for (int32_t id : geoIds) b.I32(id);
    return *this;
  }
  std::string Bytes() const { return b.bytes; }
};

void LoadInto(InvoiceHeaderLocator* loc, const std::string& bytes) {
  std::istringstream in(bytes);
  loc->Load(&in);
}

TEST(InvHeaderLocStream, ReadsEveryVersion) {
  for (int32_t version = 1; version <= 10; ++version) {
    testing::InvoiceDoc doc;
    doc.Country(7, {0.19});
    // Set before loading to show that a name the version doesn't carry stays as it was: Orders is
    // absent before version 5, the formatter names before version 8.
    doc.locator->SetOrderNumbersLocatorName(L"Kept");
    doc.locator->SetAmountFormatterName(L"KeptFmt");
    LoadInto(doc.locator, Stream(version).Header().Block({5, 7}).Bytes());
    InvoiceHeaderLocator* l = doc.locator;
    SCOPED_TRACE(version);
    EXPECT_EQ(l->GetAmountsLocatorName(), L"Amounts");
    EXPECT_EQ(l->GetInvoiceNumbersLocatorName(), L"Invoices");
    EXPECT_EQ(l->GetDatesLocatorName(), L"Dates");
    EXPECT_EQ(l->GetOrderNumbersLocatorName(), version >= 5 ? L"Orders" : L"Kept");
    EXPECT_EQ(l->GetAmountFormatterName(), version >= 8 ? L"AmountFmt" : L"KeptFmt");
    ASSERT_EQ(l->GetInvoiceNumberKeywordList()->Count(), 1u);
    InvHeaderLocKeyword* k = l->GetInvoiceNumberKeywordList()->GetKeyword(0);
    EXPECT_EQ(k->GetKeyword(), L"Rechnung");
    EXPECT_DOUBLE_EQ(k->GetWeight(), 2.0);
    EXPECT_EQ(k->GetDictionary(), version >= 7 ? L"Dict" : L"");
    // The version 10 stream still carries the rate 19, and it has to be read past to reach the
    // currency, but the locator then reports no rates of its own.
    EXPECT_EQ(l->GetTaxCount(), (version >= 2 && version <= 9) ? 1u : 0u);
    EXPECT_EQ(l->GetCurrencyCount(), version >= 3 ? 1u : 0u);
    EXPECT_EQ(l->GetSortAmountsByPage(), version >= 4);
    EXPECT_EQ(l->GetMultipleTaxRates(), version < 6);  // the block says false from version 6
    // An older stream is expected to give -1.0, not the 0.5 that an untouched locator writes in
    // the next test.
    EXPECT_DOUBLE_EQ(l->GetAmountsLocatorThreshold(), version >= 9 ? 0.1 : -1.0);
    EXPECT_DOUBLE_EQ(l->GetInvoiceNumbersLocatorThreshold(), version >= 9 ? 0.4 : -1.0);
    EXPECT_EQ(l->GetDatesLocatorActive(), version < 9);
    EXPECT_EQ(l->GetFieldNames()[4], L"Brutto");
    EXPECT_EQ(l->GetGeoIDCount(), version >= 10 ? 1u : 0u);  // 5 is no country of the project
  }
}

TEST(InvHeaderLocStream, SavesVersion11AndReadsItBack) {
  testing::InvoiceDoc doc;
  doc.Country(94, {0.19, 0.07});
  InvoiceHeaderLocator* l = doc.locator;
  doc.Keyword(l->GetOrderDateKeywordList(), L"Bestelldatum", -1.0);
  l->AddCurrency(L"EUR", L"Euro");
  l->AddGeoID(94);
  l->SetDatesLocatorThreshold(0.75);
  l->SetSortAmountsByPage(true);
  std::ostringstream out;
  ASSERT_TRUE(l->Save(&out));
  const std::string bytes = out.str();

  // The layout, read by hand from the format table.
  testing::StreamReader r(bytes);
  EXPECT_EQ(r.U32(), 11u);
  for (const wchar_t* s : {L"Amount", L"", L"Amounts", L"OrderNumbers", L"InvoiceNumbers", L"Dates"}) EXPECT_EQ(r.Str(), s);
  // Same order as in Block: the third count is the order-date keyword, the sixth the currency. The
  // tax count is 0 because the rates belong to the country setting, not to the locator.
  for (uint32_t expected : {0u, 0u, 1u, 0u, 0u, 1u}) EXPECT_EQ(r.U32(), expected);
  EXPECT_TRUE(r.Bool());  // SortAmountsByPage
  EXPECT_TRUE(r.Bool());  // MultipleTaxRates
  for (int i = 0; i < 6; ++i) r.Bool();  // reserved
  for (double t : {0.5, 0.75, 0.5, 0.5}) EXPECT_DOUBLE_EQ(r.F64(), t);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(r.Bool());
  // Only the count stands here; the ID itself comes last, after the keyword and currency entries.
  EXPECT_EQ(r.U32(), 1u);  // GeoIDs
  EXPECT_EQ(r.Str(), L"Bestelldatum");
  EXPECT_DOUBLE_EQ(r.F64(), -1.0);
  EXPECT_EQ(r.Str(), L"");
  EXPECT_EQ(r.Str(), L"EUR");
  EXPECT_EQ(r.Str(), L"Euro");
  EXPECT_EQ(r.U32(), 94u);

  testing::InvoiceDoc other;
  // The second project needs country 94 as well, since Load drops a GeoID its project doesn't
  // know, as with 5 in ReadsEveryVersion.
  other.Country(94, {0.19});
  LoadInto(other.locator, bytes);
  InvoiceHeaderLocator* m = other.locator;
  EXPECT_EQ(m->GetAmountFormatterName(), L"Amount");
  EXPECT_DOUBLE_EQ(m->GetDatesLocatorThreshold(), 0.75);
  EXPECT_TRUE(m->GetSortAmountsByPage());
  ASSERT_EQ(m->GetGeoIDCount(), 1u);
  EXPECT_EQ(m->GetGeoID(0), 94);
  EXPECT_EQ(m->GetFieldNames(), l->GetFieldNames());
  EXPECT_EQ(m->GetOrderDateKeywordList()->GetKeyword(0)->GetKeyword(), L"Bestelldatum");
}

TEST(InvHeaderLocStream, OwnRatesSurviveAsACountrySetting) {
  testing::InvoiceDoc doc;
  doc.locator->AddTax(19.0);
  std::ostringstream out;
  doc.locator->Save(&out);
  // Save changes the locator and its project: the own rate of 19 percent becomes 0.19 in a country
  // setting, and the locator keeps just that setting's GeoID.
  EXPECT_EQ(doc.locator->GetTaxCount(), 0u);
  ASSERT_EQ(doc.locator->GetGeoIDCount(), 1u);
  CountrySetting* s = doc.bench.project()->GetCountrySettingByGeoID(doc.locator->GetGeoID(0));
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->HasTax(0.19));
  InvoiceHeaderLocator* reloaded = InvoiceHeaderLocator::Create();
  // The same project, set before Load, because the setting made by Save exists only there.
  reloaded->SetProject(doc.bench.project());
  std::istringstream in(out.str());
  reloaded->Load(&in);
  EXPECT_EQ(reloaded->GetGeoIDCount(), 1u);
  reloaded->Release();
}

// Own rates that a listed country setting already carries: Save writes the
// definition as if it held the GeoID alone, and it loads back so.
TEST(InvHeaderLocStream, OwnRatesOfAListedCountrySave) {
  testing::InvoiceDoc doc;
  doc.Country(94, {0.19});
  doc.locator->AddGeoID(94);
  std::ostringstream withoutOwnRates;
  ASSERT_TRUE(doc.locator->Save(&withoutOwnRates));
  doc.locator->AddTax(19.0);
  std::ostringstream out;
  ASSERT_TRUE(doc.locator->Save(&out));
  EXPECT_EQ(out.str(), withoutOwnRates.str());
  EXPECT_EQ(doc.locator->GetTaxCount(), 0u);
  ASSERT_EQ(doc.locator->GetGeoIDCount(), 1u);
  EXPECT_EQ(doc.locator->GetGeoID(0), 94);
  // The rate matched the existing setting, so Save added no second one.
  EXPECT_EQ(doc.bench.project()->GetCountrySettingCount(), 1u);
  EXPECT_THROW(doc.locator->AddGeoID(94), BaseException);  // a direct duplicate is still refused

  InvoiceHeaderLocator* reloaded = InvoiceHeaderLocator::Create();
  reloaded->SetProject(doc.bench.project());
  LoadInto(reloaded, out.str());
  ASSERT_EQ(reloaded->GetGeoIDCount(), 1u);
  EXPECT_EQ(reloaded->GetGeoID(0), 94);
  std::ostringstream again;
  reloaded->Save(&again);
  EXPECT_EQ(again.str(), out.str());
  reloaded->Release();
}

TEST(InvHeaderLocStream, RefusesWhatItCannotRead) {
  // Versions outside 1..11 before anything changes.
  for (int32_t version : {0, 12, -1}) {
    testing::InvoiceDoc doc;
    doc.locator->SetAmountsLocatorName(L"Before");
    // A complete version 11 stream whose own four version bytes are cut off and replaced, so the
    // version number is the only thing wrong with it.
    std::string bytes = Stream(version).b.bytes + Stream(11).Header().Block().Bytes().substr(4);
    std::istringstream in(bytes);
    try {
      doc.locator->Load(&in);
      ADD_FAILURE() << version;
    } catch (const LocatorException& e) {
      EXPECT_EQ(e.GetErrorId(), 305);
    }
    EXPECT_EQ(doc.locator->GetAmountsLocatorName(), L"Before");
  }
  // 511 characters read back; 512 are refused by Save and by Load.
  {
    testing::InvoiceDoc doc;
    doc.locator->SetDatesLocatorName(std::wstring(511, L'x'));
    std::ostringstream out;
    doc.locator->Save(&out);
    testing::InvoiceDoc other;
    LoadInto(other.locator, out.str());
    EXPECT_EQ(other.locator->GetDatesLocatorName().size(), 511u);
    doc.locator->SetDatesLocatorName(std::wstring(512, L'x'));
    std::ostringstream refused;
    try {
      doc.locator->Save(&refused);
      ADD_FAILURE();
    } catch (const BaseException& e) {
      EXPECT_EQ(e.GetErrorId(), 17);
    }
    // In version 2 the amounts locator's name directly follows the version, so the overlong text
    // is the first string Load meets.
    Stream s(2);
    s.b.Str(std::wstring(512, L'x'));
    std::istringstream in(s.Bytes());
    try {
      other.locator->Load(&in);
      ADD_FAILURE();
    } catch (const BaseException& e) {
      EXPECT_EQ(e.GetErrorId(), 17);
    }
  }
  // A negative byte count, counts larger than the stream, a cut stream.
  struct Case {
    std::string bytes;
    int32_t error;
  };
  // Ends after the names, so the six counts version 3 expects can be appended: the first claims
  // 0x7FFFFFFF keywords and no entry follows.
  std::string forgedCount = Stream(3).Header().Bytes();
  StreamBytes block;
  block.U32(0x7FFFFFFF).U32(0).U32(0).U32(0).U32(0).U32(0);
  // Without GeoIDs the stream ends with the currency name, so dropping three bytes cuts into that
  // last string.
  std::string full = Stream(11).Header().Block().Bytes();
  const Case cases[] = {
      {StreamBytes().I32(1).I32(-2).bytes, 17},
      {forgedCount + block.bytes, 2004},
      {full.substr(0, full.size() - 3), 2004},
      {StreamBytes().I32(11).bytes.substr(0, 2), 2004},
  };
  for (const Case& c : cases) {
    // A fresh locator for each case, so that nothing a failed Load left behind reaches the next
    // one.
    testing::InvoiceDoc doc;
    std::istringstream in(c.bytes);
    try {
      doc.locator->Load(&in);
      ADD_FAILURE() << c.error;
    } catch (const BaseException& e) {
      EXPECT_EQ(e.GetErrorId(), c.error);
    }
  }
}

}  // namespace
}  // namespace Tarn
