// The interface of the outside PDF library "DL91PDFL" as TarnPDFDoc calls it:
// the four exported entry points, the init record, the function tables that
// are imported by name and version into each thread's engine block, the
// error frame, and the records and value types of the calls.
//
// The library is loaded at run time (LoadLibraryExW); TarnPDFDoc looks every
// entry point up by name. Its engine is started per thread: PDFLInit, then
// PDFLInitThreadLocalData (which allocates the thread's block of 120 bytes in
// the library's thread-local slot), then the core table from PDFLGetCoreHFT,
// through which the caller imports the fifteen tables into the block.
// PDFLTerm ends the calling thread's engine and removes its block.
//
// Errors: a call that fails raises an error: it takes the innermost error
// frame of the thread and calls the frame's restore procedure, which jumps
// back into the caller's handler (it never returns); the handler pops the
// frame. Between PushFrame and
// PopFrame the caller keeps only locals without destructors. The handler asks
// the core table for the error code and AcroSupport for its text.
//
// Values: ASFixed is a signed 16.16 fixed-point number. A rectangle holds
// left, top, right, bottom with top above bottom (the larger vertical value);
// the rectangle transform answers such a normalised rectangle. A matrix
// (a, b, c, d, h, v) maps (x, y) to (a x + c y + h, b x + d y + v);
// MatrixConcat(result, m1, m2) is the matrix that applies m2 first and then m1.
// A quad holds four corner points: top left, top right, bottom left, bottom
// right.
#pragma once

#include <csetjmp>
#include <cstddef>
#include <cstdint>

extern "C" {

using ASFixed = int32_t;
using ASAtom = uint32_t;
using ASErrorCode = int32_t;
using ASBool = uint16_t;

struct ASFixedPoint {
  ASFixed h;
  ASFixed v;
};
struct _t_ASFixedRect {
  ASFixed left;
  ASFixed top;
  ASFixed right;
  ASFixed bottom;
};
struct _t_ASFixedMatrix {
  ASFixed a, b, c, d, h, v;
};
struct ASFixedQuad {
  ASFixedPoint tl, tr, bl, br;
};
using ASFixedRect = _t_ASFixedRect;
using ASFixedMatrix = _t_ASFixedMatrix;

// Opaque handles of the library.
struct _t_PDDoc;
struct _t_PDPage;
struct _t_PDWordFinder;
struct _t_PDWord;
struct _t_ASText;
struct _t_ASPathName;
struct _t_ASFileSys;
using PDDoc = _t_PDDoc*;
using PDPage = _t_PDPage*;
using PDWordFinder = _t_PDWordFinder*;
using PDWord = _t_PDWord*;
using ASText = _t_ASText*;
using ASPathName = _t_ASPathName*;
using ASFileSys = _t_ASFileSys*;
using ASCallback = void*;

// Versions are major << 16 | minor.
constexpr uint32_t PDFLVersion(uint32_t major, uint32_t minor) { return major << 16 | minor; }

// ---- Entry points -----------------------------------------------------------

// 64 bytes of 32-bit little-endian fields: size (64), 1098, then zeros.
struct PDFLInitRecord {
  uint32_t fields[16];
};
static_assert(sizeof(PDFLInitRecord) == 64, "the init record is 64 bytes");
constexpr uint32_t kPDFLInitSecondField = 1098;

// The thread's engine block: the imported tables in import order.
constexpr int kPDFLTableCount = 15;
struct PDFLThreadBlock {
  const void* tables[kPDFLTableCount];
};
constexpr uint32_t kPDFLThreadBlockSize = 120;
static_assert(sizeof(void*) != 8 || sizeof(PDFLThreadBlock) == kPDFLThreadBlockSize,
              "the thread block holds the fifteen tables");

using PDFLInitProc = ASErrorCode (*)(PDFLInitRecord* record);
using PDFLInitThreadLocalDataProc = int32_t (*)(uint32_t* slotIndex, uint32_t blockSize);
using PDFLGetCoreHFTProc = const struct PDFLCoreHFT* (*)();
using PDFLTermProc = void (*)();

// ---- Error frame --------------------------------------------------------------

struct PDFLFrame;
using PDFLRestoreProc = void (*)(PDFLFrame* frame);
struct PDFLFrame {
  std::jmp_buf jump;
  PDFLRestoreProc restore;
};

// ---- Records ------------------------------------------------------------------

// Drawing a page into memory. With a null buffer the call only answers the
// byte size of the image for the destination rectangle: rows of
// ((width * 24 + 31) / 32) * 4 bytes, three 8-bit components (R, G, B) a
// pixel, the first row at the smallest vertical device value.
struct PDFLDrawParams {
  uint32_t size;  // sizeof(PDFLDrawParams)
  const ASFixedRect* destRect;
  const ASFixedRect* updateRect;
  const ASFixedMatrix* matrix;
  void* buffer;
  void* cancelProc;
  void* cancelClientData;
  uint32_t bufferSize;
  ASAtom colorSpace;
  uint32_t bitsPerComponent;
  uint32_t smoothFlags;  // 1 text, 2 line art, 4 images smoothed
  uint32_t drawFlags;
  uint16_t one;
};

// Word-finder configuration; the breaker table is a block of entries of three
// 16-bit values (first character, last character, character type).
struct PDFLWordFinderConfig {
  uint32_t recordSize;  // sizeof(PDFLWordFinderConfig)
  uint16_t disableTaggedPDF;
  uint16_t noXYSort;
  uint16_t preserveSpaces;
  uint16_t noLigatureExpansion;
  uint16_t noEncodingGuess;
  uint16_t unknownToStdEnc;
  uint16_t ignoreCharGaps;
  uint16_t ignoreLineGaps;
  uint16_t noAnnots;
  uint16_t noHyphenDetection;
  uint16_t trustNBSpace;
  uint16_t noExtCharOffset;
  uint16_t noStyleInfo;
  uint32_t decomposeTbl;
  uint32_t decomposeTblSize;
  const uint16_t* charTypeTbl;
  uint32_t charTypeTblSize;
  uint32_t preserveRTL;
  uint16_t reserved1;
  uint16_t reserved2;
};
constexpr uint16_t kPDFLCharBreak = 0x8000;
constexpr uint16_t kPDFLCharLetter = 2;
// Text flags of WordGetText: with this bit the text holds only the word's
// characters whose flag bit 15 is set, without it all its characters.
constexpr uint32_t kPDFLTextFlaggedCharacters = 0x1000;
constexpr uint16_t kPDFLCharFlagBit15 = 0x8000;

using PDFLWordProc = ASBool (*)(PDWordFinder finder, PDWord word, int32_t index, void* clientData);

// ---- Function tables ------------------------------------------------------------

struct PDFLCoreHFT {
  uint32_t version;
  // Answers the table of that name whose version is at least the given one,
  // or null.
  const void* (*GetHFT)(const char* name, uint32_t version);
  void (*PushFrame)(PDFLFrame* frame, PDFLRestoreProc restore);
  void (*PopFrame)();
  ASErrorCode (*GetErrorCode)();
  ASAtom (*AtomFromString)(const char* text);
  ASCallback (*MakeCallback)(uint32_t* extensionId, void* proc);
};

struct PDFLAcroSupportHFT {
  uint32_t version;
  void* (*Malloc)(size_t bytes);
  void (*Free)(void* block);
  // Writes the code's text, terminated, into the buffer of `size` bytes.
  void (*GetErrorString)(ASErrorCode code, char* buffer, size_t size);
  void (*MatrixConcat)(ASFixedMatrix* result, const ASFixedMatrix* m1, const ASFixedMatrix* m2);
  void (*MatrixTransformRect)(ASFixedRect* result, const ASFixedMatrix* m, const ASFixedRect* r);
  ASPathName (*PathFromText)(ASFileSys fileSys, ASAtom pathType, ASText text, void* reserved);
  void (*ReleasePath)(ASFileSys fileSys, ASPathName path);
  ASFixed (*FloatToFixed)(double value);
};

struct PDFLASExtraHFT {
  uint32_t version;
  // Format 1: null-terminated UTF-16 in host byte order.
  ASText (*TextFromUnicode)(const uint16_t* text, int32_t format);
  ASText (*TextNew)();
  // The text as null-terminated UTF-16, owned by the text object.
  const uint16_t* (*TextGetUnicode)(ASText text);
  ASBool (*TextIsEmpty)(ASText text);
  void (*TextDestroy)(ASText text);
};

struct PDFLPDModelHFT {
  uint32_t version;
  PDDoc (*OpenDoc)(ASPathName path, ASFileSys fileSys, void* authProc, ASBool doRepair);
  void (*CloseDoc)(PDDoc doc);
  int32_t (*GetNumPages)(PDDoc doc);
  PDPage (*AcquirePage)(PDDoc doc, int32_t index);
  void (*ReleasePage)(PDPage page);
  // 0, 90, 180 or 270 in the low 16 bits.
  uint32_t (*GetRotate)(PDPage page);
  // The crop box in user space.
  void (*GetBox)(PDPage page, ASFixedRect* box);
  // User space to device space at 72 dpi, page rotation included: the first
  // for a raster whose first row is the top, the second for a bottom-up one.
  void (*GetFlippedMatrix)(PDPage page, ASFixedMatrix* matrix);
  void (*GetDefaultMatrix)(PDPage page, ASFixedMatrix* matrix);
  PDWordFinder (*WordFinderCreate)(PDDoc doc, int32_t algorithmVersion, ASBool unicode,
                                   const PDFLWordFinderConfig* config);
  void (*WordFinderDestroy)(PDWordFinder finder);
  void (*EnumWords)(PDWordFinder finder, int32_t pageIndex, ASCallback callback, void* clientData);
  void (*WordGetText)(PDWord word, uint32_t textFlags, ASText text);
  uint8_t (*WordGetNumChars)(PDWord word);
  void (*WordGetCharFlags)(PDWord word, uint16_t* flags, int32_t count);
  ASBool (*WordGetQuad)(PDWord word, int32_t index, ASFixedQuad* quad);
  ASBool (*WordGetCharQuad)(PDWord word, int32_t charIndex, ASFixedQuad* quad);
};

struct PDFLDLExtrasHFT {
  uint32_t version;
  int32_t (*DrawContentsToMemory)(PDPage page, const PDFLDrawParams* params);
};

// Tables of which TarnPDFDoc uses nothing but which an engine must offer.
struct PDFLPlainHFT {
  uint32_t version;
};

}  // extern "C"
