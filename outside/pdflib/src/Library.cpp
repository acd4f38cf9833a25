// The PDF library stand-in over poppler (see StandIn.h for what it models).
//
// Every table operation follows one pattern: the work that may fail runs in
// a helper that answers an error code and leaves no C++ object alive when it
// returns; only then, with nothing left to destroy, is the code raised
// through the caller's error frame.
#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "tarn/pdfl/PDFL.h"
#include "tarn/pdflib_standin/StandIn.h"
#include "tarn/platform/Environment.h"
#include "tarn/platform/Export.h"
#include "tarn/platform/Files.h"
#include "tarn/platform/Path.h"
#include "tarn/platform/Text.h"
#include "tarn/platform/Threads.h"

using namespace tarn::pdflib_standin;

// Serves a PDF library's function tables from poppler. PDFLInit loads the fault script,
// PDFLGetCoreHFT hands out the core table, and its GetHFT finds the others by name. A document
// owns the pages and word finders opened from it, and a finder owns the words it listed last.
// DisplayMatrix leads from user space to poppler's raster and DisplayToUser leads back. Failures
// and scripted faults leave through Raise, which jumps to the innermost error frame of the thread;
// script, atoms and thread slot are shared under g_lock.
struct _t_ASText {
  std::u16string text;
};
struct _t_ASPathName {
  std::string nativePath;
};
// text, quads and flags run in parallel: BuildWords adds one entry to all three per character, so
// one index serves them all. quad is the union of the character boxes and is filled in only when
// the word is finished.
struct _t_PDWord {
  std::u16string text;
  std::vector<ASFixedQuad> quads;
  std::vector<uint16_t> flags;
  ASFixedQuad quad{};
};
struct _t_PDDoc;
// Pages made by LoadPage are registered in their document's set and freed by ReleasePage or
// CloseDoc. BuildWords also puts one on the stack for a single listing; that one is never
// registered and its doc stays null.
struct _t_PDPage {
  _t_PDDoc* doc = nullptr;
  int index = 0;
  std::unique_ptr<poppler::page> page;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // crop box
  int rotate = 0;                          // 0, 90, 180, 270
};
// Word handles given to callbacks point into words, so they stay valid only until the next
// BuildWords on this finder, or until the finder or its document is destroyed.
struct _t_PDWordFinder {
  _t_PDDoc* doc = nullptr;
  std::vector<uint16_t> breakers;  // triplets
  std::vector<std::unique_ptr<_t_PDWord>> words;
};
// The two sets own what they point to, but through raw pointers: deleting the struct alone would
// not free the pages and finders, which is why CloseDoc walks the sets first.
struct _t_PDDoc {
  std::unique_ptr<poppler::document> document;
  std::set<_t_PDPage*> pages;
  std::set<_t_PDWordFinder*> finders;
};

namespace {

// ---- Process and thread state ------------------------------------------------

std::mutex g_lock;
uint32_t g_slot = TLS_OUT_OF_INDEXES;
// Replaced as a whole under g_lock and never edited once published, so a reader that copied the
// pointer keeps a consistent script while ReadScript installs another.
std::shared_ptr<const FaultScript> g_script = std::make_shared<FaultScript>();
std::map<std::string, ASAtom> g_atoms;

constexpr int kMaxFrames = 64;
// The frames belong to the callers; only pointers are kept. frames[0] to frames[depth - 1] are
// live, the innermost last, and error holds the latest raised code until another is raised.
struct ThreadState {
  PDFLFrame* frames[kMaxFrames];
  int depth;
  ASErrorCode error;
};
thread_local ThreadState t_state;

std::shared_ptr<const FaultScript> Script() {
  std::lock_guard<std::mutex> guard(g_lock);
  return g_script;
}

// Answers 0 both when the operation is not listed and when it is listed with code 0. The shared
// pointer is released on return, so STANDIN_ENTER can raise the plain number with nothing left to
// destroy.
ASErrorCode ScriptedFailure(const char* operation) {
  const auto script = Script();
  const auto found = script->failures.find(operation);
  return found == script->failures.end() ? 0 : found->second;
}

// Must be called with no object alive that needs its destructor, since the restore procedure
// leaves by a jump that skips them. The code is stored first because the handler reads it through
// GetErrorCode.
[[noreturn]] void Raise(ASErrorCode code) {
  ThreadState& state = t_state;
  state.error = code;
  if (state.depth <= 0) {
    std::fprintf(stderr, "DL91PDFL: error %X raised outside any error frame\n",
                 static_cast<unsigned>(code));
    std::abort();
  }
  // The handler pops the frame itself.
  PDFLFrame* frame = state.frames[state.depth - 1];
  frame->restore(frame);
  std::abort();  // a restore procedure never returns
}

// The scripted failure of an operation, raised on entry.
#define STANDIN_ENTER(name)                           \
  do {                                                \
    const ASErrorCode scripted = ScriptedFailure(name); \
    if (scripted != 0) Raise(scripted);               \
  } while (false)

constexpr double kFixedOne = 65536.0;
double ToDouble(ASFixed v) { return v / kFixedOne; }
// Rounds to the nearest 1/65536, halves upward, and clamps what does not fit: 1.5 becomes 98304,
// while 40000 would need 2621440000 and becomes INT32_MAX. The clamp precedes the cast because
// casting an out-of-range double is undefined.
ASFixed ToFixed(double v) {
  const double scaled = std::floor(v * kFixedOne + 0.5);
  if (scaled >= 2147483647.0) return INT32_MAX;
  if (scaled <= -2147483648.0) return INT32_MIN;
  return static_cast<ASFixed>(scaled);
}

struct Affine {
  double a, b, c, d, h, v;
  void Apply(double x, double y, double& ox, double& oy) const {
    ox = a * x + c * y + h;
    oy = b * x + d * y + v;
  }
};

Affine FromFixed(const ASFixedMatrix& m) {
  return {ToDouble(m.a), ToDouble(m.b), ToDouble(m.c), ToDouble(m.d), ToDouble(m.h), ToDouble(m.v)};
}

ASFixedMatrix ToFixedMatrix(const Affine& m) {
  return {ToFixed(m.a), ToFixed(m.b), ToFixed(m.c), ToFixed(m.d), ToFixed(m.h), ToFixed(m.v)};
}

// User space to poppler's display raster at 72 dpi for a total turn.
Affine DisplayMatrix(const _t_PDPage& page, int turn) {
  // Raster y grows downward from the crop box corner that the turn brings to the top left. For a
  // box 0 0 612 792 and the user point (100, 700), turn 0 gives (100, 92), 90 gives (700, 100),
  // 180 gives (512, 700) and 270 gives (92, 512).
  switch (turn) {
    case 90: return {0, 1, 1, 0, -page.y0, -page.x0};
    case 180: return {-1, 0, 0, 1, page.x1, -page.y0};
    case 270: return {0, -1, -1, 0, page.y1, page.x1};
    default: return {1, 0, 0, -1, -page.x0, page.y1};
  }
}

// A point of the display raster (72 dpi, page rotation applied) in user space.
void DisplayToUser(const _t_PDPage& page, double u, double v, double& x, double& y) {
  // The inverse of DisplayMatrix for the page's own rotation, so the two switches must change
  // together.
  switch (page.rotate) {
    case 90: x = page.x0 + v; y = page.y0 + u; break;
    case 180: x = page.x1 - u; y = page.y0 + v; break;
    case 270: x = page.x1 - v; y = page.y1 - u; break;
    default: x = page.x0 + u; y = page.y1 - v; break;
  }
}

// Nearest whole number of a 16.16 value, halves upward: 1.5 is 98304, plus 32768 is 131072, and
// the shift gives 2. The sum is made in 64 bits because adding the half could overflow 32.
int WholeValue(ASFixed v) { return static_cast<int16_t>((int64_t(v) + 32768) >> 16); }

void SilencePoppler() {
  static std::once_flag once;
  std::call_once(once, [] { poppler::set_debug_error_function([](const std::string&, void*) {}, nullptr); });
}

// ---- Core ---------------------------------------------------------------------

const void* GetHFT(const char* name, uint32_t version);

// The frame is not copied, so it must stay in place until it is popped. A 65th nested frame aborts
// the process.
void PushFrame(PDFLFrame* frame, PDFLRestoreProc restore) {
  ThreadState& state = t_state;
  if (frame == nullptr || restore == nullptr || state.depth >= kMaxFrames) {
    std::fprintf(stderr, "DL91PDFL: error frame refused\n");
    std::abort();
  }
  frame->restore = restore;
  state.frames[state.depth++] = frame;
}

void PopFrame() {
  if (t_state.depth > 0) --t_state.depth;
}

ASErrorCode GetErrorCode() { return t_state.error; }

// Numbers texts in order of first use, starting at 1, which leaves 0 for a null text. Entries are
// never removed, so a text keeps its atom for the life of the process. g_lock is not recursive, so
// callers must not hold it.
ASAtom AtomFromString(const char* text) {
  if (text == nullptr) return 0;
  std::lock_guard<std::mutex> guard(g_lock);
  const auto found = g_atoms.find(text);
  if (found != g_atoms.end()) return found->second;
  const ASAtom atom = static_cast<ASAtom>(g_atoms.size() + 1);
  g_atoms.emplace(text, atom);
  return atom;
}

// The procedure pointer itself serves as the callback; EnumWords casts it back to PDFLWordProc, so
// it must have exactly that signature.
ASCallback MakeCallback(uint32_t*, void* proc) { return proc; }

// ---- AcroSupport ----------------------------------------------------------------

void* Malloc(size_t bytes) { return std::malloc(bytes == 0 ? 1 : bytes); }
void Free(void* block) { std::free(block); }

void GetErrorString(ASErrorCode code, char* buffer, size_t size) {
  if (buffer == nullptr || size == 0) return;
  std::snprintf(buffer, size, "%s", ErrorText(code));
}

// Both inputs are copied to doubles before the result is written, so result may be the same matrix
// as m1 or m2. With m1 scaling by 2 and m2 moving by 10, h becomes 2 * 10 + 0 = 20.
void MatrixConcat(ASFixedMatrix* result, const ASFixedMatrix* m1, const ASFixedMatrix* m2) {
  STANDIN_ENTER("MatrixConcat");
  if (result == nullptr || m1 == nullptr || m2 == nullptr) Raise(kErrorBadParameter);
  const Affine a = FromFixed(*m1), b = FromFixed(*m2);
  // a after b.
  const Affine r{a.a * b.a + a.c * b.b, a.b * b.a + a.d * b.b, a.a * b.c + a.c * b.d,
                 a.b * b.c + a.d * b.d, a.a * b.h + a.c * b.v + a.h, a.b * b.h + a.d * b.v + a.v};
  *result = ToFixedMatrix(r);
}

void MatrixTransformRect(ASFixedRect* result, const ASFixedMatrix* m, const ASFixedRect* r) {
  STANDIN_ENTER("MatrixTransformRect");
  if (result == nullptr || m == nullptr || r == nullptr) Raise(kErrorBadParameter);
  const Affine a = FromFixed(*m);
  const double xs[2] = {ToDouble(r->left), ToDouble(r->right)};
  const double ys[2] = {ToDouble(r->top), ToDouble(r->bottom)};
  double minX = 0, maxX = 0, minY = 0, maxY = 0;
  // The low bit of i picks left or right, the high bit top or bottom. All four corners are needed,
  // since a turn can make a different one the extreme; the i == 0 tests seed the limits.
  for (int i = 0; i < 4; ++i) {
    double x = 0, y = 0;
    a.Apply(xs[i & 1], ys[i >> 1], x, y);
    if (i == 0 || x < minX) minX = x;
    if (i == 0 || x > maxX) maxX = x;
    if (i == 0 || y < minY) minY = y;
    if (i == 0 || y > maxY) maxY = y;
  }
  *result = ASFixedRect{ToFixed(minX), ToFixed(maxY), ToFixed(maxX), ToFixed(minY)};
}

// Exceptions become codes here, so the caller raises only after the wide string is destroyed. *out
// is written only on success.
ASErrorCode MakePath(ASText text, ASPathName* out) {
  try {
    const std::wstring wide = tarn::platform::FromUtf16(text->text);
    *out = new _t_ASPathName{tarn::platform::ToNativePath(wide)};
    return 0;
  } catch (const std::bad_alloc&) {
    return kErrorNoMemory;
  } catch (...) {
    return kErrorBadParameter;
  }
}

ASPathName PathFromText(ASFileSys, ASAtom pathType, ASText text, void*) {
  STANDIN_ENTER("PathFromText");
  if (text == nullptr || pathType != AtomFromString("ASTextPath")) return nullptr;
  ASPathName path = nullptr;
  const ASErrorCode error = MakePath(text, &path);
  if (error != 0) Raise(error);
  return path;
}

void ReleasePath(ASFileSys, ASPathName path) { delete path; }

ASFixed FloatToFixed(double value) { return ToFixed(value); }

// ---- ASExtra ------------------------------------------------------------------

ASErrorCode NewText(const uint16_t* units, ASText* out) {
  try {
    auto text = std::make_unique<_t_ASText>();
    if (units != nullptr) {
      for (const uint16_t* p = units; *p != 0; ++p) text->text.push_back(static_cast<char16_t>(*p));
    }
    *out = text.release();
    return 0;
  } catch (const std::bad_alloc&) {
    return kErrorNoMemory;
  }
}

ASText TextFromUnicode(const uint16_t* units, int32_t format) {
  STANDIN_ENTER("TextFromUnicode");
  if (format != 1) Raise(kErrorBadParameter);
  ASText text = nullptr;
  const ASErrorCode error = NewText(units, &text);
  if (error != 0) Raise(error);
  return text;
}

ASText TextNew() {
  STANDIN_ENTER("TextNew");
  ASText text = nullptr;
  const ASErrorCode error = NewText(nullptr, &text);
  if (error != 0) Raise(error);
  return text;
}

// The pointer leads into the text's own storage and holds only until the text is changed or
// destroyed. A null text yields a static empty string.
const uint16_t* TextGetUnicode(ASText text) {
  static const uint16_t kEmpty[1] = {0};
  if (text == nullptr) return kEmpty;
  return reinterpret_cast<const uint16_t*>(text->text.c_str());
}

ASBool TextIsEmpty(ASText text) { return text == nullptr || text->text.empty(); }
void TextDestroy(ASText text) { delete text; }

// ---- PDModel: documents and pages ------------------------------------------------

ASErrorCode LoadDocument(const ASPathName path, PDDoc* out) {
  try {
    struct stat status;
    // Checked ahead of poppler, which answers just null when it cannot load: a missing path or a
    // directory thus reports kErrorFileOpen, and a regular file poppler rejects reports
    // kErrorFileDamaged.
    if (::stat(path->nativePath.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
      return kErrorFileOpen;
    }
    SilencePoppler();
    std::unique_ptr<poppler::document> document(poppler::document::load_from_file(path->nativePath));
    if (!document) return kErrorFileDamaged;
    if (document->is_locked()) return kErrorFileEncrypted;
    auto doc = std::make_unique<_t_PDDoc>();
    doc->document = std::move(document);
    *out = doc.release();
    return 0;
  } catch (const std::bad_alloc&) {
    return kErrorNoMemory;
  } catch (...) {
    return kErrorFileDamaged;
  }
}

PDDoc OpenDoc(ASPathName path, ASFileSys, void*, ASBool) {
  STANDIN_ENTER("OpenDoc");
  if (path == nullptr) Raise(kErrorBadParameter);
  PDDoc doc = nullptr;
  const ASErrorCode error = LoadDocument(path, &doc);
  if (error != 0) Raise(error);
  return doc;
}

void DestroyFinder(_t_PDWordFinder* finder) { delete finder; }
void DestroyPage(_t_PDPage* page) { delete page; }

// Pages and finders still open are freed here, so their handles die with the document and must not
// be released afterwards. The destroy helpers leave the sets untouched, which keeps both loops
// valid.
void CloseDoc(PDDoc doc) {
  if (doc == nullptr) return;
  for (_t_PDPage* page : doc->pages) DestroyPage(page);
  for (_t_PDWordFinder* finder : doc->finders) DestroyFinder(finder);
  delete doc;
}

int32_t GetNumPages(PDDoc doc) {
  STANDIN_ENTER("GetNumPages");
  if (doc == nullptr) Raise(kErrorBadParameter);
  return doc->document->pages();
}

// Opens poppler's page and reads its crop box and turn; false for a page
// that cannot be used.
bool OpenPage(const _t_PDDoc& doc, int32_t index, _t_PDPage& page) {
  page.index = index;
  page.page.reset(doc.document->create_page(index));
  if (!page.page) return false;
  const poppler::rectf box = page.page->page_rect(poppler::crop_box);
  page.x0 = box.left();
  page.y0 = box.top();
  page.x1 = box.left() + box.width();
  page.y1 = box.top() + box.height();
  switch (page.page->orientation()) {
    case poppler::page::landscape: page.rotate = 90; break;
    case poppler::page::upside_down: page.rotate = 180; break;
    case poppler::page::seascape: page.rotate = 270; break;
    default: page.rotate = 0; break;
  }
  // An empty box would give no raster. Testing x1 and y1 covers all four numbers, because a sum is
  // finite only when both of its terms are.
  return box.width() > 0 && box.height() > 0 && std::isfinite(page.x1) && std::isfinite(page.y1);
}

ASErrorCode LoadPage(PDDoc doc, int32_t index, PDPage* out) {
  try {
    auto page = std::make_unique<_t_PDPage>();
    page->doc = doc;
    page->index = index;
    if (!OpenPage(*doc, index, *page)) return kErrorPageDamaged;
    // Registered while the unique_ptr still owns the page: if the insert throws, the page is freed
    // and no dangling entry remains.
    doc->pages.insert(page.get());
    *out = page.release();
    return 0;
  } catch (const std::bad_alloc&) {
    return kErrorNoMemory;
  } catch (...) {
    return kErrorPageDamaged;
  }
}

PDPage AcquirePage(PDDoc doc, int32_t index) {
  STANDIN_ENTER("AcquirePage");
  if (doc == nullptr) Raise(kErrorBadParameter);
  if (index < 0 || index >= doc->document->pages()) Raise(kErrorPageRange);
  PDPage page = nullptr;
  const ASErrorCode error = LoadPage(doc, index, &page);
  if (error != 0) Raise(error);
  return page;
}

void ReleasePage(PDPage page) {
  if (page == nullptr) return;
  page->doc->pages.erase(page);
  DestroyPage(page);
}

uint32_t GetRotate(PDPage page) {
  STANDIN_ENTER("GetRotate");
  if (page == nullptr) Raise(kErrorBadParameter);
  return static_cast<uint32_t>(page->rotate);
}

void GetBox(PDPage page, ASFixedRect* box) {
  STANDIN_ENTER("GetBox");
  if (page == nullptr || box == nullptr) Raise(kErrorBadParameter);
  *box = ASFixedRect{ToFixed(page->x0), ToFixed(page->y1), ToFixed(page->x1), ToFixed(page->y0)};
}

void GetFlippedMatrix(PDPage page, ASFixedMatrix* matrix) {
  STANDIN_ENTER("GetFlippedMatrix");
  if (page == nullptr || matrix == nullptr) Raise(kErrorBadParameter);
  *matrix = ToFixedMatrix(DisplayMatrix(*page, page->rotate));
}

void GetDefaultMatrix(PDPage page, ASFixedMatrix* matrix) {
  STANDIN_ENTER("GetDefaultMatrix");
  if (page == nullptr || matrix == nullptr) Raise(kErrorBadParameter);
  Affine m = DisplayMatrix(*page, page->rotate);
  // A quarter turn swaps the sides, so the raster's height is then the box width. Replacing v by
  // rows - v makes the rows run upward: for an unrotated box 0 0 612 792, 792 - y becomes 792 -
  // (792 - y) = y, the identity matrix.
  const bool quarter = page->rotate == 90 || page->rotate == 270;
  const double rows = quarter ? page->x1 - page->x0 : page->y1 - page->y0;
  m = Affine{m.a, -m.b, m.c, -m.d, m.h, rows - m.v};
  *matrix = ToFixedMatrix(m);
}

// ---- DLExtras: drawing to memory ------------------------------------------------

struct Placement {
  int turn;             // extra quarter turn for poppler, degrees
  double xres, yres;    // dots per inch
  bool bottomUp;        // device rows run against poppler's rows
  int cropX, cropY;     // first pixel of the destination in poppler's raster
};

// Finds the poppler raster (extra turn, resolutions, offsets) that the
// matrix and destination describe.
ASErrorCode Place(const _t_PDPage& page, const Affine& f, int left, int top, int width,
                  int height, Placement& out) {
  // Looks for the turn Q after which the matrix is a plain scale plus offset. Only one turn can
  // pass, since a further 180 degrees flips the sign of d00 and a quarter turn moves the scale off
  // the diagonal.
  for (int extra = 0; extra < 360; extra += 90) {
    const Affine q = DisplayMatrix(page, (page.rotate + extra) % 360);
    // diag = F_lin * Q_lin^T (Q_lin is a signed permutation).
    const double d00 = f.a * q.a + f.c * q.c;
    const double d01 = f.a * q.b + f.c * q.d;
    const double d10 = f.b * q.a + f.d * q.c;
    const double d11 = f.b * q.b + f.d * q.d;
    const double scale = std::max(std::fabs(d00), std::fabs(d11));
    if (!(scale > 0) || std::fabs(d01) > scale * 1e-6 || std::fabs(d10) > scale * 1e-6) continue;
    // d11 may be negative, which means rows running upward; d00 may not, as Render copies
    // poppler's columns in their own order.
    if (!(d00 > 0) || d11 == 0) continue;
    // What is left of the offset once Q's own is taken out: a raster point (u, v) at 72 dpi lands
    // at device x = d00 * u + tx and y = d11 * v + ty.
    const double tx = f.h - d00 * q.h;
    const double ty = f.v - d11 * q.v;
    out.turn = extra;
    // A 16.16 scale holds a resolution to about a thousandth of a dot per
    // inch: taken at that precision, a matrix made for 100 dpi renders at
    // 100 dpi and not at 99.9997.
    out.xres = std::round(72.0 * d00 * 1000.0) / 1000.0;
    out.yres = std::round(72.0 * std::fabs(d11) * 1000.0) / 1000.0;
    out.bottomUp = d11 < 0;
    // The destination's first column is column left - tx of poppler's raster. With rows running
    // upward, poppler's first row matches the destination's far edge: for ty = 792, top = 100 and
    // height = 50, the crop starts at row 792 - 100 - 50 = 642.
    const double cx = std::floor(left - tx + 0.5);
    const double cy = out.bottomUp ? std::floor(ty - top - height + 0.5) : std::floor(top - ty + 0.5);
    if (!(std::fabs(cx) < 1e7 && std::fabs(cy) < 1e7 && out.xres < 1e5 && out.yres < 1e5)) {
      return kErrorMatrix;
    }
    out.cropX = static_cast<int>(cx);
    out.cropY = static_cast<int>(cy);
    (void)width;
    return 0;
  }
  return kErrorMatrix;
}

ASErrorCode Render(const _t_PDPage& page, const PDFLDrawParams& params, int left, int top,
                   int width, int height, uint32_t rowBytes) {
  try {
    Placement place{};
    const ASErrorCode placed = Place(page, FromFixed(*params.matrix), left, top, width, height, place);
    if (placed != 0) return placed;
    auto* out = static_cast<uint8_t*>(params.buffer);
    poppler::page_renderer renderer;
    renderer.set_image_format(poppler::image::format_rgb24);
    renderer.set_render_hint(poppler::page_renderer::text_antialiasing, (params.smoothFlags & 1) != 0);
    renderer.set_render_hint(poppler::page_renderer::antialiasing, (params.smoothFlags & 2) != 0);
    // The enum counts quarter turns, and poppler adds them to the page's own rotation, which is
    // why Place searches for the extra turn only.
    const auto rotation = static_cast<poppler::rotation_enum>(place.turn / 90);
    const poppler::image image = renderer.render_page(page.page.get(), place.xres, place.yres,
                                                      place.cropX, place.cropY, width, height,
                                                      rotation);
    if (!image.is_valid() || image.format() != poppler::image::format_rgb24) return kErrorDraw;
    const int rows = std::min(height, image.height());
    const int columns = std::min(width, image.width());
    // Poppler gives the whole rectangle unless it reaches past the page;
    // what it does not give is white paper.
    if (rows < height || columns < width) std::memset(out, 0xFF, size_t(rowBytes) * size_t(height));
    const char* data = image.const_data();
    for (int y = 0; y < rows; ++y) {
      const auto* from = reinterpret_cast<const uint8_t*>(data + size_t(y) * size_t(image.bytes_per_row()));
      // For rows running upward, poppler's first row lands in the last row of the buffer: with
      // height 50, y = 0 goes to 49 and y = 49 to 0.
      const int target = place.bottomUp ? height - 1 - y : y;
      uint8_t* to = out + size_t(target) * rowBytes;
      std::memcpy(to, from, size_t(columns) * 3);
    }
    return 0;
  } catch (const std::bad_alloc&) {
    return kErrorNoMemory;
  } catch (...) {
    return kErrorDraw;
  }
}

// With a null buffer this only answers the byte count, so a caller can ask first, allocate and
// call again. The matrix is examined only when drawing, so the size query never raises
// kErrorMatrix for it.
int32_t DrawContentsToMemory(PDPage page, const PDFLDrawParams* params) {
  STANDIN_ENTER("DrawContentsToMemory");
  if (page == nullptr || params == nullptr || params->size < sizeof(PDFLDrawParams) ||
      params->destRect == nullptr || params->matrix == nullptr || params->bitsPerComponent != 8 ||
      params->colorSpace != AtomFromString("DeviceRGB")) {
    Raise(kErrorBadParameter);
  }
  const ASFixedRect& dest = *params->destRect;
  const int left = std::min(WholeValue(dest.left), WholeValue(dest.right));
  const int top = std::min(WholeValue(dest.top), WholeValue(dest.bottom));
  const int width = std::abs(WholeValue(dest.right) - WholeValue(dest.left));
  const int height = std::abs(WholeValue(dest.top) - WholeValue(dest.bottom));
  // Rows of 24-bit pixels are padded to four bytes: 5 pixels are 120 bits, (120 + 31) / 32 = 4
  // words, so 16 bytes of which 15 carry colour.
  const uint32_t rowBytes = static_cast<uint32_t>(((int64_t(width) * 24 + 31) / 32) * 4);
  const int64_t size = int64_t(rowBytes) * height;
  if (size > INT32_MAX) Raise(kErrorBufferSize);
  if (params->buffer == nullptr || size == 0) return static_cast<int32_t>(size);
  if (params->bufferSize < size) Raise(kErrorBufferSize);
  const ASErrorCode error = Render(*page, *params, left, top, width, height, rowBytes);
  if (error != 0) Raise(error);
  return static_cast<int32_t>(size);
}

// ---- PDModel: words ---------------------------------------------------------------

uint16_t CharType(const std::vector<uint16_t>& table, char16_t c) {
  // A triplet is first, last, type with both ends included; the first matching range wins, and an
  // unlisted character counts as a letter.
  for (size_t i = 0; i + 2 < table.size(); i += 3) {
    if (c >= table[i] && c <= table[i + 1]) return table[i + 2];
  }
  return kPDFLCharLetter;
}

ASFixedQuad QuadOf(const _t_PDPage& page, const poppler::rectf& box) {
  double x[4], y[4];
  DisplayToUser(page, box.left(), box.top(), x[0], y[0]);
  DisplayToUser(page, box.right(), box.top(), x[1], y[1]);
  DisplayToUser(page, box.left(), box.bottom(), x[2], y[2]);
  DisplayToUser(page, box.right(), box.bottom(), x[3], y[3]);
  return ASFixedQuad{{ToFixed(x[0]), ToFixed(y[0])}, {ToFixed(x[1]), ToFixed(y[1])},
                     {ToFixed(x[2]), ToFixed(y[2])}, {ToFixed(x[3]), ToFixed(y[3])}};
}

poppler::rectf Union(const poppler::rectf& a, const poppler::rectf& b) {
  const double l = std::min(a.left(), b.left()), t = std::min(a.top(), b.top());
  const double r = std::max(a.right(), b.right()), btm = std::max(a.bottom(), b.bottom());
  return poppler::rectf(l, t, r - l, btm - t);
}

ASErrorCode BuildWords(_t_PDWordFinder& finder, int32_t pageIndex) {
  try {
    finder.words.clear();
    _t_PDPage page;
    if (!OpenPage(*finder.doc, pageIndex, page)) return kErrorPageDamaged;
    const auto script = Script();
    for (const poppler::text_box& box : page.page->text_list()) {
      const poppler::ustring text = box.text();
      std::unique_ptr<_t_PDWord> word;
      poppler::rectf bounds;
      // Runs at a breaker and at the end of a text box, so a word never spans two boxes. With '-'
      // as a breaker, the box a-b gives the words a and b, and the breaker is dropped. Repeated
      // breakers find no open word and add nothing.
      const auto flush = [&] {
        if (word && !word->text.empty()) {
          word->quad = QuadOf(page, bounds);
          finder.words.push_back(std::move(word));
        }
        word.reset();
      };
      for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = static_cast<char16_t>(text[i]);
        if ((CharType(finder.breakers, c) & kPDFLCharBreak) != 0) {
          flush();
          continue;
        }
        const poppler::rectf charBox = box.char_bbox(i);
        if (!word) {
          word = std::make_unique<_t_PDWord>();
          bounds = charBox;
        } else {
          bounds = Union(bounds, charBox);
        }
        // Counted within the word and starting at 0 again for the next one: the script line flag 1
        // 2 marks the second and third character of a word.
        const int32_t position = static_cast<int32_t>(word->text.size());
        word->text.push_back(c);
        word->quads.push_back(QuadOf(page, charBox));
        const bool flagged = position >= script->flagFirst && position <= script->flagLast;
        word->flags.push_back(flagged ? kPDFLCharFlagBit15 : 0);
      }
      flush();
    }
    return 0;
  } catch (const std::bad_alloc&) {
    return kErrorNoMemory;
  } catch (...) {
    return kErrorPageDamaged;
  }
}

ASErrorCode NewFinder(PDDoc doc, const PDFLWordFinderConfig* config, PDWordFinder* out) {
  try {
    auto finder = std::make_unique<_t_PDWordFinder>();
    finder->doc = doc;
    if (config != nullptr && config->charTypeTbl != nullptr) {
      // charTypeTblSize is in bytes and an entry takes two, so 16 bytes are 8 entries, of which 8
      // - 8 % 3 = 6 are kept as whole triplets. The copy lets the caller drop the table
      // afterwards.
      const size_t count = config->charTypeTblSize / 2;
      finder->breakers.assign(config->charTypeTbl, config->charTypeTbl + count - count % 3);
    }
    doc->finders.insert(finder.get());
    *out = finder.release();
    return 0;
  } catch (const std::bad_alloc&) {
    return kErrorNoMemory;
  }
}

PDWordFinder WordFinderCreate(PDDoc doc, int32_t, ASBool, const PDFLWordFinderConfig* config) {
  STANDIN_ENTER("WordFinderCreate");
  if (doc == nullptr || (config != nullptr && config->recordSize < sizeof(PDFLWordFinderConfig))) {
    Raise(kErrorBadParameter);
  }
  PDWordFinder finder = nullptr;
  const ASErrorCode error = NewFinder(doc, config, &finder);
  if (error != 0) Raise(error);
  return finder;
}

void WordFinderDestroy(PDWordFinder finder) {
  if (finder == nullptr) return;
  finder->doc->finders.erase(finder);
  DestroyFinder(finder);
}

void EnumWords(PDWordFinder finder, int32_t pageIndex, ASCallback callback, void* clientData) {
  STANDIN_ENTER("EnumWords");
  if (finder == nullptr || callback == nullptr) Raise(kErrorBadParameter);
  if (pageIndex < 0 || pageIndex >= finder->doc->document->pages()) Raise(kErrorPageRange);
  const ASErrorCode error = BuildWords(*finder, pageIndex);
  if (error != 0) Raise(error);
  const auto proc = reinterpret_cast<PDFLWordProc>(callback);
  // No local here needs a destructor, so the callback may itself raise and jump out of the loop. A
  // zero answer stops the listing.
  for (size_t i = 0; i < finder->words.size(); ++i) {
    if (!proc(finder, finder->words[i].get(), static_cast<int32_t>(i), clientData)) break;
  }
}

// Replaces the previous contents. With the kPDFLTextFlaggedCharacters bit only flagged characters
// are kept: if positions 1 and 2 of "word" are flagged, the text becomes "or".
ASErrorCode FillText(PDWord word, uint32_t textFlags, ASText text) {
  try {
    const bool flaggedOnes = (textFlags & kPDFLTextFlaggedCharacters) != 0;
    text->text.clear();
    for (size_t i = 0; i < word->text.size(); ++i) {
      const bool flagged = (word->flags[i] & kPDFLCharFlagBit15) != 0;
      if (flagged || !flaggedOnes) text->text.push_back(word->text[i]);
    }
    return 0;
  } catch (const std::bad_alloc&) {
    return kErrorNoMemory;
  }
}

void WordGetText(PDWord word, uint32_t textFlags, ASText text) {
  STANDIN_ENTER("WordGetText");
  if (word == nullptr || text == nullptr) Raise(kErrorBadParameter);
  const ASErrorCode error = FillText(word, textFlags, text);
  if (error != 0) Raise(error);
}

// The count must fit a byte, so a word of 300 characters reports 255; WordGetText can still give
// all 300.
uint8_t WordGetNumChars(PDWord word) {
  STANDIN_ENTER("WordGetNumChars");
  if (word == nullptr) Raise(kErrorBadParameter);
  return static_cast<uint8_t>(std::min<size_t>(word->text.size(), 255));
}

void WordGetCharFlags(PDWord word, uint16_t* flags, int32_t count) {
  STANDIN_ENTER("WordGetCharFlags");
  if (word == nullptr || (flags == nullptr && count > 0)) Raise(kErrorBadParameter);
  for (int32_t i = 0; i < count; ++i) {
    flags[i] = size_t(i) < word->flags.size() ? word->flags[size_t(i)] : 0;
  }
}

ASBool WordGetQuad(PDWord word, int32_t index, ASFixedQuad* quad) {
  STANDIN_ENTER("WordGetQuad");
  if (word == nullptr || quad == nullptr) Raise(kErrorBadParameter);
  // A word has a single quad, so a caller that counts the index up until 0 is returned stops after
  // the first.
  if (index != 0) return 0;
  *quad = word->quad;
  return 1;
}

ASBool WordGetCharQuad(PDWord word, int32_t charIndex, ASFixedQuad* quad) {
  STANDIN_ENTER("WordGetCharQuad");
  if (word == nullptr || quad == nullptr) Raise(kErrorBadParameter);
  if (charIndex < 0 || size_t(charIndex) >= word->quads.size()) return 0;
  *quad = word->quads[size_t(charIndex)];
  return 1;
}

// ---- Tables --------------------------------------------------------------------

const PDFLCoreHFT kCore = {PDFLVersion(5, 0), GetHFT,         PushFrame,   PopFrame,
                           GetErrorCode,      AtomFromString, MakeCallback};
const PDFLAcroSupportHFT kAcroSupport = {PDFLVersion(8, 0), Malloc,       Free,
                                         GetErrorString,    MatrixConcat, MatrixTransformRect,
                                         PathFromText,      ReleasePath,  FloatToFixed};
const PDFLASExtraHFT kASExtra = {PDFLVersion(6, 0), TextFromUnicode, TextNew, TextGetUnicode,
                                 TextIsEmpty,       TextDestroy};
const PDFLPDModelHFT kPDModel = {
    PDFLVersion(6, 0), OpenDoc,          CloseDoc,          GetNumPages,     AcquirePage,
    ReleasePage,       GetRotate,        GetBox,            GetFlippedMatrix, GetDefaultMatrix,
    WordFinderCreate,  WordFinderDestroy, EnumWords,        WordGetText,     WordGetNumChars,
    WordGetCharFlags,  WordGetQuad,      WordGetCharQuad};
const PDFLDLExtrasHFT kDLExtras = {PDFLVersion(9, 0), DrawContentsToMemory};
const PDFLPlainHFT kPlain4 = {PDFLVersion(4, 0)};
const PDFLPlainHFT kPlain6 = {PDFLVersion(6, 0)};
const PDFLPlainHFT kPlain8 = {PDFLVersion(8, 0)};

struct TableEntry {
  const char* name;
  const void* table;
};
const TableEntry kTables[] = {
    {"AcroSupport", &kAcroSupport}, {"Core", &kCore},         {"PDFLibrary", &kPlain6},
    {"Cos", &kPlain6},              {"PDModel", &kPDModel},   {"PDFEditWrite", &kPlain6},
    {"PDFEditRead", &kPlain6},      {"PDSysFont", &kPlain4},  {"PagePDEContent", &kPlain6},
    {"PDSWrite", &kPlain6},         {"PDSRead", &kPlain6},    {"ASExtra", &kASExtra},
    {"PDMetadata", &kPlain6},       {"AcroColorHFT", &kPlain8}, {"DLExtras", &kDLExtras},
};

// Answers null for an unknown name, for a table the script refuses and for a version above the one
// offered; an equal or lower version gets the table.
const void* GetHFT(const char* name, uint32_t version) {
  if (name == nullptr) return nullptr;
  const auto script = Script();
  if (script->refusedTables.count(name) != 0) return nullptr;
  for (const TableEntry& entry : kTables) {
    if (std::strcmp(entry.name, name) != 0) continue;
    // Every table starts with its version.
    const uint32_t offered = *static_cast<const uint32_t*>(entry.table);
    return offered >= version ? entry.table : nullptr;
  }
  return nullptr;
}

ASErrorCode ReadScript() {
  std::shared_ptr<FaultScript> script = std::make_shared<FaultScript>();
  const auto name = tarn::platform::GetEnv(L"TARN_PDFL_SCRIPT");
  if (name && !name->empty()) {
    uint64_t size = 0;
    std::string content;
    std::string error;
    // The size is tested before the file is read into memory. If a step fails, the default script
    // is installed, so no faults of an earlier script stay in force.
    if (!tarn::platform::GetFileSize(*name, size) || size > kMaxScriptBytes ||
        !tarn::platform::ReadWholeFile(*name, content) ||
        !ParseFaultScript(content, *script, error)) {
      std::lock_guard<std::mutex> guard(g_lock);
      g_script = std::make_shared<FaultScript>();
      return kErrorScript;
    }
  }
  std::lock_guard<std::mutex> guard(g_lock);
  g_script = std::move(script);
  return 0;
}

ASErrorCode InitEngine(PDFLInitRecord* record) {
  try {
    if (record == nullptr || record->fields[0] != sizeof(PDFLInitRecord)) return kErrorBadParameter;
    const ASErrorCode error = ReadScript();
    if (error != 0) return error;
    return Script()->initResult;
  } catch (...) {
    return kErrorNoMemory;
  }
}

}  // namespace

TARN_C_EXPORT ASErrorCode PDFLInit(PDFLInitRecord* record) { return InitEngine(record); }

// Answers 1 on success and 0 on failure. Threads share the slot index but get a zeroed block of
// their own, and a repeated call on one thread keeps the block it has.
TARN_C_EXPORT int32_t PDFLInitThreadLocalData(uint32_t* slotIndex, uint32_t blockSize) {
  if (slotIndex == nullptr || blockSize != kPDFLThreadBlockSize) return 0;
  if (Script()->threadLocalFails) return 0;
  uint32_t slot;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    if (g_slot == TLS_OUT_OF_INDEXES) g_slot = TlsAlloc();
    slot = g_slot;
  }
  if (slot == TLS_OUT_OF_INDEXES) return 0;
  *slotIndex = slot;
  if (TlsGetValue(slot) == nullptr) {
    void* block = std::calloc(1, blockSize);
    if (block == nullptr) return 0;
    TlsSetValue(slot, block);
  }
  return 1;
}

TARN_C_EXPORT const PDFLCoreHFT* PDFLGetCoreHFT() { return &kCore; }

// Frees the calling thread's block only and keeps the slot, so a later PDFLInitThreadLocalData
// gives a fresh block under the same index. Clearing the value after the free keeps that call from
// taking the freed block for a live one.
TARN_C_EXPORT void PDFLTerm() {
  uint32_t slot;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    slot = g_slot;
  }
  if (slot != TLS_OUT_OF_INDEXES) {
    std::free(TlsGetValue(slot));
    TlsSetValue(slot, nullptr);
  }
  t_state.depth = 0;
}
