// The stand-in RecoStar engine: what it models, and the two text formats
// through which tests drive it and read back what it was given.
//
// What it is. Four small shared libraries under the file names that the
// RecoStar client loads from "<CommonProgramFiles>\Zelkor\RecoStar50\bin":
//   img.dll                 image data, pixel records and image work items
//   StdApiRegistry.dll      the object registry: engine objects (folders,
//                           collections, operators, parameters, zones, texts,
//                           messages), XML loading and saving, error handlers,
//                           method scopes, class factories and the loading of
//                           the engine's own libraries by short name
//   recognition.dll         the class factory "recognition:RecoStarEngine" with
//                           the engine's country list
//   StdApiResultParser.dll  the class factory "DocumentParser" and the parsers
//                           that walk a recognition result level by level
// The entry points and interfaces are those of tarn/recostar/StdApi.h.
//
// What it models, and what not. It is not an OCR: running a job does no image
// work at all. A job is built from engine XML (LoadFromMemory/LoadFromFile):
// every element is an object of its class (the element name), its Name
// attribute is its member name inside the parent, a Value attribute is a
// parameter's value, and child elements are members. The known classes come
// with the members that the real engine gives them (a field operator has its
// recognition parameters and its "Zone", a form operator its "Forms", an image
// sequence its "BinaryImageSequence" and so on); an unknown class is refused.
// Running the job (Work on the project or any operator) checks that it was
// given an image work item, writes the job record (below) and returns a
// recognition result whose content is the script's. Patterns are checked for
// nested and closed brackets ( [ { and a start that is not a repetition, and
// character sets for closed [ ]; a dangling escape is refused in both. A refusal raises an error message of category 2 and id 4 whose
// text explains it, as the real engine reports syntax errors. Everything is
// deterministic; nothing depends on time or on the image's pixels except the
// pixel sum written to the record.
//
// Environment:
//   TARN_RECOSTAR_SCRIPT  the script file that the next run follows (read at
//                         each step that consults it; none: an empty result)
//   TARN_RECOSTAR_RECORD  the file that each run appends its job record to
//                         (none: nothing is written)
//
// Script format (one statement a line; '#' starts a comment line; words are
// separated by blanks; a text runs to the end of its line):
//   orientation <degrees>        the angle that the result reports (default 0)
//   block [skip]                 a new block (skip: its skip property is 1)
//   line                         a new line in the current block
//   word [kind <n>]              a new word in the current line (kind 0 default)
//   char <code> <x> <y> <dx1> <dy1> <dx2> <dy2> <confidence> [reject]
//                                a character of the current word: its box as an
//                                origin and two edge vectors, confidence 0-255
//   alt <code> <confidence>      an alternative of the current character
//   fail <step> [<id> [<text>]]  makes a step refuse, raising an error message
//                                (category 2, id default 4, a default text):
//                                steps: LoadFromMemory, LoadFromFile,
//                                CheckRequirements, Init, Work, WorkItem (image
//                                data refused), ParserCreate, SetResult,
//                                Parameter:<name> (setting that parameter),
//                                load:<library> (StdApiLoadLibrary of it)
//   message <category> <id> <text>  a message that the run raises before it
//                                ends (category 0 Ok to 3 Fatal)
//   noresult                     the run succeeds without a result
//   country <name> <type> <codepage> <languages>
//                                replaces the built-in country list (type 0
//                                None, 1 Country, 2 Language), in order
//   incompatible <name> <name>   two countries that cannot be combined
// A missing parent is made: a "char" before any "word" starts a block, a line
// and a word. A <code> is one printable ASCII character or U+XXXX (hex, at
// most FFFF). A statement that does not parse makes the script unusable: the
// run then fails with a fatal message naming the line.
//
// Job record format (appended per run; one fact a line):
//   run <n>                      n counts the runs of the process from 1
//   image <width> <height> <bits> <xdpi> <ydpi> <flags> <colour> <bytesPerRow> <pixelSum>
//   object <path> <class>        an operator, collection or other object
//   param <path> <class> <value> a parameter: its integer value, or its text
//   zone <path> <v1> <v2> <v3> <v4> <v5>
//   end
// A path is the members' names from the run's operator down, joined by "/";
// an element of a collection without a name is "#<index>". Texts are UTF-8.
#pragma once

namespace tarn::recostar_standin {

inline constexpr const char* kScriptVariable = "TARN_RECOSTAR_SCRIPT";
inline constexpr const char* kRecordVariable = "TARN_RECOSTAR_RECORD";

// The engine's own folder below CommonProgramFiles, and its two data folders.
inline constexpr const char* kEngineFolder = "Zelkor/RecoStar50/bin";
inline constexpr const char* kIppFolder = "Zelkor/RecoStar50/IPP";
inline constexpr const char* kDictFolder = "Zelkor/RecoStar50/Dict";

// Message ids of the stand-in's own refusals.
inline constexpr int kMessageRefused = 4;      // a value or step refused
inline constexpr int kMessageUnknownClass = 3;  // a class the engine does not know
inline constexpr int kMessageBadXml = 5;       // XML that cannot be read
inline constexpr int kMessageBadScript = 1;    // the script cannot be read (fatal)

// Work item query codes of the stand-in's image work items.
inline constexpr int kQueryWidth = 1;
inline constexpr int kQueryHeight = 2;
inline constexpr int kQueryBitsPerPixel = 3;
inline constexpr int kQueryXResolution = 4;
inline constexpr int kQueryYResolution = 5;
inline constexpr int kQueryFlags = 6;
inline constexpr int kQueryColorType = 7;
inline constexpr int kQueryBytesPerRow = 8;
inline constexpr int kQueryPixelSum = 9;

}  // namespace tarn::recostar_standin
