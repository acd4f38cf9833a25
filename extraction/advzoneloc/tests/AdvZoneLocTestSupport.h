// Helpers of the zone locator's tests: a stream writer for hand-made
// definition streams of any version, projects and locators built in code,
// and the registration of the profile factories the projects need.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "tarn/AdvZoneLoc.h"
#include "tarn/AdvZoneLocRun.h"
#include "tarn/Project.h"

namespace advzoneloc_test {

// Writes stream fields in the definition stream's primitives.
class StreamWriter {
 public:
  StreamWriter& L(int32_t value);
  StreamWriter& S(int16_t value);
  StreamWriter& D(double value);
  StreamWriter& B(bool value);
  StreamWriter& W(const std::wstring& value);
  std::string Bytes() const { return out_.str(); }

 private:
  std::ostringstream out_;
};

// Owns one reference.
struct ProjectRef {
  ProjectRef();
  ~ProjectRef();
  ProjectRef(const ProjectRef&) = delete;
  ProjectRef& operator=(const ProjectRef&) = delete;
  Tarn::Project* operator->() const { return project; }
  Tarn::Project* project;
};

struct LocatorRef {
  LocatorRef();
  ~LocatorRef();
  LocatorRef(const LocatorRef&) = delete;
  LocatorRef& operator=(const LocatorRef&) = delete;
  Tarn::AdvZoneLoc* operator->() const { return locator; }
  Tarn::AdvZoneLoc* locator;
};

// Registers the FR and OMR zone profile factories, the test plug-ins'
// profiles and cleanup method, and the zone locator itself, for the life of
// the object.
struct Registrations {
  Registrations();
  ~Registrations();
};

// Adds zones, sub-fields, mappings and anchors of every kind to a locator:
// zone "Amount" (id 0, profile -2, cleanup `cleanupId`), zone "Box" (id 1,
// profile `omrId`), sub-fields "Total" and "Check", mappings 0->0, 1->1,
// anchor "Logo" (id 0, type 50, cleanup `cleanupId`) mapped to zone 0.
void FillDefinition(Tarn::AdvZoneLoc* locator, int32_t omrId, int32_t cleanupId);

// Appends a zone with the given name and profile; answers it.
Tarn::AdvZoneLocZone* AddZone(Tarn::AdvZoneLoc* locator, const std::wstring& name, int32_t recogProfileId);
// Appends a zone on the page at the rectangle (millimetres); answers it.
Tarn::AdvZoneLocZone* Zone(Tarn::AdvZoneLoc* locator, const std::wstring& name, int32_t recogProfileId, int32_t page,
                           double left, double top, double width, double height);

// Appends a recognition profile of the FR engine (numeric or not) or an OMR
// profile to the project; answers its id.
int32_t AddFrProfile(Tarn::Project* project, const std::wstring& name, bool numeric);
int32_t AddOmrProfile(Tarn::Project* project, const std::wstring& name, int32_t minMarked);
// Appends a cleanup profile; `inverted` adds the test inversion method.
int32_t AddCleanupProfile(Tarn::Project* project, const std::wstring& name, bool inverted);

std::string SaveBytes(Tarn::AdvZoneLoc* locator);

// The native path of a system path, and back.
std::wstring SystemPath(const std::string& native);

}  // namespace advzoneloc_test

namespace advzoneloc_test {

// A bitonal form page of width x height mm at `dpi`: a frame, boxes of
// ruled fields and lines of word-like blocks placed by a fixed sequence, so
// that every part of the page has a distinct layout.
void MakeFormPage(Tarn::Image* page, double widthMM, double heightMM, float dpi);

// `target` becomes `source` turned by `degrees` (counter-clockwise on the
// screen) about the page centre and then shifted by (dxMM, dyMM), and
// speckled with `speckles` single black pixels. MapPoint gives where a
// point of the source lands.
struct PageTransform {
  double dxMM = 0, dyMM = 0, degrees = 0;
  int speckles = 0;
  void MapPoint(const Tarn::Image* source, double x, double y, double* outX, double* outY) const;
};
void TransformPage(const Tarn::Image* source, Tarn::Image* target, const PageTransform& transform);

// A project in `folder` (root class only) whose Samples folder holds the
// reference sample made of the pages (saved as TIFF files next to it).
// Answers the project with one reference.
Tarn::Project* MakeProjectWithReference(const std::wstring& folder, const std::vector<Tarn::Image*>& pages,
                                        const std::wstring& classPath = L"");

// A document whose pages hold the images (no files).
Tarn::XDocument* MakeDocument(const std::vector<Tarn::Image*>& pages);

// Prepares one zone on page 0 without registration, as the zone road of a
// run over a one-page document does (local shifts 0).
Tarn::PreparedZone PrepareOnPage(Tarn::AdvZoneLoc* locator, Tarn::AdvZoneLocZone* zone, Tarn::Image* page,
                                 Tarn::Image* zoneImage, Tarn::TestOptions options, Tarn::XDocZone* stored = nullptr,
                                 Tarn::SLocalRegInfo* entry = nullptr, Tarn::XDocument* document = nullptr);

}  // namespace advzoneloc_test
