// PDFLibWrapper: loading the library, starting and stopping engines, and the
// document operations (see PDFLibWrapper.h). Word extraction is in
// PDFWordExtraction.cpp.
#include "tarn/PDFLibWrapper.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "internal/Engine.h"
#include "tarn/FileUtils.h"
#include "tarn/Image.h"
#include "tarn/PDFDocumentException.h"
#include "tarn/PDFThreadMom.h"
#include "tarn/platform/Environment.h"
#include "tarn/platform/Module.h"
#include "tarn/platform/Text.h"
#include "tarn/platform/Threads.h"

namespace Tarn {

// Loads the PDF library once for the process, starts and stops its engine per thread, and opens,
// measures, renders and draws documents with it. An engine must be started on the calling thread
// first, because each operation fetches the function tables from that thread's block. Operations
// on pages run their library calls as a lambda inside an error frame, keep what must be freed in
// variables outside it, and clean up and report after the frame has ended. The mutex below guards
// the loading of the library and the starting and stopping of engines.
HANDLE PDFLibWrapper::s_Mutex = nullptr;

namespace pdf_detail {
namespace {

HMODULE g_library = nullptr;
// StartPDFLibEngine lets the library write this index. Until then ThreadBlock answers null on
// every thread.
uint32_t g_librarySlot = TLS_OUT_OF_INDEXES;  // the library's own thread slot

struct TableImport {
  const char* name;
  uint32_t version;
};
// StartPDFLibEngine stores each table at its position in this list, and ThreadTables reads them
// back by fixed index. The order here and those indices must change together.
constexpr TableImport kImports[kPDFLTableCount] = {
    {"AcroSupport", PDFLVersion(8, 0)}, {"Core", PDFLVersion(5, 0)},
    {"PDFLibrary", PDFLVersion(6, 0)},  {"Cos", PDFLVersion(6, 0)},
    {"PDModel", PDFLVersion(6, 0)},     {"PDFEditWrite", PDFLVersion(6, 0)},
    {"PDFEditRead", PDFLVersion(6, 0)}, {"PDSysFont", PDFLVersion(4, 0)},
    {"PagePDEContent", PDFLVersion(6, 0)}, {"PDSWrite", PDFLVersion(6, 0)},
    {"PDSRead", PDFLVersion(6, 0)},     {"ASExtra", PDFLVersion(6, 0)},
    {"PDMetadata", PDFLVersion(6, 0)},  {"AcroColorHFT", PDFLVersion(8, 0)},
    {"DLExtras", PDFLVersion(9, 0)},
};

// Null means either that the library has no slot yet or that this thread has no block; both count
// as an engine that is not started.
PDFLThreadBlock* ThreadBlock() {
  if (g_librarySlot == TLS_OUT_OF_INDEXES) return nullptr;
  return static_cast<PDFLThreadBlock*>(TlsGetValue(g_librarySlot));
}

// Null when the library is not loaded or does not export the name, so callers check the result
// before they call it.
template <typename Proc>
Proc EntryPoint(const char* name) {
  if (g_library == nullptr) return nullptr;
  return reinterpret_cast<Proc>(GetProcAddress(g_library, name));
}

// Splits the code into its parts: 0x40030007 gives system 3, severity 4 and code 7. The severity
// is shifted as an unsigned value, so a set top bit does not make it negative.
[[noreturn]] void ThrowEngineFailure(int32_t code) {
  char text[255];
  std::snprintf(text, sizeof(text), "Error system: %d  Error Severity: %d  Error Code: %d",
                (code >> 16) & 255, static_cast<int>(static_cast<uint32_t>(code) >> 28),
                code & 65535);
  throw PDFDocumentException(PDFErrorId::kEngine, text, code);
}

[[noreturn]] void ThrowFailure(int32_t id, const FrameFailure& failure) {
  throw PDFDocumentException(id, failure.text, failure.code);
}

[[noreturn]] void ThrowNotLoaded() {
  throw PDFDocumentException(PDFErrorId::kNotLoaded, PDFDocumentException::MessageText(102));
}

// Adding half before the shift rounds to the nearest whole, with halves going up: 1.5 (98304)
// gives 2 and -1.5 (-98304) gives -1. The sum is 64-bit so that it cannot overflow, but a result
// of 32768 would wrap to -32768 in the 16-bit cast; the limit in PageFits keeps page edges below
// that.
int WholeValue(ASFixed v) { return static_cast<int16_t>((int64_t(v) + 32768) >> 16); }

// Builds a matrix without a shift. For example, (0, kOne, -kOne, 0) takes the point (3, 5) to (-5,
// 3).
ASFixedMatrix Matrix(ASFixed a, ASFixed b, ASFixed c, ASFixed d) {
  return ASFixedMatrix{a, b, c, d, 0, 0};
}

constexpr ASFixed kOne = 65536;

// The largest pixel value of a page: whole pixels are 16-bit values, and the
// library's 16.16 values end just below 32768.
constexpr double kMaxPagePixels = 32767.0;

double ToDouble(ASFixed v) { return v / 65536.0; }

// A point through a fixed matrix (x' = a x + c y + h, y' = b x + d y + v),
// computed in doubles, so that a result past the 16.16 range is seen.
void Apply(const ASFixedMatrix& m, double x, double y, double& ox, double& oy) {
  ox = ToDouble(m.a) * x + ToDouble(m.c) * y + ToDouble(m.h);
  oy = ToDouble(m.b) * x + ToDouble(m.d) * y + ToDouble(m.v);
}

// Whether the page box, taken through `page` (the library's page matrix),
// then `turn`, then `scale`, lies within the pixel values the library and the
// whole pixels hold, before and after it is shifted to start at (0, 0); NaN
// resolutions fail too.
bool PageFits(const ASFixedMatrix& page, const ASFixedMatrix& turn, const ASFixedMatrix& scale,
              const ASFixedRect& box) {
  // The by-value x and y serve as scratch space for the middle step, so the final result lands in
  // ox and oy.
  auto through = [&](double x, double y, double& ox, double& oy) {
    Apply(page, x, y, ox, oy);
    Apply(turn, ox, oy, x, y);
    Apply(scale, x, y, ox, oy);
  };
  // Written as "at most" so that NaN, for which every ordered comparison is false, counts as not
  // fitting.
  auto holds = [](double v) { return std::fabs(v) <= kMaxPagePixels; };
  double ox = 0, oy = 0;
  through(0, 0, ox, oy);  // the matrix's own shift
  if (!holds(ox) || !holds(oy)) return false;
  double minX = 0, maxX = 0, minY = 0, maxY = 0;
  const double xs[2] = {ToDouble(box.left), ToDouble(box.right)};
  const double ys[2] = {ToDouble(box.bottom), ToDouble(box.top)};
  for (int i = 0; i < 4; ++i) {
    // Bit 0 of i picks left or right and bit 1 picks bottom or top, which visits the four corners.
    // The first corner seeds the minimum and maximum, so the starting zeros do not count as a
    // point of the page.
    through(xs[i & 1], ys[i >> 1], ox, oy);
    if (!holds(ox) || !holds(oy)) return false;
    minX = i == 0 ? ox : std::min(minX, ox);
    maxX = i == 0 ? ox : std::max(maxX, ox);
    minY = i == 0 ? oy : std::min(minY, oy);
    maxY = i == 0 ? oy : std::max(maxY, oy);
  }
  // Corners can each fit while the page does not: edges at -20000 and 20000 both pass, but the
  // width of 40000 fails here.
  return holds(maxX - minX) && holds(maxY - minY);
}

constexpr const wchar_t* kPageTooLargeText = L"The page is larger than 32767 by 32767 pixels at this resolution.";

// The draw record that asks for the byte size of the image only.
PDFLDrawParams SizeQuery(const ASFixedRect* destination, const ASFixedMatrix* matrix, ASAtom colorSpace) {
  // The zeroed record has no buffer. Callers reuse it for the real drawing by adding a buffer and
  // new flags. It holds pointers to the rectangle and the matrix, so both must stay alive and
  // unchanged until that second call.
  PDFLDrawParams params{};
  params.size = sizeof(PDFLDrawParams);
  params.destRect = destination;
  params.matrix = matrix;
  params.colorSpace = colorSpace;
  params.bitsPerComponent = 8;
  params.drawFlags = 1;
  params.one = 1;
  return params;
}

// Rotation codes above 4 turn nothing.
PdfRotationType Normal(PdfRotationType rotation) {
  if (static_cast<uint32_t>(rotation) > PRT_NotDetermined) return PRT_None;
  return rotation;
}

}  // namespace

// The jump runs no destructors on its way. Code inside a frame therefore holds plain values and
// handles across library calls, and objects that need cleaning up are declared outside it.
void RestoreFrame(PDFLFrame* frame) { std::longjmp(frame->jump, 1); }

// No engine code: the library was not asked.
void ThrowPageTooLarge(int32_t id) { throw PDFDocumentException(id, kPageTooLargeText); }

// The answer is valid for the calling thread only, so each operation fetches it anew instead of
// keeping it in the wrapper.
Tables ThreadTables() {
  PDFLThreadBlock* block = ThreadBlock();
  if (block == nullptr || block->tables[kCore] == nullptr) {
    throw PDFDocumentException(PDFErrorId::kEngine,
                               "The PDF engine is not started on this thread.", 0);
  }
  return Tables{static_cast<const PDFLCoreHFT*>(block->tables[kCore]),
                static_cast<const PDFLAcroSupportHFT*>(block->tables[kAcroSupport]),
                static_cast<const PDFLPDModelHFT*>(block->tables[kPDModel]),
                static_cast<const PDFLASExtraHFT*>(block->tables[kASExtra]),
                static_cast<const PDFLDLExtrasHFT*>(block->tables[kDLExtras])};
}

}  // namespace pdf_detail

using namespace pdf_detail;

// ---- Library and engine ------------------------------------------------------

void PDFLibWrapper::CreatePDFMutex() {
  if (s_Mutex == nullptr) s_Mutex = CreateMutexW(nullptr, FALSE, nullptr);
}

void PDFLibWrapper::ReleasePDFMutex() {
  if (s_Mutex != nullptr) CloseHandle(s_Mutex);
  s_Mutex = nullptr;
}

void PDFLibWrapper::FreePDFLibrary() {
  if (g_library != nullptr) FreeLibrary(g_library);
  g_library = nullptr;
}

// The thread's block is the only sign of a started engine, so a block must not be left behind by a
// start that failed.
bool PDFLibWrapper::IsEngineStarted() { return ThreadBlock() != nullptr; }

void PDFLibWrapper::LoadDLLModules() {
  // Held from the check for a loaded library to the end of the engine start, so two threads cannot
  // both load the library.
  WaitForSingleObject(s_Mutex, INFINITE);
  try {
    if (g_library == nullptr) {
      wchar_t folder[MAX_PATH] = {};
      const DWORD length = GetEnvironmentVariableW(L"CommonProgramFiles", folder, MAX_PATH);
      if (length >= MAX_PATH) folder[0] = L'\0';  // unset counts as empty; so does too long
      std::wstring path = std::wstring(folder) + L"\\Zelkor\\Datalogics91\\DL91PDFL.dll";
      if (path.size() >= MAX_PATH) path.resize(MAX_PATH - 1);
      if (!TarnFileExists(path)) throw PDFDocumentException(PDFErrorId::kMissingFile, path);
      // With this flag Windows looks for the DLL's own dependencies in the DLL's folder instead of
      // the program's.
      g_library = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
      // A file that does not load leaves the library null; the engine start
      // below then fails without calling anything.
    }
    // Must come before the engine start. A guardian is created only when no thread has a started
    // engine, and this thread's own engine would already count.
    PDFThreadMom::StartGuardian();
    StartPDFLibEngine();
  } catch (...) {
    // The mutex is a plain handle that no destructor releases. Without this, a missing file or a
    // failed start would block the next thread that waits for it.
    ReleaseMutex(s_Mutex);
    throw;
  }
  ReleaseMutex(s_Mutex);
}

void PDFLibWrapper::StartPDFLibEngine() {
  // A thread that already has an engine returns here, so the usage count below rises once per
  // started engine and not once per document.
  if (IsEngineStarted()) return;
  PDFLInitRecord record{};
  record.fields[0] = sizeof(PDFLInitRecord);
  record.fields[1] = kPDFLInitSecondField;
  const auto init = EntryPoint<PDFLInitProc>("PDFLInit");
  const auto core = EntryPoint<PDFLGetCoreHFTProc>("PDFLGetCoreHFT");
  const auto threadData = EntryPoint<PDFLInitThreadLocalDataProc>("PDFLInitThreadLocalData");
  const auto term = EntryPoint<PDFLTermProc>("PDFLTerm");
  // All four entry points are checked before the first is called, so a library that did not load,
  // or that lacks one, fails with nothing started.
  if (init == nullptr || core == nullptr || threadData == nullptr || term == nullptr) {
    ThrowEngineFailure(1);
  }
  const int32_t initResult = init(&record);
  if (initResult != 0) ThrowEngineFailure(initResult);
  if (threadData(&g_librarySlot, kPDFLThreadBlockSize) == 0) ThrowEngineFailure(1);
  // Valid only now, because the call above wrote the slot index that ThreadBlock reads.
  PDFLThreadBlock* block = ThreadBlock();
  const PDFLCoreHFT* coreTable = core();
  bool imported = block != nullptr && coreTable != nullptr;
  // The first table that cannot be had clears the flag and ends the loop, so an engine counts as
  // started only with its complete set.
  for (int i = 0; imported && i < kPDFLTableCount; ++i) {
    block->tables[i] = coreTable->GetHFT(kImports[i].name, kImports[i].version);
    imported = block->tables[i] != nullptr;
  }
  if (!imported) {
    // A half-made block would pass for a started engine: remove it.
    term();
    ThrowEngineFailure(1);
  }
  // Counted only after full success, which pairs it with the decrement in StopPDFLibEngine for a
  // thread that has an engine.
  PDFThreadMom::IncrementEngineUsage();
}

void PDFLibWrapper::StopPDFLibEngine() {
  // Takes the mutex itself, unlike StartPDFLibEngine, whose caller must already hold it. On a
  // thread without an engine the call changes nothing.
  WaitForSingleObject(s_Mutex, INFINITE);
  if (IsEngineStarted()) {
    const auto term = EntryPoint<PDFLTermProc>("PDFLTerm");
    if (term != nullptr) term();
    PDFThreadMom::DecrementEngineUsage();
  }
  ReleaseMutex(s_Mutex);
}

int32_t PDFLibWrapper::DoubleToFixed(double x) {
  if (x > 32767.0) return INT32_MAX;
  if (x < -32768.0) return INT32_MIN;
  // The half is added for negative values too, and the cut goes toward zero: 1.5 gives 98304, but
  // -1.5 gives -98303.
  return static_cast<int32_t>(std::trunc(x * 65536.0 + 0.5));
}

// ---- Construction --------------------------------------------------------------

PDFLibWrapper::PDFLibWrapper() = default;
PDFLibWrapper::PDFLibWrapper(const PDFLibWrapper& other) = default;
PDFLibWrapper& PDFLibWrapper::operator=(const PDFLibWrapper& other) = default;
// Closes nothing. The owner calls UnloadPDFDoc first, while the thread's engine is still there, as
// the destructor of PDFDocument does.
PDFLibWrapper::~PDFLibWrapper() = default;

// ---- Documents -----------------------------------------------------------------

void PDFLibWrapper::LoadPDFDoc(std::wstring fileName) {
  // Throws on a thread without an engine, before the document already open is touched.
  const Tables tables = ThreadTables();
  // The old document is closed before the new one is opened, so a failed load leaves the wrapper
  // with no document and 0 pages.
  if (m_document != nullptr) {
    tables.model->CloseDoc(m_document);
    m_document = nullptr;
  }
  m_pageCount = 0;

  // Kept outside the frame so that its memory is released normally even when a library error jumps
  // out of the lambda.
  const std::u16string units = tarn::platform::ToUtf16(fileName);
  FrameFailure failure;
  ASPathName path = nullptr;
  PDDoc document = nullptr;
  ASText text = nullptr;
  auto open = [&] {
    text = tables.extra->TextFromUnicode(reinterpret_cast<const uint16_t*>(units.c_str()), 1);
    path = tables.support->PathFromText(nullptr, tables.core->AtomFromString("ASTextPath"), text,
                                        nullptr);
    tables.extra->TextDestroy(text);
    // Cleared after the destroy, so the cleanup behind the frame destroys the text only when an
    // error struck in between.
    text = nullptr;
    document = tables.model->OpenDoc(path, nullptr, nullptr, 0);
  };
  const bool opened = RunInFrame(tables, failure, open);
  if (text != nullptr) tables.extra->TextDestroy(text);
  // The path is needed only for opening, so it is released whether or not that succeeded.
  if (path != nullptr) tables.support->ReleasePath(nullptr, path);
  if (!opened) {
    m_document = nullptr;
    ThrowFailure(PDFErrorId::kLoad, failure);
  }
  m_document = document;
  // The atom is looked up on the first successful open and kept for later documents; 0 means not
  // looked up yet.
  if (m_colorSpace == 0) m_colorSpace = tables.core->AtomFromString("DeviceRGB");

  int32_t count = 0;
  auto countPages = [&] { count = tables.model->GetNumPages(m_document); };
  if (!RunInFrame(tables, failure, countPages)) {
    // The document is not kept: its owner does not count it as loaded.
    UnloadPDFDoc();
    ThrowFailure(PDFErrorId::kPageCount, failure);
  }
  m_pageCount = count;
  if (m_pageCount <= 0) {
    // Unloading resets the handle, so later calls report that no document is loaded instead of
    // working on an empty one.
    UnloadPDFDoc();
    throw PDFDocumentException(PDFErrorId::kNoPages, PDFDocumentException::MessageText(111));
  }
}

void PDFLibWrapper::UnloadPDFDoc() {
  // The tables are fetched only when there is something to close, so unloading an empty wrapper
  // also works on a thread without an engine.
  if (m_document != nullptr) ThreadTables().model->CloseDoc(m_document);
  m_document = nullptr;
  m_pageCount = 0;
}

// ---- Matrices and dimensions -------------------------------------------------------

bool PDFLibWrapper::GetMatrix(PDPage page, PdfRotationType rotation, ASFixedMatrix* matrix) {
  // Callers run this inside their own error frame, with a page they have acquired and will
  // release. On false the caller's matrix is left untouched.
  const Tables tables = ThreadTables();
  ASFixedMatrix m;
  tables.model->GetFlippedMatrix(page, &m);
  ASFixedRect box;
  tables.model->GetBox(page, &box);
  // User space has 72 units to the inch. At 300 dpi the factor is 300 / 72, about 4.1667, so 612
  // units become 2550 pixels.
  const ASFixedMatrix scale = Matrix(tables.support->FloatToFixed(m_xResolution / 72.0), 0, 0,
                                     tables.support->FloatToFixed(m_yResolution / 72.0));
  ASFixedMatrix turn;
  switch (Normal(rotation)) {
    // Draw starts from the default matrix instead of the flipped one and uses the opposite signs
    // for its quarter turns.
    case PRT_Clockwise: turn = Matrix(0, kOne, -kOne, 0); break;
    case PRT_Counterclockwise: turn = Matrix(0, -kOne, kOne, 0); break;
    case PRT_UpsideDown: turn = Matrix(-kOne, 0, 0, -kOne); break;
    default: turn = Matrix(kOne, 0, 0, kOne); break;
  }
  // Tested in doubles before the fixed-point steps below, where values that are too large could no
  // longer be told from valid ones.
  if (!PageFits(m, turn, scale, box)) return false;
  tables.support->MatrixConcat(&m, &turn, &m);
  // The scale comes after the turn, so the x resolution applies to the horizontal pixels of the
  // page as shown, even after a quarter turn.
  tables.support->MatrixConcat(&m, &scale, &m);
  // A turned page would lie at negative pixels, where neither the image nor
  // the word boxes can be: shift it so that the page starts at (0, 0), as an
  // unturned page does already. PageFits holds the shift within 16.16.
  ASFixedRect placed;
  tables.support->MatrixTransformRect(&placed, &m, &box);
  // A page 3300 pixels high, turned clockwise, spans x from -3300 to 0; subtracting the left edge
  // of -3300 moves it to 0 to 3300. The difference is taken in 64 bits so that it cannot overflow
  // on the way.
  m.h = static_cast<ASFixed>(int64_t{m.h} - placed.left);
  m.v = static_cast<ASFixed>(int64_t{m.v} - placed.bottom);
  *matrix = m;
  return true;
}

void PDFLibWrapper::GetMatrixRotation(PdfRotationType rotation, bool flag, ASFixedMatrix* matrix) {
  switch (Normal(rotation)) {
    case PRT_Clockwise:
      *matrix = flag ? Matrix(0, kOne, -kOne, 0) : Matrix(0, -kOne, kOne, 0);
      break;
    case PRT_Counterclockwise:
      *matrix = flag ? Matrix(0, -kOne, kOne, 0) : Matrix(0, kOne, -kOne, 0);
      break;
    case PRT_UpsideDown: *matrix = Matrix(-kOne, 0, 0, -kOne); break;
    default: *matrix = Matrix(kOne, 0, 0, kOne); break;
  }
}

bool PDFLibWrapper::GetPageDimensions(PDPage page, PdfRotationType rotation, int& width,
                                      int& height) {
  const Tables tables = ThreadTables();
  ASFixedMatrix m;
  if (!GetMatrix(page, rotation, &m)) return false;
  ASFixedRect box;
  tables.model->GetBox(page, &box);
  // The page's size as a rectangle at the origin. Only differences of its edges are used, so the
  // shift in the matrix does not matter.
  const ASFixedRect size{0, box.top - box.bottom, box.right - box.left, 0};
  ASFixedRect out;
  tables.support->MatrixTransformRect(&out, &m, &size);
  // The edges are rounded first and subtracted afterwards: edges at 0.4 and 10.6 give 11 - 0 = 11.
  width = std::abs(WholeValue(out.right) - WholeValue(out.left));
  height = std::abs(WholeValue(out.top) - WholeValue(out.bottom));
  return true;
}

void PDFLibWrapper::GetPageDimensions(int32_t pageIndex, PdfRotationType rotation, int& width,
                                      int& height) {
  if (m_document == nullptr) ThrowNotLoaded();
  const Tables tables = ThreadTables();
  FrameFailure failure;
  // Results go to locals first, so the caller's width and height stay unchanged when the call
  // throws.
  int w = 0, h = 0;
  bool fits = true;
  auto measure = [&] {
    PDPage page = tables.model->AcquirePage(m_document, pageIndex);
    fits = GetPageDimensions(page, rotation, w, h);
    tables.model->ReleasePage(page);
  };
  if (!RunInFrame(tables, failure, measure)) ThrowFailure(PDFErrorId::kPageDimensions, failure);
  // The lambda only records that the page does not fit. The exception is thrown here, after the
  // page has been released and the frame has ended.
  if (!fits) ThrowPageTooLarge(PDFErrorId::kPageDimensions);
  width = w;
  height = h;
}

// ---- Images -----------------------------------------------------------------------

Image* PDFLibWrapper::GetImage(int32_t pageIndex, PdfRotationType rotation, float xDpi, float yDpi) {
  if (m_document == nullptr) ThrowNotLoaded();
  // Set before rendering because GetMatrix reads the members. They keep these values afterwards,
  // even when rendering fails.
  m_xResolution = xDpi;
  m_yResolution = yDpi;
  const Tables tables = ThreadTables();
  FrameFailure failure;
  Image* image = nullptr;
  uint8_t* block = nullptr;
  // Carries a C++ exception from the image setup out of the frame, so the page is released before
  // it is thrown again.
  std::exception_ptr imageFailure;
  bool fits = true;
  auto render = [&] {
    PDPage page = tables.model->AcquirePage(m_document, pageIndex);
    ASFixedMatrix m;
    fits = GetMatrix(page, rotation, &m);
    if (!fits) {
      tables.model->ReleasePage(page);
      return;
    }
    ASFixedRect box;
    tables.model->GetBox(page, &box);
    ASFixedRect dest;
    tables.support->MatrixTransformRect(&dest, &m, &box);

    PDFLDrawParams params = SizeQuery(&dest, &m, m_colorSpace);
    // This first call only asks how many bytes the drawing needs; the pixels come from a second
    // call with a buffer.
    const int32_t size = tables.extras->DrawContentsToMemory(page, &params);

    const int w = std::abs(WholeValue(dest.right) - WholeValue(dest.left));
    const int h = std::abs(WholeValue(dest.top) - WholeValue(dest.bottom));
    // Three bytes per pixel, padded to a multiple of four: a width of 2550 gives 7650 bytes,
    // padded to 7652.
    const uint32_t rowBytes = static_cast<uint32_t>(((int64_t(w) * 24 + 31) / 32) * 4);
    try {
      image = Image::Create();
      // Rows padded to four bytes, as the library draws them.
      image->SetupImage(static_cast<uint32_t>(w), static_cast<uint32_t>(h), rowBytes, 8, 3,
                        m_xResolution, m_yResolution, PI_RGB, IFF_BMP, PC_Contiguous, false);
    } catch (...) {
      imageFailure = std::current_exception();
    }
    if (imageFailure) {
      tables.model->ReleasePage(page);
      return;
    }
    params.drawFlags = 20971585;  // bits 0, 6, 22 and 24
    params.smoothFlags = 7;
    // When the image has exactly the size the library wants, it draws straight into the image.
    // Otherwise it draws into a temporary block that is copied row by row.
    if (size == image->GetImageByteSize()) {
      params.buffer = image->GetData();
      params.bufferSize = static_cast<uint32_t>(size);
      tables.extras->DrawContentsToMemory(page, &params);
    } else if (size > 0) {
      block = static_cast<uint8_t*>(tables.support->Malloc(static_cast<size_t>(size)));
      if (block != nullptr) {
        params.buffer = block;
        params.bufferSize = static_cast<uint32_t>(size);
        tables.extras->DrawContentsToMemory(page, &params);
        // Row by row (each block with its own row length), never past the
        // end of either block.
        const int64_t imageBytes = image->GetImageByteSize();
        const int64_t imageRow = image->GetByteWidth();
        for (uint32_t row = 0; row < image->GetImageHeight(); ++row) {
          const int64_t from = int64_t(row) * rowBytes;
          const int64_t to = int64_t(row) * imageRow;
          // If the library's rows take 7652 bytes and the image's 7650, each copy is 7650 bytes,
          // and the third row goes from offset 15304 to offset 15300.
          const int64_t count = std::min<int64_t>({imageRow, int64_t(rowBytes), size - from, imageBytes - to});
          if (count <= 0) break;
          std::copy(block + from, block + from + count, image->GetData() + to);
        }
        tables.support->Free(block);
        // Cleared so that the free after the frame acts only on a block that an error left behind.
        block = nullptr;
      }
    }
    tables.model->ReleasePage(page);
  };
  const bool rendered = RunInFrame(tables, failure, render);
  if (block != nullptr) tables.support->Free(block);  // left by a library error
  if (!rendered) {
    // The caller gets no image on a failure, so the one reference is given back here.
    if (image != nullptr) image->Release();
    ThrowFailure(PDFErrorId::kImage, failure);
  }
  if (imageFailure) {
    if (image != nullptr) image->Release();
    std::rethrow_exception(imageFailure);
  }
  if (!fits) ThrowPageTooLarge(PDFErrorId::kImage);
  return image;
}

// ---- Drawing into a device context ---------------------------------------------------

void PDFLibWrapper::Draw(int32_t pageIndex, PdfRotationType rotation, HDC dc, HWND, RECTL* destination,
                         RECTL* clip, bool smooth) {
  if (m_document == nullptr) ThrowNotLoaded();
  const Tables tables = ThreadTables();
  const RECT dest = *destination;
  RECT visible;
  // Only the overlap of clip and destination is rendered and copied.
  IntersectRect(&visible, clip, destination);
  const int W = dest.right - dest.left;
  const int H = dest.bottom - dest.top;
  const uint32_t smoothing = smooth ? 7 : 6;
  const PdfRotationType turnCode = Normal(rotation);

  FrameFailure failure;
  int32_t ownFailure = 0;  // 1109 or 1110 found inside the frame
  HDC memory = nullptr;
  HBITMAP bitmap = nullptr;
  BITMAPINFO* info = nullptr;
  bool fits = true;
  auto draw = [&] {
    PDPage page = tables.model->AcquirePage(m_document, pageIndex);
    const int rot = static_cast<int>(tables.model->GetRotate(page) & 0xFFFF);
    int pw = 0, ph = 0;
    // The page size at the current resolutions, turned by the document's code, is needed for the
    // scale below.
    fits = GetPageDimensions(page, rotation, pw, ph);
    if (!fits) {
      tables.model->ReleasePage(page);
      return;
    }

    ASFixedMatrix m;
    tables.model->GetDefaultMatrix(page, &m);
    ASFixedMatrix turn;
    int added = 0;
    switch (turnCode) {
      case PRT_Clockwise: turn = Matrix(0, -kOne, kOne, 0); added = 90; break;
      case PRT_Counterclockwise: turn = Matrix(0, kOne, -kOne, 0); added = 270; break;
      case PRT_UpsideDown: turn = Matrix(-kOne, 0, 0, -kOne); added = 180; break;
      default: turn = Matrix(kOne, 0, 0, kOne); break;
    }
    tables.support->MatrixConcat(&m, &turn, &m);
    // The resolution cancels out. A page 612 units wide measures 2550 pixels at 300 dpi, so for W
    // = 1275 the factor is 0.5 * 4.1667 = 2.0833, the same as 1275 / 612. A page that measures 0
    // gets the factor 0 instead of a division by zero.
    const float sx = (pw != 0 ? float(W) / float(pw) : 0.0f) * (m_xResolution / 72.0f);
    const float sy = (ph != 0 ? float(H) / float(ph) : 0.0f) * (m_yResolution / 72.0f);
    const ASFixedMatrix scale =
        Matrix(tables.support->FloatToFixed(sx), 0, 0, tables.support->FloatToFixed(sy));

    const int x1 = std::abs(visible.left - dest.left), x2 = std::abs(visible.right - dest.left);
    const int y1 = std::abs(visible.top - dest.top), y2 = std::abs(visible.bottom - dest.top);
    // The same offsets measured from the opposite edges, for the cases below in which an axis runs
    // the other way.
    const int x1m = W - x1, x2m = W - x2, y1m = H - y1, y2m = H - y2;
    // The page's own rotation and the document's code add up: 270 and 180 make 450, which is
    // handled as 90.
    const int turnDegrees = (rot + added) % 360;
    // The offsets that make up the drawing rectangle, x offsets marked.
    struct Offset {
      int value;
      bool horizontal;
    };
    Offset u[4];
    switch (turnDegrees) {
      case 90: u[0] = {y2, false}; u[1] = {x2, true}; u[2] = {y1, false}; u[3] = {x1, true}; break;
      case 180: u[0] = {x1m, true}; u[1] = {y1, false}; u[2] = {x2m, true}; u[3] = {y2, false}; break;
      case 270: u[0] = {y2m, false}; u[1] = {x2m, true}; u[2] = {y1m, false}; u[3] = {x1m, true}; break;
      // The four entries become left, top, right and bottom. In a destination of 200 by 100, a
      // visible part from (20, 10) to (120, 60) gives 20, 90, 120 and 40, with y counted from the
      // bottom.
      default: u[0] = {x1, true}; u[1] = {y1m, false}; u[2] = {x2, true}; u[3] = {y2m, false}; break;
    }
    ASFixedRect U;
    // For an unrotated page the offsets, already in destination pixels, pass through the matrix
    // before the scale joins it. Otherwise they are first divided by the scale and then taken
    // through the full matrix, which multiplies it back in.
    if (rot == 0) {
      const ASFixedRect pixels{u[0].value * kOne, u[1].value * kOne, u[2].value * kOne,
                               u[3].value * kOne};
      tables.support->MatrixTransformRect(&U, &m, &pixels);
      tables.support->MatrixConcat(&m, &scale, &m);
    } else {
      ASFixed f[4];
      for (int i = 0; i < 4; ++i) {
        const double s = u[i].horizontal ? sx : sy;
        f[i] = DoubleToFixed(s != 0 ? u[i].value / s : 0.0);
      }
      const ASFixedRect offsets{f[0], f[1], f[2], f[3]};
      tables.support->MatrixConcat(&m, &scale, &m);
      tables.support->MatrixTransformRect(&U, &m, &offsets);
      // Dividing and multiplying again leaves fractions, so the edges are put back on whole
      // pixels.
      U = ASFixedRect{WholeValue(U.left) * kOne, WholeValue(U.top) * kOne,
                      WholeValue(U.right) * kOne, WholeValue(U.bottom) * kOne};
    }
    const int w = std::abs(WholeValue(U.right) - WholeValue(U.left));
    const int h = std::abs(WholeValue(U.top) - WholeValue(U.bottom));

    PDFLDrawParams params = SizeQuery(&U, &m, m_colorSpace);
    const int32_t size = tables.extras->DrawContentsToMemory(page, &params);

    memory = CreateCompatibleDC(dc);
    info = static_cast<BITMAPINFO*>(tables.support->Malloc(1064));
    void* bits = nullptr;
    if (info != nullptr) {
      std::fill_n(reinterpret_cast<uint8_t*>(info), 1064, uint8_t(0));
      info->bmiHeader.biSize = 40;
      info->bmiHeader.biWidth = w;
      // A positive height makes this a bottom-up bitmap, whose first row in memory is the lowest
      // one shown.
      info->bmiHeader.biHeight = h;
      info->bmiHeader.biPlanes = 1;
      info->bmiHeader.biBitCount = 24;
      info->bmiHeader.biCompression = BI_RGB;
      info->bmiHeader.biSizeImage = static_cast<DWORD>(size);
      bitmap = CreateDIBSection(nullptr, info, DIB_RGB_COLORS, &bits, nullptr, 0);
    }
    if (bitmap == nullptr || memory == nullptr) {
      // Recorded instead of thrown, so the page is still released and the handles are freed after
      // the frame.
      ownFailure = PDFErrorId::kCreateBitmap;
    } else {
      params.buffer = bits;
      params.bufferSize = static_cast<uint32_t>(size);
      params.drawFlags = 20971585;
      params.smoothFlags = smoothing;
      tables.extras->DrawContentsToMemory(page, &params);
      HGDIOBJ previous = SelectObject(memory, bitmap);
      // The source starts at (0, 0) because the bitmap holds only the visible part and not the
      // whole page.
      if (!BitBlt(dc, visible.left, visible.top, visible.right - visible.left,
                  visible.bottom - visible.top, memory, 0, 0, SRCCOPY)) {
        ownFailure = PDFErrorId::kDrawBitmap;
      }
      // The bitmap must leave the memory context before it is deleted, since GDI does not delete a
      // bitmap that is still selected.
      SelectObject(memory, previous);
    }
    tables.model->ReleasePage(page);
  };
  const bool drawn = RunInFrame(tables, failure, draw);
  // Released here, also when a library error left the frame early.
  if (bitmap != nullptr) DeleteObject(bitmap);
  if (memory != nullptr) DeleteDC(memory);
  // The header block came from the library's allocator and has to go back to it.
  if (info != nullptr) tables.support->Free(info);
  if (!drawn || !fits) {
    // Shown in the destination rectangle, not thrown.
    const PDFDocumentException shown =
        drawn ? PDFDocumentException(PDFErrorId::kDraw, kPageTooLargeText)
              : PDFDocumentException(PDFErrorId::kDraw, failure.text, failure.code);
    const std::wstring description = shown.GetErrorDescription();
    FillRect(dc, &dest, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // The text starts 7 pixels from the left edge and 10 above the middle: for a rectangle from
    // 100 to 300 its y is 190.
    TextOutW(dc, dest.left + 7, dest.top + (dest.bottom - dest.top) / 2 - 10, description.c_str(),
             static_cast<int>(description.size()));
    return;
  }
  // Unlike library errors, failures of the bitmap or the copy are thrown to the caller; id 1109
  // takes message 109 as its text.
  if (ownFailure != 0) {
    throw PDFDocumentException(ownFailure,
                               PDFDocumentException::MessageText(static_cast<unsigned>(ownFailure - 1000)));
  }
}

}  // namespace Tarn
