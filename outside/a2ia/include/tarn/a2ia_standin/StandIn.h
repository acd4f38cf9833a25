// The stand-in A2iA CheckReader and FieldReader engines: what they model,
// and the text formats through which tests drive them and read back what
// they were given.
//
// What they are. Two shared libraries under the file names CvnA2iA2 loads:
//   <CommonProgramFiles>\Zelkor\A2iA343\CheckReader\Interface\A2iACheckReader.dll
//   <CommonProgramFiles>\Zelkor\A2iA343\FieldReader\Interface\A2iAFieldReader.dll
// with their parameter folders "...\CheckReader\Parms\Pwd\Parms" and
// "...\FieldReader\Parms\PwdWW\Parms". Each exports the fifteen A2iARC_
// entry points of tarn/a2ia/A2iARC.h with C linkage. A test-only build of the
// FieldReader lacks A2iARC_OpenChannelExt, in a tree of its own
// (<build>/CommonFilesMissingEntry), to show the missing-entry path.
//
// What they model, and what not. They do no recognition: a request answers
// what the script says, deterministically. For real:
//   - A2iARC_Init checks that its parameter folder exists; every other call
//     fails until Init succeeded in the loaded library (the engine's state
//     lives in the library and goes with it).
//   - A2iARC_OpenDocumentTable reads the table file (at most 16 MiB) and
//     parses its sectioned text ("[section]" headers, "key = value" and
//     "key =" entries, blank lines; anything else makes the table corrupt)
//     and knows its fields: the sections whose name ends in "fields[<n>]",
//     with their "Id" values.
//   - A request returns, per field section in index order, the script's
//     result for that field's Id: value type and value words, value status,
//     one character set with texts, scores and boxes; a field that the
//     script does not name has no value (status 4). Output type, cheque part
//     and deposit-ticket part come from the script. The FieldReader answers
//     output type 2 with the first field in place.
//   - Channels, tables, documents and requests are counted engine objects;
//     closing an id that is not open fails. The library records the objects
//     still open when it is unloaded.
//   - Any step can be made to fail by the script, with a last-error text.
// A2iARC_OpenChannelExt and A2iARC_OpenDocumentTableMemory exist and refuse.
// Besides the engine's entry points, each library exports kBusyEntry
// (int64_t of no arguments): the nanoseconds spent inside the entry points
// since it was loaded, so that a benchmark of a caller can leave the
// engine's share out of its figure.
//
// Environment:
//   TARN_A2IA_SCRIPT  the script the next steps follow (read at OpenRequest,
//                     and for failures at each step; none: no failures and
//                     no field values)
//   TARN_A2IA_RECORD  the file each call appends its record to (none: none)
//
// Script format (one statement a line; '#' starts a comment; words are
// separated by blanks; a <text> runs to the end of the line; a <box> is six
// words: left right top bottom (decimal numbers) unit page (integers)):
//   output <type>                 the output type (default 1)
//   country <number>              CheckReader: the input record's country
//                                 number, with its switches on
//   field <id> <type> <score> <value>
//                                 the result of the field whose Id is <id>;
//                                 the value by type: 1 and 8 cents, 3 and 4 a
//                                 flag, 6 three numbers, 7 texts separated
//                                 by "|", 9 words separated by blanks, any
//                                 other type a <text>
//   novalue <id>                  the field has value status 4
//   char <text> <score> <box>     a character of the last field's character
//                                 set (a field without one has no set)
//   check amount <cents> <score> <box>
//   check currency <number> <box>
//   check date <day> <month> <year> <score> <box>
//   check payee|number|codeline|memo <score> <box> <text>
//   check signature <flag> <score> <box>
//   check line1 <k> <score> <text>      k from 0 to 11
//   deposit amount <cents> <score> <box>
//   deposit currency <number> <box>
//   fail <step> [<text>]          the step fails with that last-error text
//                                 (default "<step> refused"); steps are the
//                                 entry point names without "A2iARC_"
// A statement that does not parse makes the script unusable: OpenRequest then
// fails with a last-error text naming the line.
//
// Record format (appended per call; one fact a line):
//   call <entry point> <result>
//   init <folder>
//   table <path>
//   line <text>                   each line of the table text as read
//   field <index> <id>            the table's fields, in index order
//   image 0 <width> <height> <ink>          the first image (DefineImageByteMemory)
//   input <resolution> <ready> <set> <origin> <depth> <extra count> <file name>
//   country <on> <number> <s1> ... <s7>     CheckReader: the country fields
//   extra <i> <kind> <format> <present> <origin> <depth> <resolution> <storage>
//         <height> <width> <size> <ink>      one per extra-image entry
//   timeout <ms>
//   unload <open objects>
// <ink> counts the pixel bytes that are not 0. Texts are Windows-1252 bytes.
#pragma once

namespace tarn::a2ia_standin {

inline constexpr const char* kScriptVariable = "TARN_A2IA_SCRIPT";
inline constexpr const char* kRecordVariable = "TARN_A2IA_RECORD";
inline constexpr const char* kBusyEntry = "TarnA2iAStandIn_BusyNanoseconds";

inline constexpr const char* kCheckReaderFolder = "Zelkor/A2iA343/CheckReader/Interface";
inline constexpr const char* kFieldReaderFolder = "Zelkor/A2iA343/FieldReader/Interface";
inline constexpr const char* kCheckReaderParameters = "Zelkor/A2iA343/CheckReader/Parms/Pwd/Parms";
inline constexpr const char* kFieldReaderParameters = "Zelkor/A2iA343/FieldReader/Parms/PwdWW/Parms";
// The tree of the test-only FieldReader without A2iARC_OpenChannelExt.
inline constexpr const char* kMissingEntryTree = "CommonFilesMissingEntry";

}  // namespace tarn::a2ia_standin
