// User dictionaries: path rules, naming, the list, and the files written from
// a profile's content, with names from profile XML kept inside the data folder.
#include "tarn/RecoStarDictionary.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <sys/stat.h>

#include <fstream>
#include <list>
#include <sstream>

#include "RecoStarTestSupport.h"
#include "internal/Base64.h"
#include "tarn/Exceptions.h"
#include "tarn/RecoStarDictionaries.h"
#include "tarn/RecogTools.h"
#include "tarn/XmlNode.h"
#include "tarn/platform/Files.h"

namespace {

using recostar_test::Wide;
using Tarn::RecoStarDictionaries;
using Tarn::RecoStarDictionary;
namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// A path as the component builds it, with the separators of a native one.
std::wstring Slashed(std::wstring path) {
  for (wchar_t& c : path) c = c == L'\\' ? L'/' : c;
  return path;
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// A fresh CommonProgramFiles with the engine's Dict folder, and an open
// project whose data folder receives the engine's copies.
class Dictionaries : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(EngineDict());
    tarn::platform::SetEnv(L"CommonProgramFiles", Wide(temp_.path() / "common"));
    Tarn::RecogCache::SetProjectFilePath(Wide(temp_.path() / "project" / "Invoices.fpr"));
  }
  fs::path EngineDict() const { return temp_.path() / "common" / "Zelkor" / "RecoStar50" / "Dict"; }
  fs::path DataDict() const { return temp_.path() / "project" / "Data" / "Dict"; }

  // The element of one dictionary as a profile from elsewhere carries it.
  static Tarn::XmlNode* Element(const std::wstring& name, const std::wstring& extension,
                                const std::string& bytes) {
    RecoStarDictionary source;
    Tarn::XmlNode* node = source.SaveToXmlNode();
    node->AddProperty(L"Name", name);
    node->AddProperty(L"Extension", extension);
    node->AddPropertyLong(L"LastWriteLow", static_cast<int32_t>(0xD53E8000u));
    node->AddPropertyLong(L"LastWriteHigh", 0x01D1A5B6);
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::string compressed(size, '\0');
    compress(reinterpret_cast<Bytef*>(compressed.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
             bytes.size());
    compressed.resize(size);
    Tarn::XmlNode* content = Tarn::XmlNode::Create(L"Content");
    content->SetContent(Tarn::recostar::Base64Encode(compressed));
    for (unsigned int i = node->ChildCount(); i > 0; --i) {
      Tarn::Node* old = node->RemoveChild(i - 1);
      old->Release();
    }
    node->AddChild(content);
    return node;
  }

  tarn::testing::TempFolder temp_;
};

TEST(DictionaryPaths, Rules) {
  EXPECT_EQ(RecoStarDictionary::GetExtension(L"a.b\\c"), L"");
  EXPECT_EQ(RecoStarDictionary::GetExtension(L"dict."), L"");
  EXPECT_EQ(RecoStarDictionary::GetExtension(L"dict.txt"), L".txt");
  EXPECT_EQ(RecoStarDictionary::GetExtension(L"C:dict"), L"");
  EXPECT_EQ(RecoStarDictionary::PathCombineW(L"C:\\x", L"D:\\y"), L"D:\\y");
  EXPECT_EQ(RecoStarDictionary::PathCombineW(L"C:\\x\\", L"y"), L"C:\\x\\y");
  EXPECT_EQ(RecoStarDictionary::PathCombineW(L"C:\\x", L"y"), L"C:\\x\\y");
  EXPECT_EQ(RecoStarDictionary::PathCombineW(L"", L"y"), L"y");
  EXPECT_EQ(RecoStarDictionary::PathCombineW(L"C:", L"y"), L"C:y");
  EXPECT_TRUE(RecoStarDictionary::IsPathRooted(L"/x"));
  EXPECT_TRUE(RecoStarDictionary::IsPathRooted(L"C:"));
  EXPECT_FALSE(RecoStarDictionary::IsPathRooted(L"x"));
  EXPECT_EQ(RecoStarDictionary::GetFileName(L"C:\\a\\b.txt"), L"b.txt");
  EXPECT_EQ(RecoStarDictionary::GetFileName(L"C:b.txt"), L"b.txt");
  EXPECT_EQ(RecoStarDictionary::GetFileNameWithoutExtension(L"C:\\a.b\\c.d.txt"), L"c.d");
  EXPECT_EQ(Tarn::GetDirectoryName(L"C:\\a\\b.txt"), L"C:\\a");
  EXPECT_EQ(Tarn::GetDirectoryName(L"C:\\a\\"), L"C:\\a");
  EXPECT_EQ(Tarn::GetDirectoryName(L"b.txt"), L"");
  for (const wchar_t* bad : {L"", L".", L"..", L"a\\b", L"a/b", L"C:x", L"a\tb"}) {
    EXPECT_FALSE(RecoStarDictionary::IsBareFileName(bad)) << bad;
  }
  EXPECT_TRUE(RecoStarDictionary::IsBareFileName(L"Cities.txt"));
}

TEST_F(Dictionaries, NamingFindsTheExtensionBesideHexFiles) {
  WriteFile(EngineDict() / "Cities.hex", "x");
  WriteFile(EngineDict() / "Cities.txt", "Aachen\r\n");
  WriteFile(EngineDict() / "Cities.hex.bak", "x");
  RecoStarDictionary dictionary(L"Cities");
  EXPECT_EQ(dictionary.GetExtension(), L".txt");
  EXPECT_EQ(dictionary.GetSourceFilePath(), Wide(temp_.path() / "common") + L"\\Zelkor\\RecoStar50\\Dict\\Cities.txt");
  RecoStarDictionary unknown(L"Streets");
  EXPECT_EQ(unknown.GetExtension(), L"");
}

TEST_F(Dictionaries, ListFollowsNames) {
  RecoStarDictionaries list;
  std::vector<std::wstring> first = {L"B", L"C"};
  list.SetDictionaries(first);
  std::vector<std::wstring> second = {L"A", L"B", L"a"};
  list.SetDictionaries(second);
  ASSERT_EQ(list.GetDictionaryCount(), 2);
  EXPECT_EQ(list.GetDictionary(0)->GetName(), L"B");
  EXPECT_EQ(list.GetDictionary(1)->GetName(), L"A");
  EXPECT_THROW(list.GetDictionary(2), Tarn::OutOfBoundsException);
  EXPECT_THROW(list.GetDictionary(-1), Tarn::OutOfBoundsException);
  RecoStarDictionaries copy(list);
  list.Clear();
  ASSERT_EQ(copy.GetDictionaryCount(), 2);
  EXPECT_EQ(copy.GetDictionary(1)->GetName(), L"A");
}

TEST_F(Dictionaries, SaveAndLoadWriteTheDataFolderCopyWithItsTimes) {
  const std::string words = "Aachen\r\nBerlin\r\n";
  WriteFile(EngineDict() / "Cities.txt", words);
  RecoStarDictionaries list;
  std::vector<std::wstring> names = {L"Cities"};
  list.SetDictionaries(names);
  Tarn::XmlNode* saved = list.SaveToXmlNode();
  // On a machine without the source file the copy comes from the content.
  fs::remove(EngineDict() / "Cities.txt");
  std::list<Tarn::XmlNode*> children;
  saved->FilterChildren(children, L"Dictionary");
  ASSERT_EQ(children.size(), 1u);
  children.front()->AddPropertyLong(L"LastWriteLow", static_cast<int32_t>(0xD53E8000u));
  children.front()->AddPropertyLong(L"LastWriteHigh", 0x01D1A5B6);
  RecoStarDictionaries loaded;
  loaded.LoadFromXmlNode(saved);
  saved->Release();
  ASSERT_EQ(loaded.GetDictionaryCount(), 1);
  EXPECT_EQ(ReadFile(DataDict() / "Cities.txt"), words);
  FILETIME lastWrite{};
  ASSERT_TRUE(tarn::platform::GetFileTimes(Wide(DataDict() / "Cities.txt"), nullptr, nullptr, &lastWrite));
  EXPECT_EQ(lastWrite.dwLowDateTime, 0xD53E8000u);
  EXPECT_EQ(lastWrite.dwHighDateTime, 0x01D1A5B6u);
  EXPECT_EQ(Slashed(loaded.GetDictionary(0)->GetFilePath()), Wide(DataDict() / "Cities.txt"));
}

TEST_F(Dictionaries, ChangedSourceIsTakenIntoTheNextSave) {
  WriteFile(EngineDict() / "Cities.txt", "old\r\n");
  RecoStarDictionary dictionary(L"Cities");
  Tarn::XmlNode* first = dictionary.SaveToXmlNode();
  WriteFile(EngineDict() / "Cities.txt", "new words\r\n");
  Tarn::XmlNode* second = dictionary.SaveToXmlNode();
  EXPECT_NE(first->GetSubNodeText(L"Content"), second->GetSubNodeText(L"Content"));
  first->Release();
  second->Release();
  fs::remove(EngineDict() / "Cities.txt");
  dictionary.GetFilePath();
  EXPECT_EQ(ReadFile(DataDict() / "Cities.txt"), "new words\r\n");
}

TEST_F(Dictionaries, UserDictionaryOutsideTheEngineFolderIsReadInPlace) {
  const fs::path own = temp_.path() / "mine" / "Streets.txt";
  WriteFile(own, "Hauptstrasse\r\n");
  RecoStarDictionary dictionary(Wide(own));
  EXPECT_EQ(Slashed(dictionary.GetFilePath()), Wide(own));
  EXPECT_FALSE(fs::exists(DataDict() / "Streets.txt"));
  EXPECT_FALSE(dictionary.GetContent().empty());
}

// Names and extensions from a profile are outside input: the name is kept
// as stored, but only its bare file name and a bare extension name the one
// file written, in the data folder; a source elsewhere is only read.
TEST_F(Dictionaries, NamesFromXmlCannotWriteOutsideTheDataFolder) {
  const fs::path victim = temp_.path() / "victim" / "keep.txt";
  WriteFile(victim, "precious");
  struct Case {
    std::wstring name, extension;
    const char* expectedFile;  // in the data folder; null: nothing written
    bool readInPlace;          // the existing source is the engine's file
  };
  const Case cases[] = {
      {Wide(victim.parent_path() / "keep"), L".txt", nullptr, true},
      {L"..\\..\\victim\\keep", L".txt", "keep.txt", false},
      {L"keep", L"\\..\\..\\victim\\x.txt", "keep", false},
      {L"C:\\Windows\\evil", L".dll", "evil.dll", false},
      {L"..", L".txt", nullptr, false},
      {L"dir\\", L".txt", nullptr, false},
  };
  for (const Case& c : cases) {
    fs::remove_all(DataDict());
    Tarn::XmlNode* node = Element(c.name, c.extension, "hostile");
    RecoStarDictionary dictionary;
    dictionary.LoadFromXmlNode(node);
    node->Release();
    EXPECT_EQ(ReadFile(victim), "precious");
    EXPECT_EQ(dictionary.GetName(), c.name);
    if (c.expectedFile != nullptr) {
      EXPECT_EQ(ReadFile(DataDict() / c.expectedFile), "hostile");
      continue;
    }
    EXPECT_TRUE(!fs::exists(DataDict()) || fs::is_empty(DataDict())) << Wide(c.name).size();
    if (c.readInPlace) {
      EXPECT_EQ(Slashed(dictionary.GetFilePath()), Wide(victim));
    } else {
      EXPECT_EQ(dictionary.GetFilePath(), L"");
    }
  }
}

// A dictionary of the user's own keeps its folder through save and load
// rounds: the engine reads it in place while it is there, and a copy in the
// data folder (written from the stored content) while it is missing.
TEST_F(Dictionaries, StoredFolderSurvivesSaveAndLoadRounds) {
  const fs::path own = temp_.path() / "mine" / "Streets.txt";
  WriteFile(own, "Hauptstrasse\r\n");
  RecoStarDictionaries list;
  std::vector<std::wstring> names = {Wide(own)};
  list.SetDictionaries(names);
  for (int round = 0; round < 3; ++round) {
    if (round == 1) WriteFile(own, "Hauptstrasse\r\nBahnhofstrasse\r\n");
    Tarn::XmlNode* saved = list.SaveToXmlNode();
    RecoStarDictionaries loaded;
    loaded.LoadFromXmlNode(saved);
    saved->Release();
    ASSERT_EQ(loaded.GetDictionaryCount(), 1);
    EXPECT_EQ(loaded.GetDictionary(0)->GetName(), Wide(own)) << round;
    EXPECT_EQ(Slashed(loaded.GetDictionary(0)->GetFilePath()), Wide(own)) << round;
    EXPECT_FALSE(fs::exists(DataDict() / "Streets.txt")) << round;
    list = loaded;
  }
  // The user's file is gone: the engine reads the data folder's copy of the
  // latest content, and the name still keeps its folder for the next save.
  fs::remove(own);
  Tarn::XmlNode* saved = list.SaveToXmlNode();
  RecoStarDictionaries loaded;
  loaded.LoadFromXmlNode(saved);
  saved->Release();
  EXPECT_EQ(loaded.GetDictionary(0)->GetName(), Wide(own));
  EXPECT_EQ(ReadFile(DataDict() / "Streets.txt"), "Hauptstrasse\r\nBahnhofstrasse\r\n");
  EXPECT_FALSE(fs::exists(own));
  // Back in place, the user's file is read there again.
  WriteFile(own, "Ringstrasse\r\n");
  EXPECT_EQ(Slashed(loaded.GetDictionary(0)->GetFilePath()), Wide(own));
}

// A source that is no regular file (here a pipe, whose opening would wait
// for a writer) is never read.
TEST_F(Dictionaries, SourceThatIsNoRegularFileIsNotRead) {
  const fs::path pipe = temp_.path() / "mine" / "Pipe.txt";
  fs::create_directories(pipe.parent_path());
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  Tarn::XmlNode* node = Element(Wide(temp_.path() / "mine" / "Pipe"), L".txt", "words");
  RecoStarDictionary dictionary;
  dictionary.LoadFromXmlNode(node);
  node->Release();
  EXPECT_EQ(ReadFile(DataDict() / "Pipe.txt"), "words");
}

TEST_F(Dictionaries, MalformedContentIsRefusedOnLoad) {
  Tarn::XmlNode* node = Element(L"Cities", L".txt", "x");
  Tarn::XmlNode* content = Tarn::XmlNode::Create(L"Content");
  content->SetContent(L"abc");
  node->RemoveChild(0)->Release();
  node->AddChild(content);
  RecoStarDictionary dictionary;
  try {
    dictionary.LoadFromXmlNode(node);
    FAIL() << "accepted";
  } catch (const Tarn::BaseException& error) {
    EXPECT_EQ(error.GetErrorId(), Tarn::ErrorId::kNotSupported);
  }
  node->Release();
}

}  // namespace
