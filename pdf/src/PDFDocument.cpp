// PDFDocument (see PDFDocument.h) and its engine use.
#include "tarn/PDFDocument.h"

#include <new>

#include "tarn/Exceptions.h"
#include "tarn/Image.h"
#include "tarn/PDFDocumentException.h"
#include "tarn/PDFThreadMom.h"
#include "tarn/PDFThreadRefCount.h"
#include "tarn/PDFWord.h"
#include "tarn/platform/Format.h"
#include "tarn/platform/Threads.h"

namespace Tarn {

// Passes each page request to one PDFLibWrapper, adding the page's rotation code, and manages this
// document's hold on the thread's engine. Loading takes the engine before it opens the file. The
// destructor closes the file before it gives the engine back, because closing needs the thread's
// function tables. The flag below is shared by the whole process and decides whether giving back
// the thread's last hold also stops the engine.
bool PDFDocument::m_bManualEngine = false;

PDFDocument* PDFDocument::Create() {
  PDFDocument* document = new (std::nothrow) PDFDocument;
  if (document == nullptr) throw PDFDocumentException(ErrorId::kOutOfMemory);
  document->m_refCount = 1;
  return document;
}

PDFDocument::PDFDocument() : m_pLibWrapper(new PDFLibWrapper) {}

PDFDocument::~PDFDocument() {
  try {
    UnloadPDFDoc();
    StopPDFLibEngineAutomatic();
  } catch (const BaseException& failure) {
    // A destructor throws nothing; the engine stays as it is.
    OutputDebugStringW((L"PDFDocument: " + failure.GetErrorDescription() + L"\n").c_str());
  }
  delete m_pLibWrapper;
}

int32_t PDFDocument::AddRefCount() { return ++m_refCount; }

int32_t PDFDocument::Release() {
  // The count is copied to a local because the member is gone once the document has deleted
  // itself.
  const int32_t count = --m_refCount;
  if (count <= 0) delete this;
  return count;
}

// ---- Engine use --------------------------------------------------------------

void PDFDocument::StartPDFLibEngineAutomatic() {
  if (m_bEngineInUse) return;
  // Loading can throw, so the count and the flag change only after it. A failed start leaves the
  // thread's count as it was, and the next call tries again.
  PDFLibWrapper::LoadDLLModules();
  PDFThreadRefCount::IncrementCount();
  m_bEngineInUse = true;
}

void PDFDocument::StopPDFLibEngineAutomatic() {
  if (!m_bEngineInUse) return;
  const int count = PDFThreadRefCount::DecrementCount();
  if (!m_bManualEngine) {
    // With two documents on the thread, the first one destroyed takes the count from 2 to 1 and
    // the engine runs on; the second takes it to 0 and stops it.
    if (count == 0) PDFLibWrapper::StopPDFLibEngine();
    m_bEngineInUse = false;
  }
}

void PDFDocument::StartPDFLibEngineManual() {
  m_bManualEngine = true;
  StartPDFLibEngineAutomatic();
}

void PDFDocument::StopPDFLibEngineManual() {
  UnloadPDFDoc();
  PDFLibWrapper::StopPDFLibEngine();
  m_bEngineInUse = false;
}

void PDFDocument::StopPDFLibEngineGracefully() {
  // While documents are still counted on this thread the engine stays up. Leaving manual mode then
  // lets the last of them stop it when it is destroyed.
  if (PDFThreadRefCount::GetCount() == 0) {
    PDFLibWrapper::StopPDFLibEngine();
    m_bEngineInUse = false;
  } else {
    m_bManualEngine = false;
  }
}

void PDFDocument::SetIsEngineModeManual(bool manual) {
  if (m_bManualEngine && !manual) throw PDFDocumentException(PDFErrorId::kModeSwitchRefused);
  m_bManualEngine = manual;
}

bool PDFDocument::GetIsEngineModeManual() const { return m_bManualEngine; }

void PDFDocument::SetMTRefreshStep(int32_t step) { PDFThreadMom::SetRefreshStep(step); }

// ---- Documents -----------------------------------------------------------------

void PDFDocument::LoadPDFDoc(const std::wstring& fileName) {
  StartPDFLibEngineAutomatic();
  if (fileName != m_fileName) {
    m_pLibWrapper->LoadPDFDoc(fileName);
    m_fileName = fileName;
  }
}

void PDFDocument::UnloadPDFDoc() {
  if (!m_fileName.empty()) {
    // Closing goes through this thread's function tables, so the wrapper is asked only while this
    // document holds the engine.
    if (m_bEngineInUse) m_pLibWrapper->UnloadPDFDoc();
    m_fileName.clear();
  }
  m_rotations.clear();
}

int32_t PDFDocument::GetPageCount() const { return m_pLibWrapper->GetPageCount(); }
float PDFDocument::GetXResolution() const { return m_pLibWrapper->GetXResolution(); }
void PDFDocument::SetXResolution(float dpi) { m_pLibWrapper->SetXResolution(dpi); }
float PDFDocument::GetYResolution() const { return m_pLibWrapper->GetYResolution(); }
void PDFDocument::SetYResolution(float dpi) { m_pLibWrapper->SetYResolution(dpi); }

PdfRotationType PDFDocument::GetRotation(int32_t page) const {
  if (m_rotations.empty()) return PRT_None;
  const auto count = static_cast<int32_t>(m_rotations.size());
  if (page < 0 || page >= count) throw OutOfBoundsException(ErrorId::kIndexOutOfBounds, page, count);
  const PdfRotationType rotation = m_rotations[static_cast<size_t>(page)];
  // The unsigned comparison also catches negative codes: -1 becomes 4294967295, which is above 4.
  if (static_cast<uint32_t>(rotation) > PRT_NotDetermined) {
    OutputDebugStringW(tarn::platform::FormatW(
        L"PDFDocument: %d is no rotation code; page %d is not turned\n",
        static_cast<int>(rotation), static_cast<int>(page)).c_str());
    return PRT_None;
  }
  return rotation;
}

Image* PDFDocument::GetImage(int32_t page, int xDpi, int yDpi) {
  return m_pLibWrapper->GetImage(page, GetRotation(page), static_cast<float>(xDpi),
                                 static_cast<float>(yDpi));
}

Image* PDFDocument::GetImage(int32_t page, int width, int height, bool keepAspect) {
  // The page is measured with the same code it is rendered with, so after a quarter turn the width
  // and height are already exchanged when the resolution is chosen.
  const PdfRotationType rotation = GetRotation(page);
  int pw = 0, ph = 0;
  m_pLibWrapper->GetPageDimensions(page, rotation, pw, ph);
  if (pw == 0 || ph == 0) return nullptr;
  const float xr = m_pLibWrapper->GetXResolution();
  const float yr = m_pLibWrapper->GetYResolution();
  float xDpi, yDpi;
  if (keepAspect) {
    // The page's longer side sets one resolution for both axes. A page of 2550 by 3300 pixels at
    // 300 dpi, asked for with height 330, gets 330 * 300 / 3300 = 30 dpi.
    const float dpi = ph < pw ? float(width) * xr / float(pw) : float(height) * yr / float(ph);
    xDpi = yDpi = dpi;
  } else {
    // Each axis gets its own resolution, so the page may be stretched: 2550 by 3300 pixels at 300
    // dpi into 255 by 660 gives 30 and 60 dpi.
    xDpi = xr * float(width) / float(pw);
    yDpi = float(height) * yr / float(ph);
  }
  // The wrapper keeps these resolutions after the call, so later measuring and drawing use them
  // until they are set again.
  return m_pLibWrapper->GetImage(page, rotation, xDpi, yDpi);
}

Image* PDFDocument::GetImageAsThumbnail(int32_t page, int width, int height) {
  return GetImage(page, width, height, true);
}

void PDFDocument::Draw(int32_t page, HDC dc, HWND window, RECTL* destination, RECTL* clip,
                       bool smooth) {
  m_pLibWrapper->Draw(page, GetRotation(page), dc, window, destination, clip, smooth);
}

void PDFDocument::ExtractText(int32_t page, const wchar_t* breakCharacters,
                              std::vector<PDFWord*>& words) {
  m_pLibWrapper->ExtractText(page, GetRotation(page), breakCharacters, words);
}

void PDFDocument::GetPageDimensions(int32_t page, int& width, int& height) {
  m_pLibWrapper->GetPageDimensions(page, GetRotation(page), width, height);
}

}  // namespace Tarn
