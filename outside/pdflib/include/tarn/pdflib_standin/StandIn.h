// The stand-in for the outside PDF library "DL91PDFL.dll", built into
// <CommonFiles>\Zelkor\Datalogics91 where TarnPDFDoc looks for it. It offers
// the four entry points and the fifteen function tables of the interface in
// pdf/engine/include/tarn/pdfl/PDFL.h and does the operations TarnPDFDoc
// calls for real, over poppler (libpoppler-cpp). It is the only code of the
// project that links poppler, which is GPL.
//
// What it models:
// - Engine: PDFLInit checks the init record and (re)reads the fault script;
//   PDFLInitThreadLocalData allocates the library's thread-local slot on its
//   first call in the process and the calling thread's 120-byte block;
//   PDFLTerm frees the block. The tables are offered at the versions the
//   caller asks for (the core table at 5.0, AcroSupport and AcroColorHFT at
//   8.0, DLExtras at 9.0, PDSysFont at 4.0, the others at 6.0).
// - Documents: poppler documents opened from a file (regular files only; a
//   missing file, a damaged file and an encrypted one fail with their own
//   codes). Pages: the crop box as the page box, the /Rotate attribute, and
//   the two 72-dpi page matrices of poppler's own display raster (crop box
//   turned by /Rotate, first row at the top; the second matrix flips the
//   rows, for bottom-up bitmaps).
// - Drawing to memory: the matrix must be a scaling times quarter turns
//   (any translation) relative to the page; it is rendered with poppler's
//   page_renderer at the matrix's scale and turn, cut to the destination
//   rectangle, 8-bit RGB rows padded to four bytes (smoothing bit 1: text
//   anti-aliased, bit 2: line art anti-aliased).
// - Word finder: poppler's text_list words with their character boxes, in
//   poppler's reading order, re-cut at the characters that the breaker table
//   types as break characters (type 0x8000); break characters belong to no
//   word. Characters of no entry are word characters. A word's text holds
//   all its characters; under kPDFLTextFlaggedCharacters only those with flag
//   bit 15. Poppler marks no character so, so that text is empty on real
//   files unless the fault script flags characters.
// - Errors: every failure is raised through the caller's error frame from
//   the stand-in's own code, after every C++ object of the failed step is
//   gone; poppler's own failures are caught and turned into codes first.
//   Pages and word finders left open by a raised error go with their
//   document (CloseDoc); texts and paths with their Destroy/Release.
//
// Fault script: the file named by the environment variable TARN_PDFL_SCRIPT
// (at most 64 KiB), read at every PDFLInit. One directive a line; "#" starts
// a comment; numbers are decimal or 0x-hexadecimal 32-bit values:
//   fail <operation> <code>   every call of that table operation (the member
//                             names of PDFL.h, for example OpenDoc,
//                             GetNumPages, DrawContentsToMemory) raises code
//   refuse <table>            GetHFT answers null for that table
//   init <code>               PDFLInit answers code
//   threadlocal fail          PDFLInitThreadLocalData answers 0
//   flag <first> <last>       characters first..last (0-based, inclusive)
//                             of every word carry flag bit 15
// A script that cannot be read or parsed makes PDFLInit answer
// kErrorScript.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>

namespace tarn::pdflib_standin {

// Error codes: severity in bits 28-31, system in bits 16-27, code below.
inline constexpr int32_t kErrorNoMemory = 0x40010001;
inline constexpr int32_t kErrorBadParameter = 0x40010002;
inline constexpr int32_t kErrorScript = 0x40010003;
inline constexpr int32_t kErrorFileOpen = 0x40030001;
inline constexpr int32_t kErrorFileDamaged = 0x40030002;
inline constexpr int32_t kErrorFileEncrypted = 0x40030003;
inline constexpr int32_t kErrorPageRange = 0x40040001;
inline constexpr int32_t kErrorPageDamaged = 0x40040002;
inline constexpr int32_t kErrorDraw = 0x40060001;
inline constexpr int32_t kErrorBufferSize = 0x40060002;
inline constexpr int32_t kErrorMatrix = 0x40060003;

// The text of a code ("Unknown error." for a code the library does not know).
const char* ErrorText(int32_t code);

struct FaultScript {
  std::map<std::string, int32_t> failures;  // operation -> code
  std::set<std::string> refusedTables;
  int32_t initResult = 0;
  bool threadLocalFails = false;
  int32_t flagFirst = -1;  // no flagged characters
  int32_t flagLast = -1;
};

inline constexpr size_t kMaxScriptBytes = 64 * 1024;

// Parses a script; false (with the line and reason in `error`) when it is
// malformed or too long.
bool ParseFaultScript(std::string_view text, FaultScript& script, std::string& error);

}  // namespace tarn::pdflib_standin
