// Field definitions: independent copies of the locator texts, the counts of
// a definition without sub-fields or columns, shared sub-fields on copy, and
// reading a definition from its XML element.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tarn/Exceptions.h"
#include "tarn/FieldDef.h"

namespace Tarn {
namespace {

// Changes the pointer type alone, to the unsigned bytes that the XML callbacks take. The bytes
// stay as they are, so UTF-8 passes through.
const unsigned char* U(const char* text) { return reinterpret_cast<const unsigned char*>(text); }

TEST(FieldDef, LocatorIsReturnedAsAnIndependentCopy) {
  FieldDef def;
  def.SetLocator(L"InvoiceHeader");
  def.SetLocatorSubField(L"InvoiceNumber");
  std::wstring locator = def.GetLocator();
  // Changing the returned strings and then asking the definition again would reveal a getter whose
  // result shares storage with it.
  locator += L"X";
  std::wstring sub = def.GetLocatorSubField();
  sub.clear();
  EXPECT_EQ(def.GetLocator(), L"InvoiceHeader");
  EXPECT_EQ(def.GetLocatorSubField(), L"InvoiceNumber");
}

TEST(FieldDef, NewDefinitionHasNoSubFieldsOrColumns) {
  const FieldDef def;
  EXPECT_EQ(def.GetSubFieldCount(), 0u);
  EXPECT_EQ(def.GetColumnFormattingCount(), 0u);
  EXPECT_EQ(def.GetColumnRereadProfileIdCount(), 0u);
  EXPECT_EQ(def.GetRereadProfileId(), -1);
  EXPECT_EQ(def.GetVerificationMode(), VM_None);
  EXPECT_EQ(static_cast<int32_t>(def.GetFieldType()), 1);
  // With no sub-fields even index 0 is out of range, and that throws.
  EXPECT_THROW(def.GetSubField(0), OutOfBoundsException);
}

TEST(FieldDef, CopiesShareTheirSubFields) {
  // Created outside the block so that it outlives both the original and the second copy.
  auto copy = std::make_unique<FieldDef>();
  {
    FieldDef def;
    auto sub = std::make_unique<SubFieldDef>();
    sub->SetName(L"Zip");
    // The definition takes over the sub-field, and `sub` is empty after the move.
    def.AddSubField(std::move(sub));
    def.SetVerificationMode(VM_Double);
    *copy = def;
    const FieldDef second(def);
    // This compares pointers: both definitions refer to the same sub-field object, not to equal
    // ones. A change made through one is therefore seen through the other.
    EXPECT_EQ(second.GetSubField(0), def.GetSubField(0));
  }
  // The sub-field outlives the definition that made it.
  ASSERT_EQ(copy->GetSubFieldCount(), 1u);
  EXPECT_EQ(copy->GetSubField(0)->GetName(), L"Zip");
  EXPECT_EQ(copy->GetSubFieldByName(L"Zip"), copy->GetSubField(0));
  // An unknown name gives null, unlike an index out of range, which throws.
  EXPECT_EQ(copy->GetSubFieldByName(L"City"), nullptr);
  EXPECT_EQ(copy->GetVerificationMode(), VM_Double);
}

TEST(FieldDef, ReadsItsXmlElement) {
  FieldDef def;
  // Names and values alternate, and the null pointer ends the list; without it a reader would run
  // past the array. Booleans appear in two spellings, "true" and "0". The two escaped bytes are
  // the UTF-8 form of one letter, which the description has to return as a single wide character.
  const unsigned char* field[] = {U("Name"), U("Total"), U("Locator"), U("InvHeader"),
                                  U("LocatorThreshold"), U("0.75"), U("Index"), U("3"),
                                  U("MustConfirmField"), U("true"), U("ShowInCorrection"), U("0"),
                                  U("VerificationMode"), U("2"), U("TabIndex"), U("x"),
                                  U("Description"), U("Betr\xC3\xA4g"), nullptr};
  def.OnStartElement(nullptr, U("FieldDef"), field);
  const unsigned char* sub[] = {U("Name"), U("Net"), U("Index"), U("1"), nullptr};
  def.OnStartElement(nullptr, U("SubFieldDef"), sub);
  // An element with an unknown name is skipped even though its attributes are valid: the name
  // stays "Total" and the sub-field count stays 1.
  def.OnStartElement(nullptr, U("Unknown"), sub);
  def.OnEndElement(nullptr, U("FieldDef"));

  EXPECT_EQ(def.GetName(), L"Total");
  EXPECT_EQ(def.GetLocator(), L"InvHeader");
  EXPECT_DOUBLE_EQ(def.GetLocatorThreshold(), 0.75);
  EXPECT_EQ(def.GetIndex(), 3);
  EXPECT_TRUE(def.GetMustConfirmField());
  EXPECT_FALSE(def.GetShowInCorrection());
  EXPECT_EQ(def.GetVerificationMode(), VM_Double);
  EXPECT_EQ(def.GetTabIndex(), -1);  // "x" does not parse
  EXPECT_EQ(def.GetDescription(), L"Betr\u00e4g");
  ASSERT_EQ(def.GetSubFieldCount(), 1u);
  EXPECT_EQ(def.GetSubField(0)->GetName(), L"Net");
  EXPECT_EQ(def.GetSubField(0)->GetIndex(), 1);
}

TEST(FieldException, CarriesIdAndText) {
  const FieldException e(42, L"no such field");
  const FieldException copy(e);
  EXPECT_EQ(copy.GetErrorId(), 42);
  EXPECT_EQ(copy.GetMessageText(), L"no such field");
  // Searching for the id leaves the rest of the wording free to change.
  EXPECT_NE(copy.GetErrorDescription().find(L"42"), std::wstring::npos);
}

}  // namespace
}  // namespace Tarn
