// addreval: imports an address database into a project and looks addresses
// up in it, through the address evaluator plug-in (TarnAddrEval).
//
//   addreval import PROJECT DB.txt --delim ";" --roles zip,city,street,text...
//            [--ignore-case] [--overwrite]
//   addreval lookup PROJECT --zip Z --city C [--street S] [--text V]...
//            [--number V]...
//
// PROJECT is a project folder (its Project.xml is created when missing).
// The import keeps the evaluator as the locator "Address" of the project's
// root class, with the input locators "Zip", "City", "Street", "Text1"...
// and "Number1"..., and names the result columns after the database's
// caption line. The lookup builds a document with those input locators and
// prints the chosen record, one column a line with its confidence.
// The command line follows the tools' conventions (tools/common).
// Exit status: 0 done, 1 error, 2 wrong command line, 3 the lookup found no
// record. The import checks DB.txt before it touches the project, and keeps
// a database the project has unless --overwrite is given.
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tarn/AddrEvaluatorFactory.h"
#include "tarn/AddressEvaluator.h"
#include "tarn/ClassNode.h"
#include "tarn/Exceptions.h"
#include "tarn/LocatorDef.h"
#include "tarn/Project.h"
#include "tarn/TextReader.h"
#include "tarn/XDocField.h"
#include "tarn/XDocFieldAlternative.h"
#include "tarn/XDocSubField.h"
#include "tarn/XDocument.h"
#include "tarn/platform/Files.h"
#include "tarn/platform/Path.h"
#include "tarn/platform/Text.h"
#include "tarn/tools/CommandLine.h"
#include "tarn/tools/FailureText.h"
#include "tarn/tools/FileProblems.h"

namespace {

using Tarn::AddressEvaluator;
using tarn::platform::FromUtf8;
using tarn::platform::ToUtf8;

// Used in two roles: the locator's name in the root class, and the name of the document field from
// which Lookup reads the result.
constexpr const wchar_t* kLocatorName = L"Address";
constexpr const wchar_t* kMethodName = L"AddressEval";

constexpr int kExitNoRecord = 3;

const tarn::tools::Tool kTool = {
    "addreval",
    "usage: addreval import PROJECT DB.txt --delim CHARS --roles ROLE,ROLE,... [--ignore-case] [--overwrite]\n"
    "       addreval lookup PROJECT --zip ZIP --city CITY [--street STREET] [--text VALUE]... [--number VALUE]...\n"
    "\n"
    "Imports an address database into a project and looks addresses up in it.\n"
    "\n"
    "  PROJECT      a project folder (its Project.xml is made by import when missing)\n"
    "  --delim      the column delimiters of DB.txt (\\t for a tab)\n"
    "  --roles      zip, city, street, text or number, one per database column\n"
    "  --overwrite  replace the address database the project has (else it is kept)\n"
    "  -h, --help   this text\n"
    "  --version    the version\n"
    "\n"
    "Exit status: 0 done, 1 error, 2 wrong command line, 3 no record found.\n"};

int Fail(const std::string& message) { return tarn::tools::Fail(kTool, message); }

int UsageError(const std::string& problem) { return tarn::tools::UsageError(kTool, problem); }

// Every character of delimiters splits on its own, and neighbouring delimiters give empty parts,
// so columns keep their positions: "a;;b" at ";" becomes "a", "" and "b". An empty text gives one
// empty part, so the result is never an empty list.
std::vector<std::wstring> SplitAt(const std::wstring& text, const std::wstring& delimiters) {
  std::vector<std::wstring> parts(1);
  for (wchar_t c : text) {
    if (delimiters.find(c) != std::wstring::npos) {
      parts.emplace_back();
    } else {
      parts.back().push_back(c);
    }
  }
  return parts;
}

// A native or Windows-style path made absolute.
std::wstring Absolute(const std::string& path) {
  // Neither step needs the path to exist, so a project folder still to be made can be named too.
  const std::string native = tarn::platform::ToNativePath(FromUtf8(path));
  return FromUtf8(std::filesystem::absolute(native).lexically_normal().string());
}

// The project of the folder, loaded when it has a project file; the root
// class exists afterwards.
struct OpenProject {
  // The reference from Create is given back by the destructor, so the early returns and exceptions
  // of Import and Lookup need no clean-up for the project. Pointers taken from the project must
  // not be used after this object is gone.
  Tarn::Project* project = Tarn::Project::Create();
  std::wstring folder;
  ~OpenProject() { project->Release(); }

  // With mustExist false, as in Import, a missing project file leaves the fresh, empty project in
  // place; with true, as in Lookup, it throws. A file that is there but does not load throws in
  // both cases.
  void Open(const std::wstring& path, bool mustExist) {
    folder = path;
    project->SetProjectPath(folder);  // the methods' definitions bind to it while loading
    if (tarn::platform::FileExists(folder + L"/Project.xml")) {
      if (!project->Load(folder)) throw Tarn::FileIOException(Tarn::ErrorId::kStreamRead, folder);
    } else if (mustExist) {
      throw Tarn::FileIOException(Tarn::ErrorId::kStreamRead, folder + L"/Project.xml");
    }
    // Evaluator uses the root class without a null check, so it has to exist when Open returns.
    if (project->GetRootClass() == nullptr) project->SetRootClass(Tarn::ClassNode::Create(0, L"Root", project));
  }

  // Without create the project gains nothing, and null means that the locator is missing or holds
  // no address evaluator. With create the missing parts are added, and a method of another type is
  // replaced. The caller gets a borrowed pointer and must not release it.
  AddressEvaluator* Evaluator(bool create) {
    Tarn::ClassNode* root = project->GetRootClass();
    Tarn::LocatorDef* locator = root->GetLocator(kLocatorName);
    if (locator == nullptr) {
      if (!create) return nullptr;
      locator = Tarn::LocatorDef::Create(kLocatorName);
      root->AddLocator(locator);
    }
    auto* method = dynamic_cast<AddressEvaluator*>(locator->GetLocatorMethod());
    if (method == nullptr && create) {
      method = AddressEvaluator::Create();
      locator->SetLocatorMethod(method, kMethodName);
      // Only the reference from Create is given back. The method is still used below, so this
      // relies on the locator holding a reference of its own.
      method->Release();
    }
    if (method != nullptr) {
      // Done for a loaded method as well as a new one, as Import and Lookup both ask the method
      // for its definition afterwards.
      method->SetProject(project);
      method->SetLocatorDef(locator);
    }
    return method;
  }
};

// argv[2] is the project and argv[3] the database, so options start at 4. The whole command line
// is checked before a file is looked at.
int Import(int argc, char** argv) {
  if (argc < 4) return UsageError("import needs PROJECT and DB.txt");
  std::wstring delimiters;
  std::vector<std::wstring> roles;
  bool ignoreCase = false;
  bool overwrite = false;
  for (int i = 4; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--overwrite") {
      overwrite = true;
    } else if (option == "--delim" && i + 1 < argc) {
      delimiters = FromUtf8(argv[++i]);
      // A shell usually hands over \t as two characters, a backslash and a t. Only exactly that
      // value becomes a tab; in a longer value such as \t; each of the three characters is a
      // delimiter by itself.
      if (delimiters == L"\\t") delimiters = L"\t";
    } else if (option == "--roles" && i + 1 < argc) {
      roles = SplitAt(FromUtf8(argv[++i]), L",");
    } else if (option == "--ignore-case") {
      ignoreCase = true;
    } else if (option == "--delim" || option == "--roles") {
      // Reached when the option is the last argument, as the branches above ask for one more after
      // it.
      return UsageError(option + " needs a value");
    } else {
      return UsageError("unknown option " + option);
    }
  }
  if (delimiters.empty()) return UsageError("--delim is needed");
  // Empty only when the option was not given: an empty value still splits into one empty role,
  // which the loop below reports as unknown.
  if (roles.empty()) return UsageError("--roles is needed");
  for (const std::wstring& role : roles)
    if (role != L"zip" && role != L"city" && role != L"street" && role != L"text" && role != L"number")
      return UsageError("unknown role " + ToUtf8(role));

  // The source is checked before the project is opened, so that a source
  // that cannot be read leaves no project behind.
  if (!tarn::tools::WhyUnreadable(argv[3]).empty()) return Fail(tarn::tools::UnreadableMessage(argv[3], ""));
  const std::wstring database = Absolute(argv[3]);
  OpenProject open;
  open.Open(Absolute(argv[2]), false);
  // Asked without create, so that a refusal changes nothing. An evaluator that has no index file
  // yet does not count as a database and is filled without --overwrite.
  if (const AddressEvaluator* existing = open.Evaluator(false);
      existing != nullptr && !existing->GetIndexFile().empty() && !overwrite)
    return Fail(std::string(argv[2]) + ": the project's address database exists already (--overwrite replaces it)");
  AddressEvaluator* method = open.Evaluator(true);
  method->SetDelimiterChars(delimiters);
  method->SetIgnoreCase(ignoreCase);
  method->SetFirstLineIsCaption(true);
  method->SetDatabaseName(database);
  // An evaluator that is being replaced may still carry the lists of its last import, so they are
  // emptied before the roles are gone through.
  method->SetTextFields({});
  method->SetNumberFields({});
  std::vector<std::wstring> textFields, numberFields;
  // The position of a role is the zero-based column it describes. The roles
  // zip,city,text,text,number map columns 0 to 4 and give the inputs Zip, City, Text1, Text2 and
  // Number1. Lookup gives its document fields the same names, so both places must change together.
  for (size_t c = 0; c < roles.size(); ++c) {
    const std::wstring& role = roles[c];
    Tarn::eformatDatabaseField value;
    if (role == L"zip") {
      value = Tarn::FDF_ZipCode;
      method->SetZipCode(L"Zip");
    } else if (role == L"city") {
      value = Tarn::FDF_City;
      method->SetCityName(L"City");
    } else if (role == L"street") {
      value = Tarn::FDF_Street;
      method->SetStreetNumber(L"Street");
    } else if (role == L"text") {
      value = Tarn::FDF_TextField;
      textFields.push_back(L"Text" + std::to_wstring(textFields.size() + 1));
    } else if (role == L"number") {
      value = Tarn::FDF_NumberField;
      numberFields.push_back(L"Number" + std::to_wstring(numberFields.size() + 1));
    } else {
      return UsageError("unknown role " + ToUtf8(role));
    }
    method->SetMapColumnID(static_cast<int32_t>(c), value);
  }
  method->SetTextFields(textFields);
  method->SetNumberFields(numberFields);

  method->ImportDatabase(database);
  // Starts at 0, so that a call that sets no number is taken as a failed import below.
  int32_t columns = 0;
  method->GetNumberOfDBFields(&columns);
  if (method->GetIndexFile().empty() || columns == 0)
    return Fail(std::string(argv[3]) + ": holds no address records (a caption line, then one record a line)");

  // Result columns are named after the caption.
  Tarn::TextReader* reader = Tarn::TextReader::Create();
  reader->Open(database);
  // The caption is split at the same delimiters as the import was given, so a name's position is
  // its column.
  std::vector<std::wstring> names = SplitAt(reader->GetNextLine(), delimiters);
  reader->Close();
  reader->Release();
  // Fits the names to the imported columns: surplus names are cut off, missing ones come out empty
  // and are filled in below. With 4 columns, the caption "Zip;;Town" gives Zip, Column2, Town and
  // Column4.
  names.resize(static_cast<size_t>(columns));
  for (size_t c = 0; c < names.size(); ++c) {
    if (names[c].empty()) names[c] = L"Column" + std::to_wstring(c + 1);
  }
  method->SetFieldNames(names);
  method->SetupLocatorDef(method->GetLocatorDef());
  // Saving comes last, so the failure returns above leave before this function saves the project.
  open.project->Save(open.folder);

  const Tarn::LineMap& cities = method->GetCityMap();
  // The value of the map's last entry is taken as the number of records, and the map has one entry
  // more than there are groups. With 4 entries, the last of value 120, the message says 120
  // records in 3 groups. An empty map is handled apart, as it has no last entry and its size less
  // 1 would wrap around.
  const uint32_t lines = cities.empty() ? 0 : cities.rbegin()->second;
  std::printf("imported %u records in %zu zip-and-city groups into %s\n", lines,
              cities.empty() ? size_t{0} : cities.size() - 1, tarn::platform::ToNativePath(method->GetDataFolder()).c_str());
  return 0;
}

// An import into a project folder that was not there leaves nothing behind
// when it fails: the folder it made (data files and all) is removed again.
int ImportOrLeaveNothing(int argc, char** argv) {
  std::error_code error;
  const std::filesystem::path project = argc > 2 ? argv[2] : "";
  // Asked before Import runs, as Import may make the folder. A missing PROJECT argument counts as
  // existing, so that nothing is removed for an empty path.
  const bool existed = project.empty() || std::filesystem::exists(project, error);
  int status = tarn::tools::kExitDone;
  try {
    status = Import(argc, argv);
  } catch (...) {
    // The form with an error code does not throw for a failed removal, so the import's own
    // exception is the one passed on.
    if (!existed) std::filesystem::remove_all(project, error);
    throw;
  }
  // Import also reports failures by its status, without an exception, and those need the same
  // removal.
  if (status != tarn::tools::kExitDone && !existed) std::filesystem::remove_all(project, error);
  return status;
}

// The references made here are released once the alternative is in the field and the field in the
// document; the caller has nothing to release but the document.
void AddInput(Tarn::XDocument* document, const std::wstring& name, const std::wstring& text) {
  Tarn::XDocField* field = Tarn::XDocField::Create();
  field->SetName(name);
  Tarn::XDocFieldAlternative* alternative = Tarn::XDocFieldAlternative::Create();
  alternative->SetText(text);
  alternative->SetConfidence(1.0);
  field->AddAlternative(alternative);
  alternative->Release();
  document->AddLocator(field);
  field->Release();
}

int Lookup(int argc, char** argv) {
  if (argc < 3) return UsageError("lookup needs PROJECT");
  std::wstring zip, city, street;
  std::vector<std::wstring> texts, numbers;
  for (int i = 3; i < argc; ++i) {
    const std::string option = argv[i];
    // Each lookup option takes a value, so this comes before the name is looked at: an unknown
    // option at the very end is reported as lacking its value. The next argument is taken as it
    // is, even if it starts with dashes.
    if (i + 1 >= argc) return UsageError(option + " needs a value");
    const std::wstring value = FromUtf8(argv[++i]);
    if (option == "--zip") {
      zip = value;
    } else if (option == "--city") {
      city = value;
    } else if (option == "--street") {
      street = value;
    } else if (option == "--text") {
      texts.push_back(value);
    } else if (option == "--number") {
      numbers.push_back(value);
    } else {
      return UsageError("unknown option " + option);
    }
  }
  if (zip.empty() || city.empty()) return UsageError("--zip and --city are needed");

  OpenProject open;
  open.Open(Absolute(argv[2]), true);
  AddressEvaluator* method = open.Evaluator(false);
  if (method == nullptr)
    return Fail(tarn::platform::ToNativePath(open.folder) + ": the project has no address evaluator; run addreval import first");

  Tarn::XDocument* document = Tarn::XDocument::Create();
  // An empty field under the locator's own name. The result is read back from the field of that
  // name, without a null check, so it has to be in the document.
  AddInput(document, kLocatorName, L"");
  AddInput(document, L"Zip", zip);
  AddInput(document, L"City", city);
  if (!street.empty()) AddInput(document, L"Street", street);
  // Numbered from 1 in command line order, as Import numbers its columns: the second --text is
  // compared as Text2.
  for (size_t k = 0; k < texts.size(); ++k) AddInput(document, L"Text" + std::to_wstring(k + 1), texts[k]);
  for (size_t k = 0; k < numbers.size(); ++k) AddInput(document, L"Number" + std::to_wstring(k + 1), numbers[k]);
  int status = 0;
  try {
    method->Locate(document, method->GetLocatorDef());
    Tarn::XDocField* field = document->GetLocatorByName(kLocatorName);
    // Only the first alternative is looked at, and the count is asked first because there may be
    // none. No alternative and a confidence of 0 or less both end as no record, with exit status
    // 3.
    Tarn::XDocFieldAlternative* result = field->GetAlternativeCount() > 0 ? field->GetAlternative(0) : nullptr;
    if (result == nullptr || result->GetConfidence() <= 0.0) {
      std::printf("no matching record\n");
      status = kExitNoRecord;
    } else {
      std::printf("record confidence %.3f\n", result->GetConfidence());
      for (unsigned int i = 0; i < result->GetSubFieldCount(); ++i) {
        const Tarn::XDocSubField* sub = result->GetSubField(i);
        std::printf("%s: %s (%.3f)\n", ToUtf8(sub->GetName()).c_str(), ToUtf8(sub->GetText()).c_str(),
                    sub->GetConfidence());
      }
    }
  } catch (...) {
    // The document is counted by hand and has no owner object, so it is released here as well as
    // on the normal way out.
    document->Release();
    throw;
  }
  document->Release();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  // Keeps the decimal point of the printed confidences a dot, whatever the user's language
  // settings.
  std::setlocale(LC_ALL, "C");
  // A value means that the command line has been answered already and is the exit status; without
  // one the run goes on.
  if (const auto answered = tarn::tools::StandardOptions(kTool, argc, argv)) return *answered;
  if (argc < 2) return UsageError("a command is missing");
  const std::string command = argv[1];
  // A lone "-" is not taken for an option and ends as an unknown command in the next line.
  if (command.size() > 1 && command[0] == '-') return UsageError("unknown option " + command);
  if (command != "import" && command != "lookup") return UsageError("unknown command " + command);
  // Registered before a project is opened and removed after the command has returned. The handlers
  // below turn exceptions into a status instead of leaving main, so that the removal still runs.
  Tarn::RegisterAddrEvaluator();
  int status = 1;
  try {
    status = command == "import" ? ImportOrLeaveNothing(argc, argv) : Lookup(argc, argv);
  } catch (const Tarn::BaseException& error) {
    status = Fail(tarn::tools::FailureText(error));
  } catch (const std::exception& error) {
    status = Fail(error.what());
  }
  Tarn::UnregisterAddrEvaluator();
  return status;
}
