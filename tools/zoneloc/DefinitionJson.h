// The JSON form of an advanced zone locator's definition that `zoneloc
// show` prints: an object with the settings under their accessor names
// (Guid, RegModes, RegMinConfImage, RegMinConfLines, RegMinConfOCR,
// RegLocalVectors, RegLocalImage, RegLocalInvalidates,
// RegLocalImageMaxDistHor, RegLocalImageMaxDistVer, RegLocalImageMaxErrors,
// RegMetaMode), then the arrays Zones, Subfields, Mappings, AnchorZones and
// AnchorMappings, each item keyed by its accessor names without "Get"; a
// zone's BlankoutRegions is an array, an anchor zone's invalid flag is
// "Invalid" and its offsets "ReferenceOffsetX"/"ReferenceOffsetY".
// Numbers are written in the shortest form that reads back exactly; text is
// UTF-8 with JSON escapes.
#pragma once

#include <string>

namespace Tarn {
class AdvZoneLoc;
}

namespace zoneloc {

std::string DefinitionJson(Tarn::AdvZoneLoc* locator);

}  // namespace zoneloc
