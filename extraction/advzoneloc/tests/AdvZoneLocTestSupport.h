// Helpers of the zone locator's tests: a stream writer for hand-made
// definition streams of any version, projects and locators built in code,
// and the registration of the profile factories the projects need.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>

#include "tarn/AdvZoneLoc.h"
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
