// AdvZoneLoc: the advanced zone locator, the extraction method "AdvZone".
//
// Its definition is the model of AdvZoneLocModel.h (zones in millimetres on
// the class's reference sample, sub-fields, mappings, manual anchors) and
// the registration settings below, kept by the host as a versioned stream
// inside the project.
//
// Definition stream (StreamHelper primitives), written by Save as version
// 109: version, Guid, the registration settings
// (AdvZoneLocRegistrationSettings.h, which also holds their older layouts),
// then the zone, sub-field, mapping, anchor zone and anchor mapping lists.
// LoadInternal reads versions 100 to 109 (100-102 store the settings before
// the Guid, and 100 has no Guid; 106 adds the anchor lists); a version above
// 109 is read with the 109 layout. Versions 1 to 3
// are the predecessor's and are converted only on import; a plain Load of
// any version below 100 is refused with LocatorException 300 (such a stream
// would otherwise be read with the 100-102 layout and yield garbage). A list
// or record newer than this reader: LocatorException 305 "Advanced Zone
// Locator"; a stream that ends early or holds a forged string: StreamHelper's
// FileIOException 2004. An imported definition keeps the locator's own Guid.
//
// Export writes the definition stream followed by the recognition profiles
// and image cleanup profiles the zones use, and copies the class's sample
// folder into FOLDER\Samples; Import reads such a stream (or a legacy one),
// merges the profiles into the project (an equal profile is reused, compared
// apart from its id and name; a zone's local cleanup profile is always
// imported and named "__LOCAL_PROFILE_<Guid>_<id>"), rewrites the zones'
// profile ids and copies FOLDER\Samples into the class's sample folder.
// When the stream is refused, Import puts the locator's definition and the
// project's profile lists back as they were before it rethrows.
//
// The class path (the names of the locator's class and its parents below
// the root, "\Parent\Class") names the reference sample
// "<project>\Samples<class path>\Sample0.xdc". A class name that is empty,
// "." or "..", or holds a path separator, a drive colon or a control
// character never becomes part of a path: the reference lookup then finds
// nothing and Export and Import refuse the sample copy with FileIOException
// 2002.
//
// Locating (the state of one run is an AdvZoneLocRun, AdvZoneLocRun.h;
// what outlives a run stays here): every run loads the reference sample, searches the manual
// anchors of the definition on the document (the host's finders,
// tarn/Finders.h) and merges the anchors mapped to each zone into the
// zone's anchoring result, then builds per page (on first use) the form
// definition and automatic registration and one match result, places each
// zone (a placement stored in the document, the manual anchors, the
// registration with an optional local re-match, or the defined position)
// and prepares its image: form preprocessing, a cut-out with the border-fit
// margins, cleanup, border fit, blank-out, clamping to the page and turning
// (AdvZoneLocPrepare.cpp). The zone is then read through the host's zone
// recognition with its profile, or from the document's "PDFTEXT"
// representation, and the result fills the mapped sub-fields (best or
// appended, AdvZoneLocResults.cpp); the run checks the local re-matches,
// invalidates the sub-fields of zones whose anchors failed, and closes the
// result field's one alternative with one registration-confidence sub-field
// per page slot. The anchors found are recorded in the document's
// "AdvZoneLoc" representation (AdvZoneLocAnchors.cpp).
// Mended on the way: the cut-out is clamped to the page on every side (a
// zone wholly outside the page gets size 0 and no image); the public match
// lookup for page -1 uses the last table slot; the per-page tables are
// released (and their entries reset) also when a load or a match throws;
// a blank-out region of a zone defined 0 wide or high is not scaled (and
// not erased); a Rotation outside 0-3 reports the placed size as the image
// size; every blob anchor reads the reference page it names (one source
// image per page, not the first one loaded); a zone anchoring result
// without a region has confidence 0.0; the run's references (the
// representation, the alternative, the sub-fields of the map, the
// per-anchor results) are released on every way out; a document without
// the locator's result field gives LocatorException 1; a later test result
// replaces (and releases) the earlier one; the PDF text character is placed
// relative to the zone and not moved like the padded OCR characters; a PDF
// zone whose words are all blanked out reports confidence 0.0; member images
// are copied into a group image clipped to it.
// Cache image types: 0 the page image, 1 the zone image before it is
// turned, 2 the final zone image.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

#include "tarn/AdvZoneLocLists.h"
#include "tarn/AdvZoneLocRegistrationSettings.h"
#include "tarn/AutoRegistration.h"
#include "tarn/ExtractionMethod.h"
#include "tarn/platform/Export.h"

struct GUID;

namespace Tarn {

class ZoneRecognizing;
class FormDef;
class AutoRegistration;
class MatchResult;
class COMRProcessing;
class Image;
class LinePatternFinder;
class SolidBlackBoxFinder;
class BlobFinder;
class TextFinder;
class XDocument;
class XDocRepresentation;
class XDocZone;
class CDocument;
class AdvZoneLocZone;
class XDocSubField;
class XDocChars;
class XDocField;
class XDocFieldAlternative;
class AdvZoneLocAnchorZone;
class RecogProfile;
class AdvZoneLocRun;
struct PreparedZone;

// A zone's placed rectangle in pixels of a document page.

// Options of the definition editor's test runs (0 in a normal run).
using TestOptions = uint32_t;
inline constexpr TestOptions kTestRun = 1;
inline constexpr TestOptions kTestKeepImages = 2;
inline constexpr TestOptions kTestFormPreprocessing = 4;
inline constexpr TestOptions kTestCleanup = 8;
inline constexpr TestOptions kTestBorderFit = 16;
inline constexpr TestOptions kTestBlankOut = 32;

class TARN_EXPORT AdvZoneLoc : public ExtractionMethod {
 public:
  static constexpr int32_t kStreamVersion = 109;

  // A new locator with one reference for the caller; BaseException 5 when
  // there is no memory.
  static AdvZoneLoc* Create();

  // Copies share the five lists, each holding a reference of its own; the
  // run-time state (caches, drivers, anchoring results) starts empty.
  AdvZoneLoc(const AdvZoneLoc& other);
  AdvZoneLoc& operator=(const AdvZoneLoc& other);

  // ExtractionMethod.
  const std::wstring& GetName() override;
  const std::wstring& GetDisplayName() override;
  const std::wstring& GetDescription() override;
  eExtractionFieldType GetRequiredFieldType() override;
  void SetupLocatorDef(LocatorDef* locatorDef) override;
  void Locate(XDocument* document, LocatorDef* locatorDef) override;
  bool CanLocate() override { return true; }
  bool CanExtract() override { return false; }
  // Writes the definition (version 109). A stream that fails passes on
  // StreamHelper's FileIOException 2001.
  bool Save(std::ostream* stream) override;
  bool Load(std::istream* stream) override;
  bool NeedsOCR() override { return false; }
  bool SupportsColor() override { return false; }
  bool Export(std::ostream* stream, const std::wstring& folder) override;
  bool Import(std::istream* stream, const std::wstring& folder) override;
  bool SupportTraining(int32_t) override { return false; }
  bool SupportCharacterInfo() override { return true; }
  void StartTraining(bool) override {}
  void TrainDocument(XDocument*, uint32_t) override {}
  void StopTraining() override {}
  // 103 without a reference sample, 115 with the names of the invalid
  // anchor zones, else the locator definition's sub-field check. The level
  // is never written.
  bool ValidateDefinition(std::wstring& message, eWarningType& level) override;
  // Marks the regions' pages only when OCR registration (RegModes bit 4) is on.
  void MarkPages(CDocument* document, LocatorRegions* regions) override;
  // 11 (is a recognition profile used) and 16 (is a cleanup profile used)
  // take the profile id as a decimal number in `first`; an argument that is
  // not one answers false. Other commands: the base answer.
  bool Command(eCommandName command, const std::wstring& first, const std::wstring& second,
               std::wstring& result) override;

  // Reads a definition stream; importing converts versions 1 to 3 and keeps
  // the locator's Guid. The version read is stored through `version` when
  // given. Answers true or throws.
  bool LoadInternal(std::istream* stream, bool importing, int32_t* version);

  // Deletion notices of the definition editor: every mapping (and anchor
  // mapping) of the item goes; the item itself stays.
  void ZoneDeleted(int32_t zoneId);
  void SubFieldDeleted(int32_t subfieldId);
  void AnchorZoneDeleted(int32_t anchorZoneId);

  // Appends the names of the anchor zones marked invalid, in list order;
  // true when there is none.
  bool ValidateAnchors(std::vector<std::wstring>& invalidNames);

  // The class's reference sample: a new document with one reference for the
  // caller, or null when it cannot be read. BaseException 1 without project.
  XDocument* GetXDocRef();
  // Whether the reference sample file exists. BaseException 1 without project.
  bool CheckXDocRef();

  // Definition editor: locates one zone and answers its text and
  // confidence ("" and 0.0 when its manual anchors failed); the document's
  // fields stay untouched. The image is not used.
  void TestSingleZone(XDocument* document, Image* image, AdvZoneLocZone* zone, std::wstring& text,
                      double& confidence, std::wstring* diagnosticText, TestOptions options);
  // Definition editor: places (and with keepImages caches the images of)
  // every mapped zone and every group zone; options 1 (+2).
  void TestRegistration(XDocument* document, bool keepImages);
  // Places and prepares one zone with the features asked for (options 1
  // plus 2, 4, 8, 16, 32 for the five flags).
  void TestSingleZoneRegistration(XDocument* document, AdvZoneLocZone* zone, bool keepImages,
                                  bool formPreprocessing, bool cleanup, bool borderFit, bool blankOut);
  // The rectangle (page pixels) where the last test placed the zone;
  // BaseException 8 when no test placed it.
  tagZoneRect GetRegistrationResult(int32_t zoneId);
  // The match result of a page for the definition editor (one reference for
  // the caller) or null; page -1 is the document's last page.
  MatchResult* GetAutoRegistrationMatchResult(Image* pageImage, XDocument* document, int32_t page);
  // A cached image of the last test with option 2 (no reference added), or
  // null.
  Image* GetCachedImage(int32_t zoneId, int32_t type);
  // The blank-out rectangles of the last zone prepared with blank-out
  // (pixels relative to its cut-out), for zones that read PDF text.
  const std::vector<tagZoneRect>& GetBlankoutRects() const { return m_blankoutRects; }

  // True when the feature should be applied: always in a normal run (bit 1
  // of options clear), else when every bit of feature is set in options.
  static bool UseFeature(TestOptions options, TestOptions feature);

  // Whether two profile XML texts are equal apart from the value of their
  // first Id="..." attribute and the attribute that follows it. A text
  // without Id=" or without the quotes that close those values is equal to
  // nothing.
  static bool CompareProfiles(const std::wstring& first, const std::wstring& second);

  // The identifier text: the four parts in upper-case hexadecimal without
  // leading zeros, "%X-%X-%X-%X%X-%X%X%X%X%X%X" (each of the last eight
  // bytes on its own).
  static std::wstring FormatGuid(const GUID& guid);

  // Turns a failed recognition result code into LocatorException 17 with
  // the host's text for it.
  [[noreturn]] static void ThrowException(int32_t resultCode);

  AdvZoneLocZones* GetZones() { return m_zones; }
  AdvZoneLocSubfields* GetSubfields() { return m_subfields; }
  AdvZoneLocMappings* GetMappings() { return m_mappings; }
  AdvZoneLocAnchorZones* GetAnchorZones() { return m_anchorZones; }
  AdvZoneLocAnchorMappings* GetAnchorMappings() { return m_anchorMappings; }

  const std::wstring& GetGuid() { return m_guid; }
  bool GetSaveXDocImages() { return m_saveXDocImages; }
  void SetSaveXDocImages(bool value) { m_saveXDocImages = value; }
  // The registration settings as one value, and each of them on its own.
  const RegistrationSettings& GetRegistrationSettings() const { return m_settings; }
  void SetRegistrationSettings(const RegistrationSettings& settings) { m_settings = settings; }
  int32_t GetRegModes() { return m_settings.modes; }
  void SetRegModes(int32_t modes) { m_settings.modes = modes; }
  double GetRegMinConfImage() { return m_settings.minConfImage; }
  void SetRegMinConfImage(double value) { m_settings.minConfImage = value; }
  double GetRegMinConfLines() { return m_settings.minConfLines; }
  void SetRegMinConfLines(double value) { m_settings.minConfLines = value; }
  double GetRegMinConfOCR() { return m_settings.minConfOCR; }
  void SetRegMinConfOCR(double value) { m_settings.minConfOCR = value; }
  bool GetRegLocalVectors() { return m_settings.localVectors; }
  void SetRegLocalVectors(bool value) { m_settings.localVectors = value; }
  bool GetRegLocalImage() { return m_settings.localImage; }
  void SetRegLocalImage(bool value) { m_settings.localImage = value; }
  bool GetRegLocalInvalidates() { return m_settings.localInvalidates; }
  void SetRegLocalInvalidates(bool value) { m_settings.localInvalidates = value; }
  double GetRegLocalImageMaxDistHor() { return m_settings.localImageMaxDistHor; }
  void SetRegLocalImageMaxDistHor(double value) { m_settings.localImageMaxDistHor = value; }
  double GetRegLocalImageMaxDistVer() { return m_settings.localImageMaxDistVer; }
  void SetRegLocalImageMaxDistVer(double value) { m_settings.localImageMaxDistVer = value; }
  double GetRegLocalImageMaxErrors() { return m_settings.localImageMaxErrors; }
  void SetRegLocalImageMaxErrors(double value) { m_settings.localImageMaxErrors = value; }
  RegMetaType GetRegMetaMode() { return m_settings.metaMode; }
  void SetRegMetaMode(RegMetaType mode) { m_settings.metaMode = mode; }

 protected:
  AdvZoneLoc();
  ~AdvZoneLoc() override;

 private:
  // Rebuilds the class path; false (and an empty path) when a class name
  // may not become a folder name.
  bool BuildClassPath();
  // "<project>\Samples<class path>\" after BuildClassPath.
  std::wstring SampleFolder();
  void ReadGuid(std::istream* stream, bool importing);
  void ReadLegacyDefinition(std::istream* stream, int32_t version);
  void ImportProfiles(std::istream* stream, int32_t version);
  void ReleaseRunState();

  // Locate road (AdvZoneLocLocate.cpp); the state of one run is an
  // AdvZoneLocRun (AdvZoneLocRun.h), which reads the definition and keeps
  // what outlives the run here.
  friend class AdvZoneLocRun;
  void LocateInternal(XDocument* document, LocatorDef* locatorDef, AdvZoneLocZone* testZone, std::wstring* text,
                      double* confidence, std::wstring* diagnosticText, TestOptions options);
  void LocateZones(AdvZoneLocRun& run);
  void AssembleResult(AdvZoneLocRun& run, XDocField* field);
  Image* PageImage(CDocument* imageDocument, int32_t page);
  void InitXDocLocField(XDocField* field);
  void AddToImageCache(int32_t zoneId, int32_t type, Image* image);
  void ClearImageCaches();
  // The document's "AdvZoneLoc" representation with a reference for the
  // caller, added to the document when it has none.
  XDocRepresentation* GetRepresentation(XDocument* document);
  // The ids of the sub-fields that no mapping names, in list order.
  void GetUnmappedSubfields(std::vector<int32_t>& ids);

 public:
  // Rules of the locate road that hold no state of a run, each testable on
  // its own.
  // Reference road (AdvZoneLocRegistration.cpp): the reference page of a
  // page (-1 the last), and the registration of a reference page without
  // form definition (one reference for the caller, or null).
  static int32_t PageToInt(XDocument* document, int32_t page);
  AutoRegistration* ARCreate(XDocument* reference, int32_t page);
  const std::wstring& GetClassPath() const { return m_classPath; }
  // Stores a zone image with its registration corners in the document when
  // SaveXDocImages is set (AdvZoneLocRegistration.cpp).
  void SaveXDocImage(Image* zoneImage, MatchResult* match, XDocRepresentation* representation, const std::wstring& name,
                     int32_t page, const PreparedZone& prepared);

  // The cut-out margins of the border fit: a quarter of the placed width,
  // half the placed height, truncated.
  static void BorderFitMargins(int32_t placedWidth, int32_t placedHeight, int32_t* horizontal, int32_t* vertical);

  // The words of the document's "PDFTEXT" representation inside the zone
  // (page pixels); true when a word lies in it. The one character made is
  // placed relative to the zone.
  bool GetTextFromPDFRepresentation(XDocument* document, int32_t page, const tagZoneRect& zone, std::wstring& text,
                                    double& confidence, XDocChars* characters);
  // Replaces a check-box answer ("1", "0", "~") by the zone's or the
  // profile's texts.
  static std::wstring MapCheckBoxText(const std::wstring& text, AdvZoneLocZone* zone, RecogProfile* profile);

  // Confidence rules of a weak registration (AdvZoneLocResults.cpp).
  void AdjustConfidence(double& confidence, AutoRegistration* registration, MatchResult* match,
                        XDocZone* storedPlacement);
  void AdjustConfidence(std::vector<double>& confidences, AutoRegistration* registration, MatchResult* match,
                        XDocZone* storedPlacement);
  // The text of a group from its members' (mapped) texts: joined with "|",
  // or the one text that is not empty; the confidence is the members' mean
  // (0.0 without members).
  static void JoinGroupTexts(const std::vector<std::wstring>& texts, const std::vector<double>& confidences,
                             std::wstring& text, double& confidence);

  // Manual anchors (AdvZoneLocAnchors.cpp).
  void LocateManualAnchors(XDocument* reference, XDocument* document, int32_t zoneId);
  MatchResult* GetAnchorMatchResult(AdvZoneLocAnchorZone* anchorZone, XDocument* reference, XDocument* document);
  MatchResult* GetLinePatternMatchResult(AdvZoneLocAnchorZone* anchorZone, Image* searchImage, int32_t pageWidth,
                                         int32_t pageHeight);
  MatchResult* GetSolidBlackBoxMatchResult(AdvZoneLocAnchorZone* anchorZone, Image* searchImage, int32_t pageWidth,
                                           int32_t pageHeight);
  MatchResult* GetTextMatchResult(AdvZoneLocAnchorZone* anchorZone, Image* searchImage, int32_t pageWidth,
                                  int32_t pageHeight);
  MatchResult* GetBlobMatchResult(AdvZoneLocAnchorZone* anchorZone, Image* searchImage, Image* referenceImage,
                                  int32_t pageWidth, int32_t pageHeight);
  void AggregateManualAnchoringResults(int32_t zoneId, std::map<int32_t, MatchResult*>& anchorResults);
  // The zone's anchoring result (no reference added) or null; `failed` is
  // ExistsFailedAnchors(zoneId).
  MatchResult* GetManualAnchoringMatchResult(int32_t zoneId, bool& failed);
  bool ExistsFailedAnchors(int32_t zoneId) const;
  const std::vector<int32_t>& GetFailedAnchors() const { return m_failedAnchors; }
  void ClearManualAnchoringResults();
  void ClearFinderMaps();
  // Records every anchor zone of the definition on its page of the
  // document's "AdvZoneLoc" representation.
  void SaveXDocAnchors(XDocument* reference, XDocument* document, std::map<int32_t, MatchResult*>& anchorResults);
  // The finders of the last run for the definition editor (no reference
  // added), or null.
  LinePatternFinder* GetPatternFinder(int32_t anchorZoneId);
  SolidBlackBoxFinder* GetBoxFinder(int32_t anchorZoneId);
  BlobFinder* GetBlobFinder(int32_t anchorZoneId);
  TextFinder* GetTextFinder(int32_t anchorZoneId);
  // Re-finds a text anchor on the reference sample and moves its anchor
  // rectangle to where the keyword is; false (nothing changed) for an id
  // without anchor zone, another type, an invalid anchor zone, a keyword not
  // found or a result without a region.
  bool InvalidateAnchorZone(int32_t anchorZoneId);

 private:
  using SubFieldMap = std::map<int32_t, XDocSubField*>;
  using LocalRegMap = std::map<int32_t, SLocalRegInfo>;
  void InvalidateFailedManualAnchors(SubFieldMap& subFields, LocalRegMap& localRegInfo);
  void CorrectSubfield(SubFieldMap& subFields, int32_t zoneId, SLocalRegInfo* entry);
  void MakeSubfieldsInvalid(SubFieldMap& subFields, int32_t zoneId, SLocalRegInfo* entry, int32_t messageId);

  AdvZoneLocZones* m_zones = nullptr;
  AdvZoneLocSubfields* m_subfields = nullptr;
  AdvZoneLocMappings* m_mappings = nullptr;
  AdvZoneLocAnchorZones* m_anchorZones = nullptr;
  AdvZoneLocAnchorMappings* m_anchorMappings = nullptr;
  ZoneRecognizing* m_zoneRecognizing = nullptr;
  std::wstring m_classPath;
  COMRProcessing* m_borderFit = nullptr;
  std::wstring m_guid;
  bool m_saveXDocImages = false;
  RegistrationSettings m_settings;
  std::map<int32_t, tagZoneRect> m_registrationResults;
  std::map<int32_t, MatchResult*> m_manualAnchoringResults;
  std::vector<int32_t> m_failedAnchors;
  Image* m_cachedSourceImage = nullptr;
  // The reference pages loaded for blob anchors in this run, by page index
  // (m_cachedSourceImage is the first of them).
  std::map<int32_t, Image*> m_sourceImages;
  std::map<int32_t, LinePatternFinder*> m_linePatternFinders;
  std::map<int32_t, SolidBlackBoxFinder*> m_solidBlackBoxFinders;
  std::map<int32_t, BlobFinder*> m_blobFinders;
  std::map<int32_t, TextFinder*> m_textFinders;
  std::map<int32_t, Image*> m_pageImageCache;
  std::map<int32_t, Image*> m_unrotatedZoneImageCache;
  std::map<int32_t, Image*> m_zoneImageCache;
  std::vector<tagZoneRect> m_blankoutRects;
};

}  // namespace Tarn
