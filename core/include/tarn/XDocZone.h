// XDocZone: a named rectangle on a page of a document. Reference counted;
// Create returns one reference.
#pragma once

#include <cstdint>
#include <string>

#include "tarn/platform/Export.h"

namespace Tarn {

// A plain value holder for a name, a page number and a rectangle, shared through a reference
// count. Setters check nothing, so negative sizes are stored as given.
class TARN_EXPORT XDocZone {
 public:
  static XDocZone* Create();
  int32_t AddRefCount();
  int32_t Release();

  XDocZone(const XDocZone& other) = default;
  XDocZone& operator=(const XDocZone& other) = default;

  // The getters are not const, so a zone reached through a const pointer or reference cannot be
  // read with them.
  const std::wstring& GetName() { return name_; }
  void SetName(const std::wstring& name) { name_ = name; }
  int32_t GetPageNr() { return pageNr_; }
  void SetPageNr(int32_t page) { pageNr_ = page; }
  int32_t GetLeft() { return left_; }
  void SetLeft(int32_t v) { left_ = v; }
  int32_t GetTop() { return top_; }
  void SetTop(int32_t v) { top_ = v; }
  int32_t GetWidth() { return width_; }
  void SetWidth(int32_t v) { width_ = v; }
  int32_t GetHeight() { return height_; }
  void SetHeight(int32_t v) { height_ = v; }

 protected:
  XDocZone() = default;
  ~XDocZone() = default;

 private:
  int32_t refCount_ = 0;
  std::wstring name_;
  int32_t pageNr_ = 0;
  // A new zone is an empty rectangle at 0, 0, with no separate marker for unset.
  int32_t left_ = 0, top_ = 0, width_ = 0, height_ = 0;
};

}  // namespace Tarn
