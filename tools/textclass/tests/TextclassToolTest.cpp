// The textclass tool on the committed fortunes subset and, where the
// fortunes packages are installed, on the full seeded split; and a project
// trained with it classifying documents through Project::Classify.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/wait.h>

#include "tarn/ClassNode.h"
#include "tarn/Project.h"
#include "tarn/Result.h"
#include "tarn/TextLibrary.h"
#include "tarn/XDocument.h"
#include "tarn/platform/Path.h"
#include "tarn/platform/Text.h"
#include "tarn/testing/TempFolder.h"
#include "tarn/testing/TextDocuments.h"

namespace {

namespace fs = std::filesystem;

struct Run {
  int code;
  std::string out;
};

Run Tool(const std::string& arguments) {
  const std::string command = std::string(TEXTCLASS_TOOL) + " " + arguments + " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  Run run{-1, {}};
  if (pipe == nullptr) return run;
  std::array<char, 4096> buffer;
  for (size_t n; (n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) run.out.append(buffer.data(), n);
  const int status = pclose(pipe);
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

std::string Folders(const fs::path& split) {
  std::string list;
  for (const char* lang : {"br", "cs", "de", "en", "es", "it", "pl", "ru"}) list += " " + (split / "train" / lang).string();
  return list;
}

// Share of the test files whose best class is their folder's language.
double Accuracy(const fs::path& split, const fs::path& model) {
  const Run run = Tool("classify --top 1 " + model.string() + " " + (split / "test").string() + "/*/*.txt");
  EXPECT_EQ(run.code, 0);
  std::istringstream lines(run.out);
  int total = 0, right = 0;
  for (std::string line; std::getline(lines, line); ++total) {
    const fs::path file = line.substr(0, line.find('\t'));
    const std::string best = line.substr(line.find('\t') + 1, line.find(':') - line.find('\t') - 1);
    right += best == file.parent_path().filename().string() ? 1 : 0;
  }
  EXPECT_GT(total, 0);
  return total == 0 ? 0.0 : static_cast<double>(right) / total;
}

TEST(TextclassToolTest, ExitCodes) {
  tarn::testing::TempFolder folder;
  const std::string missing = (folder.path() / "missing").string();
  const std::pair<std::string, int> cases[] = {
      {"--help", 0},
      {"", 2},
      {"train model.dat", 2},
      {"classify --top x m.dat f.txt", 2},
      {"frobnicate a b", 2},
      {"classify " + missing + ".dat " + missing + ".txt", 1},
      {"train " + (folder.path() / "m.dat").string() + " " + missing, 1},
  };
  for (const auto& [arguments, code] : cases) EXPECT_EQ(Tool(arguments).code, code) << arguments;
}

TEST(TextclassToolTest, CommittedSubsetIsClassifiedByLanguage) {
  tarn::testing::TempFolder folder;
  const fs::path split = fs::path(TEXTCLASS_SAMPLES);
  const fs::path model = folder.path() / "languages.dat";
  ASSERT_EQ(Tool("train " + model.string() + Folders(split)).code, 0);
  EXPECT_TRUE(fs::exists(model.string() + ".classes"));
  EXPECT_GE(Accuracy(split, model), 0.95);
}

// Texts in UTF-16 big-endian with their byte-order mark FE FF are read as
// such: the German, Russian and Spanish test texts of the committed subset,
// written so, are classified as in their own encoding.
TEST(TextclassToolTest, BigEndianUtf16TextsAreReadAsSuch) {
  tarn::testing::TempFolder folder;
  const fs::path split = fs::path(TEXTCLASS_SAMPLES);
  const fs::path model = folder.path() / "languages.dat";
  ASSERT_EQ(Tool("train " + model.string() + Folders(split)).code, 0);
  const fs::path converted = folder.path() / "split";
  for (const char* lang : {"de", "ru", "es"}) {
    fs::create_directories(converted / "test" / lang);
    for (const auto& entry : fs::directory_iterator(split / "test" / lang)) {
      std::ifstream in(entry.path(), std::ios::binary);
      std::ostringstream bytes;
      bytes << in.rdbuf();
      std::string utf8 = bytes.str();
      if (utf8.rfind("\xEF\xBB\xBF", 0) == 0) utf8.erase(0, 3);
      const std::u16string units = tarn::platform::ToUtf16(tarn::platform::FromUtf8(utf8));
      std::ofstream out(converted / "test" / lang / entry.path().filename(), std::ios::binary);
      out << "\xFE\xFF";
      for (char16_t unit : units) out << char(unit >> 8) << char(unit & 0xFF);
    }
  }
  EXPECT_GE(Accuracy(converted, model), 0.95);
}

// Bytes that are no text are refused with exit code 1 and classified as
// nothing; a text whose best class does not stand out is marked unsure.
TEST(TextclassToolTest, NoTextIsRefusedAndUnclearResultsAreMarked) {
  tarn::testing::TempFolder folder;
  const fs::path split = fs::path(TEXTCLASS_SAMPLES);
  const fs::path model = folder.path() / "languages.dat";
  ASSERT_EQ(Tool("train " + model.string() + Folders(split)).code, 0);
  const fs::path noise = folder.path() / "noise.bin";
  {
    std::ofstream out(noise, std::ios::binary);
    uint32_t state = 12345;
    for (int i = 0; i < 5000; ++i) {
      state = state * 1103515245u + 12345u;
      out << char(state >> 24);
    }
  }
  const auto refused = Tool("classify " + model.string() + " " + noise.string());
  EXPECT_EQ(refused.code, 1);
  EXPECT_EQ(refused.out.find("1.0000"), std::string::npos) << refused.out;
  // One word that every language could hold.
  const fs::path word = folder.path() / "word.txt";
  std::ofstream(word) << "Radio";
  const auto unclear = Tool("classify " + model.string() + " " + word.string());
  EXPECT_EQ(unclear.code, 0);
  EXPECT_NE(unclear.out.find("\tunsure"), std::string::npos) << unclear.out;
}

TEST(TextclassToolTest, SeededFortunesSplit) {
  if (!fs::exists("/usr/share/games/fortunes/ru") || !fs::exists("/usr/share/games/fortunes/brasil")) {
    GTEST_SKIP() << "the fortunes packages are not installed";
  }
  tarn::testing::TempFolder folder;
  const fs::path split = folder.path() / "split";
  ASSERT_EQ(std::system(("/usr/bin/python3 " + std::string(TEXTCLASS_SPLIT_SCRIPT) + " " + split.string() +
                         " >/dev/null").c_str()),
            0);
  const fs::path model = folder.path() / "languages.dat";
  ASSERT_EQ(Tool("train " + model.string() + Folders(split)).code, 0);
  EXPECT_GE(Accuracy(split, model), 0.95);
}

// A project trained with the tool classifies an extraction document: the
// best language becomes the document's extraction class and the final
// class of its result.
TEST(TextclassToolTest, ProjectTrainedByTheToolClassifiesDocuments) {
  tarn::testing::TempFolder folder;
  const fs::path project = folder.path() / "languages";
  fs::create_directories(project);
  ASSERT_EQ(Tool("train --project " + project.string() + Folders(TEXTCLASS_SAMPLES)).code, 0);
  ASSERT_TRUE(fs::exists(project / "TextClassifier.dat"));
  InitTextLibrary();
  Tarn::Project* loaded = Tarn::Project::Create();
  ASSERT_TRUE(loaded->Load(tarn::platform::FromNativePath(project.string())));
  const std::pair<std::wstring, std::wstring> cases[] = {
      {L"de", L"Wer nicht arbeiten will, soll auch nicht essen, sagte der alte Mann zu seinen Kindern."},
      {L"ru", L"Мы все учились понемногу чему-нибудь и как-нибудь, так воспитаньем, слава богу."},
      {L"en", L"The early bird gets the worm, but the second mouse gets the cheese in the end."},
  };
  for (const auto& [language, text] : cases) {
    Tarn::XDocument* document = tarn::testing::MakeTextDocument({{text}});
    loaded->Classify(document);
    EXPECT_EQ(document->GetExtractionClass(), language);
    Tarn::Result* result = document->GetClassificationResult();
    ASSERT_NE(result, nullptr);
    const uint32_t finalId = result->GetFinalClassId(0);
    ASSERT_NE(loaded->GetClassByID(finalId), nullptr);
    EXPECT_EQ(loaded->GetClassByID(finalId)->GetName(), language);
    document->Release();
  }
  loaded->Release();
  DeinitTextLibrary();
}

// The project's model is a result like the plain one: a second training
// keeps it and the project file as they were unless --overwrite is given,
// and a project file that does not load is never saved over.
TEST(TextclassToolTest, ProjectTrainingKeepsTheModelWithoutOverwrite) {
  tarn::testing::TempFolder folder;
  const fs::path project = folder.path() / "languages";
  const std::string two = " " + (fs::path(TEXTCLASS_SAMPLES) / "train" / "de").string() + " " +
                          (fs::path(TEXTCLASS_SAMPLES) / "train" / "en").string();
  ASSERT_EQ(Tool("train --project " + project.string() + two).code, 0);
  const auto read = [](const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string model = read(project / "TextClassifier.dat");
  const std::string projectFile = read(project / "Project.xml");
  ASSERT_FALSE(model.empty());

  EXPECT_EQ(Tool("train --project " + project.string() + Folders(TEXTCLASS_SAMPLES)).code, 1);
  EXPECT_EQ(read(project / "TextClassifier.dat"), model);
  EXPECT_EQ(read(project / "Project.xml"), projectFile) << "no class was added";

  EXPECT_EQ(Tool("train --overwrite --project " + project.string() + Folders(TEXTCLASS_SAMPLES)).code, 0);
  EXPECT_NE(read(project / "TextClassifier.dat"), model);

  const fs::path damaged = folder.path() / "damaged";
  fs::create_directories(damaged);
  std::ofstream(damaged / "Project.xml") << "<not a project";
  EXPECT_EQ(Tool("train --project " + damaged.string() + two).code, 1);
  EXPECT_EQ(read(damaged / "Project.xml"), "<not a project");
  EXPECT_FALSE(fs::exists(damaged / "TextClassifier.dat"));
}

}  // namespace
