// The document-table text: reading and writing rules as round trips, the
// index with duplicate keys, values and sections.
#include <gtest/gtest.h>

#include <stdexcept>

#include "IniFile.h"

namespace {

// Opens the protected operations for the tests.
class Text : public IniFile {
 public:
  using IniFile::Content;
  using IniFile::ContentErase;
  using IniFile::DeleteRecord;
  using IniFile::DeleteSection;
  using IniFile::GetContent;
  using IniFile::GetSection;
  using IniFile::GetSections;
  using IniFile::GetValue;
  using IniFile::RecordExists;
  using IniFile::RenameSection;
  using IniFile::SectionExists;
  using IniFile::SetContent;
  using IniFile::SetValue;
};

TEST(A2iAIniFile, ReadingAndWritingRules) {
  struct Case {
    const wchar_t* text;
    const wchar_t* written;
  };
  const Case cases[] = {
      {L"[MaskTable]\nkeyType = String\n", L"[MaskTable]\nkeyType = String\n"},
      // Blanks, tabs and carriage returns around a line are dropped.
      {L"[S]\n  key = value \r\n", L"[S]\nkey = value\n"},
      {L"[S]\r\n\tk = v\t\r\n", L"[S]\nk = v\n"},
      // " =" and " = " at the end both give an empty value.
      {L"[S]\nkey =\nother = \n", L"[S]\nkey = \nother = \n"},
      // Neither test: an empty header, written as "[]".
      {L"[S]\nkey=value\n", L"[S]\n\n[]\n"},
      // A value with "[" stays an entry.
      {L"[S]\nk = a[1]\n", L"[S]\nk = a[1]\n"},
      // A name with "[" and an empty value reads back as the entry it was
      // written from.
      {L"[S]\nk[ =\n", L"[S]\nk[ = \n"},
      // The name ends at the last "]".
      {L"[fields[1]]]\n", L"[fields[1]]]\n"},
      // Blank lines vanish; one empty line before every header but the first.
      {L"\n\n[A]\n\n\na = 1\n[B]\nb = 2\n\n", L"[A]\na = 1\n\n[B]\nb = 2\n"},
      {L"", L""},
  };
  for (const Case& c : cases) {
    Text t;
    t.SetContent(c.text);
    EXPECT_EQ(t.GetContent(), c.written) << testing::PrintToString(std::wstring(c.text));
    // Writing what was read reads back to the same text.
    Text again;
    again.SetContent(t.GetContent());
    EXPECT_EQ(again.GetContent(), c.written);
  }
  Text t;
  t.SetContent(L"[MaskTable]\nkeyType = String\n");
  EXPECT_TRUE(t.SectionExists(L"MaskTable"));
  EXPECT_EQ(t.GetValue(L"keyType", L"MaskTable"), L"String");
  Text twice;
  twice.SetContent(L"[a]]\n");
  EXPECT_TRUE(twice.SectionExists(L"a]"));
  Text bad;
  EXPECT_THROW(bad.SetContent(L"[A]\na = 1\n[broken\nb = 2\n"), std::out_of_range);
  EXPECT_EQ(bad.GetValue(L"a", L"A"), L"1");
  EXPECT_EQ(bad.Content.size(), 2u);
}

TEST(A2iAIniFile, SettingDeletingAndRenaming) {
  Text t;
  t.SetContent(L"[S]\nfirst = 1\n[T]\nx = 9\n");
  t.SetValue(L"one", L"a", L"S");
  t.SetValue(L"two", L"b", L"S");
  EXPECT_EQ(t.GetContent(), L"[S]\ntwo = b\none = a\nfirst = 1\n\n[T]\nx = 9\n");
  t.SetValue(L"first", L"changed", L"S");
  EXPECT_EQ(t.GetValue(L"first", L"S"), L"changed");
  t.SetValue(L"k", L"v", L"New");
  EXPECT_EQ(t.GetContent().substr(t.GetContent().size() - 12), L"[New]\nk = v\n");
  EXPECT_TRUE(t.DeleteSection(L"Missing"));
  EXPECT_TRUE(t.RenameSection(L"T", L"U"));
  EXPECT_EQ(t.GetValue(L"x", L"U"), L"9");
  EXPECT_FALSE(t.RecordExists(L"x", L"T"));
  EXPECT_FALSE(t.SectionExists(L"T"));
  t.SetValue(L"x", L"10", L"U");
  EXPECT_EQ(t.GetSection(L"U").size(), 1u);
  EXPECT_EQ(t.GetValue(L"x", L"U"), L"10");
  EXPECT_TRUE(t.DeleteSection(L"U"));
  EXPECT_FALSE(t.SectionExists(L"U"));
  EXPECT_FALSE(t.DeleteRecord(L"nothing", L"S"));
}

TEST(A2iAIniFile, DuplicateKeysStayFindable) {
  Text t;
  t.SetContent(L"[S]\nk = first\nk = second\n");
  // Both lines are kept; the lookup finds the second.
  EXPECT_EQ(t.GetContent(), L"[S]\nk = first\nk = second\n");
  EXPECT_EQ(t.GetValue(L"k", L"S"), L"second");
  // Erasing the first line leaves the second findable.
  EXPECT_TRUE(t.DeleteRecord(L"k", L"S"));
  EXPECT_EQ(t.GetValue(L"k", L"S"), L"second");
  // Erasing the indexed line moves the index to the line that remains.
  t.SetContent(L"[S]\nk = first\nk = second\n");
  t.ContentErase(std::prev(t.Content.end()));
  EXPECT_EQ(t.GetValue(L"k", L"S"), L"first");
  EXPECT_TRUE(t.DeleteRecord(L"k", L"S"));
  EXPECT_FALSE(t.RecordExists(L"k", L"S"));
  // Two headers of one name: the first stays findable when the second goes.
  t.SetContent(L"[S]\na = 1\n[S]\nb = 2\n");
  t.ContentErase(std::next(t.Content.begin(), 2));
  EXPECT_TRUE(t.SectionExists(L"S"));
  EXPECT_EQ(t.GetSections().size(), 1u);
}

}  // namespace
