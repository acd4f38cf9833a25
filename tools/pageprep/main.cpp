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
// is not written unless asked (PageFingerprint.h), and its line says so.
// Results are named by the rule of OutputNames.h; a run whose results are
// there already stops before any page unless --overwrite. Inputs run on -j
// worker processes, their lines in input order. Progress, warnings and
// errors go to stderr, one line per page with every decision; the same
// decisions as JSON lines with --report; a summary with the time and the
// counts (BatchTally.h) ends the run. A stop signal ends it between pages
// (StopSignal.h). The command line, --help, --version, the number options
// and the file problems follow the tools' shared conventions (tools/common).
// Exit status: 0 every page done, 1 a page failed or was not written (or the
// output folder or the report cannot be written, or results are there
// already), 2 a wrong command line or an operations text that cannot be run,
// 130 / 143 stopped by SIGINT / SIGTERM.
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BatchTally.h"
#include "DumpedFile.h"
#include "OperationsCheck.h"
#include "OrderedWorkers.h"
#include "OutputNames.h"
#include "pageprep/PageImages.h"
#include "PageFingerprint.h"
#include "PageReport.h"
#include "PageSource.h"
#include "ResultCodes.h"
#include "ResultFile.h"
#include "StopSignal.h"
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
constexpr char kCounts = 'C';    // the file's BatchTally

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
    "  --overwrite      replace results and a report that exist already (else the run stops)\n"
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
    "A run whose results are there already stops before any page (--overwrite).\n"
    "Exit status: 0 all pages done, 1 a page failed or was not written (or the\n"
    "output folder or the report cannot be written, or results are there already),\n"
    "2 wrong command line or operations, 130/143 stopped by SIGINT/SIGTERM.\n";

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
  bool health = false;                          // the health analysis is asked for
  std::vector<std::string> settings_warnings;  // said before the run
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

// How a side's result ended.
enum class Outcome { kWritten, kUnchanged, kKept, kNotWritten, kMerged, kLeftOutBlank };

std::string outcome_words(Outcome outcome, const std::string& path) {
  switch (outcome) {
    case Outcome::kWritten: return "-> " + path;
    case Outcome::kUnchanged: return "unchanged, not written";
    case Outcome::kKept: return "not written, " + path + " is kept";
    case Outcome::kNotWritten: return "not written";
    case Outcome::kMerged: return "merged onto the front";
    case Outcome::kLeftOutBlank: return "left out as blank";
  }
  return "";
}

// The outcome as members of a page's JSON object.
std::string outcome_json(Outcome outcome, const std::string& path) {
  switch (outcome) {
    case Outcome::kWritten: return "\"result\":0,\"output\":" + json_string(path);
    case Outcome::kUnchanged: return "\"result\":0,\"unchanged\":true";
    case Outcome::kKept: return "\"result\":\"kept\",\"existing\":" + json_string(path);
    case Outcome::kNotWritten: return "\"result\":\"not written\"";
    case Outcome::kMerged: return "\"result\":0,\"merged\":true";
    case Outcome::kLeftOutBlank: return "\"result\":0,\"left_out\":\"blank\"";
  }
  return "";
}

// Whether the back of a two-sided sheet is still a page of its own: not
// merged onto the front and not left out as blank (kWritten), else why not.
Outcome back_as_page() {
  int32_t merged = 0, blank = 0, deletion = 0, detect_only = 0;
  get_attribute_int(kBackImageBag, "Sides.Merged", kAttributeValue, &merged);
  get_attribute_int(kBackImageBag, "Nivra.Blank.Page.Is.Blank", kAttributeValue, &blank);
  get_attribute_int(kBackImageBag, "Nivra.Blank.Page.Deletion.Enable", kAttributeValue, &deletion);
  get_attribute_int(kBackImageBag, "Nivra.Blank.Page.Detect.Only", kAttributeValue, &detect_only);
  if (merged == 1) return Outcome::kMerged;
  return blank == 1 && deletion == 1 && detect_only != 1 ? Outcome::kLeftOutBlank : Outcome::kWritten;
}

// Whether a message line of the library says again what the tool said
// already: a settings item it warned of before the run, or the health
// scores, which the page's line carries.
bool said_already(const std::string& line, const Options& options) {
  if (options.health && (line.find("HT found") != std::string::npos || line.find("HT not found") != std::string::npos)) {
    return true;
  }
  static const std::string kFileWarning = "Warning: Problem loading settings file ";
  static const std::string kItemWarning = "Warning: Problem loading setting: ";
  std::string item;
  if (const size_t at = line.find(kFileWarning); at != std::string::npos) {
    item = line.substr(at + kFileWarning.size());
  } else if (const size_t at_item = line.find(kItemWarning); at_item != std::string::npos) {
    // The key of "<PropertyName="key" Value="...">".
    item = line.substr(at_item + kItemWarning.size());
    const size_t open = item.find('"'), close = open == std::string::npos ? open : item.find('"', open + 1);
    item = close == std::string::npos ? item : item.substr(open + 1, close - open - 1);
  } else {
    return false;
  }
  for (const std::string& warning : options.settings_warnings) {
    if (!item.empty() && warning.find(item) != std::string::npos) return true;
  }
  return false;
}

void emit_messages(const char* messages, const std::string& label, const Options& options, const EmitLine& emit) {
  std::string text = messages;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    if (line.find_first_not_of(" \t\r") != std::string::npos && !said_already(line, options))
      emit(kLog, label + ": " + line.substr(line.find_first_not_of(" \t")));
    start = end + 1;
  }
}

// A page's line and JSON object, made when the library returned (the
// decisions are read from the store then) and given out once the outcome of
// its result is known.
struct PageLine {
  std::string label;
  int32_t page = 0;
  SideReport front;
  bool two_sided = false;
  SideReport back;
  Outcome back_outcome = Outcome::kWritten;
  std::string back_path;
};

// Adds the dump file, when the side was dumped, to the side's decisions.
void add_dump(bool front, const image_record& input, int32_t* sheet, SideReport* side) {
  const std::string path = dumped_file(front, input, sheet);
  if (path.empty()) return;
  side->text += (side->text.empty() ? "" : ", ") + std::string("input dumped to ") + path;
  side->json += (side->json.empty() ? "" : ",") + std::string("\"dump\":") + json_string(path);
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
      fail_file();
      return;
    }
    InputPage back;
    if (!plan_.back.empty() && !read_back(&back)) return;
    if (back.record.rows != nullptr) back_fingerprint_ = fingerprint(back.record);
    const int32_t pages = source.page_count();
    several_ = pages > 1;
    const image_record* back_page = back.record.rows != nullptr ? &back.record : nullptr;
    if (!plan_.page_stems.empty()) {
      run_pages_apart(&source, pages, back_page);
    } else {
      single_ = std::make_unique<ResultFile>(options_.output_folder, plan_.stem, plan_.input, options_.overwrite, say());
      run_pages(&source, pages, back_page);
      finish_single();
    }
    emit_(kCounts, tally_.encode());
  }

 private:
  void fail_file() {
    tally_.pages = tally_.failed = 1;
    emit_(kCounts, tally_.encode());
  }

  bool read_back(InputPage* back) {
    std::string error;
    PageSource source;
    if (!source.open(plan_.back, &error) || source.next(&back->record, &error) != TiffPageReader::Next::kPage) {
      emit_(kLog, label_ + ": the back side " + tarn::tools::UnreadableMessage(plan_.back, error));
      fail_file();
      return false;
    }
    if (source.page_count() != 1 || planned_pages(plan_.input) != 1) {
      // Every further page would pair with the one back.
      emit_(kLog, label_ + ": a two-sided sheet needs one front page and one back page");
      fail_file();
      return false;
    }
    return true;
  }

  ResultFile::Say say() const {
    return [this](const std::string& text) { emit_(kLog, message(text)); };
  }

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
    emit_messages(messages, label, options_, emit_);
    if (result != 0) {
      emit_(kLog, label + ": failed with " + std::to_string(result) + ": " + result_meaning(result));
      json(page_number_, "\"result\":" + std::to_string(result));
      return false;
    }
    return true;
  }

  // The decisions of the call just made, and the back side's result
  // written (a two-sided sheet has one page, so no line waits before it).
  PageLine page_line(const std::string& label, const image_record& front_in, const image_record* back_in,
                     const image_record& back_out) {
    PageLine line;
    line.label = label;
    line.page = page_number_;
    line.front = report_side(true, options_.health);
    int32_t sheet = -1;
    add_dump(true, front_in, &sheet, &line.front);
    if (back_in == nullptr) return line;
    line.two_sided = true;
    line.back = report_side(false, options_.health);
    add_dump(false, *back_in, &sheet, &line.back);
    line.back_outcome = back_as_page();
    if (line.back_outcome == Outcome::kWritten) line.back_outcome = write_back(back_out, &line.back_path);
    return line;
  }

  // Gives out a page's line and JSON object with the outcome of its result,
  // and counts it.
  void give_out(const PageLine& line, Outcome outcome, const std::string& path) {
    count(line, outcome);
    const bool problem = outcome == Outcome::kKept || outcome == Outcome::kNotWritten;
    if (options_.verbosity >= 1 || problem) {
      emit_(kLog, line.label + ": " + outcome_words(outcome, path) + (line.front.text.empty() ? "" : " (" + line.front.text + ")"));
    }
    std::string members = outcome_json(outcome, path) + (line.front.json.empty() ? "" : ",") + line.front.json;
    if (line.two_sided) {
      const bool back_problem = line.back_outcome == Outcome::kKept || line.back_outcome == Outcome::kNotWritten;
      if (options_.verbosity >= 1 || back_problem) {
        emit_(kLog, line.label + " back: " + outcome_words(line.back_outcome, line.back_path) +
                        (line.back.text.empty() ? "" : " (" + line.back.text + ")"));
      }
      members += ",\"back\":{" + outcome_json(line.back_outcome, line.back_path) +
                 (line.back.json.empty() ? "" : ",") + line.back.json + "}";
    }
    json(line.page, members);
  }

  void count(const PageLine& line, Outcome outcome) {
    ++tally_.pages;
    if (outcome == Outcome::kWritten) ++tally_.written;
    if (outcome == Outcome::kUnchanged) ++tally_.unchanged;
    if (outcome == Outcome::kKept) ++tally_.kept;
    if (outcome == Outcome::kNotWritten) ++tally_.failed;
    // A back side that cannot be written fails its sheet.
    if (line.two_sided && line.back_outcome == Outcome::kNotWritten && outcome != Outcome::kNotWritten) {
      ++tally_.failed;
    }
    for (const SideReport* side : {&line.front, &line.back}) {
      if (side == &line.back && !line.two_sided) continue;
      tally_.turned += side->turned ? 1 : 0;
      tally_.blank += side->blank ? 1 : 0;
      tally_.colour += side->colour ? 1 : 0;
    }
  }

  void json(int32_t page, const std::string& members) {
    if (options_.report_path.empty()) return;
    emit_(kJson, "{\"file\":" + json_string(plan_.input) + ",\"page\":" + std::to_string(page) + "," + members + "}");
  }

  // Reads, processes and hands over each page in turn; a page that cannot
  // be read or that the library fails is reported and counted here. A stop
  // signal ends the walk before the next page.
  template <typename TakeResult>
  void each_page(PageSource* source, int32_t pages, const image_record* back, TakeResult take) {
    const int32_t to_read = pages + (source->ends_early() ? 1 : 0);
    for (int32_t p = 1; p <= to_read; ++p) {
      if (stop_signal() != 0) {
        cut_short_ = true;
        break;
      }
      page_number_ = p;
      const std::string label = page_label(p, pages);
      InputPage page;
      std::string error;
      const auto next = source->next(&page.record, &error);
      if (next == TiffPageReader::Next::kEnd) break;
      if (next == TiffPageReader::Next::kDamaged) {
        emit_(kLog, counter_ + tarn::tools::UnreadablePageMessage(plan_.input, p, error));
        json(p, "\"result\":\"unreadable\",\"reason\":" + json_string(error));
        ++tally_.pages;
        ++tally_.failed;
        continue;
      }
      const PageFingerprint input = fingerprint(page.record);
      image_record header = page.record;
      header.rows = nullptr;
      Result front_out, back_out;
      if (!process(&page.record, back, &front_out, &back_out, label)) {
        ++tally_.pages;
        ++tally_.failed;
        continue;
      }
      take(page_line(label, header, back, back_out.record), input, front_out.record);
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
    each_page(source, pages, back, [&](const PageLine& line, const PageFingerprint& in, const image_record& out) {
      const bool unchanged = left_out_unchanged(in, out);
      if (unchanged && !any_written_) {
        // Held until a changed page shows that the file is written at all.
        held_.push_back(line);
        return;
      }
      if (!any_written_) {
        any_written_ = true;
        const bool held_written = write_held_pages(static_cast<int32_t>(held_.size()));
        for (const PageLine& held : held_) give_out(held, single_outcome(held_written), single_->path());
        held_.clear();
      }
      give_out(line, single_outcome(single_->add(out, several_)), single_->path());
    });
  }

  // The outcome of a page added to the one result file.
  Outcome single_outcome(bool added) const {
    return added ? Outcome::kWritten : single_->kept() ? Outcome::kKept : Outcome::kNotWritten;
  }

  // The unchanged pages before the first changed one, read again: the
  // input page is their result.
  bool write_held_pages(int32_t held) {
    if (held == 0) return true;
    PageSource again;
    std::string error;
    if (!again.open(plan_.input, &error)) return false;
    for (int32_t p = 0; p < held;) {
      InputPage page;
      const auto next = again.next(&page.record, &error);
      if (next == TiffPageReader::Next::kEnd) return false;
      if (next == TiffPageReader::Next::kDamaged) continue;
      if (!single_->add(page.record, several_)) return false;
      ++p;
    }
    return true;
  }

  void finish_single() {
    for (const PageLine& held : held_) give_out(held, Outcome::kUnchanged, "");
    held_.clear();
    if (cut_short_ && !single_->path().empty()) {
      // A file of only the pages before the stop would pass for the whole
      // input's result: it is removed unfinished.
      const int32_t pages_in = count_added();
      const std::string path = single_->path();
      single_.reset();
      tally_.written -= pages_in;
      tally_.stopped += pages_in;
      emit_(kLog, label_ + ": stopped before its last page; " + path + " not written (" + std::to_string(pages_in) +
                      " page(s) done)");
      json(page_number_, "\"result\":\"stopped\",\"not_written\":" + json_string(path));
      return;
    }
    const int32_t expected = count_added();
    const std::string path = single_->finish();
    if (!path.empty() && options_.verbosity >= 2) {
      emit_(kLog, label_ + ": wrote " + path + " (" + std::to_string(single_->written()) + " page(s))");
    }
    // Pages that were processed but did not reach the file (it could not be
    // finished) count as failed.
    if (single_->written() < expected) {
      tally_.written -= expected - single_->written();
      tally_.failed += expected - single_->written();
    }
  }

  // The pages counted as written into the one result file so far.
  int32_t count_added() const { return static_cast<int32_t>(tally_.written); }

  // Every page to a file of its own, under the stems claimed for it.
  void run_pages_apart(PageSource* source, int32_t pages, const image_record* back) {
    each_page(source, pages, back, [&](const PageLine& line, const PageFingerprint& in, const image_record& out) {
      if (left_out_unchanged(in, out)) {
        give_out(line, Outcome::kUnchanged, "");
        return;
      }
      const size_t claimed = plan_.page_stems.size();
      const size_t p = static_cast<size_t>(line.page);
      // A TIFF may turn out to hold more pages than its count said.
      const std::string stem = p <= claimed ? plan_.page_stems[p - 1] : plan_.page_stems.back() + "-" + std::to_string(p);
      ResultFile file(options_.output_folder, stem, plan_.input, options_.overwrite, say());
      if (!file.add(out, false)) {
        give_out(line, file.kept() ? Outcome::kKept : Outcome::kNotWritten, file.path());
        return;
      }
      const std::string written = file.finish();
      give_out(line, written.empty() ? Outcome::kNotWritten : Outcome::kWritten, written);
    });
  }

  Outcome write_back(const image_record& out, std::string* path) {
    if (left_out_unchanged(back_fingerprint_, out)) return Outcome::kUnchanged;
    ResultFile file(options_.output_folder, plan_.back_stem, plan_.back, options_.overwrite, say());
    if (!file.add(out, false)) {
      *path = file.path();
      return file.kept() ? Outcome::kKept : Outcome::kNotWritten;
    }
    *path = file.finish();
    return path->empty() ? Outcome::kNotWritten : Outcome::kWritten;
  }

  const Options& options_;
  const FilePlan& plan_;
  std::string counter_;  // "[2/40] ", the input's place in the run
  std::string label_;
  const EmitLine& emit_;
  std::unique_ptr<ResultFile> single_;
  std::vector<PageLine> held_;  // unchanged leading pages of the one result file
  bool several_ = false;
  bool any_written_ = false;
  bool cut_short_ = false;  // a stop signal ended the walk before the last page
  int32_t page_number_ = 0;
  BatchTally tally_;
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
// The warnings said are kept, so that the library's own words for the same
// item are not said again.
int check_operations(Options* options_in) {
  Options& options = *options_in;
  const std::vector<std::string> unknown = unknown_operations(options.operations);
  for (const std::string& word : unknown) {
    tarn::tools::Say(tool(), "unknown operation \"" + word + "\" (see --help for the flags)");
  }
  if (!unknown.empty()) return kExitUsage;
  const std::vector<std::string> warnings = check_settings(options.operations, known_setting);
  for (const std::string& warning : warnings) tarn::tools::Say(tool(), "warning: " + warning);
  options.settings_warnings = warnings;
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

// The names a result of the stem may take: the library decides whether a
// page comes back bitonal (a TIFF then) only as it processes it, so both
// names are looked at.
std::vector<std::string> possible_results(const Options& options, const std::string& stem, const std::string& input,
                                          bool several) {
  std::vector<std::string> paths;
  for (const bool bitonal : {false, true}) {
    const std::string path =
        (std::filesystem::path(options.output_folder) / (stem + result_extension(input, bitonal, several))).string();
    if (paths.empty() || paths.front() != path) paths.push_back(path);
  }
  return paths;
}

// The results of the run that are there already, looked for before any page
// is processed: each is said, and the run stops unless --overwrite. An input
// that is every name its result may take is said too (not even --overwrite
// replaces it); one that is only one of the names is left to the write,
// which refuses it should the page come to that name.
bool results_in_the_way(const Options& options, const std::vector<FilePlan>& plans) {
  size_t found = 0;
  const auto look = [&](const std::string& stem, const std::string& input, bool several) {
    const std::vector<std::string> paths = possible_results(options, stem, input, several);
    bool all_inputs = true;
    for (const std::string& path : paths) all_inputs = all_inputs && is_an_input(options, path);
    for (const std::string& path : paths) {
      if (all_inputs) {
        tarn::tools::Say(tool(), path + " is the input itself and is kept (choose another -o or --name)");
        ++found;
        return;
      }
      if (is_an_input(options, path)) continue;
      if (const std::string existing = tarn::tools::ExistingResult(path, options.overwrite); !existing.empty()) {
        tarn::tools::Say(tool(), existing);
        ++found;
      }
    }
  };
  for (const FilePlan& plan : plans) {
    if (plan.page_stems.empty()) look(plan.stem, plan.input, planned_pages(plan.input) > 1);
    for (const std::string& stem : plan.page_stems) look(stem, plan.input, false);
    if (!plan.back.empty()) look(plan.back_stem, plan.back, false);
  }
  if (found == 0) return false;
  tarn::tools::Say(tool(), std::to_string(found) + " result(s) of this run are there already: no page processed" +
                               (options.overwrite ? "" : " (--overwrite replaces them)"));
  return true;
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
  options.health = options.operations.find("_DoHealthAnalysis_") != std::string::npos;
  const int checked = check_operations(&options);
  if (checked != kExitDone) return checked;
  const std::vector<FilePlan> plans = plan_names(options);
  if (options.dry_run) {
    dry_run(options, plans);
    return kExitDone;
  }
  if (const std::string problem = tarn::tools::MakeFolder(options.output_folder); !problem.empty()) {
    return tarn::tools::Fail(tool(), problem);
  }
  if (results_in_the_way(options, plans)) return kExitFailed;
  // From here on a stop signal ends the run as a batch's end, the report
  // file (once opened) holding the lines of the pages done.
  catch_stop_signals();
  std::FILE* report = nullptr;
  if (!options.report_path.empty() && (report = open_report(options)) == nullptr) return kExitFailed;
  const auto start = std::chrono::steady_clock::now();
  init_page_prep_kit(nullptr);
  BatchTally tally;
  int64_t files_done = 0;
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
          BatchTally file;
          if (BatchTally::decode(text, &file)) tally.add(file);
          // A file a stop signal ended before its first page was not begun.
          if (file.pages > 0) ++files_done;
        } else if (kind == kWorkerStopped) {
          tarn::tools::Say(tool(), plans[job].input + ": " + text);
          ++tally.pages;
          ++tally.failed;
          ++files_done;
        }
      });
  shutdown_page_prep_kit();
  if (report != nullptr) std::fclose(report);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const int stopped_by = stop_signal();
  tarn::tools::Say(tool(), summary_text(tally, files_done, static_cast<int64_t>(plans.size()), seconds, stopped_by));
  if (stopped_by != 0) return stopped_status(stopped_by);
  return tally.failed > 0 || tally.kept > 0 ? kExitFailed : kExitDone;
}
