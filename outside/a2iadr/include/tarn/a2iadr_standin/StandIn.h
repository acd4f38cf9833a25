// The stand-in DocumentReader engine: what it models, and the two text
// formats through which tests drive it and read back what it was given.
//
// What it is. One shared library, "A2iADocumentReader.dll", in
// "<CommonProgramFiles>\Zelkor\A2iADR30\Interface", with the parameter
// folder "<CommonProgramFiles>\Zelkor\A2iADR30\Parms" beside it, exporting
// the fifteen A2iARC_ entry points of tarn/a2iadr/EngineInterface.h with C
// linkage.
//
// What it models, and what not. It reads no handwriting: a request answers
// the words that the script gives for the next page, whatever the image.
// It does model what the engine's caller relies on:
// - Init checks that its parameter folder exists; every other call before
//   Init fails, and a second Init without closing fails too.
// - A document table is opened from memory and must be the engine's
//   sectioned text: every line that is not empty is "[section]" or
//   "key = value", the first of them a section. The record it fills points
//   at a persistent-data template (language 1, no vocabulary) that lives
//   until the table is closed. The default document's input structure
//   lives as long as the document.
// - Persistent data (language, vocabulary path) is kept per channel until
//   A2iARC_FreeAllPersistent; a request needs it uploaded. A vocabulary
//   path that is given must name an existing file.
// - DefineImageByteMemory takes height and width and one byte per pixel
//   (non-zero is ink); it counts the ink, which the request's record gives.
// - A request copies the script's next page of words into records that live
//   until it is closed; GetResult of a closed or unknown request fails, and
//   the open request count is kept so that tests can see a leak.
// - A failing call answers 1 and sets the text that A2iARC_GetLastError
//   gives; a scripted failure's text is the script's.
//
// Environment:
//   TARN_A2IADR_SCRIPT  the script file (read at Init and at each request;
//                       none: no words and no failures)
//   TARN_A2IADR_RECORD  the file each call appends its record line to (none:
//                       nothing is written)
//
// Script format (one statement a line; '#' starts a comment; fields are
// separated by blanks; a text runs to the end of its line):
//   page                                   starts the words of the next request
//   word <score> <left> <right> <top> <bottom> [<text>]
//                                          a word of the current page: score
//                                          unsigned, the box as floats (right
//                                          and bottom inclusive); no text: an
//                                          empty text
//   fail <entry> <text>                    every call of that entry point
//                                          (its name without "A2iARC_") fails
//                                          with the text as last error
// A script over 1 MiB, a page over 100000 words or a malformed line is
// refused as a whole (Init fails with "bad script: <reason>").
//
// Record format (one line per event, in call order):
//   call <entry>                          every call, before it runs
//   init <folder>                         the parameter folder given
//   table <length> <text>                 the table text, '\r' '\n' '\\' and
//                                         bytes outside 0x20-0x7E escaped as
//                                         \r \n \\ \xHH
//   upload <language>|<vocabulary>        an upload: language, path ("" none)
//   image <width> <height> <ink> <dpi>    the image a request reads, with the
//                                         input document's resolution
//   timeout <value>                       the time-out given to GetResult
//   open-requests <n>                     after each CloseRequest and CloseChannel
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarn::a2iadr_standin {

struct ScriptWord {
  uint32_t score = 0;
  float left = 0, right = 0, top = 0, bottom = 0;
  std::string text;
};
struct ScriptFailure {
  std::string entry;
  std::string text;
};
struct Script {
  std::vector<std::vector<ScriptWord>> pages;
  std::vector<ScriptFailure> failures;
};

constexpr size_t kMaxScriptBytes = 1u << 20;
constexpr size_t kMaxWordsPerPage = 100000;

// Reads a script; false with the reason when it is refused.
bool ParseScript(std::string_view text, Script& script, std::string& reason);

// Escapes a text as the record's table line does.
std::string EscapeRecordText(std::string_view text);

}  // namespace tarn::a2iadr_standin
