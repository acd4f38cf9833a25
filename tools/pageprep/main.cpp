// pageprep: processes scanned pages with PagePrepKit, as a scanning operator
// would from a command line.
//
//   pageprep [OPTIONS] [-o OUTDIR] INPUT...
//
// The operations text (--ops and the short switches, in command-line order)
// is checked before any page: a word that is no flag of the library stops
// the run, a settings item that cannot be used is warned of (and stops it
// under --strict). Every page of every input (TIFF pages one at a time, read
// and written as they come) is handed over to the library (the entry
// point that takes its input, PagePrepKitTaking.h), so that no second copy
// of it is held during the call; a result whose fingerprint is its input's
// is not written unless asked (PageFingerprint.h). Results are named
// by the rule of OutputNames.h, never over an existing file unless
// --overwrite. Inputs run on -j worker processes, their lines in input
// order. Progress, warnings and errors go to stderr, one line per page; the
// per-page decisions also as JSON lines with --report. The command line,
// --help, --version, the number options and the file problems follow the
// tools' shared conventions (tools/common). Exit status: 0 every page done,
// 1 a page failed or was not written (or the output folder or the report
// cannot be written), 2 a wrong command line or an operations text that
// cannot be run.
#include <malloc.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "OperationsCheck.h"
#include "OrderedWorkers.h"
#include "OutputNames.h"
#include "pageprep/PageImages.h"
#include "PageFingerprint.h"
#include "PageReport.h"
#include "PageSource.h"
#include "ResultCodes.h"
#include "ResultFile.h"
#include "TiffStream.h"
#include "pageprep/AttributeStore.h"
#include "pageprep/ImageRecord.h"
#include "pageprep/PagePrepKit.h"
#include "pageprep/PagePrepKitTaking.h"
#include "pageprep/SettingsTable.h"
#include "tarn/tools/CommandLine.h"
#include "tarn/tools/FileProblems.h"

namespace {

using namespace pageprep_tool;

using tarn::tools::kExitDone;
using tarn::tools::kExitFailed;
using tarn::tools::kExitUsage;

constexpr int32_t kMessageBufferSize = 8192;
constexpr const char* kDefaultOutputFolder = "pageprep_out";
// More workers than any machine has cores only add processes that wait.
constexpr long kMaxJobs = 1024;

// Line kinds between a worker and the parent.
constexpr char kLog = 'L';       // a line for stderr
constexpr char kJson = 'J';      // a line for the --report file
constexpr char kCounts = 'C';    // "<pages> <failed>" of a file

const char kUsageHead[] =
    "usage: pageprep [OPTIONS] [-o OUTDIR] INPUT...\n"
    "\n"
    "Processes scanned pages with PagePrepKit and writes the results.\n"
    "\n"
    "  --ops TEXT       operations text, e.g. \"_DoBinarization_ _Do90DegreeRotation_1\";\n"
    "                   settings items: _LoadSettingsFile_<file.ini>, _LoadSettingsFile_<file.xml>,\n"
    "                   _LoadSettingsFile_<PropertyName=\"key\" Value=\"value\">\n";
const char kUsageTail[] =
    "  --back IN        back side of a two-sided sheet (one INPUT with one page)\n"
    "  -o OUTDIR        folder for the results (default: pageprep_out)\n"
    "  --name PATTERN   result names: %s the input's name, %d or %03d the page number\n"
    "                   over the run (each page a file of its own), %% a percent sign\n"
    "  --overwrite      replace results and a report that exist already (else they are kept)\n"
    "  --write-unchanged  also write results identical to their input\n"
    "  --strict         stop on a settings item that cannot be used\n"
    "  --dry-run        show the operations text and the result names, process nothing\n"
    "  -j N             worker processes (default: the number of cores)\n"
    "  --report FILE    the per-page decisions as JSON lines\n"
    "  -q, -v           only warnings and errors / also the files written\n"
    "  --version        the version\n"
    "  -h, --help       this text\n"
    "\n"
    "INPUT and IN are TIFF (all pages), PNG, JPEG or BMP files. Results keep the\n"
    "input's name and format; bitonal results and several pages are written as TIFF\n"
    "(bitonal pages CCITT G4). Inputs of one run that come to one name get -2, -3, ...\n"
    "Exit status: 0 all pages done, 1 a page failed or was not written (or the\n"
    "output folder or the report cannot be written), 2 wrong command line or operations.\n";

// The tool as the shared conventions know it; its usage holds the table of
// the short switches.
const tarn::tools::Tool& tool() {
  static const std::string usage = std::string(kUsageHead) + switch_usage() + kUsageTail;
  static const tarn::tools::Tool pageprep = {"pageprep", usage.c_str()};
  return pageprep;
}

// A message line of the tool, for lines that a worker hands on.
std::string message(const std::string& text) { return tarn::tools::MessageLine(tool(), text); }

struct Options {
  std::string operations;
  std::string back;
  std::string output_folder = kDefaultOutputFolder;
  std::string name_pattern;
  std::string report_path;
  std::vector<std::string> inputs;
  int jobs = 0;
  int verbosity = 1;
  bool overwrite = false, write_unchanged = false, strict = false, dry_run = false;
};

void add_operations(Options* options, const std::string& text) {
  if (!options->operations.empty()) options->operations += ' ';
  options->operations += text;
}

bool parse_jobs(const char* text, int* jobs) {
  long n = 0;
  if (!tarn::tools::ParseNumber(text, 1, kMaxJobs, &n)) return false;
  *jobs = static_cast<int>(n);
  return true;
}

// The options that take the next word as their value.
bool takes_value(const std::string& option) {
  return option == "--ops" || option == "--back" || option == "-o" || option == "--name" || option == "--report" ||
         option == "-j";
}

// --help and --version are answered before (StandardOptions); false with
// the problem for a wrong command line.
bool parse_options(int argc, char** argv, Options* options, std::string* error) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    const std::string expanded = switch_operations(arg);
    if (takes_value(arg) && !has_value) {
      *error = arg + " needs a value";
      return false;
    }
    if (!expanded.empty()) {
      add_operations(options, expanded);
    } else if (arg == "--ops" && has_value) {
      add_operations(options, argv[++i]);
    } else if (arg == "--back" && has_value) {
      options->back = argv[++i];
    } else if (arg == "-o" && has_value) {
      options->output_folder = argv[++i];
    } else if (arg == "--name" && has_value) {
      options->name_pattern = argv[++i];
      if (!check_name_pattern(options->name_pattern, error)) return false;
    } else if (arg == "--report" && has_value) {
      options->report_path = argv[++i];
    } else if (arg == "-j" || (arg.rfind("-j", 0) == 0 && arg.size() > 2)) {
      // "-j 4" or "-j4".
      if (!parse_jobs(arg.size() > 2 ? argv[i] + 2 : argv[++i], &options->jobs)) {
        *error = "-j needs a number of workers from 1 to " + std::to_string(kMaxJobs);
        return false;
      }
    } else if (arg == "--overwrite") {
      options->overwrite = true;
    } else if (arg == "--write-unchanged") {
      options->write_unchanged = true;
    } else if (arg == "--strict") {
      options->strict = true;
    } else if (arg == "--dry-run") {
      options->dry_run = true;
    } else if (arg == "-q") {
      options->verbosity = 0;
    } else if (arg == "-v") {
      options->verbosity = 2;
    } else if (arg == "--") {
      for (++i; i < argc; ++i) options->inputs.push_back(argv[i]);
    } else if (arg.size() > 1 && arg[0] == '-') {
      *error = "unknown option " + arg;
      return false;
    } else {
      options->inputs.push_back(arg);
    }
  }
  if (options->inputs.empty()) {
    *error = "INPUT is missing";
    return false;
  }
  if (!options->back.empty() && options->inputs.size() != 1) {
    *error = "--back takes exactly one INPUT";
    return false;
  }
  return true;
}

// What one input file becomes: the names claimed for it before any page.
struct FilePlan {
  std::string input;
  std::string back;
  std::string stem;                     // the result's stem (one file)
  std::vector<std::string> page_stems;  // a stem per page (page-numbering pattern)
  std::string back_stem;
};

std::vector<FilePlan> plan_names(const Options& options) {
  NameBook book;
  std::vector<FilePlan> plans;
  int32_t page_number = 1;
  const bool per_page = pattern_numbers_pages(options.name_pattern);
  for (const std::string& input : options.inputs) {
    FilePlan plan;
    plan.input = input;
    const std::string stem = std::filesystem::path(input).stem().string();
    if (per_page) {
      const int32_t pages = planned_pages(input);
      for (int32_t p = 0; p < pages; ++p) {
        plan.page_stems.push_back(book.claim(expand_name_pattern(options.name_pattern, stem, page_number++)));
      }
    } else {
      plan.stem = book.claim(expand_name_pattern(options.name_pattern, stem, page_number++));
    }
    if (!options.back.empty()) {
      plan.back = options.back;
      const std::string back_stem = std::filesystem::path(options.back).stem().string();
      const std::string front_stem = per_page ? plan.page_stems.front() : plan.stem;
      plan.back_stem = book.claim(back_stem == front_stem ? back_stem + "_back" : back_stem);
    }
    plans.push_back(plan);
  }
  return plans;
}

// A result of the library, freed with release_page_prep_kit_image.
struct Result {
  Result() = default;
  Result(const Result&) = delete;
  Result& operator=(const Result&) = delete;
  ~Result() { release_page_prep_kit_image(&record); }

  image_record record{};
};

// Whether the back of a two-sided sheet is still a page of its own: not
// merged onto the front and not left out as blank.
bool back_still_a_page() {
  int32_t merged = 0, blank = 0, deletion = 0, detect_only = 0;
  get_attribute_int(kBackImageBag, "Sides.Merged", kAttributeValue, &merged);
  get_attribute_int(kBackImageBag, "Nivra.Blank.Page.Is.Blank", kAttributeValue, &blank);
  get_attribute_int(kBackImageBag, "Nivra.Blank.Page.Deletion.Enable", kAttributeValue, &deletion);
  get_attribute_int(kBackImageBag, "Nivra.Blank.Page.Detect.Only", kAttributeValue, &detect_only);
  return merged != 1 && !(blank == 1 && deletion == 1 && detect_only != 1);
}

void emit_messages(const char* messages, const EmitLine& emit) {
  std::string text = messages;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    if (line.find_first_not_of(" \t\r") != std::string::npos) emit(kLog, "  " + line);
    start = end + 1;
  }
}

// Processes one input (and its back side): the job of one worker.
class FileJob {
 public:
  FileJob(const Options& options, const FilePlan& plan, size_t index, size_t count, const EmitLine& emit)
      : options_(options), plan_(plan), counter_("[" + std::to_string(index + 1) + "/" + std::to_string(count) + "] "),
        label_(counter_ + plan.input), emit_(emit) {}

  void run() {
    std::string error;
    PageSource source;
    if (!source.open(plan_.input, &error)) {
      emit_(kLog, counter_ + tarn::tools::UnreadableMessage(plan_.input, error));
      counts(1, 1);
      return;
    }
    InputPage back;
    if (!plan_.back.empty() && !read_back(&back)) return;
    if (back.record.rows != nullptr) back_fingerprint_ = fingerprint(back.record);
    const int32_t pages = source.page_count();
    several_ = pages > 1;
    if (!plan_.page_stems.empty()) {
      run_pages_apart(&source, pages, back.record.rows != nullptr ? &back.record : nullptr);
    } else {
      single_ = std::make_unique<ResultFile>(options_.output_folder, plan_.stem, plan_.input, options_.overwrite, say());
      run_pages(&source, pages, back.record.rows != nullptr ? &back.record : nullptr);
      finish_single(pages);
    }
    counts(pages, failed_);
  }

 private:
  bool read_back(InputPage* back) {
    std::string error;
    PageSource source;
    if (!source.open(plan_.back, &error) || source.next(&back->record, &error) != TiffPageReader::Next::kPage) {
      emit_(kLog, label_ + ": the back side " + tarn::tools::UnreadableMessage(plan_.back, error));
      counts(1, 1);
      return false;
    }
    if (source.page_count() != 1 || planned_pages(plan_.input) != 1) {
      // Every further page would pair with the one back.
      emit_(kLog, label_ + ": a two-sided sheet needs one front page and one back page");
      counts(1, 1);
      return false;
    }
    return true;
  }

  ResultFile::Say say() const {
    return [this](const std::string& text) { emit_(kLog, message(text)); };
  }

  void counts(int32_t pages, int32_t failed) { emit_(kCounts, std::to_string(pages) + " " + std::to_string(failed)); }

  std::string page_label(int32_t page, int32_t pages) const {
    return pages > 1 ? label_ + " page " + std::to_string(page) + "/" + std::to_string(pages) : label_;
  }

  // Calls the library on one page, handing the page over (it is empty
  // afterwards) and the back side as a copy, since every page of the input
  // pairs with it; false (line emitted) when it failed.
  bool process(image_record* page, const image_record* back, Result* front_out, Result* back_out,
               const std::string& label) {
    char messages[kMessageBufferSize] = "";
    InputPage back_copy;
    int32_t result = kPpNoMemory;
    if (back == nullptr || clone_image(*back, &back_copy.record) == kPpOk) {
      result = page_prep_kit_taking_inputs(options_.operations.c_str(), messages, kMessageBufferSize, page,
                                           &front_out->record, back != nullptr ? &back_copy.record : nullptr,
                                           &back_out->record);
    }
    // Handed over, or freed here when there was no memory for the copy.
    free_record(page);
    emit_messages(messages, emit_);
    if (result != 0) {
      emit_(kLog, label + ": failed with " + std::to_string(result) + ": " + result_meaning(result));
      json(page_number_, "\"result\":" + std::to_string(result));
      return false;
    }
    return true;
  }

  void report(const std::string& label, const std::string& written, bool with_back, bool kept = true) {
    const SideReport front = report_side(true);
    std::string text = label + ": " + (!kept ? "not written" : written.empty() ? "done" : "-> " + written);
    if (!front.text.empty()) text += " (" + front.text + ")";
    if (options_.verbosity >= 1) emit_(kLog, text);
    std::string members = std::string(kept ? "\"result\":0" : "\"result\":\"not written\"") + std::string(front.json.empty() ? "" : ",") + front.json;
    if (!written.empty()) members += ",\"output\":" + json_string(written);
    if (with_back) {
      const SideReport back = report_side(false);
      if (!back.text.empty() && options_.verbosity >= 1) emit_(kLog, label + " back: " + back.text);
      members += ",\"back\":{" + back.json + "}";
    }
    json(page_number_, members);
  }

  void json(int32_t page, const std::string& members) {
    if (options_.report_path.empty()) return;
    emit_(kJson, "{\"file\":" + json_string(plan_.input) + ",\"page\":" + std::to_string(page) + "," + members + "}");
  }

  // Reads, processes and hands over each page in turn; a page that cannot
  // be read or that the library fails is reported and counted here.
  template <typename TakeResult>
  void each_page(PageSource* source, int32_t pages, const image_record* back, TakeResult take) {
    for (int32_t p = 1; p <= pages; ++p) {
      page_number_ = p;
      const std::string label = page_label(p, pages);
      InputPage page;
      std::string error;
      const auto next = source->next(&page.record, &error);
      if (next == TiffPageReader::Next::kEnd) break;
      if (next == TiffPageReader::Next::kDamaged) {
        emit_(kLog, label + ": cannot be read: " + error);
        json(p, "\"result\":\"unreadable\",\"reason\":" + json_string(error));
        ++failed_;
        continue;
      }
      const PageFingerprint input = fingerprint(page.record);
      Result front_out, back_out;
      if (!process(&page.record, back, &front_out, &back_out, label)) {
        ++failed_;
        continue;
      }
      take(p, label, input, front_out.record, back_out.record);
    }
  }

  // The input's fingerprint, when results identical to their input are
  // left out (else none is needed).
  PageFingerprint fingerprint(const image_record& page) const {
    return options_.write_unchanged ? PageFingerprint{} : PageFingerprint::of(page);
  }

  // Whether a result is its input unchanged and is therefore not written.
  bool left_out_unchanged(const PageFingerprint& in, const image_record& out) const {
    return !options_.write_unchanged && in.matches(out);
  }

  void run_pages(PageSource* source, int32_t pages, const image_record* back) {
    each_page(source, pages, back,
              [&](int32_t, const std::string& label, const PageFingerprint& in, const image_record& out,
                  const image_record& back_out) {
                std::string written;
                const bool kept = keep_page(in, out, &written);
                if (!kept) ++failed_;
                report(label, written, back != nullptr, kept);
                if (back != nullptr && back_still_a_page()) write_back(back_out);
              });
  }

  // Adds a result to the one result file, holding back unchanged leading
  // pages until a changed one shows that the file is written at all.
  bool keep_page(const PageFingerprint& in, const image_record& out, std::string* written) {
    const bool unchanged = left_out_unchanged(in, out);
    if (unchanged && !any_written_) {
      ++held_unchanged_;
      return true;
    }
    if (!any_written_) {
      any_written_ = true;
      const int32_t held = held_unchanged_;
      held_unchanged_ = 0;
      if (held > 0 && !write_held_pages(held)) return false;
    }
    if (!single_->add(out, several_)) return false;
    *written = single_->path_for(out, several_);
    return true;
  }

  // The unchanged pages before the first changed one, read again: the
  // input page is their result.
  bool write_held_pages(int32_t held) {
    PageSource again;
    std::string error;
    if (!again.open(plan_.input, &error)) return false;
    for (int32_t p = 0; p < held;) {
      InputPage page;
      const auto next = again.next(&page.record, &error);
      if (next == TiffPageReader::Next::kEnd) break;
      if (next == TiffPageReader::Next::kDamaged) continue;
      if (!single_->add(page.record, several_)) return false;
      ++p;
    }
    return true;
  }

  void finish_single(int32_t pages) {
    const std::string path = single_->finish();
    if (!any_written_ && held_unchanged_ > 0 && options_.verbosity >= 1) {
      emit_(kLog, label_ + ": unchanged, no copy written (--write-unchanged writes one)");
    }
    if (!path.empty() && options_.verbosity >= 2) {
      emit_(kLog, label_ + ": wrote " + path + " (" + std::to_string(single_->written()) + " page(s))");
    }
    // Pages that were processed but did not reach the file (it could not be
    // finished) count as failed.
    const int32_t expected = pages - failed_ - held_unchanged_;
    if (any_written_ && single_->written() < expected) failed_ += expected - single_->written();
  }

  // Every page to a file of its own, under the stems claimed for it.
  void run_pages_apart(PageSource* source, int32_t pages, const image_record* back) {
    each_page(source, pages, back,
              [&](int32_t p, const std::string& label, const PageFingerprint& in, const image_record& out,
                  const image_record& back_out) {
                std::string written;
                if (!left_out_unchanged(in, out)) {
                  const size_t claimed = plan_.page_stems.size();
                  // A TIFF may turn out to hold more pages than its count said.
                  const std::string stem = static_cast<size_t>(p) <= claimed
                                               ? plan_.page_stems[static_cast<size_t>(p) - 1]
                                               : plan_.page_stems.back() + "-" + std::to_string(p);
                  ResultFile file(options_.output_folder, stem, plan_.input, options_.overwrite, say());
                  if (!file.add(out, false)) {
                    ++failed_;
                    report(label, written, false, false);
                    return;
                  }
                  written = file.finish();
                }
                report(label, written, back != nullptr);
                if (back != nullptr && back_still_a_page()) write_back(back_out);
              });
  }

  void write_back(const image_record& out) {
    if (left_out_unchanged(back_fingerprint_, out)) return;
    ResultFile file(options_.output_folder, plan_.back_stem, plan_.back, options_.overwrite, say());
    if (!file.add(out, false)) {
      ++failed_;
      return;
    }
    const std::string path = file.finish();
    if (options_.verbosity >= 2) emit_(kLog, label_ + ": wrote the back side " + path);
  }

  const Options& options_;
  const FilePlan& plan_;
  std::string counter_;  // "[2/40] ", the input's place in the run
  std::string label_;
  const EmitLine& emit_;
  std::unique_ptr<ResultFile> single_;
  bool several_ = false;
  bool any_written_ = false;
  int32_t held_unchanged_ = 0;
  int32_t failed_ = 0;
  int32_t page_number_ = 0;
  PageFingerprint back_fingerprint_;
};

int default_jobs() {
  const long cores = ::sysconf(_SC_NPROCESSORS_ONLN);
  return cores > 0 ? static_cast<int>(cores) : 1;
}

// What the library's list of known settings says of a key, in the settings
// files' type names.
KnownSetting known_setting(std::string_view key) {
  const pageprep::SettingInfo* info = pageprep::find_setting(key);
  if (info == nullptr) return {};
  switch (info->type) {
    case pageprep::SettingType::kInt:
    case pageprep::SettingType::kBool: return {true, "DWORD"};
    case pageprep::SettingType::kByte: return {true, "BYTE"};
    case pageprep::SettingType::kDouble: return {true, "DOUBLE"};
    case pageprep::SettingType::kText: return {true, "STRING"};
    case pageprep::SettingType::kBlock: return {true, ""};
  }
  return {true, ""};
}

// The operations text judged before any page: 2 when the run must stop.
int check_operations(const Options& options) {
  const std::vector<std::string> unknown = unknown_operations(options.operations);
  for (const std::string& word : unknown) {
    tarn::tools::Say(tool(), "unknown operation \"" + word + "\" (see --help for the flags)");
  }
  if (!unknown.empty()) return kExitUsage;
  const std::vector<std::string> warnings = check_settings(options.operations, known_setting);
  for (const std::string& warning : warnings) tarn::tools::Say(tool(), "warning: " + warning);
  return !warnings.empty() && options.strict ? kExitUsage : kExitDone;
}

void dry_run(const Options& options, const std::vector<FilePlan>& plans) {
  std::printf("operations: %s\n", options.operations.c_str());
  for (const FilePlan& plan : plans) {
    const std::string folder = std::filesystem::path(options.output_folder).string() + "/";
    std::string names;
    if (plan.page_stems.empty()) {
      names = folder + plan.stem + ".*";
    } else {
      names = folder + plan.page_stems.front() + ".*" + (plan.page_stems.size() > 1 ? " .. " + folder + plan.page_stems.back() + ".*" : "");
    }
    std::printf("%s -> %s\n", plan.input.c_str(), names.c_str());
    if (!plan.back.empty()) std::printf("%s -> %s%s.*\n", plan.back.c_str(), folder.c_str(), plan.back_stem.c_str());
  }
}

// Whether the path names one of the run's inputs (a front or a back).
bool is_an_input(const Options& options, const std::string& path) {
  std::error_code ignored;
  for (const std::string& input : options.inputs) {
    if (std::filesystem::equivalent(path, input, ignored)) return true;
  }
  return !options.back.empty() && std::filesystem::equivalent(path, options.back, ignored);
}

// The report file, opened before any page: nullptr (the problem said) when
// it cannot be written, would replace an earlier report without --overwrite,
// or is an input, which not even --overwrite replaces.
std::FILE* open_report(const Options& options) {
  if (is_an_input(options, options.report_path)) {
    tarn::tools::Say(tool(), options.report_path + " is an input and is kept (choose another --report)");
    return nullptr;
  }
  if (const std::string problem = tarn::tools::ResultFileProblem(options.report_path, options.overwrite);
      !problem.empty()) {
    tarn::tools::Say(tool(), problem);
    return nullptr;
  }
  std::FILE* report = std::fopen(options.report_path.c_str(), "w");
  if (report == nullptr) {
    tarn::tools::Say(tool(), tarn::tools::UnwritableMessage(options.report_path, std::strerror(errno)));
    return nullptr;
  }
  std::setvbuf(report, nullptr, _IOLBF, 0);
  return report;
}

}  // namespace

// Page-sized blocks (a 300-dpi A4 grey page is 10 MB, and most stages make
// one) are mapped apart from the heap from this size up, and so go back to
// the system the moment they are freed. Left to itself, malloc raises this
// bar past the size of the first page freed and serves later pages from the
// heap, where a block freed below one still in use is not given back: a
// worker then kept about one page more than it used. Smaller blocks (row
// buffers, tables) stay in the heap, where reuse costs no page faults.
constexpr int kOwnMappingBytes = 1024 * 1024;

int main(int argc, char** argv) {
  mallopt(M_MMAP_THRESHOLD, kOwnMappingBytes);
  if (const auto answered = tarn::tools::StandardOptions(tool(), argc, argv)) return *answered;
  Options options;
  std::string error;
  if (!parse_options(argc, argv, &options, &error)) return tarn::tools::UsageError(tool(), error);
  const int checked = check_operations(options);
  if (checked != kExitDone) return checked;
  const std::vector<FilePlan> plans = plan_names(options);
  if (options.dry_run) {
    dry_run(options, plans);
    return kExitDone;
  }
  if (const std::string problem = tarn::tools::MakeFolder(options.output_folder); !problem.empty()) {
    return tarn::tools::Fail(tool(), problem);
  }
  std::FILE* report = nullptr;
  if (!options.report_path.empty() && (report = open_report(options)) == nullptr) return kExitFailed;
  init_page_prep_kit(nullptr);
  size_t pages = 0, failed = 0;
  const int workers = options.jobs > 0 ? options.jobs : default_jobs();
  run_ordered(
      plans.size(), workers,
      [&](size_t job, const EmitLine& emit) { FileJob(options, plans[job], job, plans.size(), emit).run(); },
      [&](size_t job, char kind, const std::string& text) {
        if (kind == kLog) {
          std::fprintf(stderr, "%s\n", text.c_str());
        } else if (kind == kJson && report != nullptr) {
          std::fprintf(report, "%s\n", text.c_str());
        } else if (kind == kCounts) {
          unsigned long seen = 0, bad = 0;
          if (std::sscanf(text.c_str(), "%lu %lu", &seen, &bad) == 2) {
            pages += seen;
            failed += bad;
          }
        } else if (kind == kWorkerStopped) {
          tarn::tools::Say(tool(), plans[job].input + ": " + text);
          ++pages;
          ++failed;
        }
      });
  shutdown_page_prep_kit();
  if (report != nullptr) std::fclose(report);
  tarn::tools::Say(tool(), std::to_string(pages) + " page(s) in " + std::to_string(plans.size()) + " file(s): " +
                               std::to_string(pages - failed) + " done, " + std::to_string(failed) + " failed");
  return failed > 0 ? kExitFailed : kExitDone;
}
