// The change-notice interfaces of the document model: a character tells its
// collection, a collection its field, a cell its row and table, a table its
// field, and a field its document. None of them has data.
#pragma once

#include "tarn/platform/Export.h"

namespace Tarn {

// The protected, non-virtual destructor keeps a sender from deleting its receiver through this
// pointer; the interface carries notices, not ownership. The same holds for the other interfaces
// below.
class TARN_EXPORT XDocCharCallback {
 public:
  // Does not say which character changed. XDocChars can do without that, since one flag covers its
  // whole cache of text, box and confidences.
  virtual void OnXDocCharTextChanged() = 0;

 protected:
  ~XDocCharCallback() = default;
};

class TARN_EXPORT XDocCharsCallback {
 public:
  virtual void OnXDocCharsTextChanged() = 0;

 protected:
  ~XDocCharsCallback() = default;
};

// The three notices have the same signatures as the first three of XDocTableCallback, so a class
// that derives from both answers both with one set of overrides.
class TARN_EXPORT XDocTableCellCallback {
 public:
  virtual void OnTableCellTextChanged(unsigned int row, unsigned int column) = 0;
  virtual void OnTableCellChanged(unsigned int row, unsigned int column) = 0;
  virtual void OnTableCellStateChanged(unsigned int row, unsigned int column) = 0;

 protected:
  ~XDocTableCellCallback() = default;
};

// XDocField implements this interface, so a notice added here needs an override there too.
class TARN_EXPORT XDocTableCallback {
 public:
  virtual void OnTableCellTextChanged(unsigned int row, unsigned int column) = 0;
  virtual void OnTableCellChanged(unsigned int row, unsigned int column) = 0;
  virtual void OnTableCellStateChanged(unsigned int row, unsigned int column) = 0;
  virtual void OnTableRowAdded(unsigned int row) = 0;
  virtual void OnTableRowDeleted(unsigned int row) = 0;
  virtual void OnTableRowMoved(unsigned int from, unsigned int to) = 0;
  virtual void OnTableRowsSwapped(unsigned int row1, unsigned int row2) = 0;
  virtual void OnTableRowsCleared() = 0;

 protected:
  ~XDocTableCallback() = default;
};

// Repeats the table notices with the field's index in front, because one receiver serves several
// fields: row 2, column 0 of field 3 arrives as (3, 2, 0). The arguments share one type, so the
// compiler does not catch a wrong order.
class TARN_EXPORT XDocFieldCallback {
 public:
  virtual void OnFieldTextChanged(unsigned int field) = 0;
  virtual void OnFieldChanged(unsigned int field) = 0;
  virtual void OnFieldStateChanged(unsigned int field) = 0;
  virtual void OnTableCellTextChanged(unsigned int field, unsigned int row, unsigned int column) = 0;
  virtual void OnTableCellChanged(unsigned int field, unsigned int row, unsigned int column) = 0;
  virtual void OnTableCellStateChanged(unsigned int field, unsigned int row, unsigned int column) = 0;
  virtual void OnTableRowAdded(unsigned int field, unsigned int row) = 0;
  virtual void OnTableRowDeleted(unsigned int field, unsigned int row) = 0;
  virtual void OnTableRowMoved(unsigned int field, unsigned int from, unsigned int to) = 0;
  virtual void OnTableRowsSwapped(unsigned int field, unsigned int row1, unsigned int row2) = 0;
  virtual void OnTableRowsCleared(unsigned int field) = 0;
  // Separate from OnFieldStateChanged, and without a counterpart for table cells.
  virtual void OnFieldVerifiedChanged(unsigned int field) = 0;

 protected:
  ~XDocFieldCallback() = default;
};

}  // namespace Tarn
