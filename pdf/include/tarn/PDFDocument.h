// PDFDocument: one PDF file as the host works on it: its pages counted,
// measured, rendered into 24-bit RGB images, drawn into a device context and
// read for their words. Reference counted (plain count) and used on the
// thread on which it took the engine.
//
// Engine use: LoadPDFDoc takes one count of the calling thread's document
// count (starting the thread's engine when needed); the destructor gives it
// back and, in automatic mode, stops the thread's engine with the thread's
// last document. In manual mode (process-wide) engines stay started until
// StopPDFLibEngineManual or StopPDFLibEngineGracefully.
//
// Each page may carry a rotation code (AddRotation, in page order); a page
// beyond the codes throws OutOfBoundsException 8 unless there are none.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tarn/PDFLibWrapper.h"
#include "tarn/platform/Export.h"
#include "tarn/platform/Gdi.h"

namespace Tarn {

class Image;
class PDFWord;

class TARN_EXPORT PDFDocument {
 public:
  // A new document with one reference; PDFDocumentException 5 without memory.
  static PDFDocument* Create();

  virtual ~PDFDocument();
  virtual int32_t AddRefCount();
  virtual int32_t Release();

  void LoadPDFDoc(const std::wstring& fileName);
  void UnloadPDFDoc();
  int32_t GetPageCount() const;
  std::wstring GetFilename() const { return m_fileName; }
  float GetXResolution() const;
  void SetXResolution(float dpi);
  float GetYResolution() const;
  void SetYResolution(float dpi);
  void AddRotation(PdfRotationType rotation) { m_rotations.push_back(rotation); }
  void ClearRotations() { m_rotations.clear(); }

  Image* GetImage(int32_t page, int xDpi, int yDpi);
  // Renders to fit width x height; null when the page measures 0.
  Image* GetImage(int32_t page, int width, int height, bool keepAspect);
  Image* GetImageAsThumbnail(int32_t page, int width, int height);
  void Draw(int32_t page, HDC dc, HWND window, RECTL* destination, RECTL* clip, bool smooth);
  void ExtractText(int32_t page, const wchar_t* breakCharacters, std::vector<PDFWord*>& words);
  void GetPageDimensions(int32_t page, int& width, int& height);

  // ---- Engine modes ----
  void StartPDFLibEngineManual();
  void StopPDFLibEngineManual();
  void StopPDFLibEngineGracefully();
  // Switching manual mode off this way is refused (PDFDocumentException 1).
  void SetIsEngineModeManual(bool manual);
  bool GetIsEngineModeManual() const;
  void SetMTRefreshStep(int32_t step);

  bool IsEngineInUse() const { return m_bEngineInUse; }

  static bool m_bManualEngine;

 private:
  PDFDocument();
  PDFDocument(const PDFDocument&) = delete;
  PDFDocument& operator=(const PDFDocument&) = delete;

  void StartPDFLibEngineAutomatic();
  void StopPDFLibEngineAutomatic();
  PdfRotationType GetRotation(int32_t page) const;

  int32_t m_refCount = 0;
  PDFLibWrapper* m_pLibWrapper = nullptr;
  std::wstring m_fileName;
  bool m_bEngineInUse = false;
  std::vector<PdfRotationType> m_rotations;
};

}  // namespace Tarn
