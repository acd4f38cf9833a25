// zoneloc: shows, exports and imports the advanced zone locators of a
// project.
//
//   zoneloc show PROJECT LOCATOR [--class A/B]
//       prints the definition as JSON (settings, Zones, Subfields, Mappings,
//       AnchorZones, AnchorMappings; items keyed by their accessor names)
//   zoneloc export PROJECT LOCATOR FILE [--samples FOLDER] [--class A/B]
//       writes the export stream to FILE; with --samples the class's sample
//       files are copied into FOLDER\Samples
//   zoneloc import PROJECT LOCATOR FILE [--samples FOLDER] [--class A/B]
//       imports FILE (an export stream or a predecessor's stream) into the
//       locator, made as a new "AdvZone" locator of the class when absent,
//       copies FOLDER\Samples into the class's sample folder, and saves the
//       project
//
// PROJECT is the project folder or its project file; --class names a class
// by the path of its names below the root class (default: the root class).
// The plug-in and the FR, OMR and RecoStar profile factories are registered
// before the project is loaded. A failure prints the system's error text
// and exits with 1 (2 for a wrong command line).
#include <cstdio>
#include <exception>
#include <sstream>
#include <string>
#include <vector>

#include "DefinitionJson.h"
#include "tarn/AdvZoneLoc.h"
#include "tarn/AdvZoneLocFactory.h"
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

namespace {

using namespace Tarn;

constexpr int kFailure = 1;
constexpr int kUsage = 2;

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
};

int Usage() {
  std::fputs(
      "usage: zoneloc show PROJECT LOCATOR [--class A/B]\n"
      "       zoneloc export PROJECT LOCATOR FILE [--samples FOLDER] [--class A/B]\n"
      "       zoneloc import PROJECT LOCATOR FILE [--samples FOLDER] [--class A/B]\n",
      stderr);
  return kUsage;
}

bool Parse(int argc, char** argv, Arguments& arguments) {
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--class" || argument == "--samples") {
      if (i + 1 >= argc) return false;
      std::wstring& value = argument == "--class" ? arguments.classPath : arguments.samples;
      value = tarn::platform::FromUtf8(argv[++i]);
      if (argument == "--samples") value = tarn::platform::FromNativePath(argv[i]);
    } else if (argument.rfind("--", 0) == 0) {
      return false;
    } else {
      positional.push_back(argument);
    }
  }
  if (positional.empty()) return false;
  arguments.command = positional[0];
  const size_t needed = arguments.command == "show" ? 3 : 4;
  if ((arguments.command != "show" && arguments.command != "export" && arguments.command != "import") ||
      positional.size() != needed)
    return false;
  if (arguments.command == "show" && !arguments.samples.empty()) return false;
  arguments.project = tarn::platform::FromNativePath(positional[1]);
  arguments.locator = tarn::platform::FromUtf8(positional[2]);
  if (needed == 4) arguments.file = tarn::platform::FromNativePath(positional[3]);
  return true;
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

int Run(const Arguments& arguments) {
  RegisterPlugins();
  Project* project = Project::Create();
  int result = kFailure;
  try {
    if (!project->Load(arguments.project))
      throw FileIOException(ErrorId::kStreamRead, arguments.project);
    ClassNode* node = FindClass(project, arguments.classPath);
    if (arguments.command == "show") {
      result = Show(project, node, arguments);
    } else if (arguments.command == "export") {
      result = Export(node, arguments);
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

void PrintError(const std::wstring& text) {
  const std::string utf8 = tarn::platform::ToUtf8(L"zoneloc: " + text + L"\n");
  std::fwrite(utf8.data(), 1, utf8.size(), stderr);
}

}  // namespace

int main(int argc, char** argv) {
  Arguments arguments;
  if (!Parse(argc, argv, arguments)) return Usage();
  try {
    return Run(arguments);
  } catch (const Failure& failure) {
    PrintError(failure.text);
  } catch (const BaseException& exception) {
    PrintError(exception.GetErrorDescription());
  } catch (const std::exception& exception) {
    PrintError(tarn::platform::FromUtf8(exception.what()));
  }
  return kFailure;
}
