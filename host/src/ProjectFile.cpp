// Reading and writing project files. Reading builds the new class tree and
// profile lists apart from the project and swaps them in only when the
// whole file was accepted, so a refused file changes nothing.
#include "internal/ProjectFile.h"

#include <cmath>
#include <cwctype>
#include <iterator>
#include <list>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <vector>

#include "internal/RefCount.h"
#include "internal/XmlText.h"
#include "tarn/platform/Base64.h"
#include "tarn/ClassNode.h"
#include "tarn/ColorConversion.h"
#include "tarn/CountrySetting.h"
#include "tarn/Dictionary.h"
#include "tarn/Exceptions.h"
#include "tarn/ExtractionMethod.h"
#include "tarn/ExtractionMethodFactory.h"
#include "tarn/ExtractionMethodFactoryPlatform.h"
#include "tarn/FieldFormatter.h"
#include "tarn/ImageCleanupProfiles.h"
#include "tarn/LoadWarning.h"
#include "tarn/LocatorDef.h"
#include "tarn/LocatorRegions.h"
#include "tarn/Project.h"
#include "tarn/RecogProfiles.h"
#include "tarn/XmlNode.h"
#include "tarn/platform/Text.h"

namespace Tarn {

namespace {

// Element and attribute names of the file.
const wchar_t* const kRoot = L"TarnProject";
// Reader and writer share these names. The reader ignores elements it doesn't look for, so
// renaming a list or Class here would not make old files fail: that part would be taken as absent
// and its content lost.
const wchar_t* const kVersion = L"Version";
const wchar_t* const kSettings = L"Settings";
const wchar_t* const kRecogProfiles = L"RecogProfiles";
const wchar_t* const kCleanupProfiles = L"ImageCleanupProfiles";
const wchar_t* const kFormatters = L"Formatters";
const wchar_t* const kFormatter = L"Formatter";
const wchar_t* const kCountrySettings = L"CountrySettings";
const wchar_t* const kCountrySetting = L"CountrySetting";
const wchar_t* const kTax = L"Tax";
const wchar_t* const kDictionaries = L"Dictionaries";
const wchar_t* const kDictionary = L"Dictionary";
const wchar_t* const kClass = L"Class";
const wchar_t* const kLocator = L"Locator";
const wchar_t* const kSubField = L"SubField";
const wchar_t* const kDefinition = L"Definition";
const wchar_t* const kId = L"Id";
const wchar_t* const kName = L"Name";
const wchar_t* const kNextId = L"NextId";
const wchar_t* const kMethod = L"Method";

// Deeper class trees are refused: the reader walks the tree recursively.
constexpr int kMaxClassDepth = 64;

// Throws, so nothing after a call runs. Whatever the caller has created must by then belong to
// Staged or a unique_ptr, or be released by hand just before.
[[noreturn]] void Refuse(const std::wstring& file) { throw FileIOException(ErrorId::kStreamRead, file); }

// A number attribute: absent leaves the value, present must parse whole.
bool ReadNumber(XmlNode* node, const wchar_t* name, int32_t& value) {
  if (node->GetProperty(name) == nullptr) return true;
  // Asks twice with different defaults, which shows whether the text was a number: "7" gives 7
  // both times, while "12x" gives 0 and then 1, and the difference refuses it. The caller's value
  // is written only on success.
  const int32_t a = node->GetPropertyLong(name, 0);
  const int32_t b = node->GetPropertyLong(name, 1);
  if (a != b) return false;
  value = a;
  return true;
}

bool ReadFlag(XmlNode* node, const wchar_t* name, bool& value) {
  if (node->GetProperty(name) == nullptr) return true;
  // The same test with false and true as defaults: a text that is neither makes the two answers
  // differ.
  const bool a = node->GetPropertyBool(name, false);
  const bool b = node->GetPropertyBool(name, true);
  if (a != b) return false;
  value = a;
  return true;
}

// A floating-point attribute: absent leaves the value, present must parse
// whole to a finite number.
bool ReadReal(XmlNode* node, const wchar_t* name, double& value) {
  if (node->GetProperty(name) == nullptr) return true;
  const double a = node->GetPropertyDouble(name, 0.0);
  const double b = node->GetPropertyDouble(name, 1.0);
  // Infinity compares equal to itself and needs the isfinite test; NaN already fails the
  // comparison, since it is unequal even to itself.
  if (a != b || !std::isfinite(a)) return false;
  value = a;
  return true;
}

// The returned pointers are borrowed from the tree: callers have no reference to release and use
// them only while Read holds the root.
std::vector<XmlNode*> Children(XmlNode* node, const wchar_t* name) {
  std::list<XmlNode*> found;
  node->FilterChildren(found, name);
  return std::vector<XmlNode*>(found.begin(), found.end());
}

XmlNode* OnlyChild(XmlNode* node, const wchar_t* name, const std::wstring& file) {
  const std::vector<XmlNode*> found = Children(node, name);
  // A section that may occur once is refused when repeated, rather than letting one copy win
  // silently. An absent section gives null, which callers take as nothing to read.
  if (found.size() > 1) Refuse(file);
  return found.empty() ? nullptr : found.front();
}

// Lets unique_ptr give back a reference instead of deleting the node, which is reference-counted.
struct ReleaseNode {
  void operator()(XmlNode* node) const { node->Release(); }
};
using NodeRef = std::unique_ptr<XmlNode, ReleaseNode>;

// What a read builds before it is swapped into the project.
struct Staged {
  ClassNode* root = nullptr;
  // Both profile lists exist from the start, so a file without these sections swaps new lists in
  // rather than keeping the project's old ones.
  RecogProfiles* recogProfiles = RecogProfiles::Create();
  ImageCleanupProfiles* cleanupProfiles = ImageCleanupProfiles::Create();
  std::vector<LoadWarning*> warnings;
  std::vector<FieldFormatter*> formatters;
  std::vector<CountrySetting*> countrySettings;
  std::vector<Dictionary*> dictionaries;

  // Runs on refusal and on success. After a refusal it frees what was built so far; after the
  // swaps in Read it frees what the project handed over in exchange. Formatters are deleted
  // directly, while the other objects only lose a reference.
  ~Staged() {
    for (FieldFormatter* formatter : formatters) delete formatter;
    for (CountrySetting* setting : countrySettings) setting->Release();
    for (Dictionary* dictionary : dictionaries) dictionary->Release();
    if (root != nullptr) root->Release();
    recogProfiles->Release();
    cleanupProfiles->Release();
    for (LoadWarning* warning : warnings) warning->Release();
  }
};

// Profiles ---------------------------------------------------------------

void ReadRecogProfiles(XmlNode* node, RecogProfiles& profiles, const std::wstring& file) {
  int32_t defaultPr = RecogProfiles::kNoProfile;
  int32_t defaultZrOcr = RecogProfiles::kNoProfile;
  int32_t defaultZrOmr = RecogProfiles::kNoProfile;
  int32_t nextId = 0;
  if (!ReadNumber(node, L"DefaultPr", defaultPr) || !ReadNumber(node, L"DefaultZrOcr", defaultZrOcr) ||
      !ReadNumber(node, L"DefaultZrOmr", defaultZrOmr) || !ReadNumber(node, kNextId, nextId)) {
    Refuse(file);
  }
  for (XmlNode* child : Children(node, RecogProfile::kElementName)) {
    RecogProfile* profile = RecogProfiles::CreateFromXmlNode(child);
    if (profile == nullptr) Refuse(file);
    // Checked against the profiles already read, so the second of two with the same ID or name
    // refuses the file. The profile isn't in the list yet and must be released by hand before
    // Refuse throws.
    const bool taken = profiles.ItemExistsById(profile->GetId()) || profiles.ItemExistsByName(profile->GetName());
    if (taken) {
      profile->Release();
      Refuse(file);
    }
    profiles.AppendItem(profile);
    // The list holds its own reference after AppendItem; this drops the one from creation.
    profile->Release();
  }
  profiles.SetDefaultProfileIdPr(defaultPr);
  profiles.SetDefaultProfileIdZrOcr(defaultZrOcr);
  profiles.SetDefaultProfileIdZrOmr(defaultZrOmr);
  // Set after the items are in, so the counter that stands is the one from the file. An absent
  // NextId gives 0.
  profiles.SetNextId(nextId);
}

void ReadCleanupProfiles(XmlNode* node, ImageCleanupProfiles& profiles, const std::wstring& file) {
  int32_t nextId = 0;
  if (!ReadNumber(node, kNextId, nextId)) Refuse(file);
  for (XmlNode* child : Children(node, ImageCleanupProfile::kElementName)) {
    ImageCleanupProfile* profile = ImageCleanupProfile::Create();
    const bool loaded = profile->LoadFromXmlNode(child);
    // The load result is tested first, so the ID and name of a profile that refused its element
    // are not looked up.
    if (!loaded || profiles.ItemExistsById(profile->GetId()) || profiles.ItemExistsByName(profile->GetName())) {
      profile->Release();
      Refuse(file);
    }
    profiles.AppendItem(profile);
    profile->Release();
  }
  profiles.SetNextId(nextId);
}

// Formatters -------------------------------------------------------------------

// Each formatter is made by its type and reads its own element; an unknown
// type, a formatter that refuses its element, a missing or repeated name
// refuse the file.
void ReadFormatters(XmlNode* node, std::vector<FieldFormatter*>& formatters, const std::wstring& file) {
  for (XmlNode* child : Children(node, kFormatter)) {
    FieldFormatter* formatter = CreateFieldFormatter(child->GetPropertyText(L"Type"));
    if (formatter == nullptr) Refuse(file);
    // In the list before it is filled: from here on Staged deletes it, whichever Refuse below
    // throws.
    formatters.push_back(formatter);
    try {
      // A refusal by the formatter itself is turned into the file error, so the caller sees one
      // kind of exception, with the name of the project file.
      formatter->LoadXML(child, Project::kFileVersion, 0);
    } catch (const BaseException&) {
      Refuse(file);
    }
    const std::wstring& name = formatter->GetName();
    if (name.empty()) Refuse(file);
    // The new formatter is already the last entry, so the loop stops one short of it: with three
    // entries it compares the third to the first two.
    for (size_t i = 0; i + 1 < formatters.size(); ++i) {
      if (formatters[i]->GetName() == name) Refuse(file);
    }
  }
}

// Country settings and dictionaries -----------------------------------------

// A setting per GeoID, its rates as fractions in order. A repeated GeoID, a
// number that does not parse, or a tax model or rounding mode this version
// does not know refuse the file.
void ReadCountrySettings(XmlNode* node, std::vector<CountrySetting*>& settings, const std::wstring& file) {
  for (XmlNode* child : Children(node, kCountrySetting)) {
    // Listed at once, so that Staged releases it if one of the checks below refuses the file.
    CountrySetting* setting = detail::AppendCreated(settings, CountrySetting::Create());
    int32_t geoId = 0;
    int32_t taxModel = TM_Rates;
    int32_t roundingMode = RM_Commercial;
    // An absent MaxRoundingError keeps the default of a new setting; TaxModel and RoundingMode
    // fall back to TM_Rates and RM_Commercial.
    double maxRoundingError = setting->GetMaxRoundingError();
    // ReadNumber accepts an absent attribute, so the presence of GeoID needs its own test; without
    // it a setting lacking one would get GeoID 0.
    if (child->GetProperty(L"GeoID") == nullptr || !ReadNumber(child, L"GeoID", geoId) ||
        !ReadNumber(child, L"TaxModel", taxModel) || !ReadNumber(child, L"RoundingMode", roundingMode) ||
        !ReadReal(child, L"MaxRoundingError", maxRoundingError)) {
      Refuse(file);
    }
    // Tested while the values are still plain numbers, before the casts below. An enumerator added
    // beyond TM_NoTax or RM_Truncate needs a wider range here, or files that use it are refused.
    if (taxModel < TM_Rates || taxModel > TM_NoTax || roundingMode < RM_Commercial || roundingMode > RM_Truncate) {
      Refuse(file);
    }
    for (size_t i = 0; i + 1 < settings.size(); ++i) {
      if (settings[i]->GetGeoID() == geoId) Refuse(file);
    }
    setting->SetGeoID(geoId);
    setting->SetTaxModel(static_cast<eTaxModel>(taxModel));
    setting->SetRoundingMode(static_cast<eRoundingMode>(roundingMode));
    setting->SetMaxRoundingError(maxRoundingError);
    for (XmlNode* tax : Children(child, kTax)) {
      double rate = 0.0;
      if (tax->GetProperty(L"Rate") == nullptr || !ReadReal(tax, L"Rate", rate)) Refuse(file);
      // The order in the file becomes the index that GetTax takes. A rate of 19 percent is stored
      // as 0.19.
      setting->AddTax(rate);
    }
  }
}

// A dictionary per name with the name of its index file; a missing or
// repeated name refuses the file. The index itself is opened on first use.
void ReadDictionaries(XmlNode* node, std::vector<Dictionary*>& dictionaries, const std::wstring& file) {
  for (XmlNode* child : Children(node, kDictionary)) {
    Dictionary* dictionary = detail::AppendCreated(dictionaries, Dictionary::Create());
    const std::wstring& name = child->GetPropertyText(kName);
    if (name.empty()) Refuse(file);
    for (size_t i = 0; i + 1 < dictionaries.size(); ++i) {
      if (dictionaries[i]->GetName() == name) Refuse(file);
    }
    dictionary->SetName(name);
    // The path is kept as written, relative or empty. GetRecSearch resolves a relative one against
    // the project folder, which it can do only after Read has set the dictionary's project.
    dictionary->SetIndexFile(child->GetPropertyText(L"IndexFile"));
  }
}

void WriteCountrySettings(Project& project, XmlNode* root) {
  // An empty list writes no element, which reads back as an empty list.
  if (project.GetCountrySettingCount() == 0) return;
  XmlNode* list = root->AddChild(XmlNode::Create(kCountrySettings));
  for (unsigned int i = 0; i < project.GetCountrySettingCount(); ++i) {
    CountrySetting* setting = project.GetCountrySetting(i);
    XmlNode* node = list->AddChild(XmlNode::Create(kCountrySetting));
    node->AddPropertyLong(L"GeoID", setting->GetGeoID());
    node->AddPropertyLong(L"TaxModel", static_cast<int32_t>(setting->GetTaxModel()));
    node->AddPropertyLong(L"RoundingMode", static_cast<int32_t>(setting->GetRoundingMode()));
    node->AddPropertyDouble(L"MaxRoundingError", setting->GetMaxRoundingError());
    for (unsigned int t = 0; t < setting->GetTaxCount(); ++t) {
      node->AddChild(XmlNode::Create(kTax))->AddPropertyDouble(L"Rate", setting->GetTax(t));
    }
  }
}

// The index path goes out as it is stored, so a relative one stays relative and still fits after
// the project folder has moved.
void WriteDictionaries(const std::vector<Dictionary*>& dictionaries, XmlNode* root) {
  if (dictionaries.empty()) return;
  XmlNode* list = root->AddChild(XmlNode::Create(kDictionaries));
  for (Dictionary* dictionary : dictionaries) {
    XmlNode* node = list->AddChild(XmlNode::Create(kDictionary));
    node->AddProperty(kName, dictionary->GetName());
    node->AddProperty(L"IndexFile", dictionary->GetIndexFile());
  }
}

// Classes and locators -------------------------------------------------------

LoadWarning* MissingMethodWarning(const std::wstring& locator, const std::wstring& method) {
  LoadWarning* warning = LoadWarning::Create();
  warning->SetType(WT_Warning);
  warning->SetHeader(locator);
  warning->SetWarningMessage(L"The extraction method " + method + L" of locator " + locator +
                             L" is not registered.");
  return warning;
}

// Creates the locator's method through its registered factory and reads its
// definition stream into it.
void AttachMethod(LocatorDef& locator, Project& project, uint32_t classId, const std::wstring& methodName,
                  Staged& staged, const std::wstring& file) {
  const ExtractionMethodFactory* factory =
      ExtractionMethodFactoryPlatform::GetFactoryPlatform().GetFactoryByName(methodName);
  // An unregistered method doesn't refuse the file. The locator keeps its method name and stored
  // definition, so WriteLocator can write both back, and the project gets a warning.
  if (factory == nullptr) {
    locator.SetLocatorMethod(nullptr, methodName);
    staged.warnings.push_back(MissingMethodWarning(locator.GetName(), methodName));
    return;
  }
  ExtractionMethod* method = factory->CreateExtractionMethod();
  if (method == nullptr) Refuse(file);
  locator.SetLocatorMethod(method, methodName);
  method->Release();  // the definition holds its own reference
  // Project, class and locator are set before Load, so a method can use them while it reads. The
  // project still holds its old content at this point, since the swap comes after the whole tree
  // is read.
  method->SetProject(&project);
  method->SetClassId(classId);
  method->SetLocatorDef(&locator);
  // ReadLocator has to store the decoded definition before it calls this function, since the
  // stream is built from it.
  std::istringstream stream(locator.GetStoredDefinition());
  bool loaded = false;
  try {
    loaded = method->Load(&stream);
  } catch (const BaseException&) {
    loaded = false;
  }
  if (!loaded) Refuse(file);
}

LocatorDef* ReadLocator(XmlNode* node, Project& project, uint32_t classId, Staged& staged,
                        const std::wstring& file) {
  const std::wstring name = node->GetPropertyText(kName);
  if (name.empty()) Refuse(file);
  // Owned here until the end, so each Refuse below deletes the locator; the final release passes
  // it to ReadClass.
  std::unique_ptr<LocatorDef> locator(LocatorDef::Create(name));
  int32_t index = 0;
  int32_t fieldType = LocatorDef::kSimpleFieldType;
  int32_t activePages = LocatorRegions::kAllPages;
  bool derived = false, fireScriptEvent = false, stateLogging = false;
  if (!ReadNumber(node, L"Index", index) || !ReadNumber(node, L"FieldType", fieldType) ||
      !ReadNumber(node, L"ActivePages", activePages) || !ReadFlag(node, L"Derived", derived) ||
      !ReadFlag(node, L"FireScriptEvent", fireScriptEvent) || !ReadFlag(node, L"StateLogging", stateLogging)) {
    Refuse(file);
  }
  // Set only when present, so that an absent name leaves what Create gave the locator.
  if (node->GetProperty(L"DisplayName") != nullptr) locator->SetDisplayName(node->GetPropertyText(L"DisplayName"));
  locator->SetSourceLocator(node->GetPropertyText(L"SourceLocator"));
  locator->SetIndex(index);
  locator->SetFieldType(static_cast<eExtractionFieldType>(fieldType));
  locator->GetLocatorRegions()->SetActivePages(activePages);
  locator->SetDerived(derived);
  locator->SetFireScriptEvent(fireScriptEvent);
  locator->SetStateLogging(stateLogging);
  const std::vector<XmlNode*> subFields = Children(node, kSubField);
  // The count comes first because the names are then set by index.
  locator->SetSubFieldCount(static_cast<unsigned int>(subFields.size()));
  for (size_t i = 0; i < subFields.size(); ++i) {
    locator->SetSubFieldName(static_cast<unsigned int>(i), subFields[i]->GetPropertyText(kName));
  }
  // Called only for its check: more than one Definition element refuses the file, as the lookup
  // below returns a single text.
  OnlyChild(node, kDefinition, file);
  const std::optional<std::string> definition =
      tarn::platform::Base64Decode(tarn::platform::ToUtf8(node->GetSubNodeText(kDefinition)));
  if (!definition) Refuse(file);
  // The bytes are stored whether or not a method follows: AttachMethod reads them from here, and
  // without a method they are what is saved again.
  locator->SetStoredDefinition(*definition);
  locator->SetClassId(classId);
  const std::wstring methodName = node->GetPropertyText(kMethod);
  if (!methodName.empty()) AttachMethod(*locator, project, classId, methodName, staged, file);
  return locator.release();
}

ClassNode* ReadClass(XmlNode* node, Project& project, std::set<uint32_t>& ids, int depth, Staged& staged,
                     const std::wstring& file) {
  // The root class has depth 0, so depth 64 is still read and depth 65 refused. The check comes
  // before the class is created or its children are visited.
  if (depth > kMaxClassDepth) Refuse(file);
  int32_t id = -1;
  if (node->GetProperty(kId) == nullptr || !ReadNumber(node, kId, id) || id < 0) Refuse(file);
  // One set goes through the whole recursion, so an ID has to be unique in the entire tree and not
  // just among siblings.
  if (!ids.insert(static_cast<uint32_t>(id)).second) Refuse(file);
  ClassNode* created = ClassNode::Create(static_cast<uint32_t>(id), node->GetPropertyText(kName), &project);
  struct ReleaseClass {
    void operator()(ClassNode* c) const { c->Release(); }
  };
  // Holds the creation reference until the end. A refusal deeper in the tree unwinds through each
  // level above it and releases the class being built there.
  std::unique_ptr<ClassNode, ReleaseClass> owner(created);
  int32_t pageProfile = -1;
  int32_t requiredSubtree = 0;
  bool showInKeying = true;
  if (!ReadNumber(node, L"PageRecogProfileId", pageProfile) ||
      !ReadNumber(node, L"RequiredSubtreeClsId", requiredSubtree) ||
      !ReadFlag(node, L"ShowInKeyingModules", showInKeying)) {
    Refuse(file);
  }
  created->SetPageRecogProfileId(pageProfile);
  created->SetRequiredSubtreeClsId(static_cast<uint32_t>(requiredSubtree));
  created->SetShowInKeyingModules(showInKeying);
  created->SetScriptCode(node->GetPropertyText(L"ScriptCode"));
  created->SetDefaultTrainingFolder(node->GetPropertyText(L"DefaultTrainingFolder"));
  created->GetClsSettings().SetDefaultView(node->GetPropertyText(L"DefaultView"));
  for (XmlNode* child : Children(node, kLocator)) {
    LocatorDef* locator = ReadLocator(child, project, static_cast<uint32_t>(id), staged, file);
    // Until AddLocator takes it, the locator is a bare pointer, so the refusal of a repeated name
    // has to delete it first.
    if (created->LocatorExists(locator->GetName())) {
      delete locator;
      Refuse(file);
    }
    created->AddLocator(locator);
  }
  for (XmlNode* child : Children(node, kClass)) {
    ClassNode* subClass = ReadClass(child, project, ids, depth + 1, staged, file);
    try {
      // On success the parent takes over the subclass reference, so nothing is released here. When
      // AddChild refuses, the reference is still held here and is dropped before the file is
      // refused.
      created->AddChild(subClass);
    } catch (const BaseException&) {
      subClass->Release();
      Refuse(file);
    }
  }
  return owner.release();
}

// Writing -------------------------------------------------------------------

void WriteLocator(LocatorDef* locator, XmlNode* parent) {
  XmlNode* node = parent->AddChild(XmlNode::Create(kLocator));
  node->AddProperty(kName, locator->GetName());
  node->AddProperty(L"DisplayName", locator->GetDisplayName());
  node->AddProperty(L"SourceLocator", locator->GetSourceLocator());
  node->AddPropertyLong(L"Index", locator->GetIndex());
  node->AddPropertyLong(L"FieldType", static_cast<int32_t>(locator->GetFieldType()));
  node->AddPropertyLong(L"ActivePages", locator->GetLocatorRegions()->GetActivePages());
  node->AddPropertyBool(L"Derived", locator->GetDerived());
  node->AddPropertyBool(L"FireScriptEvent", locator->GetFireScriptEvent());
  node->AddPropertyBool(L"StateLogging", locator->GetStateLogging());
  node->AddProperty(kMethod, locator->GetMethodName());
  for (unsigned int i = 0; i < locator->GetSubFieldCount(); ++i) {
    node->AddChild(XmlNode::Create(kSubField))->AddProperty(kName, locator->GetSubFieldName(i));
  }
  std::string definition = locator->GetStoredDefinition();
  // A live method is the source of the definition: its saved bytes replace the stored ones in the
  // file and in the locator, so writing a project also updates its locators. A locator without a
  // method writes its stored bytes as they were.
  if (ExtractionMethod* method = locator->GetLocatorMethod()) {
    std::ostringstream stream;
    // Comes before the stored definition is replaced, so a failed Save leaves it intact. The
    // exception carries the locator's name in place of a file name.
    if (!method->Save(&stream)) throw FileIOException(ErrorId::kStreamWrite, locator->GetName());
    definition = stream.str();
    locator->SetStoredDefinition(definition);
  }
  // Base64 turns arbitrary bytes into plain text that XML can hold; ReadLocator undoes the two
  // conversions in the opposite order.
  node->AddSubNodeText(kDefinition, tarn::platform::FromUtf8(tarn::platform::Base64Encode(definition)));
}

void WriteClass(ClassNode* node, XmlNode* parent) {
  XmlNode* element = parent->AddChild(XmlNode::Create(kClass));
  element->AddPropertyLong(kId, static_cast<int32_t>(node->GetClassId()));
  element->AddProperty(kName, node->GetName());
  element->AddPropertyLong(L"PageRecogProfileId", node->GetPageRecogProfileId());
  element->AddPropertyLong(L"RequiredSubtreeClsId", static_cast<int32_t>(node->GetRequiredSubtreeClsId()));
  element->AddPropertyBool(L"ShowInKeyingModules", node->GetShowInKeyingModules());
  element->AddProperty(L"ScriptCode", node->GetScriptCode());
  element->AddProperty(L"DefaultTrainingFolder", node->GetDefaultTrainingFolder());
  element->AddProperty(L"DefaultView", node->GetClsSettings().GetDefaultView());
  for (unsigned int i = 0; i < node->GetLocatorCount(); ++i) WriteLocator(node->GetLocatorByIndex(i), element);
  // Recursion nests each subclass inside its parent's element, the shape that ReadClass walks.
  // Locators and subclasses go out in index order.
  for (unsigned int i = 0; i < node->ChildCount(); ++i) WriteClass(node->GetSubClassByIndex(i), element);
}

}  // namespace

// Settings ------------------------------------------------------------------

namespace {
// Ties an attribute name to a pointer to member, so one loop can handle all table settings of one
// type.
template <class T>
struct Setting {
  const wchar_t* name;
  T Project::*member;
};
}  // namespace

// Holds the settings between reading and committing, so a bad attribute is found while the project
// is untouched. The three vectors carry no names: entry i belongs to row i of the matching table.
struct ProjectFile::SettingValues {
  std::vector<bool> flags;
  std::vector<int32_t> numbers;
  std::vector<std::wstring> texts;
  // These start values stand when an attribute is absent. Unlike the table settings, they are not
  // taken from a new project.
  int32_t colorImageTreatment = CIT_Default;
  int32_t tdsMode = TDS_Off;
  int32_t autoNavMode = ANM_Off;
  int32_t colorMethod = ColorConversion::kFixedThreshold;
  int32_t colorThreshold = ColorConversion::kDefaultThreshold;
  int32_t defaultClassId = 0;
  bool valid = true;
};

// Each row pairs an attribute with a Project member. Writing, reading and committing expand the
// same list, so one added row covers all three and their order can't drift apart.
#define TARN_PROJECT_FLAGS(X)                                                                      \
  X(ReadOnly, readOnly_) X(IsInvoiceProject, isInvoiceProject_)                                    \
  X(DisplayClassComboInValidation, displayClassComboInValidation_)                                  \
  X(AllowRotationByOcr, allowRotationByOcr_) X(RotationOnDisk, rotationOnDisk_)                    \
  X(CheckPassword, checkPassword_) X(FolderingEnabled, folderingEnabled_)                          \
  X(HasLayoutView, hasLayoutView_) X(HasTextView, hasTextView_)                                    \
  X(DocReviewAllowForce, docReviewAllowForce_) X(DocReviewAllowCustomKeys, docReviewAllowCustomKeys_) \
  X(DocReviewAllowCustomMenu, docReviewAllowCustomMenu_)                                           \
  X(DocReviewShowConfidence, docReviewShowConfidence_)                                             \
  X(DocReviewAutoNavigation, docReviewAutoNavigation_)                                             \
  X(WebBasedValidationEnabled, webBasedValidationEnabled_)                                         \
  X(WebBasedVerificationEnabled, webBasedVerificationEnabled_)                                     \
  X(WebBasedCorrectionEnabled, webBasedCorrectionEnabled_)                                         \
  X(WebBasedDocumentReviewEnabled, webBasedDocumentReviewEnabled_)                                 \
  X(WebBasedValidationLayoutEnabled, webBasedValidationLayoutEnabled_)                             \
  X(SkipLoadErrors, skipLoadErrors_) X(OLEnabled, olEnabled_) X(OLGenericEnabled, olGenericEnabled_) \
  X(OLSpecificEnabled, olSpecificEnabled_) X(OLSpecificEnabledInServer, olSpecificEnabledInServer_) \
  X(UseTableExtractionInValidation, useTableExtractionInValidation_)

#define TARN_PROJECT_NUMBERS(X)                                                                    \
  X(ScriptExecutionInstance, scriptExecutionInstance_) X(ValidationInstances, validationInstances_) \
  X(FolderValidationInstance, folderValidationInstance_)                                           \
  X(ProjectVersionMajor, projectVersionMajor_) X(ProjectVersionMinor, projectVersionMinor_)        \
  X(OLGeneration, olGeneration_) X(OLMaxDocCount, olMaxDocCount_)

#define TARN_PROJECT_TEXTS(X)                                                                      \
  X(Description, description_) X(ScriptCode, scriptCode_) X(LastTestFolder, lastTestFolder_)      \
  X(LastNewSamplesFolder, lastNewSamplesFolder_) X(OLPath, olPath_) X(OLGroup, olGroup_)           \
  X(ActiveLanguage, activeLanguage_) X(DesignLanguage, designLanguage_)     \
  X(Classifier, classifierName_)

// The attribute name becomes a wide string: X(ReadOnly, readOnly_) turns into {L"ReadOnly",
// &Project::readOnly_}, with a comma for the next row.
#define TARN_SETTING(attribute, member) {L## #attribute, &Project::member},

void ProjectFile::WriteSettings(Project& project, XmlNode* node) {
  static const Setting<bool> flags[] = {TARN_PROJECT_FLAGS(TARN_SETTING)};
  static const Setting<int32_t> numbers[] = {TARN_PROJECT_NUMBERS(TARN_SETTING)};
  static const Setting<std::wstring> texts[] = {TARN_PROJECT_TEXTS(TARN_SETTING)};
  // Each setting is written even when it has its default value, so a later change of a default
  // does not alter how saved files read.
  for (const auto& s : flags) node->AddPropertyBool(s.name, project.*s.member);
  for (const auto& s : numbers) node->AddPropertyLong(s.name, project.*s.member);
  for (const auto& s : texts) node->AddProperty(s.name, project.*s.member);
  node->AddPropertyLong(L"ColorImageTreatment", project.colorImageTreatment_);
  node->AddPropertyLong(L"TDSClassificationMode", project.tdsClassificationMode_);
  node->AddPropertyLong(L"DocReviewAutoNavigationMode", project.docReviewAutoNavMode_);
  node->AddPropertyLong(L"ColorConversionMethod", project.colorConversion_->GetMethod());
  node->AddPropertyLong(L"ColorConversionThreshold", project.colorConversion_->GetThreshold());
  node->AddPropertyLong(L"DefaultClassId", static_cast<int32_t>(project.clsProjectSettings_.GetDefaultClassId()));
}

void ProjectFile::ReadSettings(XmlNode* node, SettingValues& values) {
  // Start from a new project's values, so absent attributes keep them.
  Project* fresh = Project::Create();
  static const Setting<bool> flags[] = {TARN_PROJECT_FLAGS(TARN_SETTING)};
  static const Setting<int32_t> numbers[] = {TARN_PROJECT_NUMBERS(TARN_SETTING)};
  static const Setting<std::wstring> texts[] = {TARN_PROJECT_TEXTS(TARN_SETTING)};
  for (const auto& s : flags) {
    bool value = fresh->*s.member;
    // After the first bad attribute the rest are not read, but a value is still pushed for each
    // row, so the vectors keep the length of the tables. A null node means that there is no
    // Settings element and gives the defaults.
    values.valid = values.valid && (node == nullptr || ReadFlag(node, s.name, value));
    values.flags.push_back(value);
  }
  for (const auto& s : numbers) {
    int32_t value = fresh->*s.member;
    values.valid = values.valid && (node == nullptr || ReadNumber(node, s.name, value));
    values.numbers.push_back(value);
  }
  for (const auto& s : texts) {
    // Text can't fail to parse, so this loop leaves the valid mark alone. An attribute that is
    // present but empty counts as a value and replaces the default.
    values.texts.push_back(node != nullptr && node->GetProperty(s.name) != nullptr
                               ? node->GetPropertyText(s.name)
                               : fresh->*s.member);
  }
  fresh->Release();
  if (node != nullptr) {
    values.valid = values.valid && ReadNumber(node, L"ColorImageTreatment", values.colorImageTreatment) &&
                   ReadNumber(node, L"TDSClassificationMode", values.tdsMode) &&
                   ReadNumber(node, L"DocReviewAutoNavigationMode", values.autoNavMode) &&
                   ReadNumber(node, L"ColorConversionMethod", values.colorMethod) &&
                   ReadNumber(node, L"ColorConversionThreshold", values.colorThreshold) &&
                   ReadNumber(node, L"DefaultClassId", values.defaultClassId);
  }
}

// Expects the values that ReadSettings filled: row i of each table takes entry i of its vector, so
// both need the same length and order.
void ProjectFile::CommitSettings(Project& project, const SettingValues& values) {
  static const Setting<bool> flags[] = {TARN_PROJECT_FLAGS(TARN_SETTING)};
  static const Setting<int32_t> numbers[] = {TARN_PROJECT_NUMBERS(TARN_SETTING)};
  static const Setting<std::wstring> texts[] = {TARN_PROJECT_TEXTS(TARN_SETTING)};
  for (size_t i = 0; i < std::size(flags); ++i) project.*flags[i].member = values.flags[i];
  for (size_t i = 0; i < std::size(numbers); ++i) project.*numbers[i].member = values.numbers[i];
  for (size_t i = 0; i < std::size(texts); ++i) project.*texts[i].member = values.texts[i];
  project.colorImageTreatment_ = static_cast<eColorImageTreatment>(values.colorImageTreatment);
  project.tdsClassificationMode_ = static_cast<eTDSClassificationMode>(values.tdsMode);
  project.docReviewAutoNavMode_ = static_cast<eAutoNavMode>(values.autoNavMode);
  project.colorConversion_->SetMethod(values.colorMethod);
  project.colorConversion_->SetThreshold(values.colorThreshold);
  project.clsProjectSettings_.SetDefaultClassId(static_cast<uint32_t>(values.defaultClassId));
}

#undef TARN_SETTING
#undef TARN_PROJECT_TEXTS
#undef TARN_PROJECT_NUMBERS
#undef TARN_PROJECT_FLAGS

// Paths, reading and writing --------------------------------------------------

std::wstring ProjectFile::FilePath(const std::wstring& path) {
  const size_t cut = path.find_last_of(L"\\/");
  // Only the part after the last separator decides. "C:\Work\Main.XML" is returned as it is,
  // "C:\Work" gets a separator and the project file name, and a path ending in a separator counts
  // as a folder, even one named "old.xml".
  const std::wstring last = cut == std::wstring::npos ? path : path.substr(cut + 1);
  // More than four characters are required, so a bare ".xml" is taken as a folder name. Lowering
  // the case makes ".XML" count as well.
  if (last.size() > 4) {
    std::wstring extension = last.substr(last.size() - 4);
    for (wchar_t& c : extension) c = static_cast<wchar_t>(std::towlower(c));
    if (extension == L".xml") return path;
  }
  // An empty path has no last character to look at below, and adding a separator would point to
  // the root; the bare file name is relative to the current folder.
  if (path.empty()) return Project::kProjectFileName;
  const wchar_t tail = path.back();
  return (tail == L'\\' || tail == L'/') ? path + Project::kProjectFileName
                                         : path + L"\\" + Project::kProjectFileName;
}

std::wstring ProjectFile::FolderOf(const std::wstring& file) {
  const size_t cut = file.find_last_of(L"\\/");
  // "C:\Work\Main.xml" gives "C:\Work" without the separator; a bare file name gives an empty
  // folder.
  return cut == std::wstring::npos ? std::wstring() : file.substr(0, cut);
}

void ProjectFile::Read(Project& project, const std::string& bytes, const std::wstring& file) {
  NodeRef root(detail::BytesToNode(bytes));
  if (!root || root->GetName() != kRoot) Refuse(file);
  int32_t version = 0;
  // An absent Version leaves 0 and is refused as well, as is a file with a higher number than
  // kFileVersion.
  if (!ReadNumber(root.get(), kVersion, version) || version < 1 || version > Project::kFileVersion) {
    Refuse(file);
  }
  SettingValues settings;
  ReadSettings(OnlyChild(root.get(), kSettings, file), settings);
  if (!settings.valid) Refuse(file);

  Staged staged;
  if (XmlNode* node = OnlyChild(root.get(), kRecogProfiles, file)) {
    ReadRecogProfiles(node, *staged.recogProfiles, file);
  }
  if (XmlNode* node = OnlyChild(root.get(), kCleanupProfiles, file)) {
    ReadCleanupProfiles(node, *staged.cleanupProfiles, file);
  }
  if (XmlNode* node = OnlyChild(root.get(), kFormatters, file)) {
    ReadFormatters(node, staged.formatters, file);
  }
  if (XmlNode* node = OnlyChild(root.get(), kCountrySettings, file)) {
    ReadCountrySettings(node, staged.countrySettings, file);
  }
  if (XmlNode* node = OnlyChild(root.get(), kDictionaries, file)) {
    ReadDictionaries(node, staged.dictionaries, file);
  }
  if (XmlNode* node = OnlyChild(root.get(), kClass, file)) {
    std::set<uint32_t> ids;
    staged.root = ReadClass(node, project, ids, 0, staged, file);
  }

  // Accepted: swap the new content in.
  project.Clear();
  CommitSettings(project, settings);
  std::swap(project.recogProfiles_, staged.recogProfiles);
  std::swap(project.imageCleanupProfiles_, staged.cleanupProfiles);
  project.SetRootClass(staged.root);
  // The project now has the root's reference; clearing the pointer keeps the destructor of Staged
  // from releasing the tree a second time.
  staged.root = nullptr;
  project.loadWarnings_.swap(staged.warnings);
  // Formatters and dictionaries get their project only now, once the file is accepted;
  // dictionaries need it to find a relative index file.
  for (FieldFormatter* formatter : staged.formatters) formatter->SetProject(&project);
  project.formatters_.swap(staged.formatters);
  for (Dictionary* dictionary : staged.dictionaries) dictionary->SetProject(&project);
  project.dictionaries_.swap(staged.dictionaries);
  project.countrySettings_.swap(staged.countrySettings);
}

std::string ProjectFile::Write(Project& project) {
  NodeRef root(XmlNode::Create(kRoot));
  root->AddPropertyLong(kVersion, Project::kFileVersion);
  WriteSettings(project, root->AddChild(XmlNode::Create(kSettings)));

  RecogProfiles* recog = project.recogProfiles_;
  // The element is written even without profiles, since it also carries the default IDs and the
  // next ID.
  XmlNode* recogNode = root->AddChild(XmlNode::Create(kRecogProfiles));
  recogNode->AddPropertyLong(L"DefaultPr", recog->GetDefaultProfileIdPr());
  recogNode->AddPropertyLong(L"DefaultZrOcr", recog->GetDefaultProfileIdZrOcr());
  recogNode->AddPropertyLong(L"DefaultZrOmr", recog->GetDefaultProfileIdZrOmr());
  recogNode->AddPropertyLong(kNextId, recog->GetNextId(false));
  for (unsigned int i = 0; i < recog->GetCount(); ++i) {
    recogNode->AddChild(recog->GetItem(static_cast<int32_t>(i))->SaveToXmlNode(false));
  }

  ImageCleanupProfiles* cleanup = project.imageCleanupProfiles_;
  XmlNode* cleanupNode = root->AddChild(XmlNode::Create(kCleanupProfiles));
  cleanupNode->AddPropertyLong(kNextId, cleanup->GetNextId(false));
  for (unsigned int i = 0; i < cleanup->GetCount(); ++i) {
    cleanupNode->AddChild(cleanup->GetItem(static_cast<int32_t>(i))->SaveToXmlNode());
  }

  // Unlike the profile elements, this one has no attributes of its own, so an empty list can leave
  // it out.
  if (!project.formatters_.empty()) {
    XmlNode* formattersNode = root->AddChild(XmlNode::Create(kFormatters));
    for (FieldFormatter* formatter : project.formatters_) formattersNode->AddChild(formatter->SaveXML(kFormatter));
  }

  WriteCountrySettings(project, root.get());
  WriteDictionaries(project.dictionaries_, root.get());
  // A project without a root class writes no Class element and reads back with a null root. Read
  // finds the sections by name, so their order in the file is free.
  if (project.root_ != nullptr) WriteClass(project.root_, root.get());
  return detail::NodeToBytes(root.get());
}

}  // namespace Tarn
