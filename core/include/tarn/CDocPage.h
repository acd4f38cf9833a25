// CDocPage: one page image of a document: its size, resolutions, rotation,
// source file and OCR switches, and the Image itself, loaded from the source
// file on first use (GetImage) or set by the caller (SetImage). The page
// owns its image and its bitonal form; callers take no reference.
//
// GetBitonalImage: a bitonal page is its own bitonal form; a gray or colour
// page is converted by the ColorConversion given (see ColorConversion.h;
// null means a fixed threshold of 128). The result is kept until the image
// changes or another conversion is asked for.
//
// Rotate(rotation, true) turns the page image: clockwise a quarter turn to
// the right, counterclockwise a quarter to the left, upside down half a
// turn; none and unknown leave it. Size and resolutions follow the image;
// the stored rotation becomes `rotation`. With false only the stored
// rotation changes.
#pragma once

#include <cstdint>
#include <string>

#include "tarn/XDocRotation.h"
#include "tarn/XmlSaxCallback.h"
#include "tarn/platform/Export.h"

namespace Tarn {

class Image;
class ColorConversion;
class CDocument;

class TARN_EXPORT CDocPage : public XmlSaxCallback {
 public:
  // Copies share the images and take no reference on them.
  CDocPage(const CDocPage&) = default;
  CDocPage& operator=(const CDocPage&) = default;

  int32_t GetXRes() const { return m_xRes; }
  void SetXRes(int32_t v) { m_xRes = v; }
  int32_t GetYRes() const { return m_yRes; }
  void SetYRes(int32_t v) { m_yRes = v; }
  int32_t GetSourceFileIndex() const { return m_sourceFileIndex; }
  void SetSourceFileIndex(int32_t v) { m_sourceFileIndex = v; }
  int32_t GetHeight() const { return m_height; }
  void SetHeight(int32_t v) { m_height = v; }
  int32_t GetWidth() const { return m_width; }
  void SetWidth(int32_t v) { m_width = v; }
  void SetIndexOfSourceFile(int32_t v) { m_indexOfSourceFile = v; }
  int32_t GetLongTag() const { return m_longTag; }
  void SetLongTag(int32_t v) { m_longTag = v; }
  XDocRotationType GetRotation() const { return m_rotation; }
  void SetRotation(XDocRotationType v) { m_rotation = v; }
  const std::wstring& GetDBReferencePath() const { return m_dbReferencePath; }
  void SetDBReferencePath(const std::wstring& v) { m_dbReferencePath = v; }
  const std::wstring& GetPageClassificationResult() const { return m_pageClassificationResult; }
  void SetPageClassificationResult(const std::wstring& v) { m_pageClassificationResult = v; }
  double GetPageClassificationConfidence() const { return m_pageClassificationConfidence; }
  void SetPageClassificationConfidence(double v) { m_pageClassificationConfidence = v; }
  bool GetSplitDocument() const { return m_splitDocument; }
  void SetSplitDocument(bool v) { m_splitDocument = v; }
  bool GetSuppressOCR() const { return m_suppressOCR; }
  void SetSuppressOCR(bool v) { m_suppressOCR = v; }
  bool GetExecuteOCR() const { return m_executeOCR; }
  void SetExecuteOCR(bool v) { m_executeOCR = v; }

  // The host's members.
  // The page image, loaded from the source file when needed; null when the
  // page has no image and no readable source. Owned by the page.
  Image* GetImage();
  Image* GetBitonalImage(ColorConversion* conversion);
  // Takes its own reference; width, height and resolutions follow the image.
  void SetImage(Image* image);
  // Gives the image back (it is loaded again on the next GetImage).
  void UnloadImage();
  void Rotate(XDocRotationType rotation, bool rotateImage);
  int32_t GetIndexOfSourceFile() const { return m_indexOfSourceFile; }
  int32_t GetPageIndex() const { return m_pageIndex; }
  CDocument* GetOwnerCDoc() const { return m_owner; }

  void OnStartElement(XmlSaxParser* parser, const unsigned char* name, const unsigned char** attributes) override;
  void OnEndElement(XmlSaxParser* parser, const unsigned char* name) override;

 protected:
  friend class CDocument;
  CDocPage() = default;
  ~CDocPage() override;

 private:
  void DropBitonal();

  int32_t m_pageIndex = 0;  // member 1: the page's index in its document
  int32_t m_xRes = 0;
  int32_t m_yRes = 0;
  int32_t m_reserved1[2] = {0, 0};
  int32_t m_sourceFileIndex = -1;
  int32_t m_height = 0;
  int32_t m_width = 0;
  int32_t m_indexOfSourceFile = 0;  // page index inside the source file
  int32_t m_longTag = 0;
  int32_t m_reserved2[6] = {0, 0, 0, 0, 0, 0};
  XDocRotationType m_rotation = XDocRotationNone;
  std::wstring m_dbReferencePath;
  std::wstring m_reserved3;
  std::wstring m_pageClassificationResult;
  double m_pageClassificationConfidence = 0.0;
  int32_t m_reserved4 = 0;
  bool m_splitDocument = false;
  bool m_suppressOCR = false;
  bool m_executeOCR = false;
  // The host's parts.
  CDocument* m_owner = nullptr;
  Image* m_image = nullptr;
  Image* m_bitonal = nullptr;
  int32_t m_bitonalMethod = -1;
  int32_t m_bitonalThreshold = -1;
};

}  // namespace Tarn
