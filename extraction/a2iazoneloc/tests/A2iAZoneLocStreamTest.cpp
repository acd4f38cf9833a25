// The zone, sub-field and mapping lists of the definition stream: round
// trips, older records, newer ones refused, truncated streams.
#include <gtest/gtest.h>

#include <sstream>

#include "tarn/A2iAZoneLocModel.h"
#include "tarn/Exceptions.h"
#include "tarn/StreamHelper.h"

namespace Tarn {
namespace {

using S = StreamHelper;

// Fills the three lists, saves them one after another into a single stream, loads them into fresh
// lists and saves those again. The second save has to give the same bytes, so a value that Load
// drops or changes shows up even where no getter below checks it.
TEST(A2iAZoneLocStream, ListsRoundTrip) {
  A2iAZoneLocZones* zones = A2iAZoneLocZones::Create(nullptr);
  for (int i = 0; i < 3; ++i) {
    A2iAZoneLocZone* z = A2iAZoneLocZone::Create(nullptr);
    // Passing true uses the id up, so the three zones get 0, 1 and 2. The later call with false
    // only reads the counter, which the stream carries along, and so finds 3.
    z->SetId(zones->GetNextId(true));
    z->SetNameDirect(L"Zone" + std::to_wstring(i));
    z->SetPageNr(i);
    z->SetLeft(10.5 + i);
    z->SetTop(20);
    z->SetWidth(30.25);
    z->SetHeight(5);
    z->SetType(i % 2);
    z->SetPerformBR(i == 1);
    zones->AppendItem(z);
    // The list holds its own reference after AppendItem; this gives up the one from Create.
    z->Release();
  }
  A2iAZoneLocSubfields* subs = A2iAZoneLocSubfields::Create();
  A2iAZoneLocSubfield* s = A2iAZoneLocSubfield::Create();
  s->SetId(subs->GetNextId(true));
  s->SetName(L"CheckAmount");
  s->SetClass(1);
  s->SetPredefId(20000);
  s->SetResultType(1);
  s->SetDelimiter(L", ");
  subs->AppendItem(s);
  s->Release();
  A2iAZoneLocMappings* maps = A2iAZoneLocMappings::Create();
  A2iAZoneLocMapping* m = A2iAZoneLocMapping::Create();
  // Zone id 2 is the last zone added, sub-field id 0 the only sub-field.
  m->SetZoneId(2);
  m->SetSubfieldId(0);
  maps->AppendItem(m);
  m->Release();

  std::stringstream stream;
  zones->Save(&stream);
  subs->Save(&stream);
  maps->Save(&stream);
  const std::string bytes = stream.str();
  A2iAZoneLocZones* zones2 = A2iAZoneLocZones::Create(nullptr);
  A2iAZoneLocSubfields* subs2 = A2iAZoneLocSubfields::Create();
  A2iAZoneLocMappings* maps2 = A2iAZoneLocMappings::Create();
  std::stringstream in(bytes);
  // The lists follow each other without a separator, so they load in the order they were saved,
  // each starting where the one before stopped. A failed load leaves the rest unreadable, hence
  // ASSERT.
  ASSERT_TRUE(zones2->Load(&in));
  ASSERT_TRUE(subs2->Load(&in));
  ASSERT_TRUE(maps2->Load(&in));
  std::stringstream again;
  zones2->Save(&again);
  subs2->Save(&again);
  maps2->Save(&again);
  EXPECT_EQ(again.str(), bytes);
  EXPECT_EQ(zones2->GetNextId(false), 3);
  EXPECT_EQ(zones2->GetItemByName(L"Zone1")->GetType(), 1);
  EXPECT_DOUBLE_EQ(zones2->GetItemByName(L"Zone1")->GetLeft(), 11.5);
  EXPECT_EQ(subs2->GetItemByName(L"CheckAmount")->GetPredefId(), 20000);
  EXPECT_EQ(maps2->GetItem(0)->GetZoneId(), 2);

  // Cut anywhere: the strict reader throws 2004 and reads no further.
  for (size_t cut = 0; cut < bytes.size(); cut += 7) {
    // The first cut is 0, an empty stream. Steps of 7 let the cuts fall inside values as well as
    // between them.
    std::stringstream part(bytes.substr(0, cut));
    try {
      // A later list is read only if the earlier ones loaded. An exception of another type is not
      // caught here and fails the test.
      if (zones2->Load(&part) && subs2->Load(&part)) maps2->Load(&part);
    } catch (const FileIOException& e) {
      EXPECT_EQ(e.GetErrorId(), 2004);
    }
  }
  // A braced list in a range-for needs one element type, so each kind of list has its own loop.
  for (auto* c : {zones, zones2}) c->Release();
  for (auto* c : {subs, subs2}) c->Release();
  for (auto* c : {maps, maps2}) c->Release();
}

TEST(A2iAZoneLocStream, OlderRecordsAndNewerOnes) {
  // A version 1 zone (no Type) of page -1 loads as page 0, type 0.
  std::stringstream v1;
  // List version 1, next id 4, one record. The stream holds bare values without names, so each
  // must be written in record order and with the right type, or the reader loses its place.
  S::WriteLong(&v1, 1);
  S::WriteLong(&v1, 4);
  S::WriteLong(&v1, 1);
  S::WriteLong(&v1, 1);   // record version
  S::WriteLong(&v1, 3);   // id
  S::WriteString(&v1, L"Old");
  S::WriteLong(&v1, -1);  // page
  for (int i = 0; i < 4; ++i) S::WriteDouble(&v1, 1.0);
  S::WriteBool(&v1, false);
  S::WriteLong(&v1, 0);
  for (int i = 0; i < 4; ++i) S::WriteBool(&v1, false);
  S::WriteLong(&v1, -1);
  S::WriteBool(&v1, false);
  for (int i = 0; i < 3; ++i) S::WriteString(&v1, L"");
  S::WriteLong(&v1, -1);
  A2iAZoneLocZones* zones = A2iAZoneLocZones::Create(nullptr);
  ASSERT_TRUE(zones->Load(&v1));
  EXPECT_EQ(zones->GetItemByName(L"Old")->GetPageNr(), 0);
  EXPECT_EQ(zones->GetItemByName(L"Old")->GetType(), 0);
  // A version 3 zone record, and a version 2 list, are refused.
  for (const int32_t list : {1, 2}) {
    // With list 1 the record version 3 is refused, with list 2 the list version itself. Nothing
    // follows the version, so Load must return false before it tries to read a field, which would
    // throw instead.
    std::stringstream v3;
    S::WriteLong(&v3, list);
    S::WriteLong(&v3, 0);
    S::WriteLong(&v3, 1);
    S::WriteLong(&v3, 3);
    EXPECT_FALSE(zones->Load(&v3));
  }
  // A version 1 sub-field keeps Class 0.
  std::stringstream sub;
  // List version 1, next id 1, one record of version 1 with id 0. The record ends after its name,
  // a number and a string, with no value for Class.
  S::WriteLong(&sub, 1);
  S::WriteLong(&sub, 1);
  S::WriteLong(&sub, 1);
  S::WriteLong(&sub, 1);
  S::WriteLong(&sub, 0);
  S::WriteString(&sub, L"Amount");
  S::WriteLong(&sub, 0);
  S::WriteString(&sub, L"");
  A2iAZoneLocSubfields* subs = A2iAZoneLocSubfields::Create();
  ASSERT_TRUE(subs->Load(&sub));
  EXPECT_EQ(subs->GetItemByName(L"Amount")->GetClass(), 0);
  zones->Release();
  subs->Release();
}

}  // namespace
}  // namespace Tarn

namespace Tarn {
namespace {

TEST(A2iAZoneLocPredefined, ChequeAndDepositTicketSubfields) {
  A2iAZoneLocSubfields* subs = A2iAZoneLocSubfields::Create();
  A2iAZoneLocMappings* maps = A2iAZoneLocMappings::Create();
  // A user sub-field, and one that already carries a cheque id.
  for (const auto& [name, predef] : {std::pair{L"User", 0}, std::pair{L"MyDate", 20002}}) {
    A2iAZoneLocSubfield* s = A2iAZoneLocSubfield::Create();
    s->SetId(subs->GetNextId(true));
    s->SetName(name);
    s->SetPredefId(predef);
    subs->AppendItem(s);
    s->Release();
  }
  subs->CreatePredefinedSubfields(kA2iADocCheck, false, maps);
  // The two sub-fields above plus 19 of the 20 predefined ones, as MyDate already stands for
  // 20002.
  ASSERT_EQ(subs->GetCount(), 21u);
  EXPECT_EQ(subs->GetItem(0)->GetName(), L"CheckAmount");
  // User and MyDate took ids 0 and 1, so the first sub-field created gets 2.
  EXPECT_EQ(subs->GetItem(0)->GetId(), 2);
  EXPECT_EQ(subs->GetItem(1)->GetName(), L"CheckCurrency");
  // 20002 was there already: position 2 is skipped, 20003 goes to 3.
  EXPECT_EQ(subs->GetItem(2)->GetName(), L"User");
  EXPECT_EQ(subs->GetItem(3)->GetName(), L"CheckPayeeName");
  // A predefined sub-field goes to position id minus 20000, here 20019 to 19. Each insertion
  // pushes MyDate further back until it is last.
  EXPECT_EQ(subs->GetItem(19)->GetName(), L"CheckLine1_c3");
  EXPECT_EQ(subs->GetItem(19)->GetClass(), 1);
  EXPECT_EQ(subs->GetItem(20)->GetName(), L"MyDate");
  // Again: nothing twice.
  subs->CreatePredefinedSubfields(kA2iADocCheck, false, maps);
  EXPECT_EQ(subs->GetCount(), 21u);
  // A mapping into a predefined sub-field goes with it; the user's stays.
  for (int32_t target : {subs->GetItemByName(L"CheckAmount")->GetId(), subs->GetItemByName(L"User")->GetId()}) {
    A2iAZoneLocMapping* m = A2iAZoneLocMapping::Create();
    m->SetZoneId(0);
    m->SetSubfieldId(target);
    maps->AppendItem(m);
    m->Release();
  }
  // With true the predefined sub-fields of the cheque are removed before those of the deposit
  // ticket are added, and maps is passed so that their mappings can go too.
  subs->CreatePredefinedSubfields(kA2iADocDepositTicket, true, maps);
  ASSERT_EQ(subs->GetCount(), 4u);
  EXPECT_EQ(subs->GetItem(0)->GetName(), L"DTAmount");
  EXPECT_EQ(subs->GetItem(1)->GetName(), L"DTCurrency");
  ASSERT_EQ(maps->GetCount(), 1u);
  // Mappings refer to ids, not positions, so the one to User still holds after User has moved in
  // the list.
  EXPECT_EQ(maps->GetItem(0)->GetSubfieldId(), subs->GetItemByName(L"User")->GetId());
  EXPECT_EQ(A2iAZoneLocSubfields::GetPredefName(20015), L"CheckLine1_account_complementary");
  maps->Release();
  subs->Release();
}

}  // namespace
}  // namespace Tarn
