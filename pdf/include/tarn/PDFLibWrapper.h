// PDFLibWrapper: one document's access to the outside PDF library, and the
// process-wide loading of that library and the per-thread start and stop of
// its engine.
//
// The library ("DL91PDFL.dll" in "%CommonProgramFiles%\Zelkor\Datalogics91")
// is loaded once per process by the first LoadDLLModules and stays loaded
// until the module detaches. Its engine is started per thread; the thread's
// function tables live in the library's thread-local block, so a document
// must be used on the thread on which it took the engine. Every sequence of
// library calls runs inside the library's error frame (internal/Frame.h); a
// library error becomes a PDFDocumentException with the operation's id, the
// library's text and code.
//
// Fixed-point values are 16.16; whole(v) = (v + 32768) >> 16 as a signed
// 16-bit value. The page matrix for images maps a page's user space to pixels
// at the current resolutions, turned by the document's rotation code; page
// sizes, images and word boxes all follow it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tarn/platform/Export.h"
#include "tarn/platform/Gdi.h"
#include "tarn/platform/Types.h"

struct _t_PDDoc;
struct _t_PDPage;
struct _t_PDWordFinder;
struct _t_PDWord;
struct _t_ASFixedMatrix;

namespace Tarn {

class Image;
class PDFWord;

// The turn a page is shown at. Codes above 4 are no rotation codes and are
// treated as 0.
enum PdfRotationType : int32_t {
  PRT_None = 0,
  PRT_Clockwise = 1,         // a quarter turn
  PRT_Counterclockwise = 2,  // a quarter turn the other way
  PRT_UpsideDown = 3,        // a half turn
  PRT_NotDetermined = 4,     // not turned
};

class TARN_EXPORT PDFLibWrapper {
 public:
  PDFLibWrapper();
  PDFLibWrapper(const PDFLibWrapper& other);
  PDFLibWrapper& operator=(const PDFLibWrapper& other);
  virtual ~PDFLibWrapper();

  void LoadPDFDoc(std::wstring fileName);
  void UnloadPDFDoc();
  int32_t GetPageCount() const { return m_pageCount; }
  float GetXResolution() const { return m_xResolution; }
  void SetXResolution(float dpi) { m_xResolution = dpi; }
  float GetYResolution() const { return m_yResolution; }
  void SetYResolution(float dpi) { m_yResolution = dpi; }

  Image* GetImage(int32_t page, PdfRotationType rotation, float xDpi, float yDpi);
  void Draw(int32_t page, PdfRotationType rotation, HDC dc, HWND window, RECTL* destination,
            RECTL* clip, bool smooth);
  // Appends the page's words to `words` (one reference each, owned by the
  // caller); only the words appended by this call are converted to pixels.
  void ExtractText(int32_t page, PdfRotationType rotation, const wchar_t* breakCharacters,
                   std::vector<PDFWord*>& words);
  void GetPageDimensions(int32_t page, PdfRotationType rotation, int& width, int& height);

  // ---- Library and engine (process-wide) ----
  static void LoadDLLModules();
  static void StartPDFLibEngine();  // the caller holds s_Mutex
  static void StopPDFLibEngine();
  static bool IsEngineStarted();
  static void CreatePDFMutex();
  static void ReleasePDFMutex();
  static void FreePDFLibrary();

  // 16.16 from a double: 2147483647 above 32767, otherwise the integer part
  // of x * 65536 + 0.5 (toward zero), -2147483648 below -32768.
  static int32_t DoubleToFixed(double x);

  // Builds the word-breaker table for the break characters with the
  // library's allocator (null when it cannot allocate); `size` receives its
  // byte size. Public for its callers' tests.
  static uint16_t* CreateWordBreakers(const wchar_t* breakCharacters, uint32_t& size);

  static HANDLE s_Mutex;

 private:
  // Both false, with nothing computed, for a page that does not fit into
  // 32767 by 32767 pixels at the current resolutions: the library's 16.16
  // values and whole pixels (16-bit) cannot hold it.
  [[nodiscard]] bool GetPageDimensions(_t_PDPage* page, PdfRotationType rotation, int& width, int& height);
  [[nodiscard]] bool GetMatrix(_t_PDPage* page, PdfRotationType rotation, _t_ASFixedMatrix* matrix);
  void GetMatrixRotation(PdfRotationType rotation, bool flag, _t_ASFixedMatrix* matrix);
  static uint16_t WordEnumProc(_t_PDWordFinder* finder, _t_PDWord* word, int index,
                               void* clientData);

  _t_PDDoc* m_document = nullptr;
  int32_t m_pageCount = 0;
  float m_xResolution = 300.0f;
  float m_yResolution = 300.0f;
  uint32_t m_colorSpace = 0;
};

}  // namespace Tarn
