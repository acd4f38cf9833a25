// The host's members of XDocPage and XDocRepresentation: pages and their
// words (each word listed on its page and in the representation, one
// reference from each), text lines built by the line analysis described in
// tarn/XDocRepresentation.h, images, zones and anchor zones, and reading
// from "Representation" (with its "Zone" and "Image" elements) and "Page"
// (with its "Word" and "AnchorZone" elements). An image's pixels are kept in
// its "Data" attribute as a TIFF file in Base64.
#include "tarn/platform/Base64.h"
#include "tarn/XDocPage.h"
#include "tarn/XDocRepresentation.h"

#include <algorithm>
#include <new>
#include <locale>
#include <optional>
#include <sstream>
#include <string>

#include "internal/Raster.h"
#include "internal/RefCount.h"
#include "internal/XDocXml.h"
#include "tarn/Exceptions.h"
#include "tarn/Image.h"
#include "tarn/XDocAnchorZone.h"
#include "tarn/XDocBox.h"
#include "tarn/XDocImage.h"
#include "tarn/XDocTextLine.h"
#include "tarn/XDocWord.h"
#include "tarn/XDocZone.h"
#include "tarn/XDocument.h"
#include "tarn/XmlSaxParser.h"

namespace Tarn {
namespace {

// The share of the lower of two heights by which a word must overlap a line
// vertically to join it: half, so that a word of the next line, which at most
// touches, does not join.
constexpr int64_t kOverlapNumerator = 1;
// Kept as a fraction so that the test in Joins needs integers only: an overlap of 10 against a
// lower height of 20 gives 10 * 2 >= 20 * 1 and just passes.
constexpr int64_t kOverlapDenominator = 2;

// A text line while it is being collected: borrowed word pointers and the vertical range they
// cover so far, with bottom just past the last row. The range is 64 bits wide because top plus
// height can exceed 32 bits.
struct LineBuild {
  std::vector<XDocWord*> words;
  int64_t top, bottom;
};

// Measures the shared vertical range against the lower of the two heights. For a line from 100 to
// 120, a word at top 108 with height 20 overlaps by 12, and 24 >= 20 joins; at top 112 the overlap
// is 8, and 16 < 20 does not.
bool Joins(const LineBuild& line, const XDocWord* w) {
  int64_t top = w->GetTop(), bottom = int64_t(w->GetTop()) + w->GetHeight();
  int64_t overlap = std::min(bottom, line.bottom) - std::max(top, line.top);
  int64_t lower = std::min(bottom - top, line.bottom - line.top);
  // Without a positive height the share means nothing, so the word must lie wholly inside the
  // line's range. A word of height 0 at 110 joins a line from 100 to 120, one at 130 does not. A
  // flat line likewise takes no word of positive height.
  if (lower <= 0) return overlap >= 0 && top >= line.top && bottom <= line.bottom;  // flat words
  return overlap * kOverlapDenominator >= lower * kOverlapNumerator && overlap > 0;
}

// The pixels of a stored image record; throws XDocException kErrorLoad for
// text that is not Base64 and ImageException for bytes that are no image.
Image* ReadImagePixels(const char* data) {
  std::optional<std::string> bytes = tarn::platform::Base64Decode(data);
  if (!bytes) throw XDocException(XDocument::kErrorLoad, L"the pixels of a document image are not Base64");
  Image* image = Image::Create();
  // No holder owns the image yet, so whatever is thrown by the loading or by the pixel limit, it
  // must be released here before the exception goes on. On success the caller gets the reference.
  try {
    image->LoadFromMemory(bytes->data(), bytes->size());
    // All images of the document together stay within the load limit.
    detail::ChargeDocumentPixels(uint64_t(image->GetByteWidth()) * image->GetImageHeight());
  } catch (...) {
    image->Release();
    throw;
  }
  return image;
}

void ReadImage(const detail::Attributes& a, XDocImage& record) {
  record.SetName(a.Text("Name"));
  record.SetPageNr(a.Long("PageNr", 0));
  record.SetOLeft(a.Long("OLeft", 0));
  record.SetOTop(a.Long("OTop", 0));
  record.SetOWidth(a.Long("OWidth", 0));
  record.SetOHeight(a.Long("OHeight", 0));
  record.SetRLeft(a.Long("RLeft", 0));
  record.SetRTop(a.Long("RTop", 0));
  record.SetRWidth(a.Long("RWidth", 0));
  record.SetRHeight(a.Long("RHeight", 0));
  record.SetP1X(a.Long("P1X", 0));
  record.SetP1Y(a.Long("P1Y", 0));
  record.SetP2X(a.Long("P2X", 0));
  record.SetP2Y(a.Long("P2Y", 0));
  record.SetP3X(a.Long("P3X", 0));
  record.SetP3Y(a.Long("P3Y", 0));
  record.SetP4X(a.Long("P4X", 0));
  record.SetP4Y(a.Long("P4Y", 0));
  // A record without the attribute is valid and simply gets no image. After SetImage the local
  // reference is given back, so the image lives on through the record.
  if (const char* data = a.Find("Data")) {
    Image* image = ReadImagePixels(data);
    record.SetImage(image);
    image->Release();
  }
}

// Text lines are ended with Destroy, not by a reference count. The pages list the same pointers,
// so every caller must also clear the pages' lines, or they would point to destroyed objects.
void DestroyLines(std::vector<XDocTextLine*>& lines) {
  for (XDocTextLine* line : lines) line->Destroy();
  lines.clear();
}

}  // namespace

// Pages.

XDocPage* XDocPage::Create() {
  XDocPage* page = new (std::nothrow) XDocPage();
  if (!page) throw BaseException(ErrorId::kOutOfMemory);
  page->AddRefCount();
  return page;
}

int32_t XDocPage::AddRefCount() { return detail::AddRef(m_refCount); }

int32_t XDocPage::Release() {
  int32_t count = detail::DropRef(m_refCount);
  if (count <= 0) delete this;
  return count;
}

// Gives back the page's own references only; a word that the representation or a field also holds
// lives on.
XDocPage::~XDocPage() {
  ClearTextLines();
  detail::ReleaseAll(m_words);
  detail::ReleaseAll(m_boxes);
  detail::ReleaseAll(m_anchorZones);
}

void XDocPage::ClearTextLines() { m_textLines.clear(); }  // the representation owns the lines

XDocWord* XDocPage::GetWord(unsigned int index) const { return detail::ItemAt(m_words, index); }

// Adds the word at the end of the page and, when a representation owns the page, at the end of its
// list too, whatever the page. If page 0 has 2 words and page 1 has 3, a word added to page 0 gets
// index 2 on the page and 5 in the document. It belongs to no text line until AnalyzeLines runs
// again.
void XDocPage::AddNewWord(XDocWord* word) {
  detail::AddWithReference(m_words, word);
  word->SetPageIndex(m_indexOnDocument);
  // The word is already in the list, so its position is the size less one.
  word->SetIndexOnPage(int32_t(m_words.size()) - 1);
  m_wordsModified = true;
  if (m_owner) {
    detail::AddWithReference(m_owner->m_words, word);
    m_owner->RenumberWords();
  }
}

void XDocPage::DeleteAllWords() {
  // The representation must do it, because it lists the same words and its text lines refer to
  // them. That way also removes the page's boxes and the text lines of all pages; a page without
  // an owner keeps its boxes.
  if (m_owner) m_owner->DeleteAllItemsOnPage(m_indexOnDocument);
  else {
    ClearTextLines();
    detail::ReleaseAll(m_words);
  }
}

// Lines belong to the representation, so a page without an owner does nothing here. With one, the
// lines of all its pages are rebuilt, and line pointers obtained earlier become invalid.
void XDocPage::AnalyzeLines() {
  if (m_owner) m_owner->AnalyzeLines();
}

XDocTextLine* XDocPage::GetTextLine(unsigned int index) const { return detail::ItemAt(m_textLines, index); }

// Without text lines the words are joined in list order with no line break. With lines, the
// separator stands between words and a newline between lines: A and B above C give "A B\nC" for a
// blank separator, but "A B C" before the analysis.
std::wstring XDocPage::GetText(const std::wstring& separator) const {
  std::wstring text;
  if (m_textLines.empty()) {
    for (size_t i = 0; i < m_words.size(); ++i) text += (i ? separator : L"") + m_words[i]->GetText();
    return text;
  }
  for (size_t l = 0; l < m_textLines.size(); ++l) {
    if (l) text += L"\n";
    const XDocTextLine* line = m_textLines[l];
    for (unsigned int i = 0; i < line->GetWordCount(); ++i)
      text += (i ? separator : L"") + line->GetWord(i)->GetText();
  }
  return text;
}

void XDocPage::AddNewBox(XDocBox* box) {
  detail::AddWithReference(m_boxes, box);
  box->SetPageIndex(m_indexOnDocument);
  // The number is the box's position in this page's list, as in the fallback used when boxes are
  // read.
  box->SetIndexOnDocument(int32_t(m_boxes.size()) - 1);
}

XDocBox* XDocPage::GetBox(unsigned int index) const { return detail::ItemAt(m_boxes, index); }

void XDocPage::AddAnchorZone(XDocAnchorZone* zone) { detail::AddWithReference(m_anchorZones, zone); }
XDocAnchorZone* XDocPage::GetAnchorZone(unsigned int index) const { return detail::ItemAt(m_anchorZones, index); }

void XDocPage::OnStartElement(XmlSaxParser* parser, const unsigned char* name, const unsigned char** attributes) {
  if (detail::NameIs(name, "Page")) {
    detail::Attributes a(attributes);
    // Replaces the index that AddPage gave the page, if the attribute is there. Boxes read later
    // use it as their default page.
    m_indexOnDocument = a.Long("Index", m_indexOnDocument);
    m_longTag = a.Long("LongTag", m_longTag);
    m_width = a.Long("Width", m_width);
    m_height = a.Long("Height", m_height);
    m_xResolution = a.Long("XResolution", m_xResolution);
    m_yResolution = a.Long("YResolution", m_yResolution);
    m_rotation = XDocRotationType(
        a.Choice("Rotation", m_rotation, XDocRotationNone, XDocRotationUnknown, XDocRotationNone));
    m_wordsModified = a.Bool("WordsModified", m_wordsModified);
    m_ocrPerformed = a.Bool("OCRPerformed", m_ocrPerformed);
  } else if (detail::NameIs(name, "AnchorZone")) {
    detail::Attributes a(attributes);
    // The list takes over the reference from Create, so nothing is released here, and the zone is
    // already owned while its values are read.
    XDocAnchorZone* z = detail::AppendCreated(m_anchorZones, XDocAnchorZone::Create());
    z->SetName(a.Text("Name"));
    z->SetPage(a.Long("Page", 0));
    z->SetLeft(a.Long("Left", 0));
    z->SetTop(a.Long("Top", 0));
    z->SetWidth(a.Long("Width", 0));
    z->SetHeight(a.Long("Height", 0));
    z->SetAnchorXPos(a.Long("AnchorXPos", 0));
    z->SetAnchorYPos(a.Long("AnchorYPos", 0));
    z->SetAnchorWidth(a.Long("AnchorWidth", 0));
    z->SetAnchorHeight(a.Long("AnchorHeight", 0));
    z->SetAnchorXShift(a.Long("AnchorXShift", 0));
    z->SetAnchorYShift(a.Long("AnchorYShift", 0));
    z->SetAnchorConfidence(a.Double("AnchorConfidence", 0.0));
    z->SetAnchorType(AnchorType(a.Choice("AnchorType", AT_None, AT_None, AT_Text, AT_None)));
    z->SetFailed(a.Bool("Failed", false));
    z->SetThreshold(a.Double("Threshold", 0.0));
    parser->SkipElement();
  } else if (detail::NameIs(name, "Box")) {
    detail::Attributes a(attributes);
    XDocBox* b = detail::AppendCreated(m_boxes, XDocBox::Create());
    b->SetLeft(a.Long("Left", 0));
    b->SetTop(a.Long("Top", 0));
    b->SetWidth(a.Long("Width", 0));
    b->SetHeight(a.Long("Height", 0));
    b->SetStartLine(a.Long("StartLine", -1));
    b->SetEndLine(a.Long("EndLine", -1));
    b->SetPageIndex(a.Long("PageIndex", m_indexOnDocument));
    // The box is already in the list, so the fallback is its own position: 0 for the first.
    b->SetIndexOnDocument(a.Long("IndexOnDocument", int32_t(m_boxes.size()) - 1));
    b->SetLongTag(a.Long("LongTag", 0));
    b->SetType(a.Long("Type", 0));
    b->SetText(a.Text("Text"));
    b->SetConfidence(a.Double("Confidence", 0.0));
    b->SetVersion(a.Long("Version", 0));
    // The word ids: decimal numbers separated by blanks; reading stops at
    // the first piece that is not one.
    std::wistringstream ids(a.Text("WordIDs"));
    // A new stream uses the global locale, which could accept digit grouping; the classic one
    // reads plain numbers on every system. A text of "3 17 x 5" adds 3 and 17.
    ids.imbue(std::locale::classic());
    int32_t id = 0;
    while (ids >> id) b->AddWordID(id);
    parser->SkipElement();
  } else if (detail::NameIs(name, "Word")) {
    // The word is listed before its own callback reads it, so the parser works on an object that
    // already has an owner. Unlike AddNewWord, this sets no index and does not mark the words as
    // modified.
    XDocWord* word = detail::AppendCreated(m_words, XDocWord::Create());
    // The second listing, with its own reference, is needed for the document-wide word list;
    // AddPage has set the owner before the page is read.
    if (m_owner) detail::AddWithReference(m_owner->m_words, word);
    parser->PushCallback(word);
  } else {
    parser->SkipElement();
  }
}

void XDocPage::OnEndElement(XmlSaxParser*, const unsigned char*) {}

// Representations.

XDocRepresentation* XDocRepresentation::Create() {
  XDocRepresentation* r = new (std::nothrow) XDocRepresentation();
  if (!r) throw BaseException(ErrorId::kOutOfMemory);
  r->AddRefCount();
  return r;
}

int32_t XDocRepresentation::AddRefCount() { return detail::AddRef(m_refCount); }

int32_t XDocRepresentation::Release() {
  int32_t count = detail::DropRef(m_refCount);
  if (count <= 0) delete this;
  return count;
}

// Someone may still hold a reference to a page, so pages are detached before they are released:
// their line pointers are cleared and the owner is reset. Such a page then works alone, with the
// words it holds itself.
XDocRepresentation::~XDocRepresentation() {
  DestroyLines(m_textLines);
  for (XDocPage* page : m_pages) {
    page->ClearTextLines();
    page->m_owner = nullptr;
  }
  detail::ReleaseAll(m_pages);
  detail::ReleaseAll(m_words);
  detail::ReleaseAll(m_images);
  detail::ReleaseAll(m_zones);
}

XDocPage* XDocRepresentation::GetPage(unsigned int index) const { return detail::ItemAt(m_pages, index); }

XDocPage* XDocRepresentation::AddPage() {
  XDocPage* page = detail::AppendCreated(m_pages, XDocPage::Create());
  page->SetIndexOnDocument(int32_t(m_pages.size()) - 1);
  // A plain pointer without a reference: the representation already holds the page, and a counted
  // link back would keep both alive for good. The destructor resets it.
  page->m_owner = this;
  return page;
}

XDocWord* XDocRepresentation::GetWord(unsigned int index) const { return detail::ItemAt(m_words, index); }
XDocTextLine* XDocRepresentation::GetTextLine(unsigned int index) const { return detail::ItemAt(m_textLines, index); }

// Makes each word's document index equal its position in the list; AddNewWord and
// DeleteAllItemsOnPage call it after they change the list.
void XDocRepresentation::RenumberWords() {
  for (size_t i = 0; i < m_words.size(); ++i) m_words[i]->SetIndexOnDocument(int32_t(i));
}

// Removes the words and boxes of one page; zones, anchor zones and images stay. Words are chosen
// by their own page index and the rest keep their order: of words on pages 0, 1, 0, 1, deleting
// page 0 leaves the second and fourth, renumbered 0 and 1.
void XDocRepresentation::DeleteAllItemsOnPage(int32_t page) {
  // The text lines refer to words; they are rebuilt by the next analysis.
  DestroyLines(m_textLines);
  // All pages are cleared, not just the given one, because every line of the document was
  // destroyed above.
  for (XDocPage* p : m_pages) p->ClearTextLines();
  std::vector<XDocWord*> kept;
  for (XDocWord* w : m_words) {
    if (w->GetPageIndex() == page) {
      // Drops the representation's reference only; the page's goes below with its list. A word
      // that a field also holds survives both.
      w->Release();
    } else {
      kept.push_back(w);
    }
  }
  m_words.swap(kept);
  // The search does not stop at the first match, so if several pages carry the same index, all are
  // emptied.
  for (XDocPage* p : m_pages)
    if (p->GetIndexOnDocument() == page) {
      detail::ReleaseAll(p->m_words);
      detail::ReleaseAll(p->m_boxes);
      p->m_wordsModified = true;
    }
  RenumberWords();
}

// Rebuilds all text lines page by page: words are taken from top to bottom, each joins the first
// open line that Joins accepts or opens a new one, and each finished line is ordered from left to
// right. The words' line indexes are rewritten along the way.
void XDocRepresentation::AnalyzeLines() {
  DestroyLines(m_textLines);
  for (XDocPage* page : m_pages) {
    page->ClearTextLines();
    // A copy is sorted, so the page's own word order and the words' indexes on the page stay as
    // they are.
    std::vector<XDocWord*> words = page->m_words;
    // Equal tops are ordered by left edge, and words at the same position keep their page order,
    // so repeated runs give the same lines.
    std::stable_sort(words.begin(), words.end(), [](const XDocWord* a, const XDocWord* b) {
      return a->GetTop() != b->GetTop() ? a->GetTop() < b->GetTop() : a->GetLeft() < b->GetLeft();
    });
    std::vector<LineBuild> lines;
    for (XDocWord* w : words) {
      auto it = std::find_if(lines.begin(), lines.end(), [w](const LineBuild& l) { return Joins(l, w); });
      if (it == lines.end()) {
        lines.push_back({{w}, w->GetTop(), int64_t(w->GetTop()) + w->GetHeight()});
      } else {
        // The range grows with the line. After a line from 100 to 120 takes a word from 108 to
        // 128, it reaches 128, and a word from 114 to 134 overlaps by 14 of 20 and joins; with the
        // old range it would be 6 and would not. As words arrive by rising top, only the bottom
        // can move.
        it->words.push_back(w);
        it->top = std::min<int64_t>(it->top, w->GetTop());
        it->bottom = std::max<int64_t>(it->bottom, int64_t(w->GetTop()) + w->GetHeight());
      }
    }
    // Lines top to bottom; they were opened in order of their first word's top.
    for (LineBuild& l : lines) {
      std::stable_sort(l.words.begin(), l.words.end(),
                       [](const XDocWord* a, const XDocWord* b) { return a->GetLeft() < b->GetLeft(); });
      XDocTextLine* line = XDocTextLine::Create();
      // Each line was opened with a word, so the first element exists.
      int64_t left = l.words[0]->GetLeft(), right = left;
      for (size_t i = 0; i < l.words.size(); ++i) {
        XDocWord* w = l.words[i];
        line->AddWord(w);
        left = std::min<int64_t>(left, w->GetLeft());
        right = std::max<int64_t>(right, int64_t(w->GetLeft()) + w->GetWidth());
        // The line is appended only further down, so the size before that is its index. If page 0
        // has 3 lines, the second line of page 1 gets 1 on its page and 4 in the document.
        w->SetTextLineIndex(int32_t(m_textLines.size()));
        w->SetIndexInTextLine(int32_t(i));
      }
      line->SetLeft(int32_t(left));
      line->SetTop(int32_t(l.top));
      // Edges far apart can differ by more than 32 bits hold: from -2000000000 to 2000000000 is
      // 4000000000, which is cut to INT32_MAX instead of turning negative.
      line->SetWidth(int32_t(std::min<int64_t>(right - left, INT32_MAX)));
      line->SetHeight(int32_t(std::min<int64_t>(l.bottom - l.top, INT32_MAX)));
      line->SetPageIndex(page->GetIndexOnDocument());
      line->SetIndexOnPage(int32_t(page->m_textLines.size()));
      line->SetIndexOnDocument(int32_t(m_textLines.size()));
      m_textLines.push_back(line);
      page->m_textLines.push_back(line);
    }
  }
}

XDocImage* XDocRepresentation::GetImage(unsigned int index) const { return detail::ItemAt(m_images, index); }

// Replaces an image of the same name. The new one is added first and left out of the search, so
// adding an object that is already listed cannot drop its last reference. Adding A to A, B gives
// B, A: the replacement moves to the end and later indexes shift. Two images without a name count
// as equal.
void XDocRepresentation::AddImage(XDocImage* image) {
  detail::AddWithReference(m_images, image);
  for (size_t i = 0; i + 1 < m_images.size(); ++i)
    if (m_images[i]->GetName() == image->GetName()) {
      detail::RemoveAt(m_images, unsigned(i));
      break;
    }
}

void XDocRepresentation::DeleteImage(unsigned int index) { detail::RemoveAt(m_images, index); }
XDocZone* XDocRepresentation::GetZone(unsigned int index) const { return detail::ItemAt(m_zones, index); }
void XDocRepresentation::AddZone(XDocZone* zone) { detail::AddWithReference(m_zones, zone); }

void XDocRepresentation::OnStartElement(XmlSaxParser* parser, const unsigned char* name,
                                        const unsigned char** attributes) {
  if (detail::NameIs(name, "Representation")) {
    detail::Attributes a(attributes);
    m_name = a.Text("Name", m_name);
    m_textUnavailable = a.Text("TextUnavailable", m_textUnavailable);
    m_wordSeparationCharacters = a.Text("WordSeparationCharacters", m_wordSeparationCharacters);
    // Only noted here, because the words follow in the child elements; OnEndElement acts on it.
    m_reserved6 = a.Bool("LinesAnalyzed", false);
  } else if (detail::NameIs(name, "Page")) {
    // AddPage sets the owner and a running index before the page reads its attributes, so its
    // words reach the representation's list too.
    XDocPage* page = AddPage();
    parser->PushCallback(page);
  } else if (detail::NameIs(name, "Zone")) {
    detail::Attributes a(attributes);
    XDocZone* z = detail::AppendCreated(m_zones, XDocZone::Create());
    z->SetName(a.Text("Name"));
    z->SetPageNr(a.Long("PageNr", 0));
    z->SetLeft(a.Long("Left", 0));
    z->SetTop(a.Long("Top", 0));
    z->SetWidth(a.Long("Width", 0));
    z->SetHeight(a.Long("Height", 0));
    parser->SkipElement();
  } else if (detail::NameIs(name, "Image")) {
    // The record is in the list before its pixels are read; if ReadImage throws, the
    // representation's destructor still frees it. Names are not compared here, unlike in AddImage.
    XDocImage* image = detail::AppendCreated(m_images, XDocImage::Create());
    ReadImage(detail::Attributes(attributes), *image);
    parser->SkipElement();
  } else {
    parser->SkipElement();
  }
}

void XDocRepresentation::OnEndElement(XmlSaxParser*, const unsigned char* name) {
  // Own end: the words are complete; rebuild the text lines when they were
  // there when the representation was saved.
  if (detail::NameIs(name, "Representation") && m_reserved6) {
    // Reset before the analysis, so that the request is used once even if the analysis throws.
    m_reserved6 = false;
    AnalyzeLines();
  }
}

}  // namespace Tarn
