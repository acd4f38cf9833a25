// LocatorRegion and LocatorRegions: the rectangles of a locator's region
// list (where on its pages a locator looks) and the pages they apply to.
// MarkPages marks the document's image pages that the locator works on; the
// host keeps the mark in bit 0 of each page's long tag.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tarn/platform/Export.h"

namespace Tarn {

class CDocument;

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

  LocatorRegions() = default;
  LocatorRegions(const LocatorRegions& other) = default;
  LocatorRegions& operator=(const LocatorRegions& other) = default;
  virtual ~LocatorRegions();

  LocatorRegionBackgroundType GetBackgroundAccessibility() { return background_; }
  void SetBackgroundAccessibility(LocatorRegionBackgroundType value) { background_ = value; }
  int32_t GetActivePages() { return activePages_; }
  void SetActivePages(int32_t pages) { activePages_ = pages; }

  // The list owns its regions and deletes them when it is destroyed; a copy
  // shares them and must not outlive its source.
  std::vector<LocatorRegion*>& GetRegions() { return regions_; }

  // Sets bit 0 of the long tag of each image page that the active pages
  // select (all pages for -1, else the page of that index) and clears it on
  // the others.
  void MarkPages(CDocument* document);

 private:
  LocatorRegionBackgroundType background_ = LRBT_Accessible;
  std::vector<LocatorRegion*> regions_;
  int32_t activePages_ = kAllPages;
};

}  // namespace Tarn
