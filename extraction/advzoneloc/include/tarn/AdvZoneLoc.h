// AdvZoneLoc: the advanced zone locator, the extraction method "AdvZone".
//
// Its definition is the model of AdvZoneLocModel.h (zones in millimetres on
// the class's reference sample, sub-fields, mappings, manual anchors) and
// the registration settings below, kept by the host as a versioned stream
// inside the project.
//
// Definition stream (StreamHelper primitives), written by Save as version
// 109: version, Guid, RegModes, RegMinConfImage, RegMinConfLines,
// RegMinConfOCR, RegLocalVectors, RegLocalImage, RegLocalInvalidates,
// RegLocalImageMaxDistHor, RegLocalImageMaxDistVer, RegLocalImageMaxErrors,
// RegMetaMode, then the zone, sub-field, mapping, anchor zone and anchor
// mapping lists. LoadInternal reads versions 100 to 109 (100-102 have a
// shorter header with a legacy registration mode; 103 stores the image flag
// before the vectors flag; 104 adds the invalidation flag; 105 RegMetaMode;
// 106 the anchor lists; 107 one extra bool); a version above 109 is read
// with the 109 layout. Settings a version does not hold keep the presets of
// a load (confidences 0.0, shifts 10.0 mm, error share 1.0, no invalidation,
// RegMetaMode 2), which differ from a new locator's values. Versions 1 to 3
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
// Locating (placing, cleaning and reading the zones) is not built yet:
// Locate throws BaseException 17.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

#include "tarn/AdvZoneLocLists.h"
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

// A zone's placed rectangle in pixels of a document page.
struct tagZoneRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t width = 0;
  int32_t height = 0;
};

// The registration meta mode, kept and stored for the host.
enum RegMetaType : int32_t {
  RMT_None = 0,
  RMT_Default = 1,
  RMT_Loaded = 2,
};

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
  int32_t GetRegModes() { return m_regModes; }
  void SetRegModes(int32_t modes) { m_regModes = modes; }
  double GetRegMinConfImage() { return m_regMinConfImage; }
  void SetRegMinConfImage(double value) { m_regMinConfImage = value; }
  double GetRegMinConfLines() { return m_regMinConfLines; }
  void SetRegMinConfLines(double value) { m_regMinConfLines = value; }
  double GetRegMinConfOCR() { return m_regMinConfOCR; }
  void SetRegMinConfOCR(double value) { m_regMinConfOCR = value; }
  bool GetRegLocalVectors() { return m_regLocalVectors; }
  void SetRegLocalVectors(bool value) { m_regLocalVectors = value; }
  bool GetRegLocalImage() { return m_regLocalImage; }
  void SetRegLocalImage(bool value) { m_regLocalImage = value; }
  bool GetRegLocalInvalidates() { return m_regLocalInvalidates; }
  void SetRegLocalInvalidates(bool value) { m_regLocalInvalidates = value; }
  double GetRegLocalImageMaxDistHor() { return m_regLocalImageMaxDistHor; }
  void SetRegLocalImageMaxDistHor(double value) { m_regLocalImageMaxDistHor = value; }
  double GetRegLocalImageMaxDistVer() { return m_regLocalImageMaxDistVer; }
  void SetRegLocalImageMaxDistVer(double value) { m_regLocalImageMaxDistVer = value; }
  double GetRegLocalImageMaxErrors() { return m_regLocalImageMaxErrors; }
  void SetRegLocalImageMaxErrors(double value) { m_regLocalImageMaxErrors = value; }
  RegMetaType GetRegMetaMode() { return m_regMetaMode; }
  void SetRegMetaMode(RegMetaType mode) { m_regMetaMode = mode; }

 protected:
  AdvZoneLoc();
  ~AdvZoneLoc() override;

 private:
  // Rebuilds the class path; false (and an empty path) when a class name
  // may not become a folder name.
  bool BuildClassPath();
  // "<project>\Samples<class path>\" after BuildClassPath.
  std::wstring SampleFolder();
  void ReadLegacyDefinition(std::istream* stream, int32_t version);
  void ImportProfiles(std::istream* stream, int32_t version);
  void ReleaseRunState();

  AdvZoneLocZones* m_zones = nullptr;
  AdvZoneLocSubfields* m_subfields = nullptr;
  AdvZoneLocMappings* m_mappings = nullptr;
  AdvZoneLocAnchorZones* m_anchorZones = nullptr;
  AdvZoneLocAnchorMappings* m_anchorMappings = nullptr;
  ZoneRecognizing* m_zoneRecognizing = nullptr;
  std::wstring m_classPath;
  std::vector<FormDef*> m_formDefs;
  std::vector<AutoRegistration*> m_autoRegistrations;
  std::vector<MatchResult*> m_matchResults;
  COMRProcessing* m_borderFit = nullptr;
  std::wstring m_guid;
  bool m_saveXDocImages = false;
  int32_t m_regModes = 3;
  double m_regMinConfImage = 0.7;
  double m_regMinConfLines = 0.8;
  double m_regMinConfOCR = 0.5;
  bool m_regLocalVectors = false;
  bool m_regLocalImage = true;
  bool m_regLocalInvalidates = true;
  double m_regLocalImageMaxDistHor = 5.0;
  double m_regLocalImageMaxDistVer = 5.0;
  double m_regLocalImageMaxErrors = 0.25;
  RegMetaType m_regMetaMode = RMT_Default;
  std::map<int32_t, tagZoneRect> m_registrationResults;
  std::map<int32_t, MatchResult*> m_manualAnchoringResults;
  std::vector<int32_t> m_failedAnchors;
  Image* m_cachedSourceImage = nullptr;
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
