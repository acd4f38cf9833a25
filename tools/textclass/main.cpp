// textclass: trains the quad-gram text classifier on folders of text files
// (one folder per class) and classifies text files with a trained model.
//
//   textclass train [--overwrite] MODEL.dat CLASSDIR...
//   textclass train [--overwrite] --project PROJECT CLASSDIR...
//   textclass classify [--top N] MODEL.dat FILE...
//
// A class is named after its folder. Plain training numbers the classes 1,
// 2, ... in the order given and writes their names next to the model
// ("MODEL.dat.classes", one "id<TAB>name" line each, UTF-8). Project
// training gives each folder the project class of the same name (a
// missing one is added below the root class), saves the project and writes
// the model as "<project folder>/TextClassifier.dat", where
// Project::Classify finds it. Text files are UTF-16 (little- or big-endian)
// with its byte-order mark, UTF-8, or Windows-1252, read by the system's
// text reader. A file that is not text (more than one character in fifty a
// control character or invalid in the file's encoding) is refused: neither
// learned nor classified. A classification whose best class does not stand
// out (its score below kClearScore) is marked "unsure" after its scores.
// A model that is already there (its class names, the project's
// TextClassifier.dat) is replaced only with --overwrite, and every class
// folder is checked, before anything is trained or the project is saved. The command line follows the tools' conventions
// (tools/common). Exit codes: 0 done, 1 a file, folder or model could not be
// used, 2 wrong arguments.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tarn/ClassNode.h"
#include "tarn/DocumentNode.h"
#include "tarn/Exceptions.h"
#include "tarn/Held.h"
#include "tarn/Project.h"
#include "tarn/Result.h"
#include "tarn/TextClassifier.h"
#include "tarn/TextReader.h"
#include "tarn/TextRepresentation.h"
#include "tarn/TextTally.h"
#include "tarn/platform/Path.h"
#include "tarn/platform/Text.h"
#include "tarn/tools/CommandLine.h"
#include "tarn/tools/FailureText.h"
#include "tarn/tools/FileProblems.h"

namespace fs = std::filesystem;
using namespace Tarn;

namespace {

using tarn::tools::kExitDone;
using tarn::tools::kExitFailed;

// The share of the classes' scores (they sum to 1) that the best class must
// hold to stand out; below it the classes are close and the result is
// reported as unsure.
constexpr double kClearScore = 0.9;

const char kHelp[] =
    "usage: textclass train [--overwrite] MODEL.dat CLASSDIR...\n"
    "       textclass train [--overwrite] --project PROJECT CLASSDIR...\n"
    "       textclass classify [--top N] MODEL.dat FILE...\n"
    "\n"
    "train     learns one quad-gram model per class; each CLASSDIR is one class,\n"
    "          named after the folder, whose regular files are its texts.\n"
    "          --project PROJECT (a project file or folder) maps the folders to\n"
    "          the project's classes of the same names and writes the model\n"
    "          TextClassifier.dat into the project folder.\n"
    "          --overwrite replaces MODEL.dat (and MODEL.dat.classes), or the\n"
    "          project's TextClassifier.dat, when there (else they are kept).\n"
    "classify  prints for each FILE its best classes with their confidences:\n"
    "          FILE<TAB>class:confidence... (best first, N of them, default 3),\n"
    "          then <TAB>unsure when the best class holds less than 0.9.\n"
    "\n"
    "  -h, --help  this text\n"
    "  --version   the version\n"
    "\n"
    "Texts are UTF-16 (either byte order) with byte-order mark, UTF-8, or\n"
    "Windows-1252. A file that is not text (control characters or bytes invalid\n"
    "in its encoding) is refused.\n"
    "Exit codes: 0 done, 1 a file, folder or model could not be used, 2 wrong arguments.\n";

const tarn::tools::Tool kTool = {"textclass", kHelp};

struct Failure {
  std::string message;
};

// A wrong command line, with what is wrong with it.
struct UsageProblem {
  std::string problem;
};

std::wstring Wide(const std::string& native) { return tarn::platform::FromNativePath(native); }

// The text representation of a file, refused when it is no text. The text
// reader decodes it by its byte-order mark; an unmarked file that is UTF-8
// (not plain ASCII, no sequence invalid in UTF-8) is taken as UTF-8, every
// other one is read by the representation itself, as the host reads it.
TextRepresentation* ReadText(const fs::path& file) {
  const std::wstring path = Wide(fs::absolute(file).string());
  TextReader* reader = TextReader::Create();
  std::wstring text;
  bool utf8 = false;
  try {
    reader->Open(path);
    const std::string bytes = reader->ReadRemainingBytes();
    text = reader->Decode(bytes);
    if (reader->IsEightBit() && std::any_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) != 0; })) {
      std::wstring decoded = tarn::platform::FromUtf8(bytes);
      utf8 = decoded.find(L'\uFFFD') == std::wstring::npos;
      if (utf8) text = std::move(decoded);
    }
  } catch (const BaseException&) {
    reader->Release();
    throw Failure{tarn::tools::UnreadableMessage(file.string(), "it cannot be opened")};
  }
  reader->Release();
  TextTally tally;
  tally.Add(text);
  if (!tally.IsText()) {
    throw Failure{file.string() + ": not a text file (" + std::to_string(tally.GetForeign()) + " of " +
                  std::to_string(tally.GetCharacters()) +
                  " characters are control characters or invalid in the file's encoding)"};
  }
  if (utf8) return TextRepresentation::Create(text);
  TextRepresentation* representation = TextRepresentation::Create();
  representation->SetFileName(path);
  return representation;
}

std::vector<fs::path> FilesOf(const fs::path& folder) {
  if (const std::string why = tarn::tools::WhyNotAFolder(folder.string()); !why.empty())
    throw Failure{folder.string() + ": cannot be read: " + why};
  std::error_code error;
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::string ClassName(const fs::path& folder) {
  fs::path clean = folder;
  if (!clean.has_filename()) clean = clean.parent_path();
  return clean.filename().string();
}

// Root (class 0) with one class node per folder and its documents.
DocumentNode* BuildTree(const std::vector<fs::path>& folders, const std::vector<uint32_t>& ids) {
  DocumentNode* root = DocumentNode::Create();
  try {
    for (size_t i = 0; i < folders.size(); ++i) {
      DocumentNode* cls = DocumentNode::Create();
      cls->SetClassId(ids[i]);
      root->AddChild(cls);
      for (const fs::path& file : FilesOf(folders[i])) {
        DocumentNode* document = DocumentNode::Create();
        document->SetClassId(ids[i]);
        cls->AddChild(document);
        document->AddRepresentation(ReadText(file));
      }
    }
  } catch (...) {
    root->Release();
    throw;
  }
  return root;
}

void WriteModel(TextClassifier* classifier, const fs::path& model) {
  std::ostringstream stream;
  if (!classifier->Save(&stream)) throw Failure{"no class had a text to learn from"};
  std::ofstream out(model, std::ios::binary | std::ios::trunc);
  out << stream.str();
  if (!out.flush()) throw Failure{tarn::tools::UnwritableMessage(model.string(), "the write failed")};
}

ClassNode* FindByName(ClassNode* node, const std::wstring& name) {
  if (node == nullptr) return nullptr;
  if (node->GetName() == name && node->GetClassId() != 0) return node;
  for (unsigned int i = 0; i < node->ChildCount(); ++i) {
    if (ClassNode* found = FindByName(node->GetSubClassByIndex(i), name); found != nullptr) return found;
  }
  return nullptr;
}

uint32_t MaxId(ClassNode* node) {
  if (node == nullptr) return 0;
  uint32_t id = node->GetClassId();
  for (unsigned int i = 0; i < node->ChildCount(); ++i) id = std::max(id, MaxId(node->GetSubClassByIndex(i)));
  return id;
}

// The arguments without --overwrite, which may stand anywhere; any other
// option than those the command knows is a wrong command line.
std::vector<std::string> WithoutOverwrite(const std::vector<std::string>& args, const char* known, bool* overwrite) {
  std::vector<std::string> rest;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--overwrite") {
      *overwrite = true;
    } else if (args[i] == known) {
      rest.push_back(args[i]);
      if (i + 1 < args.size()) rest.push_back(args[++i]);
    } else if (args[i].size() > 1 && args[i][0] == '-') {
      throw UsageProblem{"unknown option " + args[i]};
    } else {
      rest.push_back(args[i]);
    }
  }
  return rest;
}

int Train(const std::vector<std::string>& options) {
  bool overwrite = false;
  const std::vector<std::string> args = WithoutOverwrite(options, "--project", &overwrite);
  size_t first = 0;
  std::string project;
  if (!args.empty() && args[0] == "--project") {
    if (args.size() < 3) throw UsageProblem{"train --project needs PROJECT CLASSDIR..."};
    project = args[1];
    first = 2;
  } else if (args.size() < 2) {
    throw UsageProblem{"train needs MODEL.dat CLASSDIR..."};
  } else {
    first = 1;
    for (const std::string& file : {args[0], args[0] + ".classes"}) {
      const std::string problem = tarn::tools::ResultFileProblem(file, overwrite);
      if (!problem.empty()) throw Failure{problem};
    }
  }
  std::vector<fs::path> folders(args.begin() + static_cast<long>(first), args.end());
  for (const fs::path& folder : folders)
    if (const std::string why = tarn::tools::WhyNotAFolder(folder.string()); !why.empty())
      throw Failure{folder.string() + ": cannot be read: " + why};
  std::vector<uint32_t> ids;
  fs::path model;
  Held<Project> target;  // given back however the training ends
  if (project.empty()) {
    model = args[0];
    for (size_t i = 0; i < folders.size(); ++i) ids.push_back(static_cast<uint32_t>(i + 1));
  } else {
    target.Reset(Project::Create());
    const std::wstring path = Wide(fs::absolute(project).string());
    const bool loaded = target->Load(path);
    // A project file that is there but does not load is never saved over.
    const fs::path file = fs::is_directory(project) ? fs::path(project) / "Project.xml" : fs::path(project);
    if (!loaded && fs::exists(file)) {
      throw Failure{tarn::tools::UnreadableMessage(file.string(), "not a project file")};
    }
    if (!loaded) {
      target->SetRootClass(ClassNode::Create(0, L"Root", target.object));
    } else {
      // The project's model is a result like any other: kept unless asked.
      const fs::path existing = (fs::is_directory(project) ? fs::path(project) : fs::path(project).parent_path()) /
                                "TextClassifier.dat";
      if (const std::string problem = tarn::tools::ResultFileProblem(existing.string(), overwrite); !problem.empty())
        throw Failure{problem};
    }
    for (const fs::path& folder : folders) {
      const std::wstring name = tarn::platform::FromUtf8(ClassName(folder));
      ClassNode* cls = FindByName(target->GetRootClass(), name);
      if (cls == nullptr) {
        cls = ClassNode::Create(MaxId(target->GetRootClass()) + 1, name, target.object);
        target->GetRootClass()->AddChild(cls);
      }
      ids.push_back(cls->GetClassId());
    }
    target->Save(path);
    model = fs::path(tarn::platform::ToNativePath(target->GetProjectPath())) / "TextClassifier.dat";
  }
  DocumentNode* tree = nullptr;
  TextClassifier* classifier = TextClassifier::Create();
  try {
    tree = BuildTree(folders, ids);
    classifier->Train(tree, nullptr);
    WriteModel(classifier, model);
  } catch (...) {
    if (tree != nullptr) tree->Release();
    classifier->Release();
    throw;
  }
  tree->Release();
  classifier->Release();
  if (target.object == nullptr) {
    std::ofstream names(model.string() + ".classes", std::ios::trunc);
    for (size_t i = 0; i < folders.size(); ++i) names << ids[i] << '\t' << ClassName(folders[i]) << '\n';
    if (!names.flush()) throw Failure{tarn::tools::UnwritableMessage(model.string() + ".classes", "the write failed")};
  }
  std::cout << "trained " << folders.size() << " classes into " << model.string() << '\n';
  return kExitDone;
}

int Classify(const std::vector<std::string>& options) {
  bool overwrite = false;
  const std::vector<std::string> args = WithoutOverwrite(options, "--top", &overwrite);
  if (overwrite) throw UsageProblem{"--overwrite is for train"};
  size_t first = 0;
  unsigned long top = 3;
  if (!args.empty() && args[0] == "--top") {
    if (args.size() < 2) throw UsageProblem{"--top needs a value"};
    char* end = nullptr;
    top = std::strtoul(args[1].c_str(), &end, 10);
    if (end == args[1].c_str() || *end != '\0' || top == 0) throw UsageProblem{"--top needs a count from 1"};
    first = 2;
  }
  if (args.size() < first + 2) throw UsageProblem{"classify needs MODEL.dat FILE..."};
  const fs::path model = args[first];
  if (!tarn::tools::WhyUnreadable(model.string()).empty())
    throw Failure{tarn::tools::UnreadableMessage(model.string(), "")};
  std::ifstream in(model, std::ios::binary);
  if (!in) throw Failure{tarn::tools::UnreadableMessage(model.string(), "it cannot be opened")};
  std::ostringstream bytes;
  bytes << in.rdbuf();
  std::istringstream stream(bytes.str());
  std::map<uint32_t, std::string> names;
  std::ifstream namesFile(model.string() + ".classes");
  for (std::string line; std::getline(namesFile, line);) {
    const size_t tab = line.find('\t');
    if (tab != std::string::npos) names[static_cast<uint32_t>(std::strtoul(line.c_str(), nullptr, 10))] = line.substr(tab + 1);
  }
  TextClassifier* classifier = TextClassifier::Create();
  size_t failed = 0;
  try {
    bool loaded = false;
    try {
      loaded = classifier->Load(&stream) && classifier->GetQuadClassRep() != nullptr;
    } catch (const BaseException&) {
      loaded = false;  // a stream that is no model throws on its first field
    }
    if (!loaded) throw Failure{tarn::tools::UnreadableMessage(model.string(), "not a text classifier model")};
    classifier->SetMaxResults(static_cast<uint32_t>(top));
    for (size_t i = first + 1; i < args.size(); ++i) {
      DocumentNode* node = DocumentNode::Create();
      try {
        node->AddRepresentation(ReadText(args[i]));
        classifier->Classify(node, nullptr, false);
      } catch (const Failure& failure) {
        // A file that cannot be classified is named; the others still are.
        node->Release();
        tarn::tools::Say(kTool, failure.message);
        ++failed;
        continue;
      } catch (...) {
        node->Release();
        throw;
      }
      std::cout << args[i];
      if (auto* result = node->GetRepresentationAs<SparseResult>(classifier->GetClsResultRepTag()); result != nullptr) {
        const bool unsure = result->GetResults().empty() || result->GetResults().front().GetValue() < kClearScore;
        for (const IndexedResult& item : result->GetResults()) {
          const auto name = names.find(item.GetIndex());
          char confidence[32];
          std::snprintf(confidence, sizeof confidence, "%.4f", item.GetValue());
          std::cout << '\t' << (name != names.end() ? name->second : std::to_string(item.GetIndex())) << ':'
                    << confidence;
        }
        if (unsure) std::cout << "\tunsure";
      }
      std::cout << '\n';
      node->Release();
    }
  } catch (...) {
    classifier->Release();
    throw;
  }
  classifier->Release();
  const size_t files = args.size() - first - 1;
  if (files > 1)
    tarn::tools::Say(kTool, std::to_string(files) + " file(s): " + std::to_string(files - failed) + " classified, " +
                                std::to_string(failed) + " failed");
  return failed == 0 ? kExitDone : kExitFailed;
}

}  // namespace

int main(int argc, char** argv) {
  if (const auto answered = tarn::tools::StandardOptions(kTool, argc, argv)) return *answered;
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return tarn::tools::UsageError(kTool, "a command is missing");
  if (args[0].size() > 1 && args[0][0] == '-') return tarn::tools::UsageError(kTool, "unknown option " + args[0]);
  if (args[0] != "train" && args[0] != "classify") return tarn::tools::UsageError(kTool, "unknown command " + args[0]);
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  try {
    return args[0] == "train" ? Train(rest) : Classify(rest);
  } catch (const UsageProblem& usage) {
    return tarn::tools::UsageError(kTool, usage.problem);
  } catch (const Failure& failure) {
    tarn::tools::Say(kTool, failure.message);
  } catch (const BaseException& error) {
    tarn::tools::Say(kTool, tarn::tools::FailureText(error));
  } catch (const std::exception& error) {
    tarn::tools::Say(kTool, error.what());
  }
  return kExitFailed;
}
