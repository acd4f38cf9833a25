// FormZone: one zone of a form definition: its rectangle on a page of the
// form, its place in the definition, name, tags and kind.
#pragma once

#include <cstdint>
#include <string>

#include "tarn/platform/Export.h"

namespace Tarn {

// A plain value record: each setter stores its argument unchecked and touches no other field, so
// keeping the rectangle, page and kind consistent is left to the code that fills it. Every member
// is a value, so a copied zone shares nothing with its source.
enum FormZoneType : int32_t {
  FZT_Text = 0,
  FZT_CheckBox = 1,
  FZT_Barcode = 2,
};

class TARN_EXPORT FormZone {
 public:
  FormZone() = default;
  FormZone(const FormZone& other) = default;
  FormZone& operator=(const FormZone& other) = default;

  int32_t GetLeft() const { return left_; }
  void SetLeft(int32_t v) { left_ = v; }
  int32_t GetTop() const { return top_; }
  void SetTop(int32_t v) { top_ = v; }
  int32_t GetWidth() const { return width_; }
  void SetWidth(int32_t v) { width_ = v; }
  int32_t GetHeight() const { return height_; }
  void SetHeight(int32_t v) { height_ = v; }
  int32_t GetPageIndex() { return pageIndex_; }
  // -1, the file form's mark for the last page, is kept as given, so it must be resolved against
  // the page count before it serves as an index.
  void SetPageIndex(int32_t v) { pageIndex_ = v; }
  int32_t GetIndexInFormDef() { return indexInFormDef_; }
  // Stored, not looked up: reordering zones does not update it, and a fresh zone reads 0.
  void SetIndexInFormDef(int32_t v) { indexInFormDef_ = v; }
  std::wstring GetName() { return name_; }
  void SetName(std::wstring name) { name_ = name; }
  std::wstring GetStringTag() { return stringTag_; }
  void SetStringTag(std::wstring tag) { stringTag_ = tag; }
  int32_t GetLongTag() { return longTag_; }
  void SetLongTag(int32_t v) { longTag_ = v; }
  FormZoneType GetFormZoneType() { return type_; }
  void SetFormZoneType(FormZoneType v) { type_ = v; }

 private:
  int32_t left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  int32_t pageIndex_ = 0;
  int32_t indexInFormDef_ = 0;
  std::wstring name_;
  std::wstring stringTag_;
  int32_t longTag_ = 0;
  FormZoneType type_ = FZT_Text;
};

}  // namespace Tarn
