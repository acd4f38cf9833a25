// The project's field formatters: the stand-in TextFormatter's rule, the
// marking of items it refuses, and formatters kept in the project file.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tarn/Exceptions.h"
#include "tarn/FieldFormatter.h"
#include "tarn/Project.h"
#include "tarn/TextFormatter.h"
#include "tarn/XDocField.h"
#include "tarn/platform/Path.h"
#include "tarn/testing/TempFolder.h"

namespace Tarn {
namespace {

// The tests run TextFormatter alone on texts and fields, then as part of a project that is saved
// and loaded again or given a broken file. ProjectRef holds the one reference that Create returns
// and releases it when the test leaves its scope, so a failed ASSERT does not leak the project. A
// formatter accepted by AddFormatter belongs to the project from then on, while a refused one
// stays with the caller.
struct ProjectRef {
  Project* project = Project::Create();
  ~ProjectRef() { project->Release(); }
  Project* operator->() { return project; }
};

TEST(TextFormatter, RewritesByItsRule) {
  struct Case {
    const wchar_t* remove;
    const wchar_t* allowed;
    bool lower;
    bool trim;
    int32_t minLength;
    int32_t maxLength;
    const wchar_t* text;
    bool accepted;
    const wchar_t* result;
  };
  // The rows fix the order of the steps. Characters are removed before the allowed set is checked:
  // 1.234,50 loses its point and comma and passes as 123450. The length is also measured after
  // removal: 1-2-3 has five characters but passes a maximum of 3 as 123. A maximum of 0 sets no
  // limit, as the first row shows. Trimming also folds inner runs of blanks and tabs into one
  // blank.
  const Case cases[] = {
      {L"", L"", false, false, 0, 0, L" As Is ", true, L" As Is "},
      {L".,", L"0123456789", false, false, 0, 0, L"1.234,50", true, L"123450"},
      {L"", L"0123456789", false, false, 0, 0, L"12a", false, L""},
      {L"", L"", true, true, 0, 0, L"  Über  ALLES \t da ", true, L"über alles da"},
      {L"", L"", false, false, 2, 3, L"1", false, L""},
      {L"", L"", false, false, 2, 3, L"1234", false, L""},
      {L"-", L"", false, false, 2, 3, L"1-2-3", true, L"123"},
  };
  for (const Case& c : cases) {
    TextFormatter formatter;
    // The name appears in the message of a refusal, so it has to be set for the comparison below.
    formatter.SetName(L"Rule");
    formatter.SetRemoveChars(c.remove);
    formatter.SetAllowedChars(c.allowed);
    formatter.SetLowerCase(c.lower);
    formatter.SetTrimSpaces(c.trim);
    formatter.SetMinLength(c.minLength);
    formatter.SetMaxLength(c.maxLength);
    std::wstring result;
    std::wstring message;
    EXPECT_EQ(formatter.FormatFieldText(c.text, result, message), c.accepted) << c.text;
    // The result of a refused text is left unchecked; callers should look at it only after true.
    if (c.accepted) {
      EXPECT_EQ(result, c.result);
    } else {
      // The message quotes the text as it was passed in, before any character was removed or
      // changed.
      EXPECT_EQ(message, std::wstring(L"The text \"") + c.text + L"\" cannot be formatted by Rule.");
    }
  }
}

TEST(TextFormatter, FormatFieldMarksARefusedField) {
  TextFormatter formatter;
  formatter.SetName(L"Digits");
  formatter.SetAllowedChars(L"0123456789");
  XDocField* field = XDocField::Create();
  field->SetText(L"12x");
  EXPECT_FALSE(formatter.FormatField(field));
  EXPECT_TRUE(field->GetFormattingFailed());
  // A refusal keeps the field's text, so the value that was read is not lost; only the flag and
  // the description tell of the failure.
  EXPECT_EQ(field->GetText(), L"12x");
  EXPECT_EQ(field->GetErrorDescription(), L"The text \"12x\" cannot be formatted by Digits.");
  // The same field is used again to show that the failure mark does not outlast a later success.
  field->SetText(L"12");
  EXPECT_TRUE(formatter.FormatField(field));
  EXPECT_FALSE(field->GetFormattingFailed());
  field->Release();
  EXPECT_FALSE(formatter.FormatFolderField(nullptr));
}

TEST(ProjectFormatters, KeptByNameAndInTheProjectFile) {
  ProjectRef project;
  TextFormatter* digits = new TextFormatter();
  digits->SetName(L"Digits");
  digits->SetRemoveChars(L" .");
  digits->SetAllowedChars(L"0123456789");
  digits->SetMaxLength(9);
  // The project takes over the formatter, which is why the test never deletes it, and sets itself
  // as its project.
  ASSERT_TRUE(project->AddFormatter(digits));
  EXPECT_EQ(digits->GetProject(), project.project);
  // The twin lives on the stack, so a refused AddFormatter must neither keep nor release it.
  TextFormatter twin;
  twin.SetName(L"Digits");
  EXPECT_FALSE(project->AddFormatter(&twin));
  TextFormatter unnamed;
  EXPECT_FALSE(project->AddFormatter(&unnamed));
  EXPECT_TRUE(project->FormatterExists(L"Digits"));
  // Names are compared with regard to case.
  EXPECT_FALSE(project->FormatterExists(L"digits"));
  EXPECT_EQ(project->GetFormatter(L"Other"), nullptr);

  tarn::testing::TempFolder folder;
  const std::wstring path = tarn::platform::FromNativePath(folder.path().string()) + L"\\P";
  project->Save(path);
  ProjectRef loaded;
  ASSERT_TRUE(loaded->Load(path));
  ASSERT_EQ(loaded->GetFormatterCount(), 1u);
  // The cast shows that loading created the concrete type named in the file, not just some
  // formatter with the right name.
  auto* back = dynamic_cast<TextFormatter*>(loaded->GetFormatter(L"Digits"));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetProject(), loaded.project);
  EXPECT_EQ(back->GetRemoveChars(), L" .");
  EXPECT_EQ(back->GetAllowedChars(), L"0123456789");
  EXPECT_EQ(back->GetMaxLength(), 9);
  loaded->RemoveFormatter(L"Digits");
  EXPECT_EQ(loaded->GetFormatterCount(), 0u);
}

TEST(ProjectFormatters, AFileWithAnUnknownOrRepeatedFormatterIsRefused) {
  // Among the bodies are a type that nobody provides and a name used twice. Each must make the
  // whole load fail, not just skip the entry.
  const char* bodies[] = {
      "<Formatter Name=\"A\" Type=\"NoSuchType\"/>",
      "<Formatter Name=\"A\" Type=\"TextFormatter\"/><Formatter Name=\"A\" Type=\"TextFormatter\"/>",
      "<Formatter Name=\"\" Type=\"TextFormatter\"/>",
  };
  for (const char* body : bodies) {
    tarn::testing::TempFolder folder;
    {
      // The inner block closes the stream, so the file is completely written before Load opens it.
      std::ofstream out(folder.File("Project.xml"));
      out << "<TarnProject Version=\"1\"><Settings/><Formatters>" << body << "</Formatters></TarnProject>";
    }
    ProjectRef project;
    // Added before the load, this formatter is the witness that a refused file leaves the
    // project's own list alone.
    TextFormatter* kept = new TextFormatter();
    kept->SetName(L"Kept");
    project->AddFormatter(kept);
    const std::wstring path = tarn::platform::FromNativePath(folder.path().string());
    try {
      project->Load(path);
      // ADD_FAILURE does not return, so the remaining bodies are still tried.
      ADD_FAILURE() << body;
    } catch (const FileIOException& e) {
      EXPECT_EQ(e.GetErrorId(), 2004);
    }
    EXPECT_TRUE(project->FormatterExists(L"Kept")) << body;
  }
}

}  // namespace
}  // namespace Tarn
