// The enumerations of the extraction framework: the commands that the host
// sends to a method, the warning levels of definition checks and load
// warnings, and the knowledge-base algorithms.
#pragma once

#include <cstdint>

namespace Tarn {

// The type of an extraction field (1 simple field, 2 field group), shared
// with the document's fields, which define its values.
enum eExtractionFieldType : int32_t;

// Commands the host sends to every extraction method through
// ExtractionMethod::Command. The ids are fixed: stored projects and the
// plug-ins compare them as numbers. A method handles the ids that concern it
// and hands every other id to the base Command.
enum eCommandName : int32_t {
  CMD_Reserved0 = 0,
  CMD_Reserved1 = 1,
  CMD_Reserved2 = 2,
  CMD_Reserved3 = 3,
  CMD_IsFormatterUsed = 4,       // first: formatter name
  CMD_FormatterRenamed = 5,      // first: old name, second: new name
  CMD_Reserved6 = 6,
  CMD_Reserved7 = 7,
  CMD_Reserved8 = 8,
  CMD_LocatorRenamed = 9,        // first: old name, second: new name
  CMD_LocatorDeleted = 10,       // first: name
  CMD_IsRecogProfileUsed = 11,   // first: the profile id as a decimal number
  CMD_Reserved12 = 12,
  CMD_Reserved13 = 13,
  CMD_Reserved14 = 14,
  CMD_TableModelRenamed = 15,    // first: old name, second: new name
  CMD_IsCleanupProfileUsed = 16, // first: the profile id as a decimal number
  CMD_Reserved17 = 17,
  CMD_IsCountryUsed = 18,        // first: the country id as a decimal number
  CMD_UpgradeTaxList = 19,
  CMD_Reserved20 = 20,
  CMD_EntryDropped = 21,         // first: the entry that was dropped
};

inline constexpr int32_t kCommandIdFirst = 0;
inline constexpr int32_t kCommandIdLast = 21;

// Level of a warning found by a definition check or while a project loads.
enum eWarningType : int32_t {
  WT_None = 0,
  WT_Information = 1,
  WT_Warning = 2,
  WT_Error = 3,
};

// Knowledge-base algorithms a method may support.
enum eKnowledgeBaseAlgo : int32_t {
  KBA_None = 0,
  KBA_Default = 1,
};

}  // namespace Tarn
