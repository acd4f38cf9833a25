// The host's members of XDocument: creation, reference counting, loading and
// saving (reading through the objects' own XML callbacks; writing in
// XDocumentWriter.cpp), the resolution of word references once a document
// is read, representations, fields, locators, words, validation rules,
// annotations, document values and the field notices.
#include "tarn/XDocument.h"

#include <algorithm>
#include <map>
#include <new>

#include "internal/FileBytes.h"
#include "internal/Raster.h"
#include "internal/RefCount.h"
#include "internal/XDocParts.h"
#include "internal/XDocXml.h"
#include "tarn/CDocPage.h"
#include "tarn/CDocSourceFile.h"
#include "tarn/CDocument.h"
#include "tarn/Held.h"
#include "tarn/XDocField.h"
#include "tarn/XDocFieldAlternative.h"
#include "tarn/XDocPage.h"
#include "tarn/XDocRepresentation.h"
#include "tarn/XDocSubField.h"
#include "tarn/XDocWord.h"
#include "tarn/Image.h"
#include "tarn/XmlSaxParser.h"

namespace Tarn {

XDocument::XDocument() : m_cdocument(CDocument::Create()) { m_cdocument->SetOwnerXDoc(this); }

XDocument::~XDocument() {
  Clear();
  m_cdocument->Release();
}

XDocument* XDocument::Create() {
  XDocument* d = new (std::nothrow) XDocument();
  if (!d) throw BaseException(ErrorId::kOutOfMemory);
  d->AddRefCount();
  return d;
}

int32_t XDocument::AddRefCount() { return detail::AddRef(m_refCount); }

int32_t XDocument::Release() {
  int32_t count = detail::DropRef(m_refCount);
  if (count <= 0) delete this;
  return count;
}

void XDocument::Clear() {
  for (XDocField* f : m_fields) f->SetFieldCallback(nullptr);
  for (XDocField* f : m_locators) f->SetFieldCallback(nullptr);
  detail::ReleaseAll(m_representations);
  detail::ReleaseAll(m_fields);
  detail::ReleaseAll(m_locators);
  m_validationRules.clear();
  m_annotations.clear();
  m_xvalues.clear();
  m_cdocument->Clear();
  m_defaultRepresentation = 0;
}

// Takes over everything a freshly read document holds, keeping this
// document's reference count, file name, folder and callbacks; the fresh
// document is left with what this one held, which goes with it.
//
// The copy of the fresh document's values is the one step that allocates.
// It runs while the items of both documents (representations, fields,
// locators, the page images) are moved aside, so that a copy that fails
// shares no item between them: this document then keeps its items, its
// reference count, file name, folder and callbacks (its other values may be
// partly the fresh one's), the fresh document its items, and nothing is
// released twice or lost.
void XDocument::Swap(XDocument& fresh) {
  // A document's item lists, exchanged with it as a whole (no allocation).
  struct Items {
    std::vector<XDocRepresentation*> representations;
    std::vector<XDocField*> fields, locators;
    void Exchange(XDocument& document) {
      representations.swap(document.m_representations);
      fields.swap(document.m_fields);
      locators.swap(document.m_locators);
    }
  } own, taken;
  own.Exchange(*this);
  taken.Exchange(fresh);
  CDocument* mine = m_cdocument;
  const int32_t refCount = m_refCount;
  std::wstring filename, folder;
  filename.swap(m_filename);
  folder.swap(m_folder);
  XDocReclassifyCallback* reclassify = m_reclassifyCallback;
  XFolder* ownerFolder = m_ownerFolder;
  XDocInfo* ownerInfo = m_ownerXDocInfo;
  auto keepOwn = [&] {
    m_refCount = refCount;
    m_filename.swap(filename);
    m_folder.swap(folder);
    m_reclassifyCallback = reclassify;
    m_ownerFolder = ownerFolder;
    m_ownerXDocInfo = ownerInfo;
  };
  try {
    *this = fresh;
  } catch (...) {
    m_cdocument = mine;
    keepOwn();
    own.Exchange(*this);
    taken.Exchange(fresh);
    throw;
  }
  keepOwn();
  // The items change hands: the fresh ones to this document, this
  // document's former ones to the fresh document, which releases them.
  taken.Exchange(*this);
  own.Exchange(fresh);
  m_cdocument->SetOwnerXDoc(this);
  fresh.m_cdocument = mine;
  mine->SetOwnerXDoc(&fresh);
  for (XDocField* f : m_fields) f->SetFieldCallback(this);
  for (XDocField* f : m_locators) f->SetFieldCallback(this);
}

// A document that cannot be read (or memory that runs out while it is
// read) leaves this document as it was and the half-read one released.
void XDocument::LoadFromMemory(const std::string& xml) {
  // The page images stored in the document count against the load limit
  // together, not one by one.
  detail::DocumentLoadBudget budget;
  Held<XDocument> fresh(Create());
  try {
    XmlSaxParser parser;
    parser.Parse(xml, fresh.object);
  } catch (const BaseException& e) {
    throw XDocException(kErrorLoad, L"the document is not readable: " + e.GetErrorDescription());
  }
  Swap(*fresh.object);
}

void XDocument::Load(const std::wstring& path) {
  std::string bytes;
  if (!detail::ReadFileBytes(path, bytes)) throw XDocException(kErrorLoad, L"cannot read the document " + path);
  LoadFromMemory(bytes);
  m_filename = path;
}

std::string XDocument::SaveToMemory() const { return detail::WriteDocument(*this); }

void XDocument::Save(const std::wstring& path) {
  if (!detail::WriteFileBytes(path, SaveToMemory())) throw XDocException(kErrorSave, L"cannot write " + path);
  m_filename = path;
}

unsigned int XDocument::GetPageCount() const {
  if (m_representations.empty()) return m_cdocument->GetPageCount();
  XDocRepresentation* r = m_representations[size_t(m_defaultRepresentation) < m_representations.size()
                                                ? size_t(m_defaultRepresentation)
                                                : 0];
  return r->GetPageCount();
}

XDocPage* XDocument::GetPage(unsigned int index) const {
  if (m_representations.empty()) throw XDocException(kErrorIndex, L"the document has no representation");
  XDocRepresentation* r = m_representations[size_t(m_defaultRepresentation) < m_representations.size()
                                                ? size_t(m_defaultRepresentation)
                                                : 0];
  if (index >= r->GetPageCount()) throw XDocException(kErrorIndex, L"no such page");
  return r->GetPage(index);
}

XDocRepresentation* XDocument::GetRepresentation(unsigned int index) const {
  if (index >= m_representations.size()) throw XDocException(kErrorIndex, L"no such representation");
  return m_representations[index];
}

XDocRepresentation* XDocument::GetRepresentationByName(const std::wstring& name) const {
  for (XDocRepresentation* r : m_representations)
    if (r->GetName() == name) return r;
  throw XDocException(kErrorNotFound, L"no representation named " + name);
}

bool XDocument::RepresentationExists(const std::wstring& name) const {
  for (XDocRepresentation* r : m_representations)
    if (r->GetName() == name) return true;
  return false;
}

void XDocument::AddRepresentation(XDocRepresentation* representation) {
  detail::AddWithReference(m_representations, representation);
  for (unsigned int i = representation->GetPageCount(); i < m_cdocument->GetPageCount(); ++i) {
    XDocPage* page = representation->AddPage();
    CDocPage* image = m_cdocument->GetPage(int32_t(i));
    page->SetWidth(image->GetWidth());
    page->SetHeight(image->GetHeight());
    page->SetXResolution(image->GetXRes());
    page->SetYResolution(image->GetYRes());
    page->SetRotation(image->GetRotation());
  }
}

namespace {

// A word of its own with every value of `from`; the positions on the page
// and in the representation are set when it is added to its page.
XDocWord* CopyWord(const XDocWord& from) {
  XDocWord* w = XDocWord::Create();
  w->SetLeft(from.GetLeft());
  w->SetTop(from.GetTop());
  w->SetWidth(from.GetWidth());
  w->SetHeight(from.GetHeight());
  w->SetConf(from.GetConf());
  w->SetTextLineIndex(from.GetTextLineIndex());
  w->SetBlockIndex(from.GetBlockIndex());
  w->SetIndexInBlock(from.GetIndexInBlock());
  w->SetIndexInTextLine(from.GetIndexInTextLine());
  w->SetWordFlags(from.GetWordFlags());
  w->SetTag(from.GetTag());
  w->SetText(from.GetText());
  w->SetStringTag(from.GetStringTag());
  w->SetLongTag(from.GetLongTag());
  w->SetRightToLeft(from.GetRightToLeft());
  return w;
}

// The image page at `index`, or null past the image pages.
const CDocPage* ImagePageAt(const CDocument& document, unsigned int index) {
  return index < document.GetPageCount() ? document.GetPage(int32_t(index)) : nullptr;
}

// Appends an empty page sized like the image page `image` (when there is one).
XDocPage* AddPageLike(XDocRepresentation& to, const CDocPage* image) {
  XDocPage* page = to.AddPage();
  if (image) {
    page->SetWidth(image->GetWidth());
    page->SetHeight(image->GetHeight());
    page->SetXResolution(image->GetXRes());
    page->SetYResolution(image->GetYRes());
    page->SetRotation(image->GetRotation());
  }
  return page;
}

// Appends a copy of `from` and of its words to `to`.
void CopyPage(XDocRepresentation& to, const XDocPage& from) {
  XDocPage* page = to.AddPage();
  page->SetLongTag(from.GetLongTag());
  page->SetWidth(from.GetWidth());
  page->SetHeight(from.GetHeight());
  page->SetXResolution(from.GetXResolution());
  page->SetYResolution(from.GetYResolution());
  page->SetRotation(from.GetRotation());
  // Counted first: copying a document's pages into itself must not walk
  // the words it adds.
  unsigned int words = from.GetWordCount();
  for (unsigned int i = 0; i < words; ++i) {
    XDocWord* w = CopyWord(*from.GetWord(i));
    page->AddNewWord(w);
    w->Release();
  }
  page->SetOCRPerformed(from.GetOCRPerformed());
  page->SetWordsModified(from.GetWordsModified());
}

// Appends a copy of the image page `from` to `to`; `files` maps the source
// files of the source document to those already copied.
void CopyImagePage(CDocument& to, CDocPage& from, bool copyImage, std::map<int32_t, int32_t>& files) {
  int32_t file = from.GetSourceFileIndex();
  CDocument* owner = from.GetOwnerCDoc();
  if (file >= 0 && owner && unsigned(file) < owner->GetSourceFileCount()) {
    auto it = files.find(file);
    if (it == files.end()) {
      const CDocSourceFile* source = owner->GetSourceFile(file);
      CDocSourceFile* copy = to.AddSourceFile();
      // The path as the source document resolves it, so the file is found
      // whatever folder this document has.
      copy->SetFilename(source->GetFilename());
      if (!source->GetRelativeFilePath().empty()) copy->SetRelativeFilePath(source->GetFilename());
      copy->SetFileType(source->GetFileType());
      copy->SetText(source->GetText());
      copy->SetPageCount(source->GetPageCount());
      it = files.emplace(file, copy->GetIndexInCDoc()).first;
    }
    file = it->second;
  } else {
    file = -1;
  }
  CDocPage* page = to.AddPage();
  if (copyImage) {
    if (Image* image = from.GetImage()) {
      Image* pixels = image->Clone(true);
      page->SetImage(pixels);
      pixels->Release();
    }
  }
  // After the image, whose sizes SetImage takes over: the copy keeps the
  // values of the source page.
  page->SetXRes(from.GetXRes());
  page->SetYRes(from.GetYRes());
  page->SetSourceFileIndex(file);
  page->SetHeight(from.GetHeight());
  page->SetWidth(from.GetWidth());
  page->SetIndexOfSourceFile(from.GetIndexOfSourceFile());
  page->SetLongTag(from.GetLongTag());
  page->SetRotation(from.GetRotation());
  page->SetDBReferencePath(from.GetDBReferencePath());
  page->SetPageClassificationResult(from.GetPageClassificationResult());
  page->SetPageClassificationConfidence(from.GetPageClassificationConfidence());
  page->SetSplitDocument(from.GetSplitDocument());
  page->SetSuppressOCR(from.GetSuppressOCR());
  page->SetExecuteOCR(from.GetExecuteOCR());
}

}  // namespace

void XDocument::CopyPages(XDocument* source, long first, long count, bool copyImages) {
  if (!source) throw XDocException(kErrorIndex, L"no document to copy pages from");
  // Everything is measured before anything is added, so that a document
  // can copy its own pages.
  const unsigned int imagePages = source->m_cdocument->GetPageCount();
  unsigned int pages = imagePages;
  for (XDocRepresentation* r : source->m_representations) pages = std::max(pages, r->GetPageCount());
  if (first < 0 || count < 0 || first > long(pages) || count > long(pages) - first)
    throw XDocException(kErrorIndex, L"the pages to copy lie outside the document");
  if (count == 0) return;
  const unsigned int from = unsigned(first), to = unsigned(first + count);

  // Representations first: a new one gets pages up to this document's image
  // pages from AddRepresentation, before the copied image pages arrive.
  std::vector<XDocRepresentation*> sources(source->m_representations);
  std::vector<unsigned int> sourcePages;
  std::vector<XDocRepresentation*> targets;
  for (XDocRepresentation* r : sources) {
    sourcePages.push_back(r->GetPageCount());
    if (RepresentationExists(r->GetName())) {
      targets.push_back(GetRepresentationByName(r->GetName()));
      continue;
    }
    XDocRepresentation* made = XDocRepresentation::Create();
    made->SetName(r->GetName());
    made->SetTextUnavailable(r->GetTextUnavailable());
    made->SetWordSeparationCharacters(r->GetWordSeparationCharacters());
    AddRepresentation(made);
    made->Release();
    targets.push_back(made);
  }
  // The first copied page of each representation lands at its own next
  // position; padding with empty pages keeps every representation aligned
  // with the image pages.
  std::vector<XDocRepresentation*> all(m_representations);
  unsigned int base = m_cdocument->GetPageCount();
  for (XDocRepresentation* r : all) base = std::max(base, r->GetPageCount());
  for (XDocRepresentation* r : all)
    while (r->GetPageCount() < base) AddPageLike(*r, ImagePageAt(*m_cdocument, r->GetPageCount()));

  std::map<int32_t, int32_t> files;
  for (unsigned int i = from; i < to && i < imagePages; ++i)
    CopyImagePage(*m_cdocument, *source->m_cdocument->GetPage(int32_t(i)), copyImages, files);

  for (XDocRepresentation* r : all) {
    auto it = std::find(targets.begin(), targets.end(), r);
    size_t k = size_t(it - targets.begin());
    XDocRepresentation* origin = it == targets.end() ? nullptr : sources[k];
    unsigned int originPages = origin ? sourcePages[k] : 0;
    for (unsigned int i = from; i < to; ++i) {
      if (i < originPages) {
        CopyPage(*r, *origin->GetPage(i));
      } else {
        AddPageLike(*r, ImagePageAt(*m_cdocument, r->GetPageCount()));
      }
    }
    // Text lines follow the words: analysed again where either side had them.
    if (r->GetTextLineCount() != 0 || (origin && origin->GetTextLineCount() != 0)) r->AnalyzeLines();
  }
}

namespace {

XDocField* FindByName(const std::vector<XDocField*>& fields, const std::wstring& name) {
  for (XDocField* f : fields)
    if (f->GetName() == name) return f;
  return nullptr;
}

}  // namespace

void XDocument::AddField(XDocField* field) {
  detail::AddWithReference(m_fields, field);
  field->SetIndex(int32_t(m_fields.size()) - 1);
  field->SetFieldCallback(this);
}

XDocField* XDocument::GetField(unsigned int index) const { return detail::ItemAt(m_fields, index); }

XDocField* XDocument::GetFieldByName(const std::wstring& name) const {
  XDocField* f = FindByName(m_fields, name);
  if (!f) throw XDocException(kErrorNotFound, L"no field named " + name);
  return f;
}

void XDocument::AddLocator(XDocField* field) {
  detail::AddWithReference(m_locators, field);
  field->SetIndex(int32_t(m_locators.size()) - 1);
  field->InternalSetIsLocator(true);
  field->SetFieldCallback(this);
}

XDocField* XDocument::GetLocator(unsigned int index) const { return detail::ItemAt(m_locators, index); }

XDocField* XDocument::GetLocatorByName(const std::wstring& name) const {
  XDocField* f = FindByName(m_locators, name);
  if (!f) throw XDocException(kErrorNotFound, L"no locator named " + name);
  return f;
}

bool XDocument::LocatorExists(const std::wstring& name) const { return FindByName(m_locators, name) != nullptr; }

unsigned int XDocument::GetWordCount() const {
  if (m_representations.empty()) return 0;
  return GetRepresentation(size_t(m_defaultRepresentation) < m_representations.size() ? unsigned(m_defaultRepresentation) : 0)
      ->GetWordCount();
}

XDocWord* XDocument::GetWord(unsigned int index) const {
  if (m_representations.empty()) throw XDocException(kErrorIndex, L"the document has no representation");
  return GetRepresentation(size_t(m_defaultRepresentation) < m_representations.size() ? unsigned(m_defaultRepresentation) : 0)
      ->GetWord(index);
}

void XDocument::AddValidationRule(const std::wstring& rule) { m_validationRules.push_back(rule); }
const std::wstring& XDocument::GetValidationRule(unsigned int index) const {
  return detail::ElementAt(m_validationRules, index);
}
void XDocument::AddAnnotation(const std::wstring& annotation) { m_annotations.push_back(annotation); }
const std::wstring& XDocument::GetAnnotation(unsigned int index) const {
  return detail::ElementAt(m_annotations, index);
}

void XDocument::SetXValue(const std::wstring& key, const std::wstring& value) { m_xvalues[key] = value; }

void XDocument::AddXValue(const std::wstring& key, const std::wstring& value, bool overwrite) {
  auto [it, added] = m_xvalues.emplace(key, value);
  if (!added && overwrite) it->second = value;
}

bool XDocument::XValueExists(const std::wstring& key) const { return m_xvalues.count(key) != 0; }

std::wstring XDocument::GetXValue(const std::wstring& key) const {
  auto it = m_xvalues.find(key);
  return it == m_xvalues.end() ? std::wstring() : it->second;
}

// Field notices: a change of a field makes the document's validity stale.
void XDocument::OnFieldTextChanged(unsigned int) { m_valid = false; }
void XDocument::OnFieldChanged(unsigned int) {}
void XDocument::OnFieldStateChanged(unsigned int) { m_valid = false; }
void XDocument::OnTableCellTextChanged(unsigned int, unsigned int, unsigned int) { m_valid = false; }
void XDocument::OnTableCellChanged(unsigned int, unsigned int, unsigned int) {}
void XDocument::OnTableCellStateChanged(unsigned int, unsigned int, unsigned int) { m_valid = false; }
void XDocument::OnTableRowAdded(unsigned int, unsigned int) { m_valid = false; }
void XDocument::OnTableRowDeleted(unsigned int, unsigned int) { m_valid = false; }
void XDocument::OnTableRowMoved(unsigned int, unsigned int, unsigned int) {}
void XDocument::OnTableRowsSwapped(unsigned int, unsigned int, unsigned int) {}
void XDocument::OnTableRowsCleared(unsigned int) { m_valid = false; }
void XDocument::OnFieldVerifiedChanged(unsigned int) { m_verified = false; }

void XDocument::OnStartElement(XmlSaxParser* parser, const unsigned char* name, const unsigned char** attributes) {
  detail::Attributes a(attributes);
  if (parser->GetDepth() == 1 && !detail::NameIs(name, "XDocument"))
    throw XDocException(kErrorLoad, L"not a document file");
  if (detail::NameIs(name, "XDocument")) {
    m_extractionClass = a.Text("ExtractionClass", m_extractionClass);
    m_originalClassBeforeReclassification =
        a.Text("OriginalClassBeforeReclassification", m_originalClassBeforeReclassification);
    m_originalClassBeforeRedirection = a.Text("OriginalClassBeforeRedirection", m_originalClassBeforeRedirection);
    m_version = a.Text("Version", m_version);
    m_errorDescription = a.Text("ErrorDescription", m_errorDescription);
    m_defaultRepresentation = a.Long("DefaultRepresentation", m_defaultRepresentation);
    m_xdocVersion = a.Long("XDocVersion", m_xdocVersion);
    m_timeOCR = a.Long("TimeOCR", m_timeOCR);
    m_timeExtraction = a.Long("TimeExtraction", m_timeExtraction);
    m_indexInFolder = a.Long("IndexInFolder", m_indexInFolder);
    m_valid = a.Bool("Valid", m_valid);
    m_verified = a.Bool("Verified", m_verified);
    m_saveCompressed = a.Bool("SaveCompressed", m_saveCompressed);
    m_validateAllPerformed = a.Bool("ValidateAllPerformed", m_validateAllPerformed);
    m_docRevForceValid = a.Bool("DocRevForceValid", m_docRevForceValid);
    m_isUnconfidentClass = a.Bool("IsUnconfidentClass", m_isUnconfidentClass);
    m_nextValidationInstance = a.Long("NextValidationInstance", m_nextValidationInstance);
    m_docRevForceValidReason = a.Text("DocRevForceValidReason", m_docRevForceValidReason);
  } else if (detail::NameIs(name, "Representation")) {
    XDocRepresentation* r = detail::AppendCreated(m_representations, XDocRepresentation::Create());
    parser->PushCallback(r);
  } else if (detail::NameIs(name, "Field") || detail::NameIs(name, "Locator")) {
    bool locator = detail::NameIs(name, "Locator");
    std::vector<XDocField*>& list = locator ? m_locators : m_fields;
    XDocField* f = detail::AppendCreated(list, XDocField::Create());
    f->SetIndex(int32_t(list.size()) - 1);
    f->InternalSetIsLocator(locator);
    f->SetFieldCallback(this);
    parser->PushCallback(f);
  } else if (detail::NameIs(name, "CDocument")) {
    parser->PushCallback(m_cdocument);
  } else if (detail::NameIs(name, "ValidationRule")) {
    m_validationRules.push_back(a.Text("Text"));
    parser->SkipElement();
  } else if (detail::NameIs(name, "Annotation")) {
    m_annotations.push_back(a.Text("Text"));
    parser->SkipElement();
  } else if (detail::NameIs(name, "XValue")) {
    m_xvalues[a.Text("Key")] = a.Text("Value");
    parser->SkipElement();
  } else {
    parser->SkipElement();
  }
}

// End of the root: every representation and field is read, so the word
// references can be bound to the loaded words.
void XDocument::OnEndElement(XmlSaxParser* parser, const unsigned char* name) {
  if (parser->GetDepth() == 1 && detail::NameIs(name, "XDocument")) detail::ResolveWordReferences(*this);
}

namespace detail {
namespace {

XDocWord* WordAt(const XDocument& document, const WordPlace& place) {
  auto fits = [](int32_t index, unsigned int count) { return index >= 0 && unsigned(index) < count; };
  if (fits(place.representation, document.GetRepresentationCount())) {
    XDocRepresentation* r = document.GetRepresentation(unsigned(place.representation));
    if (fits(place.page, r->GetPageCount())) {
      XDocPage* page = r->GetPage(unsigned(place.page));
      if (fits(place.index, page->GetWordCount())) return page->GetWord(unsigned(place.index));
    }
  }
  throw XDocException(XDocument::kErrorLoad, L"a word reference names no word of the document");
}

// Fields, alternatives and sub-fields alike: GetWordCount, GetWord, SetWord.
template <class Owner>
void ResolveWords(const XDocument& document, Owner& owner) {
  WordPlace place;
  for (unsigned int i = 0; i < owner.GetWordCount(); ++i)
    if (IsWordReference(owner.GetWord(i), place)) owner.SetWord(i, WordAt(document, place));
}

template <class Owner>
void ResolveSubFieldWords(const XDocument& document, Owner& owner) {
  for (unsigned int i = 0; i < owner.GetSubFieldCount(); ++i) ResolveWords(document, *owner.GetSubField(i));
}

void ResolveFieldWords(const XDocument& document, XDocField& field) {
  ResolveWords(document, field);
  ResolveSubFieldWords(document, field);
  for (unsigned int i = 0; i < field.GetAlternativeCount(); ++i) {
    XDocFieldAlternative& alternative = *field.GetAlternative(i);
    ResolveWords(document, alternative);
    ResolveSubFieldWords(document, alternative);
  }
}

}  // namespace

void ResolveWordReferences(const XDocument& document) {
  for (unsigned int i = 0; i < document.GetFieldCount(); ++i) ResolveFieldWords(document, *document.GetField(i));
  for (unsigned int i = 0; i < document.GetLocatorCount(); ++i) ResolveFieldWords(document, *document.GetLocator(i));
}

}  // namespace detail

}  // namespace Tarn
