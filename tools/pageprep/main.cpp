// pageprep: processes scanned pages with PagePrepKit, as a scanning operator
// would from a command line.
//
//   pageprep [--ops TEXT] [--back IN] [-o OUTDIR] INPUT...
//
// Every page of every input (TIFF pages one by one) goes through
// page_prep_kit with the operations text; results are written to OUTDIR
// under the input's name and in its format, bitonal results as CCITT G4
// TIFF. The library's messages are printed after each page, failures with
// their result code and its meaning; a batch shows its progress and ends
// with a summary. The exit status is 1 when any page failed, 2 for a wrong
// command line.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "PageImages.h"
#include "ResultCodes.h"
#include "pageprep/BitmapFile.h"
#include "pageprep/PagePrepKit.h"

namespace {

using pageprep_tool::FileKind;
using pageprep_tool::PageList;

constexpr int32_t kMessageBufferSize = 8192;
constexpr int kExitFailedPages = 1;
constexpr int kExitUsage = 2;
constexpr const char* kDefaultOutputFolder = "pageprep_out";

const char kUsage[] =
    "usage: pageprep [--ops TEXT] [--back IN] [-o OUTDIR] INPUT...\n"
    "\n"
    "Processes scanned pages with PagePrepKit and writes the results.\n"
    "\n"
    "  --ops TEXT   operations text, e.g. \"_DoBinarization_ _Do90DegreeRotation_1\";\n"
    "               settings items: _LoadSettingsFile_<file.ini>, _LoadSettingsFile_<file.xml>,\n"
    "               _LoadSettingsFile_<PropertyName=\"key\" Value=\"value\">\n"
    "  --back IN    back side of a two-sided sheet (one INPUT with one page)\n"
    "  -o OUTDIR    folder for the results (default: pageprep_out)\n"
    "  -h, --help   this text\n"
    "\n"
    "INPUT and IN are TIFF (all pages), PNG, JPEG or BMP files. Results keep the\n"
    "input's name and format; bitonal results are written as CCITT G4 TIFF.\n"
    "Exit status: 0 all pages done, 1 a page failed, 2 wrong command line.\n";

struct Options {
  std::string operations;
  std::string back;
  std::string output_folder = kDefaultOutputFolder;
  std::vector<std::string> inputs;
};

bool parse_options(int argc, char** argv, Options* options, bool* help) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "-h" || arg == "--help") {
      *help = true;
    } else if (arg == "--ops" && has_value) {
      options->operations = argv[++i];
    } else if (arg == "--back" && has_value) {
      options->back = argv[++i];
    } else if (arg == "-o" && has_value) {
      options->output_folder = argv[++i];
    } else if (arg.size() > 1 && arg[0] == '-') {
      std::fprintf(stderr, "pageprep: unknown or incomplete option %s\n", arg.c_str());
      return false;
    } else {
      options->inputs.push_back(arg);
    }
  }
  return true;
}

// The output file for an input: same name and format, bitonal results as
// TIFF; never the input itself.
std::string output_path(const Options& options, const std::string& input, bool bitonal) {
  const std::filesystem::path in(input);
  std::filesystem::path name = in.filename();
  if (bitonal && pageprep_tool::kind_of_path(input) != FileKind::kTiff) name.replace_extension(".tif");
  std::filesystem::path out = std::filesystem::path(options.output_folder) / name;
  std::error_code error;
  if (std::filesystem::equivalent(in, out, error)) {
    out.replace_filename(in.stem().string() + "_processed" + name.extension().string());
  }
  return out.string();
}

bool save_results(const std::string& path, const std::vector<const image_record*>& pages, std::string* error) {
  if (pageprep_tool::kind_of_path(path) != FileKind::kBmp) return pageprep_tool::write_pages(path, pages, error);
  // The host's image files read bitmaps only; the library's writer makes them.
  const std::string bytes = encode_bmp(*pages.front());
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (bytes.empty() || !out) {
    *error = "cannot write " + path;
    return false;
  }
  return true;
}

void print_messages(const char* messages) {
  if (messages[0] != '\0') std::printf("%s\n", messages);
}

class Batch {
 public:
  explicit Batch(const Options& options) : options_(options) {}

  // Processes one input file (with the back file for a two-sided sheet).
  void run_file(const std::string& input, size_t index, size_t count) {
    PageList pages;
    PageList backs;
    std::string error;
    std::printf("[%zu/%zu] %s\n", index, count, input.c_str());
    if (pageprep_tool::kind_of_path(input) == FileKind::kUnknown || !pageprep_tool::read_pages(input, &pages, &error)) {
      fail_file(input, error.empty() ? "not a TIFF, PNG, JPEG or BMP file" : error);
      return;
    }
    if (!options_.back.empty() && !pageprep_tool::read_pages(options_.back, &backs, &error)) {
      fail_file(options_.back, error);
      return;
    }
    // A two-sided sheet is one front page and one back page: every further
    // page would overwrite the one back result.
    if (!options_.back.empty() && (pages.size() != 1 || backs.size() != 1)) {
      fail_file(input, "a two-sided sheet needs one front page and one back page");
      return;
    }
    std::vector<image_record> fronts_out(pages.size());
    image_record back_out{};
    std::vector<const image_record*> done;
    for (size_t p = 0; p < pages.size(); ++p) {
      ++pages_seen_;
      char messages[kMessageBufferSize] = "";
      fronts_out[p] = image_record{};
      const image_record* back = backs.size() > 0 ? &backs[0] : nullptr;
      const int32_t result = page_prep_kit(options_.operations.c_str(), messages, kMessageBufferSize, &pages[p],
                                           &fronts_out[p], nullptr, back, &back_out, nullptr);
      print_messages(messages);
      if (result != 0) {
        ++pages_failed_;
        std::printf("  page %zu: failed with %d: %s\n", p + 1, result, pageprep_tool::result_meaning(result).c_str());
        continue;
      }
      done.push_back(&fronts_out[p]);
    }
    std::string front_path;
    if (!done.empty()) front_path = save(input, done, "");
    if (back_out.rows != nullptr) save(options_.back, {&back_out}, front_path);
    for (auto& out : fronts_out) release_page_prep_kit_image(&out);
    release_page_prep_kit_image(&back_out);
  }

  int finish() const {
    std::printf("pageprep: %zu page(s) in %zu file(s): %zu done, %zu failed\n", pages_seen_, files_, pages_seen_ - pages_failed_,
                pages_failed_);
    return pages_failed_ > 0 ? kExitFailedPages : 0;
  }

  void count_file() { ++files_; }

 private:
  void fail_file(const std::string& file, const std::string& error) {
    ++pages_seen_;
    ++pages_failed_;
    std::printf("  cannot read %s: %s\n", file.c_str(), error.c_str());
  }

  // Writes the results of one input; a back side whose name comes out as
  // the front's (`taken`) gets "_back" added. Returns the path written.
  std::string save(const std::string& input, const std::vector<const image_record*>& results,
                   const std::string& taken) {
    const bool bitonal = results.front()->bits_per_pixel == 1;
    std::filesystem::path path = output_path(options_, input, bitonal);
    if (!taken.empty() && path == std::filesystem::path(taken)) {
      path.replace_filename(path.stem().string() + "_back" + path.extension().string());
    }
    std::string error;
    if (save_results(path.string(), results, &error)) {
      std::printf("  wrote %s (%zu page(s))\n", path.string().c_str(), results.size());
    } else {
      pages_failed_ += results.size();
      std::printf("  cannot write %s: %s\n", path.string().c_str(), error.c_str());
    }
    return path.string();
  }

  const Options& options_;
  size_t files_ = 0;
  size_t pages_seen_ = 0;
  size_t pages_failed_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  Options options;
  bool help = false;
  if (!parse_options(argc, argv, &options, &help)) {
    std::fputs(kUsage, stderr);
    return kExitUsage;
  }
  if (help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (options.inputs.empty() || (!options.back.empty() && options.inputs.size() != 1)) {
    std::fputs(options.inputs.empty() ? "pageprep: no input\n" : "pageprep: --back takes exactly one INPUT\n", stderr);
    std::fputs(kUsage, stderr);
    return kExitUsage;
  }
  std::error_code error;
  std::filesystem::create_directories(options.output_folder, error);
  if (!std::filesystem::is_directory(options.output_folder)) {
    std::fprintf(stderr, "pageprep: cannot create %s\n", options.output_folder.c_str());
    return kExitUsage;
  }
  init_page_prep_kit(nullptr);
  Batch batch(options);
  for (size_t i = 0; i < options.inputs.size(); ++i) {
    batch.count_file();
    batch.run_file(options.inputs[i], i + 1, options.inputs.size());
  }
  shutdown_page_prep_kit();
  return batch.finish();
}
