// LocatorRegion and LocatorRegions: the rectangles of a locator's region
// list (where on its pages a locator looks) and the pages they apply to.
// Marks for the locators that read only what lies in their regions:
//   MarkPages(CDocument*)  bit 0 of the long tag of each image page that the
//                          active pages select is set, cleared on the others;
//   MarkPages(XDocument*)  the long tag of each page of the default
//                          representation becomes 1 when selected, else 0;
//   MarkLinesAndWords      on the selected pages, a word's long tag becomes 1
//                          when its centre lies in a region of that page (in
//                          every case when the list has no regions), else 0;
//                          a text line's becomes 2 when all its words lie in,
//                          1 when some do, 0 when none does. Words and lines
//                          of the other pages get 0.
// Active pages and a region's pages: -1 all pages, otherwise one page
// index. A region's units: kUnitsPixels, or kUnitsMillimetres converted with
// the page's resolutions (mm / 25.4 x dpi).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tarn/platform/Export.h"

namespace Tarn {

class CDocument;
class XDocument;
class XDocPage;

// Whether the background outside the regions stays accessible.
enum LocatorRegionBackgroundType : int32_t {
  LRBT_Accessible = 0,
  LRBT_Hidden = 1,
};

class TARN_EXPORT LocatorRegion {
 public:
  LocatorRegion() = default;
  LocatorRegion(const LocatorRegion& other) = default;
  LocatorRegion& operator=(const LocatorRegion& other) = default;
  virtual ~LocatorRegion();

  double GetLeft() { return left_; }
  void SetLeft(double value) { left_ = value; }
  double GetTop() { return top_; }
  void SetTop(double value) { top_ = value; }
  double GetWidth() { return width_; }
  void SetWidth(double value) { width_ = value; }
  double GetHeight() { return height_; }
  void SetHeight(double value) { height_ = value; }
  std::wstring GetName() { return name_; }
  void SetName(const std::wstring& name) { name_ = name; }
  int32_t GetUnits() { return units_; }
  void SetUnits(int32_t units) { units_ = units; }
  int32_t GetPages() { return pages_; }
  void SetPages(int32_t pages) { pages_ = pages; }

 private:
  double left_ = 0.0;
  double top_ = 0.0;
  double width_ = 0.0;
  double height_ = 0.0;
  std::wstring name_;
  int32_t units_ = 0;
  int32_t pages_ = -1;
};

class TARN_EXPORT LocatorRegions {
 public:
  // Page selections of a region (its Pages value) and of the list.
  static constexpr int32_t kAllPages = -1;
  // Units of a region's rectangle.
  static constexpr int32_t kUnitsPixels = 0;
  static constexpr int32_t kUnitsMillimetres = 1;

  LocatorRegions() = default;
  // Copies are deep: each list owns and deletes its own regions.
  LocatorRegions(const LocatorRegions& other);
  LocatorRegions& operator=(const LocatorRegions& other);
  virtual ~LocatorRegions();

  LocatorRegionBackgroundType GetBackgroundAccessibility() { return background_; }
  void SetBackgroundAccessibility(LocatorRegionBackgroundType value) { background_ = value; }
  int32_t GetActivePages() { return activePages_; }
  void SetActivePages(int32_t pages) { activePages_ = pages; }

  // The list owns its regions and deletes them when it is destroyed; a
  // region put into the list must come from new.
  std::vector<LocatorRegion*>& GetRegions() { return regions_; }

  // Sets bit 0 of the long tag of each image page that the active pages
  // select (all pages for -1, else the page of that index) and clears it on
  // the others.
  void MarkPages(CDocument* document);
  void MarkPages(XDocument* document);
  void MarkLinesAndWords(XDocument* document);

 private:
  bool Selects(int32_t selection, int32_t page) const { return selection == kAllPages || selection == page; }
  bool Covers(XDocPage* page, int32_t pageIndex, int32_t x, int32_t y);

  LocatorRegionBackgroundType background_ = LRBT_Accessible;
  std::vector<LocatorRegion*> regions_;
  int32_t activePages_ = kAllPages;
};

}  // namespace Tarn
