// The host's members of XDocTable, XDocTableRow and XDocTableCell:
// creation, reference counting, rows and cells with their indices, change
// notices up to the field, copies, and reading from "Table", "Row", "Cell".
#include "tarn/XDocTable.h"

#include <new>

#include "internal/RefCount.h"
#include "internal/XDocXml.h"
#include "tarn/XmlSaxParser.h"

namespace Tarn {
namespace {

// Cells, rows and tables form a tree: a parent's list holds references to its children, and plain
// callback pointers lead back up. A cell setter stores its value and calls Notify, which sends the
// cell's row and column to the row, from there to the table, and on to the table's callback if one
// is set. The pointers up are cut before a parent lets a child go, because another holder may keep
// that child alive. While XML is read, a parent creates and attaches the child, then pushes it as
// the parser's callback, and cell values go straight into the members without notices.
enum NoticeKind { kTextNotice, kChangeNotice, kStateNotice };

}  // namespace

// Cells.

XDocTableCell* XDocTableCell::Create() {
  XDocTableCell* c = new (std::nothrow) XDocTableCell();
  if (!c) throw BaseException(ErrorId::kOutOfMemory);
  // This reference belongs to the caller, who gives it up with Release even after AddCell has
  // taken one for the row.
  c->AddRefCount();
  return c;
}

int32_t XDocTableCell::AddRefCount() { return detail::AddRef(m_refCount); }

int32_t XDocTableCell::Release() {
  int32_t count = detail::DropRef(m_refCount);
  // The object may be gone after this line, so the count is returned from the local variable and
  // not from m_refCount.
  if (count <= 0) delete this;
  return count;
}

// The position sent is the cell's own copy of its indices, so it is right only while AddCell and
// SetIndexInTable keep them current. A cell that belongs to no row has no callback and stays
// silent.
void XDocTableCell::Notify(int kind) {
  if (!m_cellCallback) return;
  auto row = static_cast<unsigned int>(m_rowIndex), column = static_cast<unsigned int>(m_columnIndex);
  if (kind == kTextNotice) m_cellCallback->OnTableCellTextChanged(row, column);
  if (kind == kChangeNotice) m_cellCallback->OnTableCellChanged(row, column);
  if (kind == kStateNotice) m_cellCallback->OnTableCellStateChanged(row, column);
}

// The value is stored before the notice, so a receiver that reads the cell back sees the new one.
// The notice goes out even when the value is unchanged.
void XDocTableCell::SetLeft(int32_t v) {
  m_left = v;
  Notify(kChangeNotice);
}
void XDocTableCell::SetTop(int32_t v) {
  m_top = v;
  Notify(kChangeNotice);
}
void XDocTableCell::SetWidth(int32_t v) {
  m_width = v;
  Notify(kChangeNotice);
}
void XDocTableCell::SetHeight(int32_t v) {
  m_height = v;
  Notify(kChangeNotice);
}
void XDocTableCell::SetPageNr(int32_t v) {
  m_pageNr = v;
  Notify(kChangeNotice);
}
// Text has a notice of its own because receivers treat the kinds differently: XDocument's handlers
// clear its valid flag for text and state notices, but do nothing for a plain change.
void XDocTableCell::SetText(const std::wstring& text) {
  m_text = text;
  Notify(kTextNotice);
}
void XDocTableCell::SetErrorDescription(const std::wstring& text) {
  m_errorDescription = text;
  Notify(kStateNotice);
}
void XDocTableCell::SetForcedValid(bool v) {
  m_forcedValid = v;
  Notify(kStateNotice);
}
void XDocTableCell::SetForcedValidDescription(const std::wstring& text) {
  m_forcedValidDescription = text;
  Notify(kStateNotice);
}
void XDocTableCell::SetValid(bool v) {
  m_valid = v;
  Notify(kStateNotice);
}

// Each member's present value is passed as the fallback, so an attribute that is missing, or a
// number or flag that cannot be parsed, leaves the member as it was.
void XDocTableCell::OnStartElement(XmlSaxParser* parser, const unsigned char* name,
                                   const unsigned char** attributes) {
  if (!detail::NameIs(name, "Cell")) return parser->SkipElement();
  detail::Attributes a(attributes);
  m_left = a.Long("Left", m_left);
  m_top = a.Long("Top", m_top);
  m_width = a.Long("Width", m_width);
  m_height = a.Long("Height", m_height);
  m_pageNr = a.Long("PageNr", m_pageNr);
  m_textLineIndexStart = a.Long("TextLineIndexStart", m_textLineIndexStart);
  m_textLineIndexEnd = a.Long("TextLineIndexEnd", m_textLineIndexEnd);
  m_text = a.Text("Text", m_text);
  m_errorDescription = a.Text("ErrorDescription", m_errorDescription);
  m_longTag = a.Long("LongTag", m_longTag);
  m_doubleTag = a.Double("DoubleTag", m_doubleTag);
  m_stringTag = a.Text("StringTag", m_stringTag);
  m_doubleValue = a.Double("DoubleValue", m_doubleValue);
  m_dateValue = a.Double("DateValue", m_dateValue);
  m_valid = a.Bool("Valid", m_valid);
  m_modified = a.Bool("Modified", m_modified);
  m_extractionConfident = a.Bool("ExtractionConfident", m_extractionConfident);
  m_doubleFormatted = a.Bool("DoubleFormatted", m_doubleFormatted);
  m_dateFormatted = a.Bool("DateFormatted", m_dateFormatted);
  m_formattingFailed = a.Bool("FormattingFailed", m_formattingFailed);
  m_forcedValid = a.Bool("ForcedValid", m_forcedValid);
  m_forcedValidDescription = a.Text("ForcedValidDescription", m_forcedValidDescription);
  m_gcid = a.Long("GCID", m_gcid);
}

void XDocTableCell::OnEndElement(XmlSaxParser*, const unsigned char*) {}

// Rows.

XDocTableRow* XDocTableRow::Create() {
  XDocTableRow* r = new (std::nothrow) XDocTableRow();
  if (!r) throw BaseException(ErrorId::kOutOfMemory);
  r->AddRefCount();
  return r;
}

int32_t XDocTableRow::AddRefCount() { return detail::AddRef(m_refCount); }

int32_t XDocTableRow::Release() {
  int32_t count = detail::DropRef(m_refCount);
  if (count <= 0) delete this;
  return count;
}

XDocTableRow::~XDocTableRow() { Clear(); }

void XDocTableRow::Clear() {
  // A cell held elsewhere outlives this row, and without this its next setter would call into a
  // destroyed row.
  for (XDocTableCell* c : m_cells) c->SetCellCallback(nullptr);
  detail::ReleaseAll(m_cells);
}

// The column is taken from the list size after the append, so the third cell gets column 2. The
// row number may still be provisional here; AddRow corrects it through SetIndexInTable.
void XDocTableRow::AddCell(XDocTableCell* cell) {
  detail::AddWithReference(m_cells, cell);
  cell->SetRowIndex(m_indexInTable);
  cell->SetColumnIndex(int32_t(m_cells.size()) - 1);
  cell->SetCellCallback(this);
}

const std::wstring& XDocTableRow::GetValidationRule(unsigned int index) const {
  return detail::ElementAt(m_validationRules, index);
}

XDocTableCell* XDocTableRow::GetCell(unsigned int column) const { return detail::ItemAt(m_cells, column); }

// Cells keep their own copy of the row number for their notices, so a renumbered row must pass the
// new index on to them.
void XDocTableRow::SetIndexInTable(int32_t index) {
  m_indexInTable = index;
  for (XDocTableCell* c : m_cells) c->SetRowIndex(index);
}

void XDocTableRow::OnTableCellTextChanged(unsigned int row, unsigned int column) {
  if (m_rowCallback) m_rowCallback->OnTableCellTextChanged(row, column);
}
void XDocTableRow::OnTableCellChanged(unsigned int row, unsigned int column) {
  if (m_rowCallback) m_rowCallback->OnTableCellChanged(row, column);
}
void XDocTableRow::OnTableCellStateChanged(unsigned int row, unsigned int column) {
  if (m_rowCallback) m_rowCallback->OnTableCellStateChanged(row, column);
}

void XDocTableRow::OnStartElement(XmlSaxParser* parser, const unsigned char* name,
                                  const unsigned char** attributes) {
  if (detail::NameIs(name, "Row")) {
    detail::Attributes a(attributes);
    m_textLineIndexStart = a.Long("TextLineIndexStart", m_textLineIndexStart);
    m_textLineIndexEnd = a.Long("TextLineIndexEnd", m_textLineIndexEnd);
    m_startPage = a.Long("StartPage", m_startPage);
    m_endPage = a.Long("EndPage", m_endPage);
    m_valid = a.Bool("Valid", m_valid);
    m_errorDescription = a.Text("ErrorDescription", m_errorDescription);
    m_tag = a.Long("Tag", m_tag);
  } else if (detail::NameIs(name, "ValidationRule")) {
    m_validationRules.push_back(detail::Attributes(attributes).Text("Text"));
    parser->SkipElement();
  } else if (detail::NameIs(name, "Cell")) {
    // Held gives up the creation reference at the end of this block; the row's own reference from
    // AddCell keeps the cell alive while the parser uses it.
    Held<XDocTableCell> c(XDocTableCell::Create());
    AddCell(c.object);
    parser->PushCallback(c.object);
  } else {
    parser->SkipElement();
  }
}

void XDocTableRow::OnEndElement(XmlSaxParser*, const unsigned char*) {}

// Tables.

XDocTable* XDocTable::Create() {
  XDocTable* t = new (std::nothrow) XDocTable();
  if (!t) throw BaseException(ErrorId::kOutOfMemory);
  t->AddRefCount();
  return t;
}

int32_t XDocTable::AddRefCount() { return detail::AddRef(m_refCount); }

int32_t XDocTable::Release() {
  int32_t count = detail::DropRef(m_refCount);
  if (count <= 0) delete this;
  return count;
}

XDocTable::~XDocTable() {
  // Dropped first so that ClearRows sends no notice from a table that is being destroyed.
  m_tableCallback = nullptr;
  ClearRows();
}

const std::wstring& XDocTable::GetColumnName(unsigned int column) const {
  return detail::ElementAt(m_columns, column);
}

int32_t XDocTable::GetHeaderLine(unsigned int index) const { return detail::ElementAt(m_headerLines, index); }

// The notice comes last, when the row is linked and its cells know their row number, so a receiver
// can already use the row. With two rows present, the new one gets index 2 and the notice carries
// 2.
void XDocTable::AddRow(XDocTableRow* row) {
  detail::AddWithReference(m_rows, row);
  row->m_ownerTable = this;
  row->m_rowCallback = this;
  row->SetIndexInTable(int32_t(m_rows.size()) - 1);
  if (m_tableCallback) m_tableCallback->OnTableRowAdded(unsigned(m_rows.size()) - 1);
}

XDocTableRow* XDocTable::GetRow(unsigned int index) const { return detail::ItemAt(m_rows, index); }

void XDocTable::DeleteRow(unsigned int index) {
  XDocTableRow* row = detail::ItemAt(m_rows, index);
  // The links are cut while the list still holds its reference; after RemoveAt the row may no
  // longer exist.
  row->m_ownerTable = nullptr;
  row->m_rowCallback = nullptr;
  detail::RemoveAt(m_rows, index);
  // Later rows move down by one and must be renumbered. Deleting index 1 of four rows turns the
  // former rows 2 and 3 into 1 and 2.
  for (size_t i = index; i < m_rows.size(); ++i) m_rows[i]->SetIndexInTable(int32_t(i));
  // The index names the place the row had; by now the following row, if there is one, stands
  // there.
  if (m_tableCallback) m_tableCallback->OnTableRowDeleted(index);
}

void XDocTable::ClearRows() {
  for (XDocTableRow* r : m_rows) {
    r->m_ownerTable = nullptr;
    r->m_rowCallback = nullptr;
  }
  detail::ReleaseAll(m_rows);
  // Sent even if the table had no rows, and only after the list has been released.
  if (m_tableCallback) m_tableCallback->OnTableRowsCleared();
}

// Replaces the target's contents with separate copies of the rows and cells. The target keeps its
// own callback, which therefore receives one cleared notice and then one added notice for each
// row.
void XDocTable::CopyTo(XDocTable* target) const {
  // Copying a table onto itself must stop here, since ClearRows would discard the very rows to be
  // copied.
  if (!target || target == this) return;
  target->ClearRows();
  target->m_startPage = m_startPage;
  target->m_endPage = m_endPage;
  target->m_tag = m_tag;
  target->m_valid = m_valid;
  target->m_errorDescription = m_errorDescription;
  target->m_debugInfo = m_debugInfo;
  target->m_extractionInfo = m_extractionInfo;
  target->m_columns = m_columns;
  target->m_headerLines = m_headerLines;
  target->m_endOfTableLines = m_endOfTableLines;
  for (const XDocTableRow* row : m_rows) {
    XDocTableRow* r = XDocTableRow::Create();
    r->m_textLineIndexStart = row->m_textLineIndexStart;
    r->m_textLineIndexEnd = row->m_textLineIndexEnd;
    r->m_startPage = row->m_startPage;
    r->m_endPage = row->m_endPage;
    r->m_valid = row->m_valid;
    r->m_errorDescription = row->m_errorDescription;
    r->m_tag = row->m_tag;
    r->m_validationRules = row->m_validationRules;
    for (const XDocTableCell* cell : row->m_cells) {
      XDocTableCell* c = XDocTableCell::Create();
      // The assignment below copies every member, including the count and the callback. The new
      // cell must keep its own count: with a source count of 3 it would otherwise wait for
      // releases that never come.
      int32_t refCount = c->m_refCount;
      *c = *cell;
      c->m_refCount = refCount;
      // The copied pointer still leads to the source row; AddCell then sets the new one.
      c->m_cellCallback = nullptr;
      r->AddCell(c);
      c->Release();
    }
    // The row is added once its cells are in place, so SetIndexInTable reaches all of them and the
    // added notice announces a filled row.
    target->AddRow(r);
    // Gives up the creation reference, which leaves the target's list as the holder.
    r->Release();
  }
}

void XDocTable::OnTableCellTextChanged(unsigned int row, unsigned int column) {
  if (m_tableCallback) m_tableCallback->OnTableCellTextChanged(row, column);
}
void XDocTable::OnTableCellChanged(unsigned int row, unsigned int column) {
  if (m_tableCallback) m_tableCallback->OnTableCellChanged(row, column);
}
void XDocTable::OnTableCellStateChanged(unsigned int row, unsigned int column) {
  if (m_tableCallback) m_tableCallback->OnTableCellStateChanged(row, column);
}

void XDocTable::OnStartElement(XmlSaxParser* parser, const unsigned char* name, const unsigned char** attributes) {
  if (detail::NameIs(name, "Table")) {
    detail::Attributes a(attributes);
    m_startPage = a.Long("StartPage", m_startPage);
    m_endPage = a.Long("EndPage", m_endPage);
    m_tag = a.Long("Tag", m_tag);
    m_valid = a.Bool("Valid", m_valid);
    m_errorDescription = a.Text("ErrorDescription", m_errorDescription);
    m_debugInfo = a.Text("DebugInfo", m_debugInfo);
    m_extractionInfo = a.Text("ExtractionInfo", m_extractionInfo);
  } else if (detail::NameIs(name, "Column")) {
    // Names are appended in reading order, so the position of a "Column" element is the index that
    // GetColumnName takes.
    m_columns.push_back(detail::Attributes(attributes).Text("Name"));
    parser->SkipElement();
  } else if (detail::NameIs(name, "Row")) {
    Held<XDocTableRow> r(XDocTableRow::Create());
    // The row is attached before its attributes and cells are read, so here the added notice
    // announces a row that is still empty, unlike in CopyTo.
    AddRow(r.object);
    parser->PushCallback(r.object);
  } else if (detail::NameIs(name, "HeaderLine")) {
    // A missing or unparsable number is kept as -1 and not dropped, so the list has one entry per
    // element.
    m_headerLines.push_back(detail::Attributes(attributes).Long("Line", -1));
    parser->SkipElement();
  } else if (detail::NameIs(name, "EndOfTableLine")) {
    m_endOfTableLines.insert(detail::Attributes(attributes).Long("Line", -1));
    parser->SkipElement();
  } else {
    parser->SkipElement();
  }
}

void XDocTable::OnEndElement(XmlSaxParser*, const unsigned char*) {}

}  // namespace Tarn
