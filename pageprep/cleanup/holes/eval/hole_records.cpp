// hole_records: runs one page (or one two-sided sheet) through the page
// pipeline with an operations text, writes the result, and prints the hole
// records the detection stored, so that an evaluation can compare them with
// a known truth.
//
//   hole_records OPS INPUT OUTPUT [BACK BACK_OUTPUT]
//
// Output, one line per side and per record:
//   side front count 4 threshold 35
//   record front <128 hex digits: the 64 stored bytes>
// The bytes are the attribute "CHoleDet.Holes_Info.Struct" exactly as
// stored, so that the reader decodes the layout on its own. The exit status
// is 1 when the page fails or cannot be read or written, 2 for a wrong
// command line.
//
// The library's entry point releases the store's blocks when it returns, so
// this tool prepares the sheet with the entry point's own prepare_sheet,
// runs the same pipeline, and reads the records before it releases the
// store.
#include <cstdio>
#include <string>
#include <vector>

#include "pageprep/PageImages.h"
#include "pageprep/AttributeStore.h"
#include "pageprep/ImageRecord.h"
#include "pageprep/Pipeline.h"
#include "pageprep/PrepareSheet.h"
#include "pageprep/PunchHoles.h"

namespace {

constexpr int32_t kMessageBufferSize = 8192;

void print_side(const char* name, int32_t bag) {
  int32_t count = 0;
  uint8_t threshold = 0;
  get_attribute_int(bag, "CHoleDet.Num_Holes_Found.Int", kAttributeValue, &count);
  get_attribute_byte(bag, "CHoleDet.Scanner_Bkg_Thr.Byte", kAttributeValue, &threshold);
  static uint8_t bytes[kMaxHoles * kHoleRecordBytes];
  int32_t size = sizeof(bytes);
  if (get_attribute_buffer(bag, "CHoleDet.Holes_Info.Struct", kAttributeValue, bytes, &size) != kAttributeFound)
    size = 0;
  std::printf("side %s count %d threshold %d\n", name, count, threshold);
  for (int32_t at = 0; at + kHoleRecordBytes <= size; at += kHoleRecordBytes) {
    std::printf("record %s ", name);
    for (int32_t i = 0; i < kHoleRecordBytes; ++i) std::printf("%02x", bytes[at + i]);
    std::printf("\n");
  }
}

bool read_one(const std::string& path, pageprep_tool::PageList* pages) {
  std::string error;
  if (!pageprep_tool::read_pages(path, pages, &error) || pages->size() != 1) {
    std::fprintf(stderr, "hole_records: cannot read one page from %s %s\n", path.c_str(), error.c_str());
    return false;
  }
  return true;
}

// A side's working copy of a page the list keeps: the store takes it over
// once it is stored, else it is freed here.
class WorkingSide {
 public:
  WorkingSide() { init_image_record(&image_); }
  ~WorkingSide() {
    if (!stored_) free_image_record(&image_);
  }
  WorkingSide(const WorkingSide&) = delete;
  WorkingSide& operator=(const WorkingSide&) = delete;
  bool copy(const image_record& page) { return clone_image(page, &image_) == kPpOk; }
  sheet_side side() { return {&image_, &stored_}; }

 private:
  image_record image_;
  bool stored_ = false;
};

bool write_side(int32_t image_bag, const std::string& path) {
  image_record stored, out;
  init_image_record(&stored);
  init_image_record(&out);
  std::string error;
  bool ok = get_image_attribute(image_bag, kImageKey, &stored) == kAttributeFound && clone_image(stored, &out) == 0 &&
            pageprep_tool::write_pages(path, {&out}, &error);
  if (!ok) std::fprintf(stderr, "hole_records: cannot write %s %s\n", path.c_str(), error.c_str());
  free_image_record(&out);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 6) {
    std::fputs("usage: hole_records OPS INPUT OUTPUT [BACK BACK_OUTPUT]\n", stderr);
    return 2;
  }
  const bool two_sided = argc == 6;
  const char* ops = argv[1];
  pageprep_tool::PageList front, back;
  if (!read_one(argv[2], &front) || (two_sided && !read_one(argv[4], &back))) return 1;
  if (!is_valid_image(front[0]) || (two_sided && !is_valid_image(back[0]))) return 1;
  char messages[kMessageBufferSize] = "";
  clear_attribute_store();
  WorkingSide front_side, back_side;
  int32_t result = -1;
  if (front_side.copy(front[0]) && (!two_sided || back_side.copy(back[0]))) {
    const sheet_side back_record = back_side.side();
    result = prepare_sheet(ops, front_side.side(), two_sided ? &back_record : nullptr, messages, kMessageBufferSize);
  }
  if (result >= 0) result = run_pipeline(two_sided);
  if (messages[0] != '\0') std::fprintf(stderr, "%s\n", messages);
  bool ok = result >= 0;
  if (!ok) std::fprintf(stderr, "hole_records: the page failed with %d\n", result);
  if (ok) {
    print_side("front", kFrontSideBag);
    if (two_sided) print_side("back", kBackSideBag);
    ok = write_side(kFrontImageBag, argv[3]) && (!two_sided || write_side(kBackImageBag, argv[5]));
  }
  clear_attribute_store();
  return ok ? 0 : 1;
}
