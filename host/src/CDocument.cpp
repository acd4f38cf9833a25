// The host's members of CDocument, CDocPage and CDocSourceFile: pages and
// source files, loading a page image from its source file, the bitonal form
// and quarter turns, and reading from "CDocument", "SourceFile",
// "ImagePage".
#include "tarn/CDocPage.h"
#include "tarn/CDocSourceFile.h"
#include "tarn/CDocument.h"

#include <cmath>
#include <new>

#include "internal/Bitonal.h"
#include "internal/RefCount.h"
#include "internal/XDocXml.h"
#include "tarn/ColorConversion.h"
#include "tarn/Image.h"
#include "tarn/XDocument.h"
#include "tarn/XmlSaxParser.h"

namespace Tarn {
namespace {

int32_t RoundResolution(float r) { return int32_t(std::lround(r)); }

}  // namespace

// Documents.

CDocument* CDocument::Create() {
  CDocument* d = new (std::nothrow) CDocument();
  if (!d) throw BaseException(ErrorId::kOutOfMemory);
  return d;
}

// There is no counting here: one call destroys the document with its pages and source files, and
// pointers to them obtained earlier become invalid.
void CDocument::Release() { delete this; }

CDocument::~CDocument() { Clear(); }

void CDocument::Clear() {
  for (CDocPage* p : m_pages) delete p;
  for (CDocSourceFile* f : m_sourceFiles) delete f;
  m_pages.clear();
  m_sourceFiles.clear();
}

CDocPage* CDocument::GetPage(int32_t index) const {
  // The sign is tested first, since a negative index would turn into a huge size_t.
  if (index < 0 || size_t(index) >= m_pages.size()) throw XDocException(XDocument::kErrorIndex, L"no such image page");
  return m_pages[size_t(index)];
}

CDocSourceFile* CDocument::GetSourceFile(int32_t index) const {
  if (index < 0 || size_t(index) >= m_sourceFiles.size())
    throw XDocException(XDocument::kErrorIndex, L"no such source file");
  return m_sourceFiles[size_t(index)];
}

CDocPage* CDocument::AddPage() {
  // Room first: once the page is made, nothing can fail before the list holds it.
  m_pages.reserve(m_pages.size() + 1);
  CDocPage* page = new CDocPage();
  // The page needs its owner to find the source file when GetImage loads on demand. The document
  // keeps ownership of the page; callers must not delete it.
  page->m_owner = this;
  page->m_pageIndex = int32_t(m_pages.size());
  m_pages.push_back(page);
  return page;
}

CDocSourceFile* CDocument::AddSourceFile() {
  // Room is made before the object for the same reason as in AddPage: the push_back cannot then
  // fail and leak it.
  m_sourceFiles.reserve(m_sourceFiles.size() + 1);
  CDocSourceFile* file = new CDocSourceFile();
  file->m_ownerCDoc = this;
  // Both indexes start as the position in the list; attributes read later from XML can replace
  // them.
  file->m_indexInCDoc = int32_t(m_sourceFiles.size());
  file->m_fileIndex = int32_t(m_sourceFiles.size());
  m_sourceFiles.push_back(file);
  return file;
}

CDocPage* CDocument::AddImageFile(const std::wstring& path) {
  int32_t pages = Image::GetPageCountOfFile(path);
  // Read every page first, so that a damaged file adds nothing.
  std::vector<Image*> images;
  try {
    for (int32_t p = 0; p < pages; ++p) {
      // The image enters the list before Load, so that the handler below also releases the one
      // whose loading failed.
      images.push_back(Image::Create());
      images.back()->Load(path, p);
    }
  } catch (...) {
    for (Image* i : images) i->Release();
    throw;
  }
  CDocSourceFile* file = AddSourceFile();
  file->SetFilename(path);
  file->SetRelativeFilePath(path);
  file->SetFileType(L"IMAGE");
  file->SetPageCount(pages);
  CDocPage* first = nullptr;
  for (int32_t p = 0; p < pages; ++p) {
    CDocPage* page = AddPage();
    page->SetSourceFileIndex(file->GetIndexInCDoc());
    page->SetIndexOfSourceFile(p);
    page->SetImage(images[size_t(p)]);
    // SetImage has taken a reference of its own; this gives up the one from Create, leaving the
    // page to keep the image alive.
    images[size_t(p)]->Release();
    if (!first) first = page;
  }
  // With a page count of 0 the result is null, although the source file has been added.
  return first;
}

void CDocument::OnStartElement(XmlSaxParser* parser, const unsigned char* name, const unsigned char** attributes) {
  if (detail::NameIs(name, "CDocument")) {
    m_readOnly = detail::Attributes(attributes).Bool("ReadOnly", m_readOnly);
  } else if (detail::NameIs(name, "SourceFile")) {
    // The new entry joins the document first and reads its attributes in its own OnStartElement,
    // which tests for the same element name.
    parser->PushCallback(AddSourceFile());
  } else if (detail::NameIs(name, "ImagePage")) {
    parser->PushCallback(AddPage());
  } else {
    parser->SkipElement();
  }
}

void CDocument::OnEndElement(XmlSaxParser*, const unsigned char*) {}

// Source files.

std::wstring CDocSourceFile::GetFilename() const {
  // A relative path is resolved against the folder of the owning XDocument, if there is one.
  // Folder "C:\batch" and path "img\1.tif" give "C:\batch\img\1.tif"; a folder already ending in a
  // slash gets no second separator. A leading slash or a colon in second place marks the path as
  // absolute.
  if (!m_relativeFilePath.empty() && m_ownerCDoc && m_ownerCDoc->GetOwnerXDoc() &&
      !m_ownerCDoc->GetOwnerXDoc()->GetFolder().empty()) {
    const std::wstring& folder = m_ownerCDoc->GetOwnerXDoc()->GetFolder();
    bool absolute = m_relativeFilePath[0] == L'/' || m_relativeFilePath[0] == L'\\' ||
                    (m_relativeFilePath.size() > 1 && m_relativeFilePath[1] == L':');
    if (!absolute) {
      wchar_t last = folder.back();
      return folder + (last == L'\\' || last == L'/' ? L"" : L"\\") + m_relativeFilePath;
    }
  }
  // Reached when no folder applies: the stored file name wins, and the relative path serves only
  // when that name is empty.
  return m_filename.empty() ? m_relativeFilePath : m_filename;
}

void CDocSourceFile::Clear() { m_reserved1.clear(); }

void CDocSourceFile::OnStartElement(XmlSaxParser* parser, const unsigned char* name,
                                    const unsigned char** attributes) {
  if (!detail::NameIs(name, "SourceFile")) return parser->SkipElement();
  // Each read passes the present value as the default, so that a missing attribute leaves the
  // member as it was.
  detail::Attributes a(attributes);
  m_filename = a.Text("Filename", m_filename);
  m_fileType = a.Text("FileType", m_fileType);
  m_text = a.Text("Text", m_text);
  m_relativeFilePath = a.Text("RelativeFilePath", m_relativeFilePath);
  m_fileIndex = a.Long("FileIndex", m_fileIndex);
  m_indexInCDoc = a.Long("IndexInCDoc", m_indexInCDoc);
  m_pageCount = a.Long("PageCount", m_pageCount);
}

void CDocSourceFile::OnEndElement(XmlSaxParser*, const unsigned char*) {}

// Pages.

CDocPage::~CDocPage() {
  DropBitonal();
  if (m_image) m_image->Release();
}

void CDocPage::DropBitonal() {
  if (m_bitonal) m_bitonal->Release();
  m_bitonal = nullptr;
  // Resetting the key along with the image keeps the two in step for the comparison in
  // GetBitonalImage.
  m_bitonalMethod = m_bitonalThreshold = -1;
}

// Loads the image on first use and keeps it. The page holds the reference, so the caller gets a
// borrowed pointer that SetImage, UnloadImage or the page's destruction can invalidate. Null means
// there is no owner, no valid source file index or no readable image. A failed load is not
// remembered, so the next call tries again.
Image* CDocPage::GetImage() {
  if (m_image) return m_image;
  if (!m_owner || m_sourceFileIndex < 0 || size_t(m_sourceFileIndex) >= m_owner->GetSourceFileCount()) return nullptr;
  std::wstring path = m_owner->GetSourceFile(m_sourceFileIndex)->GetFilename();
  // An unreadable image file is no image; any other failure (memory) passes
  // on, the image given back either way.
  Held<Image> image(Image::Create());
  try {
    image->Load(path, m_indexOfSourceFile);
  } catch (const ImageException&) {
    return nullptr;
  }
  // Take hands the reference over to the page; on the earlier exits the holder gives it back.
  m_image = image.Take();
  return m_image;
}

// The result is borrowed, as with GetImage. An image that is already binary is returned itself,
// without a copy.
Image* CDocPage::GetBitonalImage(ColorConversion* conversion) {
  Image* image = GetImage();
  if (!image) return nullptr;
  if (image->IsBinary()) return image;
  int32_t method = conversion ? conversion->GetMethod() : ColorConversion::kFixedThreshold;
  int32_t threshold = detail::BitonalThreshold(*image, conversion);
  // The cached form is reused only for the same method and threshold. A call with other settings
  // replaces it, so a pointer from an earlier call must not be used afterwards without a reference
  // of its own.
  if (m_bitonal && m_bitonalMethod == method && m_bitonalThreshold == threshold) return m_bitonal;
  // The new form is made before the old one is dropped; if the conversion throws, the cache is
  // still intact.
  Image* bitonal = detail::ToBitonal(*image, threshold);
  DropBitonal();
  m_bitonal = bitonal;
  m_bitonalMethod = method;
  m_bitonalThreshold = threshold;
  return m_bitonal;
}

void CDocPage::SetImage(Image* image) {
  // The new reference is taken before the old one is released, so passing the image the page
  // already holds cannot destroy it.
  if (image) image->AddRefCount();
  DropBitonal();
  if (m_image) m_image->Release();
  m_image = image;
  // Removing the image keeps the last known size and resolution.
  if (!image) return;
  m_width = int32_t(image->GetImageWidth());
  m_height = int32_t(image->GetImageHeight());
  m_xRes = RoundResolution(image->GetXResolution());
  m_yRes = RoundResolution(image->GetYResolution());
}

// Frees the pixels but keeps size, resolution and source indexes, so that GetImage can read the
// image again from its source file.
void CDocPage::UnloadImage() {
  DropBitonal();
  if (m_image) m_image->Release();
  m_image = nullptr;
}

// The rotation value is stored in every case and replaces the earlier one rather than adding to
// it. Pixels are turned only on request and only for the three real turns; a page whose image
// cannot be loaded just records the value.
void CDocPage::Rotate(XDocRotationType rotation, bool rotateImage) {
  if (rotateImage && (rotation == XDocRotationClockwise || rotation == XDocRotationCounterclockwise ||
                      rotation == XDocRotationUpsideDown)) {
    Image* image = GetImage();
    if (image) {
      // The image is turned in place, so a bitonal form made from it would show the old
      // orientation.
      DropBitonal();
      image->RotateImage(rotation == XDocRotationClockwise          ? RI_Right90
                         : rotation == XDocRotationCounterclockwise ? RI_Left90
                                                                    : RI_180);
      // A quarter turn exchanges width and height, 2480 x 3508 becoming 3508 x 2480, so the page's
      // figures are read again from the image.
      m_width = int32_t(image->GetImageWidth());
      m_height = int32_t(image->GetImageHeight());
      m_xRes = RoundResolution(image->GetXResolution());
      m_yRes = RoundResolution(image->GetYResolution());
    }
  }
  m_rotation = rotation;
}

void CDocPage::OnStartElement(XmlSaxParser* parser, const unsigned char* name, const unsigned char** attributes) {
  if (!detail::NameIs(name, "ImagePage")) return parser->SkipElement();
  // As in CDocSourceFile, the current values are the defaults for absent attributes.
  detail::Attributes a(attributes);
  m_xRes = a.Long("XRes", m_xRes);
  m_yRes = a.Long("YRes", m_yRes);
  m_sourceFileIndex = a.Long("SourceFileIndex", m_sourceFileIndex);
  m_height = a.Long("Height", m_height);
  m_width = a.Long("Width", m_width);
  m_indexOfSourceFile = a.Long("IndexOfSourceFile", m_indexOfSourceFile);
  m_longTag = a.Long("LongTag", m_longTag);
  m_rotation = XDocRotationType(
      a.Choice("Rotation", m_rotation, XDocRotationNone, XDocRotationUnknown, XDocRotationNone));
  m_dbReferencePath = a.Text("DBReferencePath", m_dbReferencePath);
  m_pageClassificationResult = a.Text("PageClassificationResult", m_pageClassificationResult);
  m_pageClassificationConfidence = a.Double("PageClassificationConfidence", m_pageClassificationConfidence);
  m_splitDocument = a.Bool("SplitDocument", m_splitDocument);
  m_suppressOCR = a.Bool("SuppressOCR", m_suppressOCR);
  m_executeOCR = a.Bool("ExecuteOCR", m_executeOCR);
}

void CDocPage::OnEndElement(XmlSaxParser*, const unsigned char*) {}

}  // namespace Tarn
