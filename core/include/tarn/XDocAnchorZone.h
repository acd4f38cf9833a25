// XDocAnchorZone: an anchor searched for on a page (its search rectangle)
// and the outcome (where it was found, its shift against the reference and
// the confidence). Reference counted; Create returns one reference.
#pragma once

#include <cstdint>
#include <string>

#include "tarn/platform/Export.h"

namespace Tarn {

// The kind of anchor: line pattern, solid black box, blob or text.
enum AnchorType : int32_t {
  // A zone holds this value until SetAnchorType is called. The numbers are written out, so a kind
  // added to the list does not shift the others.
  AT_None = 0,
  AT_LinePattern = 1,
  AT_SolidBlackBox = 2,
  AT_Blob = 3,
  AT_Text = 4,
};

// A plain record: a setter stores its one value and derives nothing from it. SetAnchorXPos(120)
// leaves anchorXShift_ as it was, so whoever fills in the outcome sets position, size, shift and
// confidence one by one.
class TARN_EXPORT XDocAnchorZone {
 public:
  static XDocAnchorZone* Create();
  int32_t AddRefCount();
  int32_t Release();

  XDocAnchorZone(const XDocAnchorZone& other) = default;
  XDocAnchorZone& operator=(const XDocAnchorZone& other) = default;

  // The reference points into the zone, so it shows a later SetName and ends with the zone. The
  // getters are not const and cannot be called on a const zone.
  const std::wstring& GetName() { return name_; }
  void SetName(const std::wstring& name) { name_ = name; }
  int32_t GetPage() { return page_; }
  void SetPage(int32_t page) { page_ = page; }
  int32_t GetLeft() { return left_; }
  void SetLeft(int32_t v) { left_ = v; }
  int32_t GetTop() { return top_; }
  void SetTop(int32_t v) { top_ = v; }
  int32_t GetWidth() { return width_; }
  void SetWidth(int32_t v) { width_ = v; }
  int32_t GetHeight() { return height_; }
  void SetHeight(int32_t v) { height_ = v; }
  int32_t GetAnchorXPos() { return anchorX_; }
  void SetAnchorXPos(int32_t v) { anchorX_ = v; }
  int32_t GetAnchorYPos() { return anchorY_; }
  void SetAnchorYPos(int32_t v) { anchorY_ = v; }
  int32_t GetAnchorWidth() { return anchorWidth_; }
  void SetAnchorWidth(int32_t v) { anchorWidth_ = v; }
  int32_t GetAnchorHeight() { return anchorHeight_; }
  void SetAnchorHeight(int32_t v) { anchorHeight_ = v; }
  int32_t GetAnchorXShift() { return anchorXShift_; }
  void SetAnchorXShift(int32_t v) { anchorXShift_ = v; }
  int32_t GetAnchorYShift() { return anchorYShift_; }
  void SetAnchorYShift(int32_t v) { anchorYShift_ = v; }
  double GetAnchorConfidence() { return anchorConfidence_; }
  void SetAnchorConfidence(double v) { anchorConfidence_ = v; }
  AnchorType GetAnchorType() { return anchorType_; }
  void SetAnchorType(AnchorType v) { anchorType_ = v; }
  // Starts false, so a zone that has not been searched for yet also reads as not failed.
  bool GetFailed() { return failed_; }
  void SetFailed(bool v) { failed_ = v; }
  // Not compared with the confidence here: SetAnchorConfidence(0.3) with a threshold of 0.5 leaves
  // failed_ unchanged until SetFailed is called.
  double GetThreshold() { return threshold_; }
  void SetThreshold(double v) { threshold_ = v; }

 protected:
  XDocAnchorZone() = default;
  // Protected, so outside code can neither declare a zone as a local variable nor delete one; its
  // life ends through Release.
  ~XDocAnchorZone() = default;

 private:
  int32_t refCount_ = 0;
  std::wstring name_;
  int32_t page_ = 0;
  int32_t left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  int32_t anchorX_ = 0, anchorY_ = 0, anchorWidth_ = 0, anchorHeight_ = 0;
  int32_t anchorXShift_ = 0, anchorYShift_ = 0;
  double anchorConfidence_ = 0.0;
  AnchorType anchorType_ = AT_None;
  bool failed_ = false;
  double threshold_ = 0.0;
};

}  // namespace Tarn
