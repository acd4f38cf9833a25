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
// stored, so that the reader decodes the layout on its own. The command line
// follows the tools' conventions (tools/common): the inputs are checked and
// an existing OUTPUT is refused (unless --overwrite) before any page is
// processed; the exit status is 1 when the page fails or cannot be read or
// written, 2 for a wrong command line.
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
#include "tarn/tools/CommandLine.h"
#include "tarn/tools/FileProblems.h"

namespace {

constexpr int32_t kMessageBufferSize = 8192;

const tarn::tools::Tool kTool = {
    "hole_records",
    "usage: hole_records [--overwrite] OPS INPUT OUTPUT [BACK BACK_OUTPUT]\n"
    "\n"
    "Runs one page (or, with BACK, one two-sided sheet) through the page pipeline\n"
    "with the operations text OPS (for example _DoHoleFill_), writes the result to\n"
    "OUTPUT (and BACK_OUTPUT) in the format of its extension, and prints the hole\n"
    "records the detection stored, one line per side and per record:\n"
    "  side front count 4 threshold 35\n"
    "  record front <128 hex digits: the 64 stored bytes>\n"
    "\n"
    "  --overwrite  replace an OUTPUT that is there (else it is kept)\n"
    "  -h, --help   this text\n"
    "  --version    the version\n"
    "\n"
    "Exit status: 0 done, 1 the page failed or a file cannot be read or written,\n"
    "2 wrong command line.\n"};

// The image reader's description without the system's prefix ("Image error
// 101: ").
std::string ReaderDetail(const std::string& error) {
  const size_t colon = error.find(": ");
  return error.rfind("Image error ", 0) == 0 && colon != std::string::npos ? error.substr(colon + 2) : error;
}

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
  if (!pageprep_tool::read_pages(path, pages, &error)) {
    const std::string detail = ReaderDetail(error);
    tarn::tools::Say(kTool, detail.rfind("not an image file", 0) == 0 ? tarn::tools::NotAnImageMessage(path)
                                                                       : tarn::tools::DamagedFileMessage(path, detail));
    return false;
  }
  if (pages->size() != 1) {
    tarn::tools::Say(kTool, path + ": holds " + std::to_string(pages->size()) + " pages; one page is needed");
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
  if (!ok) tarn::tools::Say(kTool, tarn::tools::UnwritableMessage(path, ReaderDetail(error)));
  free_image_record(&out);
  return ok;
}

struct Request {
  std::string ops;
  std::vector<std::string> files;  // INPUT OUTPUT [BACK BACK_OUTPUT]
  bool overwrite = false;
};

// The request, or the exit status of a wrong command line.
int ParseRequest(int argc, char** argv, Request* request) {
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--overwrite") request->overwrite = true;
    // The operations text starts with "_"; a word with a leading "-" is an option.
    else if (argument.size() > 1 && argument[0] == '-') return tarn::tools::UsageError(kTool, "unknown option " + argument);
    else words.push_back(argument);
  }
  if (words.size() != 3 && words.size() != 5)
    return tarn::tools::UsageError(kTool, "OPS INPUT OUTPUT (and BACK BACK_OUTPUT) are needed");
  request->ops = words[0];
  request->files.assign(words.begin() + 1, words.end());
  return tarn::tools::kExitDone;
}

// An input that cannot be read, or an output that is there or cannot be
// written, before any page is processed.
std::string ProblemBeforeWork(const Request& request) {
  const std::vector<std::string>& files = request.files;
  for (size_t input = 0; input < files.size(); input += 2)
    if (!tarn::tools::WhyUnreadable(files[input]).empty()) return tarn::tools::UnreadableMessage(files[input], "");
  for (size_t output = 1; output < files.size(); output += 2) {
    for (size_t input = 0; input < files.size(); input += 2)
      if (files[output] == files[input]) return tarn::tools::InputAsResult(files[output], output == 1 ? "OUTPUT" : "BACK_OUTPUT");
    if (output == 3 && files[3] == files[1]) return files[3] + " is named for both sides (choose another BACK_OUTPUT)";
    if (const std::string problem = tarn::tools::ResultFileProblem(files[output], request.overwrite); !problem.empty())
      return problem;
  }
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  if (const auto answered = tarn::tools::StandardOptions(kTool, argc, argv)) return *answered;
  Request request;
  if (const int status = ParseRequest(argc, argv, &request); status != tarn::tools::kExitDone) return status;
  if (const std::string problem = ProblemBeforeWork(request); !problem.empty()) return tarn::tools::Fail(kTool, problem);
  const bool two_sided = request.files.size() == 4;
  const char* ops = request.ops.c_str();
  pageprep_tool::PageList front, back;
  if (!read_one(request.files[0], &front) || (two_sided && !read_one(request.files[2], &back))) return 1;
  if (!is_valid_image(front[0]) || (two_sided && !is_valid_image(back[0]))) {
    tarn::tools::Say(kTool, "the page's image record cannot be used");
    return 1;
  }
  char messages[kMessageBufferSize] = "";
  clear_attribute_store();
  WorkingSide front_side, back_side;
  int32_t result = -1;
  if (front_side.copy(front[0]) && (!two_sided || back_side.copy(back[0]))) {
    const sheet_side back_record = back_side.side();
    result = prepare_sheet(ops, front_side.side(), two_sided ? &back_record : nullptr, messages, kMessageBufferSize);
  }
  if (result >= 0) result = run_pipeline(two_sided);
  if (messages[0] != '\0') tarn::tools::Say(kTool, messages);
  bool ok = result >= 0;
  if (!ok) tarn::tools::Say(kTool, request.files[0] + ": the page failed with result " + std::to_string(result));
  if (ok) {
    print_side("front", kFrontSideBag);
    if (two_sided) print_side("back", kBackSideBag);
    ok = write_side(kFrontImageBag, request.files[1]) && (!two_sided || write_side(kBackImageBag, request.files[3]));
  }
  clear_attribute_store();
  return ok ? 0 : 1;
}
