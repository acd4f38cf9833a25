// The front and back merge module CMergeFB; see MergeSides.h.
#include "pageprep/MergeSides.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "pageprep/AttributeStore.h"
#include "pageprep/BitRunCopy.h"
#include "pageprep/Fills.h"
#include "pageprep/GeometryModules.h"
#include "pageprep/ImageRecord.h"
#include "pageprep/ModuleEntries.h"
#include "pageprep/Pipeline.h"
#include "pageprep/SettingsTable.h"
#include "pageprep/Timing.h"

namespace {

// Puts the front and back images of a sheet on one new page, spaced and framed as the settings
// ask. Rql_ProcessProc hands the switch reader and merge_current_sheet to the pipeline; the latter
// finds both image bags, loads the settings, tests each side against the largest paper and has
// merge_sides draw the page. The result goes to the front's bag, and the back's bag is marked as
// merged. A done flag in both bags keeps a sheet that was merged, or was too large, from being
// handled again.
constexpr int32_t kWrongFormat = -9;
// The widths in the settings count as pixels at this resolution: with scaling on, a gap of 40
// becomes 40 * 300 / 200 = 60 at 300 dpi.
constexpr int32_t kProrateBase = 200;
// A code from kPapers, here 9.8 by 13.9. It must stay in that table, because Rql_LoadSettings
// starts from it and returns an error for a code it can't find.
constexpr int32_t kDefaultPaper = 4096;

using pageprep::SettingInfo;
using pageprep::SettingType;
using Row = pageprep::SettingRow<merge_settings>;

// The ranges: a switch, the placement and the paper code are only
// compared, so any value means something; a gap or frame width in pixels
// lies within 0..kMaxPixelsAt300, where the merged page's size (the sides
// plus the widths, scaled by the resolution) stays within 32 bits.
constexpr double kAnyLow = -pageprep::kAnyInt - 1, kAnyHigh = pageprep::kAnyInt;
constexpr Row int_row(const char* key, SettingType type, int32_t merge_settings::*field, int32_t preset,
                      const char* meaning) {
  return Row{SettingInfo{key, type, static_cast<double>(preset), kAnyLow, kAnyHigh, meaning}, field};
}
constexpr Row width_row(const char* key, int32_t merge_settings::*field, int32_t preset, const char* meaning) {
  return Row{SettingInfo{key, SettingType::kInt, static_cast<double>(preset), 0, pageprep::kMaxPixelsAt300, meaning},
             field};
}
constexpr SettingInfo byte_info(const char* key, uint8_t preset, const char* meaning) {
  return SettingInfo{key, SettingType::kByte, static_cast<double>(preset), 0, 255, meaning};
}

constexpr SettingInfo kSwitchInfo{
    "Merge.Sides", SettingType::kBool, 0, kAnyLow, kAnyHigh, "Put the two sides of a sheet side by side on one page."};
// The gap and the frame widths are one setting each for the outer and the
// inner edge.
constexpr Row kLayoutRows[] = {
    int_row("CMergeFB.Type.Int", SettingType::kInt, &merge_settings::merge_type, 0, "How the sides are placed."),
    width_row("CMergeFB.Gap_Width.Int", &merge_settings::outer_gap, 40, "Gap around the sides."),
    width_row("CMergeFB.Gap_Width.Int", &merge_settings::inner_gap, 40, "Gap between the sides."),
    int_row("CMergeFB.Do_Frame.Bool", SettingType::kBool, &merge_settings::do_frame, 1, "Frame each side."),
    width_row("CMergeFB.Frame_Width.Int", &merge_settings::outer_frame, 10, "Outer frame width."),
    width_row("CMergeFB.Frame_Width.Int", &merge_settings::inner_frame, 10, "Inner frame width."),
};
// Red, green, blue, grey, bitonal, as the record's colour arrays.
constexpr SettingInfo kFrameColourInfos[5] = {
    byte_info("CMergeFB.Frame_Color_Red.Byte", 0, "Frame colour, red."),
    byte_info("CMergeFB.Frame_Color_Green.Byte", 0, "Frame colour, green."),
    byte_info("CMergeFB.Frame_Color_Blue.Byte", 0, "Frame colour, blue."),
    byte_info("CMergeFB.Frame_Color_Gray.Byte", 0, "Frame colour, grey."),
    byte_info("CMergeFB.Frame_Color_Bitonal.Byte", 0, "Frame colour, bitonal."),
};
// Rql_LoadSettings walks this table and kFrameColourInfos with one index, so both need the same
// length and colour order.
constexpr SettingInfo kFillColourInfos[5] = {
    byte_info("CMergeFB.Fill_Color_Red.Byte", 255, "Fill colour, red."),
    byte_info("CMergeFB.Fill_Color_Green.Byte", 255, "Fill colour, green."),
    byte_info("CMergeFB.Fill_Color_Blue.Byte", 255, "Fill colour, blue."),
    byte_info("CMergeFB.Fill_Color_Gray.Byte", 255, "Fill colour, grey."),
    byte_info("CMergeFB.Fill_Color_Bitonal.Byte", 255, "Fill colour, bitonal."),
};
// Kept apart from kLayoutRows, so it is read and listed after the colours; its default has to be
// applied separately too.
constexpr Row kProrateRow = int_row("CMergeFB.Prorate_By_DPI.Bool", SettingType::kBool, &merge_settings::prorate_by_dpi,
                                    1, "Scale the widths by the resolution.");
constexpr SettingInfo kPaperInfo{"Merge.Max.Paper.Size",
                                 SettingType::kInt,
                                 kDefaultPaper,
                                 kAnyLow,
                                 kAnyHigh,
                                 "The largest paper the merged page may fill (a paper code)."};
// Set in both bags of a sheet, after a merge and also when a side is too large.
constexpr const char* kDoneKey = "CMergeFB.Processing_Done.Bool";

// Width and height are in inches, since merge_side_fits multiplies them by the dots per inch.
struct Paper {
  int32_t code;
  double width;
  double height;
};
// Codes are matched as whole numbers, not as bit masks, so a sum of two codes finds nothing. The
// 999999.0 entry works as a size without a practical limit.
constexpr Paper kPapers[] = {
    {1, 33.1, 46.8},      {2, 23.4, 33.1},    {4, 16.5, 23.4},    {8, 11.7, 16.5},
    {16, 8.3, 11.7},      {32, 5.8, 8.3},     {128, 8.5, 11.0},   {256, 39.4, 55.7},
    {512, 27.8, 39.4},    {1024, 19.7, 27.8}, {2048, 13.9, 19.7}, {4096, 9.8, 13.9},
    {8192, 6.9, 9.8},     {16384, 4.9, 6.9},  {32768, 8.5, 14.0}, {4194304, 999999.0, 999999.0},
    {33554432, 4.9, 6.9},
};

enum class Layout { kSideBySide, kStacked };

// Folds results above zero into 0, as callers chain their reads on r == 0 and would otherwise stop
// at one. Callers give the value a start setting before the call.
int32_t read_int(int32_t bag, const char* key, int32_t* value) {
  const int32_t r = get_attribute_int(bag, key, kAttributeValue, value);
  return r < 0 ? r : 0;
}

int32_t read_byte(int32_t bag, const char* key, uint8_t* value) {
  const int32_t r = get_attribute_byte(bag, key, kAttributeValue, value);
  return r < 0 ? r : 0;
}

// Width and height may differ, because merge_sides centres the smaller side. Depth, samples and
// resolution must match, since the page takes these from the front alone.
bool same_format(const image_record& a, const image_record& b) {
  return a.bits_per_pixel == b.bits_per_pixel && a.samples_per_pixel == b.samples_per_pixel && a.x_dpi == b.x_dpi &&
         a.y_dpi == b.y_dpi;
}

// The fill array holds red, green, blue, grey and bitonal in that order, and the page's format
// picks the entry. On a bitonal page values from 128 up set all bits, so 127 gives 0x00 and 128
// gives 0xFF.
void fill_background(image_record* page, const uint8_t* fill) {
  if (page->bits_per_pixel == 1) {
    fill_image(page, fill[4] >= 128 ? 0xFF : 0x00);
  } else if (page->samples_per_pixel == 1) {
    fill_image(page, fill[3]);
  } else if (fill[0] == fill[1] && fill[1] == fill[2]) {
    // With equal channels, one byte value serves for all samples and the pixel loop isn't needed.
    fill_image(page, fill[0]);
  } else {
    const size_t step = static_cast<size_t>(page->samples_per_pixel);
    for (int32_t y = 0; y < page->height; ++y) {
      uint8_t* row = page->rows[y];
      for (int32_t x = 0; x < page->width; ++x) {
        // Pixels are stored blue first, so the array's red, green, blue order is reversed here.
        row[step * x] = fill[2];
        row[step * x + 1] = fill[1];
        row[step * x + 2] = fill[0];
      }
    }
  }
}

// Frame colour as fill_rectangle takes it (red, green, blue).
void frame_rectangle(image_record* page, int64_t x0, int64_t y0, int64_t x1, int64_t y1, const uint8_t* colour) {
  uint8_t red = colour[0], green = colour[1], blue = colour[2];
  if (page->bits_per_pixel == 1) {
    // A bitonal or grey page has its own frame colour entry, passed on as three equal channels.
    red = green = blue = colour[4];
  } else if (page->samples_per_pixel == 1) {
    red = green = blue = colour[3];
  }
  // Coordinates are computed in 64 bits; clamping keeps a large one at the edge of the 32-bit
  // range instead of letting it wrap.
  auto clip = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
  fill_rectangle(page, clip(x0), clip(y0), clip(x1), clip(y1), red, green, blue);
}

}  // namespace

// Tests one side, upright or turned by 90 degrees. For paper of 8.5 by 11.0 at 200 dpi the limit
// is 1700 by 2200 pixels, so a side of 2200 by 1700 still fits through the turned test.
int32_t merge_side_fits(const merge_settings& settings, const image_record& image) {
  const double w = image.x_dpi * settings.max_paper_width, h = image.y_dpi * settings.max_paper_height;
  const double wt = image.x_dpi * settings.max_paper_height, ht = image.y_dpi * settings.max_paper_width;
  const bool upright = image.width <= static_cast<int64_t>(w) && image.height <= static_cast<int64_t>(h);
  const bool turned = image.width <= static_cast<int64_t>(wt) && image.height <= static_cast<int64_t>(ht);
  return (upright || turned) ? 1 : 0;
}

// Works out all widths first, then allocates the page, and draws background, frames and sides in
// that order, each over the last. The caller has a page to keep only when 0 is returned.
int32_t merge_sides(const merge_settings& settings, image_record front, image_record back, image_record* result) {
  if (!same_format(front, back)) return kWrongFormat;
  if (settings.merge_type < 0 || settings.merge_type > 4) return kWrongFormat;
  // Negative widths count as 0, so the sums below can't fall under the size of the sides.
  int64_t f = std::max(settings.outer_frame, 0), g = std::max(settings.outer_gap, 0);
  int64_t inner_frame = std::max(settings.inner_frame, 0), inner_gap = std::max(settings.inner_gap, 0);
  if (settings.do_frame == 0) f = inner_frame = 0;
  // The inner frame normally occurs twice, once per side. With no inner gap and no outer frame the
  // sides touch, and m = 0 leaves one shared dividing line. This is decided on the unscaled
  // widths, before rounding can turn a small gap into 0.
  int64_t m = (inner_gap == 0 && f == 0) ? 0 : inner_frame;
  if (settings.prorate_by_dpi == 1) {
    // The horizontal resolution scales the widths in both directions, and the division drops
    // fractions: a width of 1 at 150 dpi becomes 0.
    for (int64_t* w : {&f, &inner_frame, &m, &g, &inner_gap}) *w = *w * front.x_dpi / kProrateBase;
  }
  // o is the margin on each outer edge, b the band between the sides. The default widths at 200
  // dpi give o = 40 + 10 = 50 and b = 10 + 40 + 10 = 60.
  const int64_t o = g + f, b = m + inner_gap + inner_frame;
  const int64_t side_w = int64_t{front.width} + back.width + 2 * o + b;
  const int64_t side_h = std::max(front.height, back.height) + 2 * o;
  const int64_t stack_w = std::max(front.width, back.width) + 2 * o;
  const int64_t stack_h = int64_t{front.height} + back.height + 2 * o + b;
  const int32_t type = settings.merge_type;
  // Types 1 and 3 go side by side, 2 and 4 are stacked, and 0 takes the layout with the smaller
  // sum of width and height. Two sides of 1700 by 2200 with the default widths at 200 dpi give
  // 3560 + 2300 = 5860 against 1800 + 4560 = 6360, so side by side. A tie is stacked.
  const Layout layout = type == 1 || type == 3                ? Layout::kSideBySide
                        : type == 2 || type == 4              ? Layout::kStacked
                        : side_w + side_h < stack_w + stack_h ? Layout::kSideBySide
                                                              : Layout::kStacked;
  const int64_t width = layout == Layout::kSideBySide ? side_w : stack_w;
  const int64_t height = layout == Layout::kSideBySide ? side_h : stack_h;
  // Must come before the allocation and the pastes, whose casts to 32 bits rely on positions lying
  // within this size.
  if (width > INT32_MAX || height > INT32_MAX) return kWrongFormat;
  int32_t r = alloc_image(result, front.bits_per_pixel, front.samples_per_pixel, static_cast<int32_t>(width),
                          static_cast<int32_t>(height), front.x_dpi, front.y_dpi, front.reserved, 0);
  if (r != 0) return r;
  fill_background(result, settings.fill_color);
  // Types 3 and 4 put the back on the left or on top; from here p is the side placed first and s
  // the second.
  const bool back_first = type == 3 || type == 4;
  const image_record& p = back_first ? back : front;
  const image_record& s = back_first ? front : back;
  const int64_t W = width, H = height;
  // Equals o + b, so the second side starts at p.width + 110 with the default widths at 200 dpi.
  const int64_t offset = m + inner_gap + g + inner_frame + f;
  if (layout == Layout::kSideBySide) {
    // Each frame is a filled rectangle larger than its side; the side pasted later covers the
    // middle and leaves the border visible. Drawing after the pastes would hide the images.
    if (f != 0 || inner_frame != 0 || m != 0) {
      int64_t pf = inner_frame, sm = m;
      // Matters only when m is 0 and the inner frame isn't: the taller side then carries the
      // single dividing line, which so runs along its full height. The pasted positions are the
      // same either way.
      if (p.height < s.height) std::swap(pf, sm);
      const int64_t py = (H - p.height) / 2 - f, sy = (H - s.height) / 2 - f;
      const int64_t sx = p.width + inner_gap + g + pf + f;
      frame_rectangle(result, g, py, g + p.width + pf + f, py + 2 * f + p.height, settings.frame_color);
      frame_rectangle(result, sx, sy, sx + s.width + sm + f, sy + 2 * f + s.height, settings.frame_color);
    }
    r = paste_image(p, result, static_cast<int32_t>(o), static_cast<int32_t>((H - p.height) / 2));
    if (r == 0) {
      r = paste_image(s, result, static_cast<int32_t>(p.width + offset), static_cast<int32_t>((H - s.height) / 2));
    }
  } else {
    if (f != 0 || inner_frame != 0 || m != 0) {
      int64_t pf = inner_frame, sm = m;
      // As in the other layout, but the wider side carries the shared line, so it spans the full
      // width of that side.
      if (p.width < s.width) std::swap(pf, sm);
      const int64_t px = (W - p.width) / 2 - f, sx = (W - s.width) / 2 - f;
      const int64_t sy = p.height + inner_gap + g + pf + f;
      frame_rectangle(result, px, g, px + 2 * f + p.width, g + p.height + pf + f, settings.frame_color);
      frame_rectangle(result, sx, sy, sx + 2 * f + s.width, sy + s.height + sm + f, settings.frame_color);
    }
    r = paste_image(p, result, static_cast<int32_t>((W - p.width) / 2), static_cast<int32_t>(o));
    if (r == 0) {
      r = paste_image(s, result, static_cast<int32_t>((W - s.width) / 2), static_cast<int32_t>(p.height + offset));
    }
  }
  // A failed paste releases the page here, so the caller must not use or free the result after an
  // error.
  if (r != 0) free_image_record(result);
  return r;
}

namespace CMergeFB {

// An unknown code leaves width and height untouched.
int32_t GetPaperSize(int32_t code, double* width, double* height) {
  for (const Paper& paper : kPapers) {
    if (paper.code == code) {
      *width = paper.width;
      *height = paper.height;
      return 0;
    }
  }
  return kUnknownPaperSize;
}

// The switch is read from the current side's bag. It counts as off unless the store sets it, but
// on a failed bag lookup the output keeps its old value.
int32_t GetRqlEnableFromAttributeStore(int32_t bag, int32_t* enabled) {
  int32_t image_bag = kFrontImageBag;
  const int32_t r = get_current_image_bag(bag, 1, &image_bag);
  if (r < 0) return r;
  *enabled = 0;
  return read_int(image_bag, kSwitchInfo.key, enabled);
}

// Defaults go in before the matching reads, so settings absent from the store keep them. The first
// failing read stops the later ones, and the structure is then only partly filled.
int32_t Rql_LoadSettings(int32_t bag, merge_settings* s) {
  std::memset(s, 0, sizeof(*s));
  int32_t image_bag = kFrontImageBag;
  int32_t r = get_current_image_bag(bag, 1, &image_bag);
  if (r < 0) return r;
  pageprep::apply_setting_defaults<merge_settings>(kLayoutRows, s);
  pageprep::apply_setting_defaults<merge_settings>({&kProrateRow, 1}, s);
  r = pageprep::read_setting_rows<merge_settings>(image_bag, kLayoutRows, s);
  for (int32_t k = 0; k < 5; ++k) {
    s->frame_color[k] = static_cast<uint8_t>(kFrameColourInfos[k].default_value);
    s->fill_color[k] = static_cast<uint8_t>(kFillColourInfos[k].default_value);
  }
  for (int32_t k = 0; k < 5 && r == 0; ++k) r = read_byte(image_bag, kFrameColourInfos[k].key, &s->frame_color[k]);
  for (int32_t k = 0; k < 5 && r == 0; ++k) r = read_byte(image_bag, kFillColourInfos[k].key, &s->fill_color[k]);
  if (r == 0) r = pageprep::read_setting_rows<merge_settings>(image_bag, {&kProrateRow, 1}, s);
  int32_t code = kDefaultPaper;
  if (r == 0) r = read_int(image_bag, kPaperInfo.key, &code);
  if (r < 0) return r;
  return GetPaperSize(code, &s->max_paper_width, &s->max_paper_height);
}

namespace {

// Merges the two sides of the sheet once the module is on.
int32_t merge_current_sheet(int32_t bag) {
  int32_t current = kFrontImageBag, other = kBackImageBag, front = 1;
  int32_t r = get_current_image_bag(bag, 1, &current);
  if (r >= 0) r = get_current_image_bag(bag, 0, &other);
  if (r >= 0) r = get_front_current_flag(bag, &front);
  if (r < 0) return r;
  int32_t deletion = 0, detect_only = 0, current_done = 0, current_blank = 0, other_done = 0, other_blank = 0;
  r = read_int(current, "Nivra.Blank.Page.Deletion.Enable", &deletion);
  if (r == 0) r = read_int(current, "Nivra.Blank.Page.Detect.Only", &detect_only);
  if (r == 0) r = read_int(current, kDoneKey, &current_done);
  if (r == 0) r = read_int(current, "Nivra.Blank.Page.Is.Blank", &current_blank);
  if (r < 0) return r;
  // The deletion settings come from the current side's bag but apply to both sides; the blank flag
  // is read for each. In detect-only mode blank sides are still merged.
  const bool deleting = deletion == 1 && detect_only != 1;
  image_record a{}, b{};
  init_image_record(&a);
  init_image_record(&b);
  // A blank side due for deletion isn't fetched. Its record stays empty, and the rows test below
  // then ends the call without a merge.
  if (!(current_blank == 1 && deleting)) {
    r = get_image_attribute(current, kImageKey, &a);
    if (r < 0) return r;
  }
  r = read_int(other, kDoneKey, &other_done);
  if (r == 0) r = read_int(other, "Nivra.Blank.Page.Is.Blank", &other_blank);
  if (r < 0) return r;
  if (!(other_blank == 1 && deleting)) {
    r = get_image_attribute(other, kImageKey, &b);
    if (r < 0) return r;
  }
  // Returns without setting the done flags, so a later call can still merge the sheet once both
  // images are there.
  if (a.rows == nullptr || b.rows == nullptr || (current_done == 1 && other_done == 1)) return 0;
  merge_settings settings;
  r = Rql_LoadSettings(bag, &settings);
  if (r < 0) return r;
  // One side that is too large stops the merge for both. The images stay as they are, and the
  // flags spare later calls the test.
  if (merge_side_fits(settings, a) == 0 || merge_side_fits(settings, b) == 0) {
    put_attribute_int(current, kDoneKey, kAttributeValue, 1);
    put_attribute_int(other, kDoneKey, kAttributeValue, 1);
    return 0;
  }
  // The current side may be either one, so the records and bags are sorted into front and back
  // here; the merge types depend on that order.
  const bool front_current = front == 1;
  const int32_t front_bag = front_current ? current : other;
  const int32_t back_bag = front_current ? other : current;
  image_record merged{};
  init_image_record(&merged);
  r = merge_sides(settings, front_current ? a : b, front_current ? b : a, &merged);
  if (r < 0) return map_module_error(r);
  r = store_module_result(front_bag, &merged);
  if (r < 0) return r;
  // The flags are written only after the page is stored, so a failed merge or store doesn't mark
  // the sheet as done.
  put_attribute_int(back_bag, "Sides.Merged", kAttributeValue, 1);
  put_attribute_int(front_bag, kDoneKey, kAttributeValue, 1);
  put_attribute_int(back_bag, kDoneKey, kAttributeValue, 1);
  return 0;
}

}  // namespace

int32_t Rql_ProcessProc(int32_t bag) {
  return run_geometry_module(bag, "CMergeFB.rql", GetRqlEnableFromAttributeStore,
                             [bag]() { return merge_current_sheet(bag); });
}

void append_setting_infos(std::vector<SettingInfo>* out) {
  out->push_back(kSwitchInfo);
  pageprep::append_setting_infos<merge_settings>(kLayoutRows, out);
  out->insert(out->end(), std::begin(kFrameColourInfos), std::end(kFrameColourInfos));
  out->insert(out->end(), std::begin(kFillColourInfos), std::end(kFillColourInfos));
  out->push_back(kProrateRow.info);
  out->push_back(kPaperInfo);
  // The done flag is listed with the settings although this module writes it itself.
  out->push_back(SettingInfo{kDoneKey, SettingType::kBool, 0, kAnyLow, kAnyHigh, "The sides are merged."});
}

}  // namespace CMergeFB
