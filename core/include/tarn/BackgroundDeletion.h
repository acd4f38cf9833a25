// Background deletion: what a form prints on every copy of itself (ruled
// lines, check boxes, simple boxes, combs, underlines, label words), stored
// as deletion infos grouped in deletion zones, and erased from bitonal page
// images so that recognition sees only what was filled in.
//
// Infos (BackgroundDeletionInfo and its kinds) carry a rectangle of the
// reference page in pixels and their kind (eBDIType). A line info also keeps
// the line record it was made from and its orientation; a comb its cell
// count. A zone (BackgroundDeletionZone) is a rectangle of the form with the
// infos that lie in it; it owns them.
//
// Erasing (BackgroundDeletionZone::RemoveFromImage) reads the source page and
// clears pixels of the result page, which starts as a copy of the source.
// Infos are in the coordinates of the reference page, or of the registered
// page when a match result is given: each info's corners are then projected
// through MatchResult::ProjectCoordinates. The images are that page, or a
// zone image cut from it: the origin arguments say where the image's first
// pixel lies on the page (0, 0 for a whole page). Per kind:
//   - Line: the band of the line, widened by a tolerance T on every side
//     (T = one pixel per 100 dpi, at least 2). Across the band every run of
//     ink is measured in the source over its whole length; a run no longer
//     than the line's thickness plus 2 T is line ink and is cleared inside
//     the band, a longer one is a stroke that crosses the line and stays.
//   - Check box, simple box: the four sides of the frame are found in the
//     source (rows or columns near each side whose ink covers at least 60 %
//     of the side), and each side is erased as a line of that thickness.
//   - Underline: the bottom side only, found and erased the same way.
//   - Comb: the bottom side, and a tooth at each of the count + 1 cell
//     boundaries (columns near the boundary whose ink covers at least 60 %
//     of the comb's lower third), each erased as a vertical line.
//   - Label: every pixel of its box is cleared.
// A side or tooth that is not found in the source is left alone. The cost is
// proportional to the area of the bands.
//
// The four removal flags of RemoveFromImage are, in order: lines and
// underlines, check boxes and simple boxes, combs, labels; an info of a kind
// whose flag is false is left on the page.
//
// CleanupDeletionInfo drops an info that repeats an earlier one of the same
// kind and rectangle, or whose rectangle lies inside that of another info of
// the same kind (the larger one erases it anyway).
//
// XML: an info writes the properties "Type" (its kind number), "Left",
// "Top", "Width", "Height", a line also "IsHor", "LineWidth" and its record
// ("X1", "Y1", "X2", "Y2"), a comb "CombCount". A zone writes "Left", "Top",
// "Width", "Height" and a child "BDI" per info. Reading refuses (skips) a
// rectangle with a negative size or whose right or bottom edge does not fit
// in 32 bits, and an info of an unknown kind.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tarn/FieldDetection.h"
#include "tarn/LinesDetection.h"
#include "tarn/platform/Export.h"

namespace Tarn {

class AutoRegistration;
class Image;
class MatchResult;
class XDocWord;
class XmlNode;

enum eBDIType : uint32_t {
  BDIT_Unknown = 0,
  BDIT_Line = 1,
  BDIT_Comb = 2,
  BDIT_Label = 3,
  BDIT_Checkbox = 4,
  BDIT_Simplerect = 5,
  BDIT_Underline = 6,
};

// A rectangle in pixels of a page.
struct BDRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t width = 0;
  int32_t height = 0;
};

class TARN_EXPORT BackgroundDeletionInfo {
 public:
  BackgroundDeletionInfo(const BackgroundDeletionInfo&) = default;
  BackgroundDeletionInfo& operator=(const BackgroundDeletionInfo&) = default;
  virtual ~BackgroundDeletionInfo();

  // A new info of the kind, or null for a kind number this library does
  // not know.
  static BackgroundDeletionInfo* Create(uint32_t type);
  virtual BackgroundDeletionInfo* Clone() const = 0;

  int32_t GetLeft() const { return rect_.left; }
  int32_t GetTop() const { return rect_.top; }
  int32_t GetWidth() const { return rect_.width; }
  int32_t GetHeight() const { return rect_.height; }
  const BDRect& GetRect() const { return rect_; }
  void SetRect(const BDRect& rect) { rect_ = rect; }
  eBDIType GetType() const { return type_; }
  bool GetIsHor() const { return isHor_; }
  const sLineInfo& GetLI() const { return li_; }

  virtual void SaveToXml(XmlNode* node) const;
  // False (and the info unchanged) when the node's rectangle is refused.
  virtual bool LoadFromXml(XmlNode* node);

  // Clears the info's ink from result, reading source; `placed` is where the
  // info lies on these images.
  virtual void Erase(const Image& source, Image& result, const BDRect& placed) const = 0;

 protected:
  explicit BackgroundDeletionInfo(eBDIType type) : type_(type) {}

  BDRect rect_;
  eBDIType type_;
  bool isHor_ = true;
  sLineInfo li_;
};

class TARN_EXPORT BackgroundDeletionInfoLine : public BackgroundDeletionInfo {
 public:
  BackgroundDeletionInfoLine() : BackgroundDeletionInfo(BDIT_Line) {}
  // From a detected line: its rectangle is the line's bounding box.
  BackgroundDeletionInfoLine(const sLineInfo& line, bool horizontal);
  BackgroundDeletionInfoLine(const BackgroundDeletionInfoLine&) = default;
  BackgroundDeletionInfo* Clone() const override { return new BackgroundDeletionInfoLine(*this); }
  void SaveToXml(XmlNode* node) const override;
  bool LoadFromXml(XmlNode* node) override;
  void Erase(const Image& source, Image& result, const BDRect& placed) const override;
};

// The kinds made from a detected field: its bounding box.
class TARN_EXPORT BackgroundDeletionInfoCheckbox : public BackgroundDeletionInfo {
 public:
  BackgroundDeletionInfoCheckbox() : BackgroundDeletionInfo(BDIT_Checkbox) {}
  explicit BackgroundDeletionInfoCheckbox(const sFieldInfo& field);
  BackgroundDeletionInfoCheckbox(const BackgroundDeletionInfoCheckbox&) = default;
  BackgroundDeletionInfo* Clone() const override { return new BackgroundDeletionInfoCheckbox(*this); }
  void Erase(const Image& source, Image& result, const BDRect& placed) const override;
};

class TARN_EXPORT BackgroundDeletionInfoSimplerect : public BackgroundDeletionInfo {
 public:
  BackgroundDeletionInfoSimplerect() : BackgroundDeletionInfo(BDIT_Simplerect) {}
  explicit BackgroundDeletionInfoSimplerect(const sFieldInfo& field);
  BackgroundDeletionInfoSimplerect(const BackgroundDeletionInfoSimplerect&) = default;
  BackgroundDeletionInfo* Clone() const override { return new BackgroundDeletionInfoSimplerect(*this); }
  void Erase(const Image& source, Image& result, const BDRect& placed) const override;
};

class TARN_EXPORT BackgroundDeletionInfoUnderline : public BackgroundDeletionInfo {
 public:
  BackgroundDeletionInfoUnderline() : BackgroundDeletionInfo(BDIT_Underline) {}
  explicit BackgroundDeletionInfoUnderline(const sFieldInfo& field);
  BackgroundDeletionInfoUnderline(const BackgroundDeletionInfoUnderline&) = default;
  ~BackgroundDeletionInfoUnderline() override;
  BackgroundDeletionInfo* Clone() const override { return new BackgroundDeletionInfoUnderline(*this); }
  void Erase(const Image& source, Image& result, const BDRect& placed) const override;
};

class TARN_EXPORT BackgroundDeletionInfoComb : public BackgroundDeletionInfo {
 public:
  BackgroundDeletionInfoComb() : BackgroundDeletionInfo(BDIT_Comb) {}
  explicit BackgroundDeletionInfoComb(const sFieldInfo& field);
  BackgroundDeletionInfoComb(const BackgroundDeletionInfoComb&) = default;
  BackgroundDeletionInfoComb& operator=(const BackgroundDeletionInfoComb&) = default;
  BackgroundDeletionInfo* Clone() const override { return new BackgroundDeletionInfoComb(*this); }
  int32_t GetCombCount() const { return combCount_; }
  void SaveToXml(XmlNode* node) const override;
  bool LoadFromXml(XmlNode* node) override;
  void Erase(const Image& source, Image& result, const BDRect& placed) const override;

 private:
  int32_t combCount_ = 0;
};

class TARN_EXPORT BackgroundDeletionInfoLabel : public BackgroundDeletionInfo {
 public:
  BackgroundDeletionInfoLabel() : BackgroundDeletionInfo(BDIT_Label) {}
  // From a word of the page: its box.
  explicit BackgroundDeletionInfoLabel(const XDocWord& word);
  BackgroundDeletionInfoLabel(const BackgroundDeletionInfoLabel&) = default;
  BackgroundDeletionInfo* Clone() const override { return new BackgroundDeletionInfoLabel(*this); }
  void Erase(const Image& source, Image& result, const BDRect& placed) const override;
};

class TARN_EXPORT BackgroundDeletionZone {
 public:
  BackgroundDeletionZone() = default;
  BackgroundDeletionZone(int32_t left, int32_t top, int32_t width, int32_t height)
      : rect_{left, top, width, height} {}
  // Copies are deep: each zone owns its infos.
  BackgroundDeletionZone(const BackgroundDeletionZone& other);
  BackgroundDeletionZone& operator=(const BackgroundDeletionZone& other);
  ~BackgroundDeletionZone();

  int32_t GetLeft() const { return rect_.left; }
  int32_t GetTop() const { return rect_.top; }
  int32_t GetWidth() const { return rect_.width; }
  int32_t GetHeight() const { return rect_.height; }
  // The left edge as the zone was registered; the stored left here.
  int32_t GetRLeft() const { return rect_.left; }
  const BDRect& GetRect() const { return rect_; }
  std::vector<BackgroundDeletionInfo*>& GetBackgroundDeletionInfos() { return infos_; }
  const std::vector<BackgroundDeletionInfo*>& GetBackgroundDeletionInfos() const { return infos_; }
  // Takes ownership of the info.
  void AddInfo(BackgroundDeletionInfo* info);
  // Deletes info i; an index outside the list does nothing.
  void DeleteInfo(size_t index);

  void RemoveFromImage(const Image* source, Image* result, MatchResult* match, AutoRegistration* registration,
                       bool lines, bool boxes, bool combs, bool labels, int32_t originLeft = 0,
                       int32_t originTop = 0) const;
  void CleanupDeletionInfo();

  void SaveToXml(XmlNode* node) const;
  // False (and the zone unchanged) when the node's rectangle is refused;
  // infos that are refused are skipped.
  bool LoadFromXml(XmlNode* node);

 private:
  BDRect rect_;
  std::vector<BackgroundDeletionInfo*> infos_;  // owned
};

// True when the rectangle can be used in sums: no negative size, right and
// bottom edges within 32 bits.
TARN_EXPORT bool IsUsableRect(int64_t left, int64_t top, int64_t width, int64_t height);

}  // namespace Tarn
