// The debug image dump module; see DumpImage.h.
#include "pageprep/DumpImage.h"

#include <cctype>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "internal/FileAccess.h"
#include "pageprep/AttributeStore.h"
#include "pageprep/BitmapFile.h"
#include "pageprep/ImageRecord.h"
#include "pageprep/Pipeline.h"
#include "pageprep/TextRules.h"
#include "pageprep/Timing.h"

namespace {

constexpr const char* kDumpSwitchKey = "CDumpImg.dump_src_images";
constexpr const char* kDumpedKey = "CDumpImg.dumped_image";
constexpr const char* kDoneKey = "CDumpImg.Processing_Done.Bool";
constexpr const char* kFolderKey = "CDumpImg.dumped_image_path";
constexpr const char* kModelKey = "scan_model";
constexpr const char* kTruncateKey = "CDumpImg.truncate_bottom";
constexpr const char* kTimingId = "CDumpImg.rql";
constexpr const char* kDefaultFolder = "C:\\";
constexpr const char* kDefaultModel = "ScannerNameNum";
// Digits of the sheet number in a dump file name.
constexpr size_t kSheetDigits = 5;

// strncpy adds no terminator when the text fills the space, so the last byte is set by hand;
// longer text is cut.
void copy_text(char (&field)[kDumpTextSize], const char* text) {
  std::strncpy(field, text, kDumpTextSize - 1);
  field[kDumpTextSize - 1] = '\0';
}

// Characters that cannot stand in a file name become '-', blanks '_'.
void clean_model_name(char* model) {
  // "AB 12/3" becomes "AB_12-3". With slashes and colons replaced, the model cannot add a folder
  // level to the dump path.
  for (char* c = model; *c != '\0'; ++c) {
    if (std::strchr("\\/:*?\"<>|", *c) != nullptr) {
      *c = '-';
    } else if (*c == ' ') {
      *c = '_';
    }
  }
}

bool is_done(int32_t image_bag) {
  int32_t done = 0;
  get_attribute_int(image_bag, kDoneKey, kAttributeValue, &done);
  return done == 1;
}

// Reads "Image" of a bag; a negative result is a failure, and a record
// without rows counts as absent.
int32_t read_image(int32_t image_bag, image_record* image, bool* present) {
  // get_image_attribute leaves the record untouched when nothing is stored, so the rows test below
  // depends on this reset. When an image is found, the record points at the store's own rows and
  // must not be freed here.
  init_image_record(image);
  const int32_t result = get_image_attribute(image_bag, kImageKey, image);
  *present = result == kAttributeFound && image->rows != nullptr;
  return result < 0 ? result : kPpOk;
}

// The side mark turns the module off for that side through GetRqlEnableFromAttributeStore; the
// image mark is what is_done reads. process_dump sets both whatever dump_images returned, so a
// failed dump is not tried again while the marks stand.
void mark_dumped(int32_t side_bag, int32_t image_bag) {
  CDumpImg::Rql_SaveResults(side_bag);
  put_attribute_int(image_bag, kDoneKey, kAttributeValue, 1);
}

const char* colour_word(const image_record& image) {
  if (image.bits_per_pixel == 1) return "_bw";
  if (image.bits_per_pixel == 8) return "_gr";
  return "_co";
}

// Reads the sheet number and side letter that follow the prefix:
// ".", up to five digits, one character, ".bmp".
bool parse_dump_suffix(std::string_view rest, int32_t* number) {
  if (rest.empty() || rest[0] != '.') return false;
  rest.remove_prefix(1);
  size_t digits = 0;
  // The cast matters because isdigit is undefined for negative char values.
  while (digits < rest.size() && digits < kSheetDigits && std::isdigit(static_cast<unsigned char>(rest[digits]))) {
    ++digits;
  }
  // The rest must be exactly the digits, one side character and the four of ".bmp". ".00012a.bmp"
  // has 5 digits and 10 characters after the dot, so it passes and gives 12.
  if (digits == 0 || rest.size() != digits + 1 + 4) return false;
  if (!names_equal(rest.substr(digits + 1), ".bmp")) return false;
  *number = parse_decimal_int(rest.substr(0, digits));
  return true;
}

// Checks the switch, reads both images, then dumps the pair, the current side alone or the other
// side alone. Images already marked are skipped, except as the partner of an unmarked one.
int32_t process_dump(int32_t bag) {
  dump_settings settings_a{};
  int32_t result = CDumpImg::GetRqlEnableFromAttributeStore(bag, &settings_a);
  if (result < 0) return result;
  if (settings_a.enabled != 1) return kPpOk;
  int32_t current = 0;
  int32_t other = 0;
  int32_t front = 0;
  get_current_image_bag(bag, 1, &current);
  get_current_image_bag(bag, 0, &other);
  get_front_current_flag(bag, &front);
  int32_t current_side = 0;
  int32_t other_side = 0;
  get_current_side_bag(bag, 1, &current_side);
  get_current_side_bag(bag, 0, &other_side);

  image_record image_a;
  image_record image_b;
  bool has_a = false;
  bool has_b = false;
  const bool done_a = is_done(current);
  if ((result = read_image(current, &image_a, &has_a)) < 0) return result;
  const bool done_b = is_done(other);
  if ((result = read_image(other, &image_b, &has_b)) < 0) return result;

  // dump_images takes both settings by value even when it writes one side, so the second set needs
  // defined contents too.
  dump_settings settings_b = settings_a;
  // One unmarked side is enough to write both again, so that the pair shares a sheet number: with
  // done_a false and done_b true, both files are written.
  if (has_a && has_b && !(done_a && done_b)) {
    if ((result = CDumpImg::Rql_LoadSettings(current, &settings_a)) < 0) return result;
    if ((result = CDumpImg::Rql_LoadSettings(other, &settings_b)) < 0) return result;
    result = dump_images(1, front, settings_a, &image_a, settings_b, &image_b);
    mark_dumped(current_side, current);
    mark_dumped(other_side, other);
  } else if (has_a && !done_a) {
    if ((result = CDumpImg::Rql_LoadSettings(current, &settings_a)) < 0) return result;
    result = dump_images(0, front, settings_a, &image_a, settings_b, &image_b);
    mark_dumped(current_side, current);
  } else if (!has_a && has_b && !done_b) {
    if ((result = CDumpImg::Rql_LoadSettings(other, &settings_b)) < 0) return result;
    // The other side goes first here, so its front flag is the opposite of the current one: with
    // front 1 it is passed 0 and the file name gets "b".
    result = dump_images(0, 1 - front, settings_b, &image_b, settings_a, &image_a);
    mark_dumped(other_side, other);
  } else {
    result = kPpOk;
  }
  // Only failures from dump_images pass through map_module_error; those from reading or settings
  // have already returned unmapped.
  return result < 0 ? map_module_error(result) : kPpOk;
}

}  // namespace

namespace CDumpImg {

// Lookups climb from the given bag to its parents, so a switch in the job bag serves both sides,
// and a dumped mark there would stop both.
int32_t GetRqlEnableFromAttributeStore(int32_t bag, dump_settings* settings) {
  int32_t image_bag = 0;
  int32_t side_bag = 0;
  get_current_image_bag(bag, 1, &image_bag);
  get_current_side_bag(bag, 1, &side_bag);
  int32_t dump = 0;
  int32_t dumped = 0;
  get_attribute_int(image_bag, kDumpSwitchKey, kAttributeValue, &dump);
  get_attribute_int(side_bag, kDumpedKey, kAttributeValue, &dumped);
  settings->enabled = dump == 1 && dumped != 1 ? 1 : 0;
  return kPpOk;
}

int32_t Rql_LoadSettings(int32_t image_bag, dump_settings* settings) {
  int32_t current = 0;
  // The folder and model come from the current side's image bag even when the other side's bag is
  // passed in; only the truncation switch is looked up from image_bag.
  get_current_image_bag(image_bag, 1, &current);
  // The defaults go in first because get_attribute_string leaves the buffer alone when the key is
  // missing. A stored empty text does replace them.
  copy_text(settings->folder, kDefaultFolder);
  copy_text(settings->scanner_model, kDefaultModel);
  get_attribute_string(current, kFolderKey, kAttributeValue, settings->folder, kDumpTextSize);
  get_attribute_string(current, kModelKey, kAttributeValue, settings->scanner_model, kDumpTextSize);
  clean_model_name(settings->scanner_model);
  int32_t ui_bag = image_bag;
  get_child_bag(image_bag, "ui.bag", kAttributeValue, &ui_bag);
  settings->truncate_bottom = 1;
  get_attribute_int(ui_bag, kTruncateKey, kAttributeValue, &settings->truncate_bottom);
  return kPpOk;
}

int32_t Rql_SaveResults(int32_t side_bag) {
  return put_attribute_int(side_bag, kDumpedKey, kAttributeValue, 1);
}

// The work sits in process_dump so that each of its early returns still passes through
// module_timing_stop.
int32_t Rql_ProcessProc(int32_t bag) {
  module_timing_start(bag);
  const int32_t result = process_dump(bag);
  module_timing_stop(bag, kTimingId, 1);
  return result;
}

}  // namespace CDumpImg

// Takes the first byte of the last row as background and drops rows from the bottom while they
// hold nothing else. With 5 rows, of which the last two are plain, height becomes 3. Row 0 is kept
// in any case, and only the record's height changes, not the pixels.
void truncate_bottom(image_record* image) {
  if (image == nullptr || image->rows == nullptr || image->height <= 1) return;
  const uint8_t background = image->rows[image->height - 1][0];
  const bool bitonal = image->bits_per_pixel == 1;
  const int32_t step = image->samples_per_pixel > 0 ? image->samples_per_pixel : 1;
  auto uniform = [&](const uint8_t* row) {
    const int32_t count = bitonal ? image->width / 8 : image->width;
    for (int32_t i = 0; i < count; ++i) {
      if (row[bitonal ? i : int64_t{i} * step] != background) return false;
    }
    return true;
  };
  int32_t last = image->height - 1;
  while (last > 0 && uniform(image->rows[last])) --last;
  image->height = last + 1;
}

// Returns one more than the highest number in use for this prefix: sheets 0 and 3 give 4, so gaps
// are not filled. Starting from -1 makes an empty or unreadable folder give 0.
int32_t next_dump_number(const std::string& prefix) {
  const std::filesystem::path native(native_path(prefix.c_str()));
  const std::string base = native.filename().string();
  std::filesystem::path folder = native.parent_path();
  // A prefix with no folder part means the working directory, which the iterator needs spelled
  // out.
  if (folder.empty()) folder = ".";
  int32_t highest = -1;
  std::error_code error;
  // The error_code forms keep file system trouble from throwing; an error ends the scan with what
  // was found so far.
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.size() < base.size() || !names_equal(std::string_view(name).substr(0, base.size()), base)) continue;
    int32_t number = 0;
    if (parse_dump_suffix(std::string_view(name).substr(base.size()), &number) && number > highest) {
      highest = number;
    }
  }
  return highest + 1;
}

// Grey at 200 dpi, sheet 7, front, with the default folder and model gives
// "C:\ScannerNameNum_gr_200.00007a.bmp". No separator is added after the folder, so its text must
// end with one.
int32_t build_dump_file_name(dump_settings settings, int32_t is_front, image_record image,
                             int32_t* sheet_number, std::string* name) {
  settings.folder[kDumpTextSize - 1] = '\0';
  settings.scanner_model[kDumpTextSize - 1] = '\0';
  std::string prefix = std::string(settings.folder) + settings.scanner_model + colour_word(image) +
                       format_c("_%03d", image.x_dpi);
  // -1 asks for a search, and the result is handed back to the caller. The second side therefore
  // reuses the number found with the first side's prefix, even if its own colour word or
  // resolution differs.
  if (*sheet_number == -1) *sheet_number = next_dump_number(prefix);
  *name = prefix + format_c(".%05d", *sheet_number) + (is_front ? "a" : "b") + ".bmp";
  return kPpOk;
}

int32_t dump_images(int32_t both_sides, int32_t front_is_first, dump_settings settings_a,
                    image_record* image_a, dump_settings settings_b, image_record* image_b) {
  int32_t sheet_number = -1;
  auto dump_one = [&](dump_settings& settings, image_record* image, int32_t is_front) {
    // This must come before the write, which uses the record's height; the caller's record stays
    // shortened afterwards.
    if (settings.truncate_bottom != 0) truncate_bottom(image);
    std::string name;
    build_dump_file_name(settings, is_front, *image, &sheet_number, &name);
    return write_bmp_file(name.c_str(), *image);
  };
  int32_t result = dump_one(settings_a, image_a, front_is_first);
  // A failure on the first side skips the second and is the result returned.
  if (both_sides == 1 && result >= 0) result = dump_one(settings_b, image_b, 1 - front_is_first);
  return result;
}
