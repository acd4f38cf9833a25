// Project: the host's description of a document-capture job: the tree of
// document classes with their locators, the recognition and image-cleanup
// profiles, and the project-wide settings. Extraction methods read it
// through these accessors and the lookups by id.
//
// Reference counted: Create returns one reference; the last Release
// destroys the project with its class tree and profile lists.
//
// Project folder. Save(path) and Load(path) take the path of the project
// file or of the project folder, in which case the file is "Project.xml"
// inside it; GetProjectPath() is then the folder (without a trailing
// separator). The file is UTF-8 XML of this form (attributes not given
// take the defaults of a new project):
//
//   <TarnProject Version="1">
//     <Settings Description="..." ReadOnly="0" IsInvoiceProject="0" ColorImageTreatment="0"
//               ColorConversionMethod="0" ColorConversionThreshold="128" DefaultClassId="0"
//               ... one attribute per project setting that has accessors .../>
//     <RecogProfiles DefaultPr="-1" DefaultZrOcr="-1" DefaultZrOmr="-1" NextId="n">
//       <RecogProfile ClassName="..." Type="2" Id="3" Name="..." .../>  (the profile's own XML)
//     </RecogProfiles>
//     <ImageCleanupProfiles NextId="n">
//       <ImageCleanupProfile Id="1" Name="...">
//         <Method Name="factory" Enabled="1" Tag="0"><Settings .../></Method>
//       </ImageCleanupProfile>
//     </ImageCleanupProfiles>
//     <Formatters>                                  (only when there are formatters)
//       <Formatter Name="..." Type="TextFormatter" .../>  (the formatter's own XML)
//     </Formatters>
//     <CountrySettings>                             (only when there are settings)
//       <CountrySetting GeoID="94" TaxModel="0" RoundingMode="0" MaxRoundingError="0.02">
//         <Tax Rate="0.19"/>...                     (rates as fractions, in order)
//       </CountrySetting>
//     </CountrySettings>
//     <Dictionaries>                                (only when there are dictionaries)
//       <Dictionary Name="..." IndexFile="..."/>    (index relative to the folder or absolute)
//     </Dictionaries>
//     <Class Id="0" Name="Root" PageRecogProfileId="-1" RequiredSubtreeClsId="0"
//            ShowInKeyingModules="1" ScriptCode="..." DefaultTrainingFolder="..." DefaultView="...">
//       <Locator Name="..." DisplayName="..." SourceLocator="..." Index="0" Derived="0"
//                FireScriptEvent="0" StateLogging="0" FieldType="1" ActivePages="-1"
//                Method="factory name">
//         <SubField Name="..."/>...
//         <Definition>base64 of the method's Save stream</Definition>
//       </Locator>
//       <Class Id="1" Name="...">...</Class>
//     </Class>
//   </TarnProject>
//
// Load answers false when the file cannot be read. It checks what it
// reads: a file that is not well-formed, has another root element or a
// newer version, a number or flag that does not parse, a class id that
// occurs twice or is missing, a GeoID or dictionary name that occurs twice,
// a tax model or rounding mode out of range, two sub-classes or locators of
// one name, a class tree deeper than 64 levels, a profile of a class that no registered
// factory knows or that repeats an id or name, a definition that is not
// Base64 or that its method refuses throws FileIOException 2004 naming the
// file, and the project stays as it was (the new content is built apart and
// swapped in only when the whole file was accepted). A locator whose method
// factory is not registered is kept without a method, with its stored
// definition, and noted as a LoadWarning. Class and locator names never
// become file names. Loading or saving does not change RecogCache's open
// project.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tarn/ClsSettings.h"
#include "tarn/DatabaseChangeCallback.h"
#include "tarn/Representation.h"
#include "tarn/XDocReclassifyCallback.h"
#include "tarn/XmlSaxCallback.h"
#include "tarn/platform/Export.h"

namespace Tarn {

class ClassNode;
class ColorConversion;
class RecogProfiles;
class ImageCleanupProfiles;
class StringResources;
class MainMenus;
class LoadWarning;
class FieldFormatter;
class DocumentNode;
class Cache;
class Classifier;
class XDocument;
class CountrySetting;
class Dictionary;

enum eColorImageTreatment : int32_t {
  CIT_Default = 0,
  CIT_KeepColor = 1,
  CIT_Bitonal = 2,
};

enum eScriptExecutionMode : int32_t {
  SEM_Default = 0,
};

enum eTDSClassificationMode : int32_t {
  TDS_Off = 0,
  TDS_On = 1,
};

enum eAutoNavMode : int32_t {
  ANM_Off = 0,
  ANM_Next = 1,
};

class TARN_EXPORT Project : public XDocReclassifyCallback,
                            public DatabaseChangeCallback,
                            public XmlSaxCallback {
 public:
  static constexpr const wchar_t* kProjectFileName = L"Project.xml";
  static constexpr int32_t kFileVersion = 1;
  // Software version that every project reports.
  static constexpr int32_t kSoftwareVersion = 5;

  static Project* Create();

  Project(const Project& other) = delete;
  Project& operator=(const Project& other) = delete;

  unsigned int OnReclassify(const std::wstring className) override;
  void DatabaseChanged(const std::wstring databaseName) override;
  // The element events are not used: the host reads the project file as a
  // tree (see Project).
  void OnStartElement(XmlSaxParser* parser, const unsigned char* name,
                      const unsigned char** attributes) override;
  void OnEndElement(XmlSaxParser* parser, const unsigned char* name) override;
  virtual int32_t AddRefCount();
  virtual int32_t Release();

  // Loading, saving and clearing (see the file header for the form).
  bool Load(const std::wstring& path);
  void Save(const std::wstring& path);
  void Clear();

  // The class of that id in the tree, or null.
  ClassNode* GetClassByID(uint32_t classId);
  ClassNode* GetRootClass() { return root_; }
  // Takes over the caller's reference; the previous tree is released.
  void SetRootClass(ClassNode* root);
  const std::wstring GetProjectPath() { return projectPath_; }
  void SetProjectPath(const std::wstring& folder) { projectPath_ = folder; }
  ColorConversion* GetColorConversion() { return colorConversion_; }
  // Warnings of the last Load, in the order they were found.
  unsigned int GetLoadWarningCount() { return static_cast<unsigned int>(loadWarnings_.size()); }
  LoadWarning* GetLoadWarning(unsigned int index);

  std::wstring& GetScriptCodeRef() { return scriptCode_; }
  RecogProfiles* GetRecogProfiles() { return recogProfiles_; }
  ImageCleanupProfiles* GetImageCleanupProfiles() { return imageCleanupProfiles_; }
  int32_t GetOCRErrorCount() { return static_cast<int32_t>(ocrErrorCount_); }
  StringResources* GetStringResources() { return stringResources_; }
  MainMenus* GetDocReviewMainMenus() { return docReviewMainMenus_; }
  eColorImageTreatment GetColorImageTreatment() { return colorImageTreatment_; }
  void SetColorImageTreatment(eColorImageTreatment value) { colorImageTreatment_ = value; }
  eScriptExecutionMode GetScriptExecutionMode() { return scriptExecutionMode_; }
  eTDSClassificationMode GetTDSClassificationMode() { return tdsClassificationMode_; }
  void SetTDSClassificationMode(eTDSClassificationMode value) { tdsClassificationMode_ = value; }
  eAutoNavMode GetDocReviewAutoNavigationMode() { return docReviewAutoNavMode_; }
  void SetDocReviewAutoNavigationMode(eAutoNavMode value) { docReviewAutoNavMode_ = value; }
  int32_t GetScriptExecutionInstance() { return scriptExecutionInstance_; }
  void SetScriptExecutionInstance(int32_t value) { scriptExecutionInstance_ = value; }
  bool GetCheckPassword() { return checkPassword_; }
  void SetCheckPassword(bool value) { checkPassword_ = value; }
  bool GetWritePasswordEntered() { return writePasswordEntered_; }
  bool GetReadOnly() { return readOnly_; }
  void SetReadOnly(bool value) { readOnly_ = value; }
  bool GetIsInvoiceProject() { return isInvoiceProject_; }
  void SetIsInvoiceProject(bool value) { isInvoiceProject_ = value; }
  bool GetDisplayClassComboInValidation() { return displayClassComboInValidation_; }
  void SetDisplayClassComboInValidation(bool value) { displayClassComboInValidation_ = value; }
  std::wstring GetDescription() { return description_; }
  void SetDescription(const std::wstring& text) { description_ = text; }
  const std::wstring& GetLastTestFolder() { return lastTestFolder_; }
  void SetLastTestFolder(const std::wstring& folder) { lastTestFolder_ = folder; }
  const std::wstring& GetLastNewSamplesFolder() { return lastNewSamplesFolder_; }
  void SetLastNewSamplesFolder(const std::wstring& folder) { lastNewSamplesFolder_ = folder; }
  bool GetAllowRotationByOcr() { return allowRotationByOcr_; }
  void SetAllowRotationByOcr(bool value) { allowRotationByOcr_ = value; }
  bool GetRotationOnDisk() { return rotationOnDisk_; }
  void SetRotationOnDisk(bool value) { rotationOnDisk_ = value; }
  bool GetFolderingEnabled() { return folderingEnabled_; }
  bool GetHasLayoutView() { return hasLayoutView_; }
  bool GetHasTextView() { return hasTextView_; }
  bool GetDocReviewAllowForce() { return docReviewAllowForce_; }
  void SetDocReviewAllowForce(bool value) { docReviewAllowForce_ = value; }
  bool GetDocReviewAllowCustomKeys() { return docReviewAllowCustomKeys_; }
  void SetDocReviewAllowCustomKeys(bool value) { docReviewAllowCustomKeys_ = value; }
  bool GetDocReviewAllowCustomMenu() { return docReviewAllowCustomMenu_; }
  void SetDocReviewAllowCustomMenu(bool value) { docReviewAllowCustomMenu_ = value; }
  bool GetDocReviewShowConfidence() { return docReviewShowConfidence_; }
  void SetDocReviewShowConfidence(bool value) { docReviewShowConfidence_ = value; }
  bool GetDocReviewAutoNavigation() { return docReviewAutoNavigation_; }
  void SetDocReviewAutoNavigation(bool value) { docReviewAutoNavigation_ = value; }
  bool GetWebBasedValidationEnabled() { return webBasedValidationEnabled_; }
  void SetWebBasedValidationEnabled(bool value) { webBasedValidationEnabled_ = value; }
  bool GetWebBasedVerificationEnabled() { return webBasedVerificationEnabled_; }
  void SetWebBasedVerificationEnabled(bool value) { webBasedVerificationEnabled_ = value; }
  bool GetWebBasedCorrectionEnabled() { return webBasedCorrectionEnabled_; }
  void SetWebBasedCorrectionEnabled(bool value) { webBasedCorrectionEnabled_ = value; }
  bool GetWebBasedDocumentReviewEnabled() { return webBasedDocumentReviewEnabled_; }
  void SetWebBasedDocumentReviewEnabled(bool value) { webBasedDocumentReviewEnabled_ = value; }
  bool GetWebBasedValidationLayoutEnabled() { return webBasedValidationLayoutEnabled_; }
  void SetWebBasedValidationLayoutEnabled(bool value) { webBasedValidationLayoutEnabled_ = value; }
  bool GetSkipLoadErrors() { return skipLoadErrors_; }
  void SetSkipLoadErrors(bool value) { skipLoadErrors_ = value; }
  bool GetHasWritePassword() { return writePasswordCode_ != 0; }
  bool GetHasReadPassword() { return readPasswordCode_ != 0; }
  int32_t GetValidationInstances() { return validationInstances_; }
  int32_t GetFolderValidationInstance() { return folderValidationInstance_; }
  void SetFolderValidationInstance(int32_t value) { folderValidationInstance_ = value; }
  int32_t GetProjectVersionMajor() { return projectVersionMajor_; }
  int32_t GetProjectVersionMinor() { return projectVersionMinor_; }
  bool GetOLEnabled() { return olEnabled_; }
  void SetOLEnabled(bool value) { olEnabled_ = value; }
  bool GetOLGenericEnabled() { return olGenericEnabled_; }
  void SetOLGenericEnabled(bool value) { olGenericEnabled_ = value; }
  bool GetOLSpecificEnabled() { return olSpecificEnabled_; }
  void SetOLSpecificEnabled(bool value) { olSpecificEnabled_ = value; }
  bool GetOLSpecificEnabledInServer() { return olSpecificEnabledInServer_; }
  void SetOLSpecificEnabledInServer(bool value) { olSpecificEnabledInServer_ = value; }
  const std::wstring& GetOLPath() { return olPath_; }
  void SetOLPath(const std::wstring& path) { olPath_ = path; }
  const std::wstring& GetOLGroup() { return olGroup_; }
  void SetOLGroup(const std::wstring& group) { olGroup_ = group; }
  int32_t GetOLGeneration() { return olGeneration_; }
  void SetOLGeneration(int32_t value) { olGeneration_ = value; }
  int32_t GetOLMaxDocCount() { return olMaxDocCount_; }
  void SetOLMaxDocCount(int32_t value) { olMaxDocCount_ = value; }
  const std::wstring& GetActiveLanguage() { return activeLanguage_; }
  const std::wstring& GetDesignLanguage() { return designLanguage_; }
  bool GetUseTableExtractionInValidation() { return useTableExtractionInValidation_; }
  void SetUseTableExtractionInValidation(bool value) { useTableExtractionInValidation_ = value; }
  ClsProjectSettings& GetClsProjectSettings() { return clsProjectSettings_; }

  // Field formatters, kept by name (compared exactly) and stored in the
  // project file as <Formatters><Formatter Name="..." Type="..." .../>, the
  // formatter's own SaveXML element. AddFormatter takes over the formatter
  // and sets its project; it refuses a formatter without a name or with a
  // name already used (answering false, the caller keeps it). GetFormatter
  // answers null for an unknown name.
  bool FormatterExists(const std::wstring& name);
  FieldFormatter* GetFormatter(const std::wstring& name);
  bool AddFormatter(FieldFormatter* formatter);
  void RemoveFormatter(const std::wstring& name);
  unsigned int GetFormatterCount() { return static_cast<unsigned int>(formatters_.size()); }
  FieldFormatter* GetFormatterByIndex(unsigned int index);
  // Content classification (see ProjectClassify.cpp): the classifier named
  // here ("Classifier" in the project file, "TextClassifier" by default)
  // comes from ClsFactoryPlatform; its model is "<name>.dat" in the project
  // folder, loaded on first use and dropped by Clear and Load.
  const std::wstring& GetClassifierName() { return classifierName_; }
  void SetClassifierName(const std::wstring& name);
  // Classifies the node (its tree with batch) with the project's
  // classifier; each document gets its result under GetClsResultRepTag().
  void Classify(DocumentNode* node, Cache* cache, bool batch);
  // Classifies the text of the document's pages: sets the document's
  // classification result and, when the best class is a class of the
  // project with at least the minimum content confidence, its extraction
  // class (that item becomes the final class of the result).
  void Classify(XDocument* document);
  RepTag GetClsResultRepTag();

  // Dictionaries, kept by name (compared exactly). AddDictionary takes over
  // the caller's reference and sets the dictionary's project; it refuses a
  // dictionary without a name or with a name already used (false, the
  // caller keeps it). GetDictionary answers null for an unknown name.
  Dictionary* GetDictionary(const std::wstring& name);
  bool AddDictionary(Dictionary* dictionary);
  // Country settings in the order they were added. AddCountrySetting adds
  // the project's own reference (the caller keeps its reference) and
  // refuses a setting whose GeoID is already used with
  // CountrySettingException 1. GetCountrySetting throws OutOfBoundsException
  // 8 outside the list; GetCountrySettingByGeoID answers null for an unknown
  // id. GetNextDummyCountrySettingID gives an id that no setting uses and no
  // country has: the first free one counting down from -1.
  unsigned int GetCountrySettingCount() const { return static_cast<unsigned int>(countrySettings_.size()); }
  CountrySetting* GetCountrySetting(unsigned int index);
  CountrySetting* GetCountrySettingByGeoID(int32_t geoId);
  bool CountrySettingExists(int32_t geoId);
  void AddCountrySetting(CountrySetting* setting);
  int32_t GetNextDummyCountrySettingID();
  int32_t GetSoftwareVersionMajor() { return kSoftwareVersion; }
  int32_t GetSoftwareVersionMinor() { return kSoftwareVersion; }

  // For the host's own set-up of the password state.
  void SetPasswordCodes(uint32_t readCode, uint32_t writeCode) {
    readPasswordCode_ = readCode;
    writePasswordCode_ = writeCode;
  }

 protected:
  Project();
  virtual ~Project();

 private:
  friend class ProjectFile;
  void ClearLoadWarnings();
  void ClearFormatters();
  void ClearCountrySettingsAndDictionaries();

  std::wstring scriptCode_;
  ClsProjectSettings clsProjectSettings_;
  RecogProfiles* recogProfiles_ = nullptr;
  ImageCleanupProfiles* imageCleanupProfiles_ = nullptr;
  uint32_t ocrErrorCount_ = 0;
  StringResources* stringResources_ = nullptr;
  MainMenus* docReviewMainMenus_ = nullptr;
  eColorImageTreatment colorImageTreatment_ = CIT_Default;
  eScriptExecutionMode scriptExecutionMode_ = SEM_Default;
  eTDSClassificationMode tdsClassificationMode_ = TDS_Off;
  eAutoNavMode docReviewAutoNavMode_ = ANM_Off;
  int32_t scriptExecutionInstance_ = 0;
  bool checkPassword_ = false;
  bool writePasswordEntered_ = false;
  bool readOnly_ = false;
  bool isInvoiceProject_ = false;
  bool displayClassComboInValidation_ = false;
  std::wstring description_;
  std::wstring lastTestFolder_;
  std::wstring lastNewSamplesFolder_;
  bool allowRotationByOcr_ = false;
  bool rotationOnDisk_ = false;
  bool folderingEnabled_ = false;
  bool hasLayoutView_ = false;
  bool hasTextView_ = false;
  bool docReviewAllowForce_ = false;
  bool docReviewAllowCustomKeys_ = false;
  bool docReviewAllowCustomMenu_ = false;
  bool docReviewShowConfidence_ = false;
  bool docReviewAutoNavigation_ = false;
  bool webBasedValidationEnabled_ = false;
  bool webBasedVerificationEnabled_ = false;
  bool webBasedCorrectionEnabled_ = false;
  bool webBasedDocumentReviewEnabled_ = false;
  bool webBasedValidationLayoutEnabled_ = false;
  bool skipLoadErrors_ = false;
  uint32_t writePasswordCode_ = 0;
  uint32_t readPasswordCode_ = 0;
  int32_t validationInstances_ = 1;
  int32_t folderValidationInstance_ = 0;
  int32_t projectVersionMajor_ = kSoftwareVersion;
  int32_t projectVersionMinor_ = 0;
  bool olEnabled_ = false;
  bool olGenericEnabled_ = false;
  bool olSpecificEnabled_ = false;
  bool olSpecificEnabledInServer_ = false;
  std::wstring olPath_;
  std::wstring olGroup_;
  int32_t olGeneration_ = 0;
  int32_t olMaxDocCount_ = 0;
  std::wstring activeLanguage_;
  std::wstring designLanguage_;
  bool useTableExtractionInValidation_ = false;

  // Host state.
  int32_t refCount_ = 0;
  ClassNode* root_ = nullptr;
  std::wstring projectPath_;
  ColorConversion* colorConversion_ = nullptr;
  std::vector<LoadWarning*> loadWarnings_;
  std::vector<FieldFormatter*> formatters_;
  std::wstring classifierName_ = L"TextClassifier";
  Classifier* classifier_ = nullptr;  // one reference, loaded on first use
  void UnloadClassifier();
  Classifier* GetClassifier();
  std::vector<CountrySetting*> countrySettings_;
  std::vector<Dictionary*> dictionaries_;
};

}  // namespace Tarn
