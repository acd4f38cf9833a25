// XDocTable, XDocTableRow and XDocTableCell: the table that a field
// alternative may carry. A table owns its rows, a row its cells (one
// reference each). A cell reports changes to its row, a row to its table,
// and the table to its field; the row and column indices are kept in step
// with the positions.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "tarn/XDocCallbacks.h"
#include "tarn/XDocValidationItem.h"
#include "tarn/XmlSaxCallback.h"
#include "tarn/platform/Export.h"

namespace Tarn {

// Forward declarations are enough here because the classes below use these types only through
// pointers before their definitions.
class XDocField;
class XDocTable;
class XDocTableRow;

// Has two bases: XmlSaxCallback for reading from XML, and XDocValidationItem, through which code
// can read and change text, box, values and flags without knowing that it holds a table cell. The
// reference counting overrides let such code hold a reference as well.
class TARN_EXPORT XDocTableCell : public XmlSaxCallback, public XDocValidationItem {
 public:
  static XDocTableCell* Create();
  int32_t AddRefCount() override;
  int32_t Release() override;

  XDocTableCell(const XDocTableCell&) = default;
  XDocTableCell& operator=(const XDocTableCell&) = default;

  int32_t GetLeft() override { return m_left; }
  int32_t GetTop() override { return m_top; }
  int32_t GetWidth() override { return m_width; }
  int32_t GetHeight() override { return m_height; }
  int32_t GetPageNr() override { return m_pageNr; }
  // Right and bottom are computed on each call, so they follow any change of position or size:
  // left 120 and width 30 give 150. An empty box has its right edge equal to its left.
  int32_t GetRight() const { return m_left + m_width; }
  int32_t GetBottom() const { return m_top + m_height; }
  int32_t GetTextLineIndexStart() const { return m_textLineIndexStart; }
  int32_t GetTextLineIndexEnd() const { return m_textLineIndexEnd; }
  int32_t GetRowIndex() const { return m_rowIndex; }
  // Stores the number only; it does not move the cell to another row. The same holds for
  // SetColumnIndex.
  void SetRowIndex(int32_t v) { m_rowIndex = v; }
  int32_t GetColumnIndex() const { return m_columnIndex; }
  void SetColumnIndex(int32_t v) { m_columnIndex = v; }
  const std::wstring& GetText() override { return m_text; }
  const std::wstring& GetErrorDescription() override { return m_errorDescription; }
  int32_t GetLongTag() const { return m_longTag; }
  void SetLongTag(int32_t v) { m_longTag = v; }
  double GetDoubleTag() const { return m_doubleTag; }
  void SetDoubleTag(double v) { m_doubleTag = v; }
  std::wstring GetStringTag() const { return m_stringTag; }
  void SetStringTag(const std::wstring& v) { m_stringTag = v; }
  // A plain store: it leaves the text and the formatted flag alone and sends no notice. Since 0.0
  // is also the starting value, the number by itself does not tell whether one was set. The date
  // value works the same way.
  void SetDoubleValue(double v) override { m_doubleValue = v; }
  double GetDoubleValue() override { return m_doubleValue; }
  void SetDateValue(double v) override { m_dateValue = v; }
  double GetDateValue() override { return m_dateValue; }
  bool GetValid() const { return m_valid; }
  bool GetModified() const { return m_modified; }
  void SetModified(bool v) { m_modified = v; }
  bool GetExtractionConfident() const { return m_extractionConfident; }
  void SetExtractionConfident(bool v) { m_extractionConfident = v; }
  void SetDoubleFormatted(bool v) override { m_doubleFormatted = v; }
  bool GetDoubleFormatted() override { return m_doubleFormatted; }
  void SetDateFormatted(bool v) override { m_dateFormatted = v; }
  bool GetDateFormatted() override { return m_dateFormatted; }
  void SetFormattingFailed(bool v) override { m_formattingFailed = v; }
  bool GetFormattingFailed() override { return m_formattingFailed; }
  bool GetForcedValid() override { return m_forcedValid; }
  const std::wstring& GetForcedValidDescription() override { return m_forcedValidDescription; }
  int32_t GetGCID() const { return m_gcid; }
  void SetGCID(int32_t v) { m_gcid = v; }
  // Keeps the bare pointer without owning it, so the callback has to outlive the cell or be
  // replaced first. An XDocTableRow can be passed here, as it implements this interface.
  void SetCellCallback(XDocTableCellCallback* callback) { m_cellCallback = callback; }

  // These report to the cell callback (text, change or state notice).
  void SetLeft(int32_t v) override;
  void SetTop(int32_t v) override;
  void SetWidth(int32_t v) override;
  void SetHeight(int32_t v) override;
  void SetPageNr(int32_t v) override;
  void SetText(const std::wstring& text) override;
  void SetErrorDescription(const std::wstring& text) override;
  void SetForcedValid(bool v) override;
  void SetForcedValidDescription(const std::wstring& text) override;
  void SetValid(bool v);

  void OnStartElement(XmlSaxParser* parser, const unsigned char* name, const unsigned char** attributes) override;
  void OnEndElement(XmlSaxParser* parser, const unsigned char* name) override;

 protected:
  XDocTableCell() = default;
  ~XDocTableCell() override = default;

 private:
  // Gives the table direct access to members without a public setter, such as the text line
  // indices, and lets it write values without going through the reporting setters.
  friend class XDocTable;
  void Notify(int kind);
  int32_t m_left = 0;
  int32_t m_top = 0;
  int32_t m_width = 0;
  int32_t m_height = 0;
  // Page, text line, row and column numbers start at -1, because 0 is already a real position.
  int32_t m_pageNr = -1;
  int32_t m_textLineIndexStart = -1;
  int32_t m_textLineIndexEnd = -1;
  int32_t m_rowIndex = -1;
  int32_t m_columnIndex = -1;
  std::wstring m_text;
  std::wstring m_errorDescription;
  int32_t m_longTag = 0;
  double m_doubleTag = 0.0;
  std::wstring m_stringTag;
  double m_doubleValue = 0.0;
  double m_dateValue = 0.0;
  // GetValid returns this flag alone and does not look at m_forcedValid, so code that cares about
  // forcing has to ask for both.
  bool m_valid = false;
  bool m_modified = false;
  bool m_extractionConfident = false;
  bool m_doubleFormatted = false;
  bool m_dateFormatted = false;
  bool m_formattingFailed = false;
  bool m_forcedValid = false;
  std::wstring m_forcedValidDescription;
  int32_t m_gcid = -1;
  int32_t m_refCount = 0;  // members 26, 27: the reference count and a further value
  int32_t m_reserved = 0;
  XDocTableCellCallback* m_cellCallback = nullptr;
};

// A row is the middle link of the notice chain. It receives its cells' notices as an
// XDocTableCellCallback and has a callback of the same type for the next level, so the row and
// column numbers can go up unchanged.
class TARN_EXPORT XDocTableRow : public XmlSaxCallback, public XDocTableCellCallback {
 public:
  static XDocTableRow* Create();
  int32_t AddRefCount();
  int32_t Release();
  // Releases the cells.
  void Clear();

  // Copies member by member: the new row shares the cell pointers, owner table and callback, and
  // takes no reference on the cells. XDocTable::CopyTo makes new row and cell objects instead.
  XDocTableRow(const XDocTableRow&) = default;
  XDocTableRow& operator=(const XDocTableRow&) = default;

  int32_t GetTextLineIndexStart() const { return m_textLineIndexStart; }
  void SetTextLineIndexStart(int32_t v) { m_textLineIndexStart = v; }
  int32_t GetTextLineIndexEnd() const { return m_textLineIndexEnd; }
  void SetTextLineIndexEnd(int32_t v) { m_textLineIndexEnd = v; }
  int32_t GetIndexInTable() const { return m_indexInTable; }
  int32_t GetStartPage() const { return m_startPage; }
  int32_t GetEndPage() const { return m_endPage; }
  bool GetValid() const { return m_valid; }
  void SetValid(bool v) { m_valid = v; }
  std::wstring GetErrorDescription() const { return m_errorDescription; }
  void SetErrorDescription(std::wstring v) { m_errorDescription = std::move(v); }
  int32_t GetTag() const { return m_tag; }
  void SetTag(int32_t v) { m_tag = v; }
  unsigned int GetCellCount() const { return static_cast<unsigned int>(m_cells.size()); }
  unsigned int GetValidationRuleCount() const { return static_cast<unsigned int>(m_validationRules.size()); }
  // Rules are kept in the order added, duplicates included. Adding one may move the stored texts,
  // so a reference from GetValidationRule must not be kept across this call.
  void AddValidationRule(const std::wstring& rule) { m_validationRules.push_back(rule); }
  // Throws CollectionException 1001 outside the rules.
  const std::wstring& GetValidationRule(unsigned int index) const;
  XDocTable* GetOwnerTable() const { return m_ownerTable; }
  void SetRowCallback(XDocTableCellCallback* callback) { m_rowCallback = callback; }

  // Takes its own reference; the cell gets this row's index and its column.
  void AddCell(XDocTableCell* cell);
  // Throws CollectionException 1001 outside the cells.
  XDocTableCell* GetCell(unsigned int column) const;
  // Sets both ends together without checking their order. A row that runs over a page break has
  // different values, such as 2 and 3; a row on one page has the same number twice.
  void SetPages(int32_t start, int32_t end) {
    m_startPage = start;
    m_endPage = end;
  }

  void OnTableCellTextChanged(unsigned int row, unsigned int column) override;
  void OnTableCellChanged(unsigned int row, unsigned int column) override;
  void OnTableCellStateChanged(unsigned int row, unsigned int column) override;
  void OnStartElement(XmlSaxParser* parser, const unsigned char* name, const unsigned char** attributes) override;
  void OnEndElement(XmlSaxParser* parser, const unsigned char* name) override;

 protected:
  XDocTableRow() = default;
  ~XDocTableRow() override;

 private:
  friend class XDocTable;
  // Private, so that only the table, as a friend, can renumber a row; the index has to match the
  // row's position there.
  void SetIndexInTable(int32_t index);
  int32_t m_textLineIndexStart = -1;
  int32_t m_textLineIndexEnd = -1;
  int32_t m_indexInTable = -1;
  int32_t m_startPage = -1;
  int32_t m_endPage = -1;
  bool m_valid = false;
  std::wstring m_errorDescription;
  int32_t m_tag = 0;
  // The position in this list is the column number, and each entry stands for one reference held
  // by the row.
  std::vector<XDocTableCell*> m_cells;
  std::vector<std::wstring> m_validationRules;  // rule texts
  int32_t m_refCount = 0;
  // A plain back pointer, null for a new row. The table already holds a reference on the row, so a
  // counted pointer back would keep both alive for good.
  XDocTable* m_ownerTable = nullptr;
  // Kept apart from m_ownerTable: this one only receives notices and may be any object with the
  // cell callback interface.
  XDocTableCellCallback* m_rowCallback = nullptr;
};

// Stands at the top of the chain: it takes the rows' notices through the cell callback interface
// and has a callback of a different type, XDocTableCallback, for its own reports.
class TARN_EXPORT XDocTable : public XmlSaxCallback, public XDocTableCellCallback {
 public:
  static XDocTable* Create();
  int32_t AddRefCount();
  int32_t Release();

  // Copies share the row pointers and take no references on them; use CopyTo for a table with rows
  // of its own.
  XDocTable(const XDocTable&) = default;
  XDocTable& operator=(const XDocTable&) = default;

  int32_t GetStartPage() const { return m_startPage; }
  void SetStartPage(int32_t v) { m_startPage = v; }
  int32_t GetEndPage() const { return m_endPage; }
  void SetEndPage(int32_t v) { m_endPage = v; }
  int32_t GetTag() const { return m_tag; }
  void SetTag(int32_t v) { m_tag = v; }
  bool GetValid() const { return m_valid; }
  void SetValid(bool v) { m_valid = v; }
  const std::wstring& GetErrorDescription() const { return m_errorDescription; }
  void SetErrorDescription(const std::wstring& v) { m_errorDescription = v; }
  std::wstring GetDebugInfo() const { return m_debugInfo; }
  void ClearDebugInfo() { m_debugInfo = L""; }
  void SetDebugInfo(const std::wstring& v) { m_debugInfo = v; }
  std::wstring GetExtractionInfo() const { return m_extractionInfo; }
  void SetExtractionInfo(std::wstring v) { m_extractionInfo = std::move(v); }
  void ClearExtractionInfo() { m_extractionInfo = L""; }
  unsigned int GetRowCount() const { return static_cast<unsigned int>(m_rows.size()); }
  // Counts the column names, not the cells, so a row's GetCellCount can give a different number.
  unsigned int GetColumnCount() const { return static_cast<unsigned int>(m_columns.size()); }
  unsigned int GetHeaderLineCount() const { return static_cast<unsigned int>(m_headerLines.size()); }
  void ClearEndOfTableLines() { m_endOfTableLines.clear(); }
  XDocField* GetOwnerField() const { return m_ownerField; }
  void SetTableCallback(XDocTableCallback* callback) { m_tableCallback = callback; }

  // Stores the pointer and takes no reference, so the field must outlive the table or be reset to
  // null here.
  void SetOwnerField(XDocField* field) { m_ownerField = field; }
  // Appends a name only; rows already in the table get no new cell for it.
  void AddColumn(const std::wstring& name) { m_columns.push_back(name); }
  const std::wstring& GetColumnName(unsigned int column) const;
  void AddHeaderLine(int32_t textLine) { m_headerLines.push_back(textLine); }
  int32_t GetHeaderLine(unsigned int index) const;
  // A set keeps each line once and in ascending order, while the header lines keep duplicates and
  // the order of adding. Adding 12, 7, 12 gives 7, 12 here but 12, 7, 12 as header lines.
  void AddEndOfTableLine(int32_t textLine) { m_endOfTableLines.insert(textLine); }
  const std::set<int32_t>& GetEndOfTableLines() const { return m_endOfTableLines; }
  // Takes its own reference; reports OnTableRowAdded.
  void AddRow(XDocTableRow* row);
  XDocTableRow* GetRow(unsigned int index) const;
  // Later rows move up by one, so with rows 0 to 3, deleting row 1 turns row 2 into row 1. A loop
  // that deletes several rows should run from the last index down.
  void DeleteRow(unsigned int index);
  void ClearRows();
  // Copies every value, the rows and their cells (as new objects) into target.
  void CopyTo(XDocTable* target) const;

  void OnTableCellTextChanged(unsigned int row, unsigned int column) override;
  void OnTableCellChanged(unsigned int row, unsigned int column) override;
  void OnTableCellStateChanged(unsigned int row, unsigned int column) override;
  void OnStartElement(XmlSaxParser* parser, const unsigned char* name, const unsigned char** attributes) override;
  void OnEndElement(XmlSaxParser* parser, const unsigned char* name) override;

 protected:
  XDocTable() = default;
  ~XDocTable() override;

 private:
  int32_t m_startPage = -1;
  int32_t m_endPage = -1;
  int32_t m_tag = 0;
  bool m_valid = false;
  std::wstring m_errorDescription;
  std::wstring m_debugInfo;
  std::wstring m_extractionInfo;
  // The position in this list is the row index; the table holds one reference on each entry.
  std::vector<XDocTableRow*> m_rows;
  std::vector<std::wstring> m_columns;
  std::vector<int32_t> m_headerLines;
  std::set<int32_t> m_endOfTableLines;
  int32_t m_refCount = 0;
  int32_t m_reserved = 0;
  XDocField* m_ownerField = nullptr;
  XDocTableCallback* m_tableCallback = nullptr;
  int32_t m_reserved2 = 0;
};

}  // namespace Tarn
