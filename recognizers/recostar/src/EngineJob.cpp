// Building and running one engine job, and the engine's set-up and reset.
#include <cctype>
#include <memory>

#include "internal/EngineAdapter.h"
#include "internal/EngineMessageHandler.h"
#include "internal/ImageCreator.h"
#include "internal/Resources.h"
#include "internal/ResultParser.h"
#include "tarn/Exceptions.h"
#include "tarn/FileUtils.h"
#include "tarn/Image.h"
#include "tarn/RecoStarDictionary.h"
#include "tarn/RecogProfileRecoStar.h"
#include "tarn/platform/Environment.h"
#include "tarn/platform/Path.h"
#include "tarn/platform/Text.h"
#include "tarn/recostar/EngineLibrary.h"
#include "tarn/recostar/Operators.h"
#include "tarn/recostar/PImageWorkItem.h"
#include "tarn/recostar/Parameters.h"

namespace Tarn {
namespace {

using RecoStar::PCollection;
using RecoStar::PObject;
using RecoStar::POperator;
using RecoStar::PProject;
using RecoStar::Parameter::PEnum;
using RecoStar::Parameter::PString;
using RecoStar::Parameter::PZone;
using RecoStar::Parameter::Imaging::BinaryAutoRotateOperator;
using RecoStar::Parameter::Imaging::ImageSequence2Operator;
using RecoStar::Parameter::Recognition::FormOperator;
using RecoStar::Parameter::Recognition::FormRecoOperator;
using RecoStar::Parameter::Recognition::PFieldOperator;

// The paths below are appended to the common-files folder without adding a separator, so each one
// starts with its own backslash. The IPP folder also ends with one, because a file name follows it
// directly.
constexpr wchar_t kEngineFolder[] = L"\\Zelkor\\RecoStar50\\bin";
constexpr wchar_t kIppFolder[] = L"\\Zelkor\\RecoStar50\\IPP\\";
constexpr wchar_t kIppEnding[] = L".ipp";
constexpr wchar_t kArIppEnding[] = L".ar.ipp";
constexpr wchar_t kNrIppEnding[] = L".nr.ipp";

// A job text is a head, the optional image pre-processing operator and the matching tail. The head
// leaves the outer operator element open so that the pre-processing operator becomes its child.
// Head and tail must be of the same kind, or the XML does not close properly.
constexpr char kFullPageHead[] =
    "<?xml version='1.0' encoding='ISO-8859-1'?><_Project><_Collection Name='Libraries'>"
    "<_Library Type='Dll' BaseName='ImageProcess'/><_Library Type='Dll' BaseName='ImageProcess2'/>"
    "<_Library Type='Dll' BaseName='Recognition'/></_Collection><FullPageOperator Name='Operator'>";
constexpr char kFullPageTail[] = "</FullPageOperator></_Project>";
constexpr char kFormHead[] =
    "<?xml version='1.0' encoding='ISO-8859-1'?><_Project><_Collection Name='Libraries'>"
    "<_Library Type='Dll' BaseName='ImageProcess'/><_Library Type='Dll' BaseName='ImageProcess2'/>"
    "<_Library Type='Dll' BaseName='Recognition'/></_Collection><FormOperator Name='Operator'>";
constexpr char kFormTail[] = "</FormOperator></_Project>";

// The tag is matched without its closing ">", so it is found whatever attributes follow.
constexpr char kIppElement[] = "<ImageSequence2Operator";
constexpr char kIppOperatorName[] = "Name=\"Operator\"";
constexpr char kIppProcessingName[] = "Name=\"ImageProcessing\"";

// Engine values of the settings.
constexpr int32_t kReaderSelectionBoth = 3;
constexpr int32_t kMinConfidence = 10;
// Used when the profile's dictionary is marked complete; otherwise the field gets the normal mode.
constexpr int32_t kDictionaryModeComplete = 5;
constexpr int32_t kDictionaryModeNormal = 1;
constexpr int32_t kLinesUnknown = -1;
constexpr int32_t kLinesTextLayout = -12;
constexpr int32_t kLinesOther = -10;

// The handler exists exactly while the engine is set up: InitializeEngine creates it just before
// setting the flag, and ShutdownEngine releases it with the flag. Both work under EngineMutex.
struct EngineState {
  bool initialised = false;
  std::unique_ptr<MessageHandler> handler;
};

EngineState& State() {
  static EngineState* state = new EngineState();  // lives until the process ends
  return *state;
}

// Without the environment variable this is empty, and the paths built from it begin at "\Zelkor".
std::wstring CommonFiles() { return tarn::platform::GetEnv(L"CommonProgramFiles").value_or(std::wstring()); }

// The profile's numbers and the engine's differ, so a setting must pass through these mappings
// before SetEnum. For example, RSST_Num is 1 in the profile and goes to the engine as 3, while
// RSST_AlphaNum goes from 0 to 1. A number outside the enumeration is passed on unchanged.
int32_t SyntaxValue(RecoStarSyntaxType syntax) {
  switch (syntax) {
    case RSST_AlphaNum: return 1;
    case RSST_Num: return 3;
    case RSST_Amount: return 2;
    default: return syntax;
  }
}

int32_t TrigramValue(RecoStarTrigramType mode) {
  switch (mode) {
    case RSTT_Off: return 0;
    case RSTT_Sort:
    case RSTT_Reject: return 2;
    default: return mode;
  }
}

// The three layout values -2, -3 and -4 all become -12. Unlike the neighbouring mappings, a number
// outside the enumeration is not passed through: it becomes -10.
int32_t LinesValue(RecoStarLinesType lines) {
  switch (lines) {
    case RSLT_Unknown: return kLinesUnknown;
    case RSLT_TextDocLayoutLines:
    case RSLT_TextDocLayoutSegments:
    case RSLT_TextDocLayoutSegments2: return kLinesTextLayout;
    default: return kLinesOther;
  }
}

// Fixed and variable pitch change places on the way: the profile's -2 (fixed) becomes -3, and its
// -3 (variable) becomes -2. Passing the profile's number directly would select the opposite pitch.
int32_t PitchValue(RecoStarPitchType pitch) {
  switch (pitch) {
    case RSPT_Unknown: return -1;
    case RSPT_Fixed: return -3;
    case RSPT_Variable: return -2;
    default: return pitch;
  }
}

// The named print kinds move down by one, so RSFT_HandPrint goes from 2 to 1 and RSFT_E13B from 8
// to 7. Unknown and fixed become negative values instead.
int32_t FontValue(RecoStarFontType font) {
  switch (font) {
    case RSFT_Unknown: return -1;
    case RSFT_Fixed: return -3;
    case RSFT_HandPrint: return 1;
    case RSFT_MachinePrint: return 2;
    case RSFT_OCRA: return 3;
    case RSFT_OCRB: return 4;
    case RSFT_Farrington: return 5;
    case RSFT_CMC7: return 6;
    case RSFT_E13B: return 7;
    default: return font;
  }
}

// False means either that the operator has no parameter of this name or that it refused the value.
// Callers treat both as a failed pass.
bool SetEnum(POperator& op, const char* name, int32_t value) {
  PEnum parameter;
  return op.GetParameter(name, parameter) && parameter.SetValue(value);
}

bool SetString(POperator& op, const char* name, const std::wstring& value) {
  PString parameter;
  return op.GetParameter(name, parameter) && parameter.SetStringValue(value.c_str());
}

// Replaces the first occurrence of `from` in the path; false when there is none.
bool ReplaceFirst(std::wstring& path, const wchar_t* from, const wchar_t* to) {
  const std::wstring text(from);
  const size_t at = path.find(text);
  if (at == std::wstring::npos) return false;
  path.replace(at, text.size(), to);
  return true;
}

// The IPP file of the name: the ".ipp" file, else the ".ar.ipp", else the
// ".nr.ipp" one, each made by replacing the first occurrence of the earlier
// ending in the path; the ".ipp" path when none exists.
std::wstring FindIppFile(const std::wstring& name) {
  std::wstring path = CommonFiles() + kIppFolder + name + kIppEnding;
  if (TarnFileExists(path)) return path;
  ReplaceFirst(path, kIppEnding, kArIppEnding);
  if (TarnFileExists(path)) return path;
  ReplaceFirst(path, kArIppEnding, kNrIppEnding);
  if (TarnFileExists(path)) return path;
  ReplaceFirst(path, kNrIppEnding, kIppEnding);
  return path;
}

// The image pre-processing operator of the profile's IPP file as job text,
// renamed "ImageProcessing"; empty when the file has no such operator.
bool LoadIppOperatorText(const std::wstring& name, std::string& text, std::wstring& errorText) {
  // The name becomes part of a path: only a bare file name is used.
  if (!RecoStarDictionary::IsBareFileName(name)) {
    errorText = RecoStarString(RecoStarText::kIppNameInvalid, name);
    return false;
  }
  // Loading, finding the member "Operator" and writing it out as XML form one chain. The first
  // step that fails ends it, and the error text then comes from the engine's collected messages.
  PProject ippProject = PProject::LoadFromFile(tarn::platform::ToAnsi(FindIppFile(name)).c_str());
  ImageSequence2Operator sequence;
  RecoStar::PAnsiString xml;
  if (!ippProject.IsValid() || !ippProject.GetMember("Operator", sequence) ||
      !sequence.SaveToString(xml)) {
    GetEngineErrorText(errorText);
    return false;
  }
  const std::string full = xml.GetText() != nullptr ? xml.GetText() : "";
  text.clear();
  // Whatever stands before the operator's tag, such as an XML declaration, is cut off, because the
  // element is placed inside a job that already has its own declaration.
  const size_t start = full.find(kIppElement);
  if (start == std::string::npos) return true;
  std::string element = full.substr(start);
  const size_t attribute = element.find(kIppOperatorName);
  if (attribute == std::string::npos) return true;
  // The new name is the one under which SetOperatorParameters looks for the operator; under its
  // old name it would not be found and a second one would be inserted. The "- 1" leaves the
  // literal's terminating zero out of the replaced length, giving 15 characters.
  element.replace(attribute, sizeof(kIppOperatorName) - 1, kIppProcessingName);
  text = element;
  return true;
}

// Builds the path from the form operator to its field: one form, and in it one recognition
// operator of type "IcrField". Index 0 is the entry just added, since the job text declares no
// forms of its own. Any step that fails stops the chain, and the field must then not be used.
bool TakeFormField(POperator& op, PFieldOperator& field) {
  FormOperator form;
  PCollection forms;
  FormRecoOperator reco;
  PCollection recoOperators;
  return form.Assign(op) && form.GetForms(forms) && forms.Add("FormRecoOperator") &&
         forms.GetAt(0, reco) && reco.GetRecoOperators(recoOperators) &&
         recoOperators.Add("IcrField") && recoOperators.GetAt(0, field);
}

// A field without a "Zone" member is left as it is. The results of the setters are not examined,
// so the zone cannot make a pass fail.
void SetZone(PFieldOperator& field) {
  PZone zone;
  if (!field.GetMember("Zone", zone)) return;
  zone.SetValue2(0);
  zone.SetValue3(0);
  zone.SetValue4(0);
  zone.SetValue5(0);
  zone.SetValue1(1);
}

bool RunOperator(PProject& project, const RecoStar::PImageWorkItem& workItem, PObject& result) {
  bool checked = false;
  // An exception from the requirements check counts as a refusal, so the project is neither
  // initialised nor run. Exceptions from Init or Work are not caught here; they reach
  // RunEngineRecognition, which ends the project before passing them on.
  try {
    checked = project.CheckRequirements();
  } catch (...) {
    checked = false;
  }
  return checked && project.Init() && project.Work(workItem, &result, false);
}

// Steps 7 onwards of a pass over a built project; false on the first refusal.
bool RunJob(PProject& project, const RecoStar::PImageWorkItem& workItem, Image* image,
            RecogProfileRecoStar* settings, bool detectOrientation, std::wstring& errorText,
            ResultParser* parser) {
  POperator op;
  if (!project.GetOperator(&op)) return false;
  PFieldOperator field;
  // The outer operator in the job text was chosen by the same flag, so the two must agree: a
  // full-page operator takes a text field directly, whereas a form operator needs the form
  // structure first. Only the form's field gets the handprint settings.
  if (settings->GetFullPageMode()) {
    if (!op.InsertMember("FullPageField", "TextField", &field)) return false;
    if (!SetFieldParameters(field, settings, errorText)) return false;
  } else {
    if (!TakeFormField(op, field)) return false;
    if (!SetFieldParameters(field, settings, errorText)) return false;
    if (!SetHandprintParameters(field, settings)) return false;
  }
  if (!SetOperatorParameters(op, settings, detectOrientation)) return false;
  SetZone(field);
  PObject result;
  if (!RunOperator(project, workItem, result)) return false;
  // The result is parsed here, while the project is still open; the caller calls Term only after
  // this function has returned and its engine objects have gone out of scope.
  return ParseResult(result, static_cast<int32_t>(image->GetImageWidth()),
                     static_cast<int32_t>(image->GetImageHeight()), settings->GetWordSeparators(), parser);
}

}  // namespace

// The mutex must be recursive because locked functions call each other on the same thread:
// RunEngineRecognition holds it while calling InitializeEngine and GetEngineErrorText, which lock
// it again. A plain mutex would deadlock there.
std::recursive_mutex& EngineMutex() {
  static std::recursive_mutex* mutex = new std::recursive_mutex();  // lives until the process ends
  return *mutex;
}

// Null before a successful InitializeEngine and after ShutdownEngine. The pointer stays owned by
// the engine state, so it should be used only while EngineMutex is held.
MessageHandler* EngineMessageHandler() { return State().handler.get(); }

bool InitializeEngine(std::wstring& errorText) {
  std::lock_guard<std::recursive_mutex> lock(EngineMutex());
  EngineState& state = State();
  if (state.initialised) return true;
  const std::wstring folder = CommonFiles() + kEngineFolder;
  // Nothing in the state changes until the folder and the library path have been accepted, so a
  // failed attempt leaves the engine uninitialised and the next call tries again.
  if (!TarnFolderExists(folder)) {
    errorText = RecoStarString(RecoStarText::kEngineNotInitialized, folder);
    return false;
  }
  if (!RecoStar::SetEngineLibraryPath(folder.c_str())) return false;
  state.handler = std::make_unique<MessageHandler>();
  state.handler->Register();
  // Set before the country list is loaded, so that a nested call made during loading would return
  // at once instead of registering a second handler.
  state.initialised = true;
  LoadCountryList();
  return true;
}

// Takes the set-up down in reverse order: the country list first, then the handler, which is
// unregistered before it is destroyed. Clearing the flag lets a later InitializeEngine start
// afresh. Calling this without a set-up engine does nothing and still returns true.
bool ShutdownEngine() {
  std::lock_guard<std::recursive_mutex> lock(EngineMutex());
  EngineState& state = State();
  if (state.initialised) {
    ClearCountryList();
    if (state.handler) {
      state.handler->Unregister();
      state.handler.reset();
    }
    state.initialised = false;
  }
  return true;
}

void GetEngineErrorText(std::wstring& errorText) {
  std::lock_guard<std::recursive_mutex> lock(EngineMutex());
  MessageHandler* handler = EngineMessageHandler();
  // A text that is already there is more specific, such as a missing dictionary's path, and is
  // kept. Callers can therefore ask for the engine's text after any failure without losing the
  // first reason.
  if (!errorText.empty() || handler == nullptr) return;
  errorText = tarn::platform::FromAnsi(handler->FormatMessages());
  if (errorText.empty()) errorText = L"Unknown error";
}

// Runs one complete pass under the engine lock, so passes from several threads follow one another.
// It sets up the engine if needed, wraps the image, builds the job text, lets RunJob configure and
// run it, and ends the project. The error text is not cleared on entry, and later steps keep a
// text they find, so the caller should pass in an empty one.
bool RunEngineRecognition(Image* image, RecogProfileRecoStar* settings, bool detectOrientation,
                          std::wstring& errorText, ResultParser* parser) {
  std::lock_guard<std::recursive_mutex> lock(EngineMutex());
  if (image == nullptr || settings == nullptr) {
    errorText = RecoStarString(RecoStarText::kEngineArgumentNull);
    return false;
  }
  if (!InitializeEngine(errorText)) return false;
  try {
    ImageCreator creator(image);
    RecoStar::PImageWorkItem workItem = creator.CreateWorkItem();
    if (!workItem.IsAttached() || !workItem.IsValid()) {
      GetEngineErrorText(errorText);
      return false;
    }
    std::string ipp;
    // A profile without an IPP name leaves this text empty, and the job then holds just the bare
    // outer operator. An IPP operator that cannot be loaded fails the pass rather than being
    // skipped.
    if (!settings->GetIPP().empty() && !LoadIppOperatorText(settings->GetIPP(), ipp, errorText)) return false;
    const bool fullPage = settings->GetFullPageMode();
    const std::string job = std::string(fullPage ? kFullPageHead : kFormHead) + ipp +
                            (fullPage ? kFullPageTail : kFormTail);
    PProject project = PProject::FromString(job.c_str());
    if (!project.IsValid()) {
      GetEngineErrorText(errorText);
      return false;
    }
    bool ok = false;
    // Term must be called on both ways out. After an exception the project is ended first and the
    // exception goes on: the outer handler turns a BaseException into a false result, while any
    // other type leaves the function.
    try {
      ok = RunJob(project, workItem, image, settings, detectOrientation, errorText, parser);
    } catch (...) {
      project.Term();
      throw;
    }
    if (!ok) GetEngineErrorText(errorText);
    project.Term();
    return ok;
  } catch (const BaseException& error) {
    // A missing engine library or a dictionary that cannot be written fails
    // the pass with its own text.
    if (errorText.empty()) {
      errorText = error.GetMessageText().empty() ? error.GetErrorDescription() : error.GetMessageText();
    }
    return false;
  }
}

bool SetFieldParameters(PFieldOperator& field, RecogProfileRecoStar* settings, std::wstring& errorText) {
  if (!SetEnum(field, "SyntaxMode", SyntaxValue(settings->GetSyntax()))) return false;
  if (!SetString(field, "CharacterSet", settings->GetCharacterSet())) return false;
  if (!SetString(field, "Pattern", NormalizePattern(settings->GetPattern()))) return false;
  if (!SetEnum(field, "LogicalContext", settings->GetLogicalContext() ? 1 : 0)) return false;
  if (!SetEnum(field, "TrigramMode", TrigramValue(settings->GetTrigramMode()))) return false;
  if (!SetEnum(field, "NumberOfLines", LinesValue(settings->GetLines()))) return false;
  if (!SetEnum(field, "MachinetypePitch", PitchValue(settings->GetMachinePitch()))) return false;
  if (!SetEnum(field, "ReaderSelection", kReaderSelectionBoth)) return false;
  // Only the first dictionary of the profile reaches the engine. Asking for its path also brings
  // the file up to date, so the existence test has to come after that call. An empty path, meaning
  // no usable name, fails the pass just like a missing file.
  if (!settings->GetDictionary().empty()) {
    const std::wstring path = settings->GetDictionaryFilePath();
    if (path.empty() || !PathFileExistsW(path.c_str())) {
      errorText = RecoStarString(RecoStarText::kDictionaryNotFound, path);
      return false;
    }
    if (!SetString(field, "DictionaryFileName", path)) return false;
  }
  if (!SetEnum(field, "DictionaryMode",
               settings->GetDictComplete() ? kDictionaryModeComplete : kDictionaryModeNormal)) {
    return false;
  }
  return SetEnum(field, "MachinetypeMinConfidence", kMinConfidence);
}

// Called for form fields only; in full-page mode the profile's hand pitch and font are not sent to
// the engine.
bool SetHandprintParameters(PFieldOperator& field, RecogProfileRecoStar* settings) {
  return SetEnum(field, "HandprintPitch", PitchValue(settings->GetHandPitch())) &&
         SetEnum(field, "Font", FontValue(settings->GetFont())) &&
         SetEnum(field, "HandprintMinConfidence", kMinConfidence);
}

bool SetOperatorParameters(POperator& op, RecogProfileRecoStar* settings, bool detectOrientation) {
  if (!SetString(op, "Country", settings->GetLanguages())) return false;
  ImageSequence2Operator imaging;
  // The member already exists when the job text carried the profile's IPP operator, and rotation
  // is then added to that sequence. Otherwise an empty sequence is inserted to hold it.
  if (!op.GetMember("ImageProcessing", imaging) &&
      !op.InsertMember("ImageSequence2Operator", "ImageProcessing", &imaging)) {
    return false;
  }
  PCollection sequence;
  if (!imaging.GetBinaryImageSequence(sequence)) return false;
  if (detectOrientation) {
    BinaryAutoRotateOperator rotate;
    if (!sequence.InsertMember("BinaryAutoRotateOperator", "AutoRotate", &rotate)) return false;
    if (!rotate.SetDocumentOrientation(0) || !rotate.SetInputOrientation(1)) return false;
  } else {
    // An IPP file may bring its own "AutoRotate" step, which must go when orientation is not to be
    // detected. The result is ignored because the step may simply not be there.
    sequence.RemoveMember("AutoRotate");
  }
  return true;
}

std::wstring NormalizePattern(std::wstring pattern) {
  // The range test comes first because isspace accepts only values that fit an unsigned char.
  // Without it, the cast would cut a wider character down to its low byte, and U+0120 would pass
  // for a space.
  auto blank = [](wchar_t c) { return c < 0x100 && std::isspace(static_cast<unsigned char>(c)) != 0; };
  size_t first = 0;
  while (first < pattern.size() && blank(pattern[first])) ++first;
  size_t last = pattern.size();
  while (last > first && blank(pattern[last - 1])) --last;
  std::wstring result = pattern.substr(first, last - first);
  // A blank pattern stays empty; anchoring it would give "^$", which matches only empty text.
  if (result.empty()) return result;
  // Each anchor is added only where it is missing: " [0-9]+ " becomes "^[0-9]+$", and "^[0-9]+"
  // just gains the "$". Blanks inside the pattern are kept.
  if (result.front() != L'^') result.insert(result.begin(), L'^');
  if (result.back() != L'$') result += L'$';
  return result;
}

}  // namespace Tarn
