// zoneloc: shows, exports and imports the advanced zone locators of a
// project.
//
//   zoneloc show PROJECT LOCATOR [--class A/B]
//       prints the definition as JSON (settings, Zones, Subfields, Mappings,
//       AnchorZones, AnchorMappings; items keyed by their accessor names)
//   zoneloc export PROJECT LOCATOR FILE [--samples FOLDER] [--class A/B] [--overwrite]
//       writes the export stream to FILE (an existing FILE only with
//       --overwrite); with --samples the class's sample files are copied
//       into FOLDER/Samples
//   zoneloc import PROJECT LOCATOR FILE [--samples FOLDER] [--class A/B]
//       imports FILE (an export stream or a predecessor's stream) into the
//       locator, made as a new "AdvZone" locator of the class when absent,
//       copies FOLDER\Samples into the class's sample folder, and saves the
//       project
//
//   zoneloc place PROJECT LOCATOR DOCUMENT... [--class A/B] [--zone NAME] [-o FOLDER] [--overwrite]
//       places the zones on the document (the definition editor's
//       registration test; with --zone the single-zone test with form
//       preprocessing, cleanup, border fit and blank-out) and prints per zone
//       in list order NAME<TAB>LEFT<TAB>TOP<TAB>WIDTH<TAB>HEIGHT in page
//       pixels ("-" for a zone not placed), then per page
//       "page N<TAB>MODE<TAB>CONFIDENCE" of the page's automatic match
//       (MODE 1 layout, 2 lines, 4 OCR text, 0 none used; "none" without a
//       match). DOCUMENT is an .xdc file, or page images (TIFF, PNG, JPEG,
//       BMP) made into one new document. -o writes each zone's page image,
//       unturned and final zone image as G4 TIFF files <zone>.page.tif,
//       <zone>.unturned.tif and <zone>.tif into FOLDER (characters that may
//       not stand in a file name become "_"); FOLDER is made when missing,
//       and files already in it are replaced only with --overwrite.
//
//   zoneloc locate PROJECT LOCATOR DOCUMENT... [--class A/B] [-o FILE.xdc] [--overwrite]
//       runs the locator on the document (given a result field for the
//       locator when it has none, as the host does before extraction) and
//       prints one line per sub-field of the result's alternative, in order:
//       NAME<TAB>PAGE<TAB>LEFT<TAB>TOP<TAB>WIDTH<TAB>HEIGHT<TAB>CONFIDENCE<TAB>TEXT
//       (confidence with four decimals; line breaks in the text shown as
//       "\n"). -o saves the document with its representations and fields
//       (an existing file only with --overwrite).
//
// PROJECT is the project folder or its project file; --class names a class
// by the path of its names below the root class (default: the root class).
// The plug-in and the FR, OMR and RecoStar profile factories are registered
// before the project is loaded. The command line follows the tools'
// conventions (tools/common): --help, --version, exit 2 with the usage for a
// wrong command line. A failure prints the file and the reason, or the
// system's error text, and exits with 1.
#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <exception>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "DefinitionJson.h"
#include "tarn/AdvZoneLoc.h"
#include "tarn/AdvZoneLocFactory.h"
#include "tarn/AdvZoneLocModel.h"
#include "tarn/CDocPage.h"
#include "tarn/CDocument.h"
#include "tarn/Image.h"
#include "tarn/MatchResult.h"
#include "tarn/XDocField.h"
#include "tarn/XDocFieldAlternative.h"
#include "tarn/XDocSubField.h"
#include "tarn/XDocument.h"
#include "tarn/ClassNode.h"
#include "tarn/Exceptions.h"
#include "tarn/ExtractionMethodFactoryPlatform.h"
#include "tarn/LocatorDef.h"
#include "tarn/Project.h"
#include "tarn/RecogProfileFactoriesRecoStar.h"
#include "tarn/RecogProfileRegistry.h"
#include "tarn/ZoneRecogProfileFR.h"
#include "tarn/ZoneRecogProfileOMR.h"
#include "tarn/platform/Files.h"
#include "tarn/platform/Path.h"
#include "tarn/platform/Text.h"
#include "tarn/tools/CommandLine.h"
#include "tarn/tools/FailureText.h"
#include "tarn/tools/FileProblems.h"

namespace {

using namespace Tarn;

using tarn::tools::kExitFailed;

struct Failure {
  std::wstring text;
};

struct Arguments {
  std::string command;
  std::wstring project;
  std::wstring locator;
  std::wstring file;
  std::wstring samples;
  std::wstring classPath;
  std::wstring zone;
  std::wstring output;
  std::string outputNative;  // -o as given, for the checks and messages
  bool overwrite = false;
  std::vector<std::wstring> documents;
};

const tarn::tools::Tool kTool = {
    "zoneloc",
    "usage: zoneloc show PROJECT LOCATOR [--class A/B]\n"
    "       zoneloc export PROJECT LOCATOR FILE [--samples FOLDER] [--class A/B] [--overwrite]\n"
    "       zoneloc import PROJECT LOCATOR FILE [--samples FOLDER] [--class A/B]\n"
    "       zoneloc place PROJECT LOCATOR DOCUMENT... [--class A/B] [--zone NAME] [-o FOLDER] [--overwrite]\n"
    "       zoneloc locate PROJECT LOCATOR DOCUMENT... [--class A/B] [-o FILE.xdc] [--overwrite]\n"
    "\n"
    "Shows, exports and imports a project's advanced zone locators, places their\n"
    "zones on a document and runs them on it.\n"
    "\n"
    "  PROJECT        the project folder or its project file\n"
    "  --class A/B    the class by the path of its names below the root (default: the root)\n"
    "  --samples DIR  export: copy the class's samples to DIR/Samples; import: read them from there\n"
    "  --zone NAME    place: the single-zone test of one zone\n"
    "  -o FOLDER      place: write each zone's images into FOLDER (made when missing)\n"
    "  -o FILE.xdc    locate: save the document with its result field\n"
    "  --overwrite    replace result files that are already there\n"
    "  -h, --help     this text\n"
    "  --version      the version\n"
    "\n"
    "DOCUMENT is an .xdc file or page images (TIFF, PNG, JPEG, BMP).\n"
    "Exit status: 0 done, 1 failed, 2 wrong command line.\n"};

// The problem with the command line, empty when it is right.
std::string Parse(int argc, char** argv, Arguments& arguments) {
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--class" || argument == "--samples" || argument == "--zone" || argument == "-o") {
      if (i + 1 >= argc) return argument + " needs a value";
      std::wstring& value = argument == "--class"   ? arguments.classPath
                            : argument == "--zone" ? arguments.zone
                            : argument == "-o"     ? arguments.output
                                                   : arguments.samples;
      value = tarn::platform::FromUtf8(argv[++i]);
      if (argument == "--samples" || argument == "-o") value = tarn::platform::FromNativePath(argv[i]);
      if (argument == "-o") arguments.outputNative = argv[i];
    } else if (argument == "--overwrite") {
      arguments.overwrite = true;
    } else if (argument.size() > 1 && argument[0] == '-') {
      return "unknown option " + argument;
    } else {
      positional.push_back(argument);
    }
  }
  if (positional.empty()) return "a command is missing";
  arguments.command = positional[0];
  if (arguments.command == "place" || arguments.command == "locate") {
    if (positional.size() < 4) return arguments.command + " needs PROJECT LOCATOR DOCUMENT...";
    if (!arguments.samples.empty()) return "--samples is for export and import";
    if (arguments.command == "locate" && !arguments.zone.empty()) return "--zone is for place";
    arguments.project = tarn::platform::FromNativePath(positional[1]);
    arguments.locator = tarn::platform::FromUtf8(positional[2]);
    for (size_t i = 3; i < positional.size(); ++i)
      arguments.documents.push_back(tarn::platform::FromNativePath(positional[i]));
    return "";
  }
  if (arguments.command != "show" && arguments.command != "export" && arguments.command != "import")
    return "unknown command " + arguments.command;
  if (!arguments.zone.empty()) return "--zone is for place";
  if (!arguments.output.empty()) return "-o is for place and locate";
  const size_t needed = arguments.command == "show" ? 3 : 4;
  if (positional.size() != needed)
    return arguments.command + (needed == 3 ? " needs PROJECT LOCATOR" : " needs PROJECT LOCATOR FILE");
  if (arguments.command == "show" && !arguments.samples.empty()) return "--samples is for export and import";
  arguments.project = tarn::platform::FromNativePath(positional[1]);
  arguments.locator = tarn::platform::FromUtf8(positional[2]);
  if (needed == 4) arguments.file = tarn::platform::FromNativePath(positional[3]);
  if (arguments.command == "export") arguments.outputNative = positional[3];
  return "";
}

void RegisterPlugins() {
  RegisterAdvZoneLoc();
  ZoneRecogProfileRegistry::GetInstance().AddFactory(ZoneRecogProfileFactoryFR::Create());
  ZoneRecogProfileRegistry::GetInstance().AddFactory(ZoneRecogProfileFactoryOMR::Create());
  RegisterPageRecogProfileRecoStar();
  RegisterZoneRecogProfileRecoStar();
}

// The class named by "A/B" below the root; the root for an empty path.
ClassNode* FindClass(Project* project, const std::wstring& path) {
  ClassNode* node = project->GetRootClass();
  if (node == nullptr) throw Failure{L"The project has no classes."};
  size_t start = 0;
  while (start < path.size()) {
    size_t end = path.find(L'/', start);
    if (end == std::wstring::npos) end = path.size();
    const std::wstring name = path.substr(start, end - start);
    ClassNode* child = nullptr;
    for (unsigned int i = 0; i < node->ChildCount() && child == nullptr; ++i) {
      ClassNode* candidate = node->GetSubClassByIndex(i);
      if (candidate->GetName() == name) child = candidate;
    }
    if (child == nullptr) throw Failure{L"No class \"" + name + L"\" in the class path \"" + path + L"\"."};
    node = child;
    start = end + 1;
  }
  return node;
}

AdvZoneLoc* ExistingLocator(ClassNode* node, const std::wstring& name) {
  LocatorDef* def = node->GetLocator(name);
  if (def == nullptr) return nullptr;
  auto* locator = dynamic_cast<AdvZoneLoc*>(def->GetLocatorMethod());
  if (locator == nullptr) throw Failure{L"The locator \"" + name + L"\" is not an advanced zone locator."};
  return locator;
}

int Show(Project* project, ClassNode* node, const Arguments& arguments) {
  AdvZoneLoc* locator = ExistingLocator(node, arguments.locator);
  if (locator == nullptr) throw Failure{L"No locator \"" + arguments.locator + L"\" in the class."};
  const std::string json = zoneloc::DefinitionJson(locator);
  std::fwrite(json.data(), 1, json.size(), stdout);
  (void)project;
  return 0;
}

int Export(ClassNode* node, const Arguments& arguments) {
  AdvZoneLoc* locator = ExistingLocator(node, arguments.locator);
  if (locator == nullptr) throw Failure{L"No locator \"" + arguments.locator + L"\" in the class."};
  std::ostringstream out;
  const bool copied = locator->Export(&out, arguments.samples);
  if (!tarn::platform::WriteWholeFile(arguments.file, out.str()))
    throw FileIOException(ErrorId::kFileCreate, arguments.file);
  if (!copied) throw FileIOException(ErrorId::kFileCreate, arguments.samples);
  return 0;
}

int Import(Project* project, ClassNode* node, const Arguments& arguments) {
  std::string bytes;
  if (!tarn::platform::ReadWholeFile(arguments.file, bytes)) throw FileIOException(ErrorId::kStreamRead, arguments.file);
  std::istringstream in(bytes);
  AdvZoneLoc* locator = ExistingLocator(node, arguments.locator);
  if (locator != nullptr) {
    locator->Import(&in, arguments.samples);
    locator->SetupLocatorDef(node->GetLocator(arguments.locator));
  } else {
    const ExtractionMethodFactory* factory =
        ExtractionMethodFactoryPlatform::GetFactoryPlatform().GetFactoryByName(AdvZoneLocFactory::GetFactoryName());
    LocatorDef* def = LocatorDef::Create(arguments.locator);
    auto* created = static_cast<AdvZoneLoc*>(factory->CreateExtractionMethod());
    created->SetProject(project);
    created->SetClassId(node->GetClassId());
    created->SetLocatorDef(def);
    def->SetClassId(node->GetClassId());
    def->SetLocatorMethod(created, AdvZoneLocFactory::GetFactoryName());
    created->Release();
    try {
      created->Import(&in, arguments.samples);
      created->SetupLocatorDef(def);
    } catch (...) {
      delete def;
      throw;
    }
    node->AddLocator(def);
  }
  project->Save(project->GetProjectPath());
  return 0;
}

// Holds one reference.
template <typename T>
struct Held {
  T* object;
  ~Held() {
    if (object != nullptr) object->Release();
  }
};

bool EndsWith(const std::wstring& text, const std::wstring& end) {
  if (text.size() < end.size()) return false;
  for (size_t i = 0; i < end.size(); ++i)
    if (wchar_t(std::towlower(wint_t(text[text.size() - end.size() + i]))) != end[i]) return false;
  return true;
}

// A file name made of a zone name: characters that may not stand in a file
// name, and a name that is empty or all dots, become "_".
std::wstring SafeName(const std::wstring& name) {
  std::wstring safe;
  for (wchar_t c : name)
    safe += (c < 32 || std::wcschr(L"\\/:*?\"<>|", c) != nullptr) ? L'_' : c;
  if (safe.find_first_not_of(L'.') == std::wstring::npos) safe = L"_" + safe;
  return safe;
}

// A page image of the command line, checked before the document takes it
// (the document reads its pages only when they are used, where a failure
// could no longer name the file): a missing file, a folder, a file that is
// no image and a damaged page are named with their reason. Each page is
// decoded once more for it, a small cost beside the registration.
void CheckPageImage(const std::wstring& path) {
  const std::string native = tarn::platform::ToNativePath(path);
  int32_t pages = 0;
  try {
    pages = Image::GetPageCountOfFile(path);
  } catch (const BaseException& failure) {
    throw Failure{tarn::platform::FromUtf8(tarn::tools::ImageFailureText(native, failure))};
  }
  Image* page = Image::Create();
  for (int32_t index = 0; index < pages; ++index) {
    try {
      page->Load(path, index);
    } catch (const BaseException& failure) {
      page->Release();
      throw Failure{tarn::platform::FromUtf8(tarn::tools::ImageFailureText(native, failure, pages > 1 ? index + 1 : 0))};
    }
  }
  page->Release();
}

// The document of the command line: one .xdc file, or page images made
// into a new document.
void LoadDocument(XDocument* document, const Arguments& arguments) {
  if (arguments.documents.size() == 1 && EndsWith(arguments.documents[0], L".xdc")) {
    const std::string native = tarn::platform::ToNativePath(arguments.documents[0]);
    if (!tarn::tools::WhyUnreadable(native).empty())
      throw Failure{tarn::platform::FromUtf8(tarn::tools::UnreadableMessage(native, ""))};
    document->Load(arguments.documents[0]);
    return;
  }
  for (const std::wstring& path : arguments.documents) {
    if (EndsWith(path, L".xdc")) throw Failure{L"A document file stands alone: " + path};
    CheckPageImage(path);
    document->GetCDocument()->AddImageFile(path);
  }
}

// The images place -o writes per zone: page, unturned and final zone image.
struct ZoneImageFile {
  int32_t type;
  const char* suffix;
};
constexpr ZoneImageFile kZoneImageFiles[] = {{0, ".page.tif"}, {1, ".unturned.tif"}, {2, ".tif"}};

std::string ZoneFile(const Arguments& arguments, AdvZoneLocZone* zone, const char* suffix) {
  return arguments.outputNative + "/" + tarn::platform::ToUtf8(SafeName(zone->GetName())) + suffix;
}

// Before anything is placed: the folder of place -o is made when missing,
// and no zone image already in it is replaced without --overwrite.
void PrepareZoneFolder(AdvZoneLocZones* zones, AdvZoneLocZone* only, const Arguments& arguments) {
  for (unsigned i = 0; i < zones->GetCount(); ++i) {
    AdvZoneLocZone* zone = zones->GetItem(int32_t(i));
    if (only != nullptr && zone != only) continue;
    for (const ZoneImageFile& file : kZoneImageFiles) {
      const std::string problem = tarn::tools::ExistingResult(ZoneFile(arguments, zone, file.suffix), arguments.overwrite);
      if (!problem.empty()) throw Failure{tarn::platform::FromUtf8(problem)};
    }
  }
  const std::string problem = tarn::tools::MakeFolder(arguments.outputNative);
  if (!problem.empty()) throw Failure{tarn::platform::FromUtf8(problem)};
}

int Place(Project* project, ClassNode* node, const Arguments& arguments) {
  AdvZoneLoc* locator = ExistingLocator(node, arguments.locator);
  if (locator == nullptr) throw Failure{L"No locator \"" + arguments.locator + L"\" in the class."};
  Held<XDocument> document{XDocument::Create()};
  LoadDocument(document.object, arguments);
  AdvZoneLocZones* zones = locator->GetZones();
  AdvZoneLocZone* only = nullptr;
  if (!arguments.zone.empty()) {
    for (unsigned i = 0; i < zones->GetCount() && only == nullptr; ++i)
      if (zones->GetItem(int32_t(i))->GetName() == arguments.zone) only = zones->GetItem(int32_t(i));
    if (only == nullptr) throw Failure{L"No zone \"" + arguments.zone + L"\" in the locator."};
  }
  const bool keep = !arguments.output.empty();
  if (keep) PrepareZoneFolder(zones, only, arguments);
  if (only != nullptr)
    locator->TestSingleZoneRegistration(document.object, only, keep, true, true, true, true);
  else
    locator->TestRegistration(document.object, keep);
  std::string lines;
  for (unsigned i = 0; i < zones->GetCount(); ++i) {
    AdvZoneLocZone* zone = zones->GetItem(int32_t(i));
    if (only != nullptr && zone != only) continue;
    std::string line = tarn::platform::ToUtf8(zone->GetName());
    try {
      const tagZoneRect r = locator->GetRegistrationResult(zone->GetId());
      for (int32_t v : {r.left, r.top, r.width, r.height}) line += "\t" + std::to_string(v);
    } catch (const BaseException&) {
      line += "\t-";
    }
    lines += line + "\n";
    if (!keep) continue;
    for (const ZoneImageFile& file : kZoneImageFiles) {
      Image* image = locator->GetCachedImage(zone->GetId(), file.type);
      if (image == nullptr) continue;
      const std::string path = ZoneFile(arguments, zone, file.suffix);
      try {
        if (image->IsBinary()) {
          image->Save(tarn::platform::FromNativePath(path), IFF_TIFF);
        } else {
          Held<Image> bitonal{image->Clone(true)};
          bitonal.object->BinarizeWithNivra();
          bitonal.object->Save(tarn::platform::FromNativePath(path), IFF_TIFF);
        }
      } catch (const BaseException& failure) {
        throw Failure{tarn::platform::FromUtf8(
            tarn::tools::UnwritableMessage(path, tarn::platform::ToUtf8(failure.GetErrorDescription())))};
      }
    }
  }
  CDocument* pages = document.object->GetCDocument();
  for (int32_t page = 0; page < int32_t(pages->GetPageCount()); ++page) {
    Image* image = pages->GetPage(page)->GetBitonalImage(project->GetColorConversion());
    Held<MatchResult> match{image != nullptr ? locator->GetAutoRegistrationMatchResult(image, document.object, page)
                                             : nullptr};
    std::string line = "page " + std::to_string(page) + "\t";
    if (match.object == nullptr) {
      line += "none";
    } else {
      char confidence[32];
      std::snprintf(confidence, sizeof confidence, "%.2f", match.object->GetMatchConfidence());
      line += std::to_string(int32_t(match.object->GetUsedRegMode())) + "\t" + confidence;
    }
    lines += line + "\n";
  }
  std::fwrite(lines.data(), 1, lines.size(), stdout);
  return 0;
}

// A sub-field's text on one line: line breaks become "\n".
std::string OneLine(const std::wstring& text) {
  std::wstring shown;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') continue;
    if (text[i] == L'\r' || text[i] == L'\n') {
      shown += L"\\n";
      continue;
    }
    shown += text[i];
  }
  return tarn::platform::ToUtf8(shown);
}

int Locate(ClassNode* node, const Arguments& arguments) {
  LocatorDef* def = node->GetLocator(arguments.locator);
  AdvZoneLoc* locator = ExistingLocator(node, arguments.locator);
  if (locator == nullptr || def == nullptr) throw Failure{L"No locator \"" + arguments.locator + L"\" in the class."};
  Held<XDocument> document{XDocument::Create()};
  LoadDocument(document.object, arguments);
  if (!document.object->LocatorExists(def->GetName())) {
    Held<XDocField> field{XDocField::Create()};
    field.object->SetName(def->GetName());
    document.object->AddLocator(field.object);
  }
  locator->Locate(document.object, def);
  XDocField* field = document.object->GetLocatorByName(def->GetName());
  std::string lines;
  if (field->GetAlternativeCount() > 0) {
    XDocFieldAlternative* alternative = field->GetAlternative(0);
    for (unsigned i = 0; i < alternative->GetSubFieldCount(); ++i) {
      XDocSubField* sub = alternative->GetSubField(i);
      char confidence[32];
      std::snprintf(confidence, sizeof confidence, "%.4f", sub->GetConfidence());
      lines += tarn::platform::ToUtf8(sub->GetName());
      for (int32_t v : {sub->GetPageNr(), sub->GetLeft(), sub->GetTop(), sub->GetWidth(), sub->GetHeight()})
        lines += "\t" + std::to_string(v);
      lines += std::string("\t") + confidence + "\t" + OneLine(sub->GetText()) + "\n";
    }
  }
  if (!arguments.output.empty()) document.object->Save(arguments.output);
  std::fwrite(lines.data(), 1, lines.size(), stdout);
  return 0;
}

// The project file that PROJECT names: the file itself, or the project
// file in the folder.
std::wstring ProjectFile(const Arguments& arguments) {
  const std::string native = tarn::platform::ToNativePath(arguments.project);
  std::error_code error;
  if (!std::filesystem::is_directory(native, error)) return arguments.project;
  return tarn::platform::FromNativePath(native + "/Project.xml");
}

// Before the project is loaded: a result file of export or locate -o is not
// replaced without --overwrite, and its folder must be there.
void CheckResultFile(const Arguments& arguments) {
  if (arguments.outputNative.empty() || arguments.command == "place") return;
  const std::string problem = tarn::tools::ResultFileProblem(arguments.outputNative, arguments.overwrite);
  if (!problem.empty()) throw Failure{tarn::platform::FromUtf8(problem)};
}

int Run(const Arguments& arguments) {
  CheckResultFile(arguments);
  RegisterPlugins();
  Project* project = Project::Create();
  int result = kExitFailed;
  try {
    if (!project->Load(arguments.project)) throw FileIOException(ErrorId::kStreamRead, ProjectFile(arguments));
    ClassNode* node = FindClass(project, arguments.classPath);
    if (arguments.command == "show") {
      result = Show(project, node, arguments);
    } else if (arguments.command == "export") {
      result = Export(node, arguments);
    } else if (arguments.command == "place") {
      result = Place(project, node, arguments);
    } else if (arguments.command == "locate") {
      result = Locate(node, arguments);
    } else {
      result = Import(project, node, arguments);
    }
  } catch (...) {
    project->Release();
    throw;
  }
  project->Release();
  return result;
}

void PrintError(const std::wstring& text) { tarn::tools::Say(kTool, tarn::platform::ToUtf8(text)); }

}  // namespace

int main(int argc, char** argv) {
  if (const auto answered = tarn::tools::StandardOptions(kTool, argc, argv)) return *answered;
  Arguments arguments;
  if (const std::string problem = Parse(argc, argv, arguments); !problem.empty())
    return tarn::tools::UsageError(kTool, problem);
  try {
    return Run(arguments);
  } catch (const Failure& failure) {
    PrintError(failure.text);
  } catch (const BaseException& exception) {
    tarn::tools::Say(kTool, tarn::tools::FailureText(exception));
  } catch (const std::exception& exception) {
    PrintError(tarn::platform::FromUtf8(exception.what()));
  }
  return kExitFailed;
}
