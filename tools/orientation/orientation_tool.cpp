// orientation_tool: the orientation stage's own code over page files, for
// the model training and the accuracy runs (pageprep/orientation/training/).
//
//   orientation_tool patches --dpi N [--invert] IN.pbm OUT.bin
//       For each of the four quarter turns k the page is turned so that the
//       rotation module's k quarter turns make it upright again; its
//       components (white ones with --invert) that pass the stage's filters
//       are rendered as the stage renders them. Each record: label k, the
//       complex flag, the 24 x 24 field (578 bytes).
//   orientation_tool detect --dpi N [--models DIR] [--user FILE] [--only SLOT] IN.pbm...
//       Decides each page with the stage's default settings (with --models
//       the seven blobs of DIR replace the built-in ones; --user enables
//       FILE as User1; --only SLOT enables one script slot alone) and
//       prints "file orientation confidence slot v0 v1 v2 v3" on stdout; a
//       page that cannot be read or decided gets no line there, its reason
//       goes to stderr (and the exit status is 1); several pages end with a
//       summary line on stderr.
//   orientation_tool scores --only SLOT IN.bin OUT.bin
//       The built-in model SLOT's scores of every record of a patches file
//       as the stage computes them: four doubles per record.
//
// PBM files are P4 (a set bit is ink); pages are held as the library holds
// them (a set bit white). An existing OUT.bin is kept (the run stops before
// its work and says so) unless --overwrite is given. The command line
// follows the tools' conventions (tools/common); exit status 0 done, 1 a
// file failed, 2 wrong command line.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "PbmPage.h"
#include "tarn/tools/CommandLine.h"
#include "tarn/tools/FileProblems.h"
#include "pageprep/Components.h"
#include "pageprep/ImageRecord.h"
#include "pageprep/OrientationModels.h"
#include "pageprep/QuarterTurn.h"
#include "pageprep/RunLists.h"
#include "pageprep/SideOrientation.h"
#include "pageprep/TextComponents.h"

namespace {

using orientation_tool::read_pbm;

const tarn::tools::Tool kTool = {
    "orientation_tool",
    "usage: orientation_tool patches [--dpi N] [--invert] [--overwrite] IN.pbm OUT.bin\n"
    "       orientation_tool detect [--dpi N] [--models DIR] [--user FILE] [--only SLOT] IN.pbm...\n"
    "       orientation_tool scores --only SLOT [--overwrite] IN.bin OUT.bin\n"
    "\n"
    "The orientation stage's own code over binary PBM (P4) pages, for the model\n"
    "training and accuracy runs. patches writes the stage's rendered components of\n"
    "the page in each quarter turn; detect prints per page \"file orientation\n"
    "confidence slot v0 v1 v2 v3\"; scores writes one built-in model's scores of\n"
    "every record of a patches file. An existing OUT.bin is kept unless\n"
    "--overwrite is given.\n"
    "\n"
    "  --dpi N      the pages' resolution (default 300)\n"
    "  --overwrite  patches, scores: replace OUT.bin when it is there\n"
    "  --invert     patches: the white components\n"
    "  --models DIR detect: the seven .blob files of DIR replace the built-in models\n"
    "  --user FILE  detect: enable FILE as the first user model\n"
    "  --only SLOT  detect: enable one model slot alone (1-16); scores: the built-in slot (1-6)\n"
    "  -h, --help   this text\n"
    "  --version    the version\n"
    "\n"
    "Exit status: 0 done, 1 a file failed, 2 wrong command line.\n"};

// The resolutions a page may claim: the stage scales its filters by it, and
// no scan is finer than this.
constexpr long kMaxDpi = 4800;
// The built-in script models occupy slots 1 to 6.
constexpr long kLastBuiltinSlot = 6;

int cannot_read(const std::string& path) {
  return tarn::tools::Fail(kTool, tarn::tools::UnreadableMessage(path, "not a binary PBM (P4) page"));
}

// Checked before the work, so that a run fails at its start instead of
// after it.
bool ready(const std::string& in_path, const std::string& out_path, bool overwrite) {
  std::string problem = tarn::tools::WhyUnreadable(in_path).empty() ? "" : tarn::tools::UnreadableMessage(in_path, "");
  if (problem.empty() && in_path == out_path) problem = tarn::tools::InputAsResult(out_path, "OUT.bin");
  if (problem.empty()) problem = tarn::tools::ResultFileProblem(out_path, overwrite);
  if (!problem.empty()) tarn::tools::Say(kTool, problem);
  return problem.empty();
}

int patches(int32_t dpi, bool invert, const std::string& in_path, const std::string& out_path, bool overwrite) {
  if (!ready(in_path, out_path, overwrite)) return 1;
  image_record page;
  if (!read_pbm(in_path, dpi, &page)) return cannot_read(in_path);
  const orientation_settings settings = default_orientation_settings();
  std::ofstream out(out_path, std::ios::binary);
  for (int32_t k = 0; k < 4; ++k) {
    image_record turned;
    init_image_record(&turned);
    if (rotate_image_quarter_turns(page, &turned, (4 - k) % 4) < 0)
      return tarn::tools::Fail(kTool, in_path + ": the page cannot be turned (out of memory)");
    image_record scratch;
    init_image_record(&scratch);
    create_image_like(turned, &scratch, 1, 0xFF);
    orientation_buffers buffers;
    if (allocate_orientation_buffers(turned, &buffers) < 0)
      return tarn::tools::Fail(kTool, in_path + ": no memory for the stage's buffers");
    run_lists runs;
    init_run_lists(&runs);
    build_run_lists(turned, &runs);
    const run_list_half& part = invert ? runs.white : runs.black;
    component_list_half list{};
    label_components(turned, INT32_MAX, 1, part.count, part.runs, part.row_index, 1, &list);
    for (int32_t i = 0; i < list.count; ++i) {
      const component_record& c = list.records[i];
      int32_t complex = 0;
      if (component_passes_filters(settings, turned, c, buffers, &complex) != 1) continue;
      clear_component_bits(c, &scratch, 0, 0);
      uint8_t record[2 + kFieldSize * kFieldSize];
      record[0] = static_cast<uint8_t>(k);
      record[1] = static_cast<uint8_t>(complex);
      render_component_patch(scratch, c.min_x, c.min_y, c.max_x, c.max_y, record + 2);
      whiten_byte_box(&scratch, c.min_x, c.min_y, c.max_x, c.max_y);
      out.write(reinterpret_cast<const char*>(record), sizeof record);
    }
    component_list all{};
    all.black = list;
    free_component_list(&all);
    free_run_lists(&runs);
    free_orientation_buffers(&buffers);
    free_image_record(&scratch);
    free_image_record(&turned);
  }
  free_image_record(&page);
  if (!out.flush()) return tarn::tools::Fail(kTool, tarn::tools::UnwritableMessage(out_path, "the write failed"));
  return 0;
}

const char* kBlobNames[kBuiltinModelCount] = {"features", "latin", "chinese_japanese", "korean",
                                              "cyrillic", "greek", "arabic"};

bool replace_models(const std::string& folder) {
  for (int32_t s = 0; s < kBuiltinModelCount; ++s) {
    std::ifstream in(folder + "/" + kBlobNames[s] + ".blob", std::ios::binary);
    const std::vector<uint8_t> blob((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (replace_builtin_model(s, blob.data(), blob.size()) != 0) {
      const std::string path = folder + "/" + kBlobNames[s] + ".blob";
      tarn::tools::Say(kTool, tarn::tools::UnreadableMessage(path, "not a model the stage can load"));
      return false;
    }
  }
  return true;
}

// Scores of every patch record of a patches file by one slot, as the stage
// computes them (two averaged evaluations): four doubles per record.
int scores(int32_t slot, const std::string& in_path, const std::string& out_path, bool overwrite) {
  if (!ready(in_path, out_path, overwrite)) return 1;
  if (load_builtin_models() != 0) return tarn::tools::Fail(kTool, "the built-in models cannot be loaded");
  std::ifstream in(in_path, std::ios::binary);
  if (!in) return tarn::tools::Fail(kTool, tarn::tools::UnreadableMessage(in_path, "it cannot be opened"));
  std::ofstream out(out_path, std::ios::binary);
  image_record page;
  init_image_record(&page);
  alloc_image(&page, 1, 1, 8, 8, 200, 200, 0, 1);
  orientation_buffers buffers;
  if (allocate_orientation_buffers(page, &buffers) != 0) return 1;
  orientation_settings settings = default_orientation_settings();
  settings.enabled_models = 1u << (slot - 1);
  uint8_t record[2 + kFieldSize * kFieldSize];
  while (in.read(reinterpret_cast<char*>(record), sizeof record)) {
    double table[kVoteRows][4];
    score_component_patch(record + 2, settings, 0, table, buffers);
    out.write(reinterpret_cast<const char*>(table[slot]), sizeof table[slot]);
  }
  free_orientation_buffers(&buffers);
  free_image_record(&page);
  if (!out.flush()) return tarn::tools::Fail(kTool, tarn::tools::UnwritableMessage(out_path, "the write failed"));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (const auto answered = tarn::tools::StandardOptions(kTool, argc, argv)) return *answered;
  if (argc < 2) return tarn::tools::UsageError(kTool, "a command is missing");
  const std::string command = argv[1];
  if (command.size() > 1 && command[0] == '-') return tarn::tools::UsageError(kTool, "unknown option " + command);
  if (command != "patches" && command != "detect" && command != "scores")
    return tarn::tools::UsageError(kTool, "unknown command " + command);
  long dpi = 300;
  bool invert = false;
  bool overwrite = false;
  long only = 0;
  std::string models, user;
  std::vector<std::string> files;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool valued = arg == "--dpi" || arg == "--models" || arg == "--user" || arg == "--only";
    if (valued && i + 1 >= argc) return tarn::tools::UsageError(kTool, arg + " needs a value");
    if (arg == "--dpi") {
      if (!tarn::tools::ParseNumber(argv[++i], 1, kMaxDpi, &dpi))
        return tarn::tools::UsageError(kTool, "--dpi needs a resolution from 1 to " + std::to_string(kMaxDpi));
    } else if (arg == "--only") {
      const long last = command == "scores" ? kLastBuiltinSlot : kOrientationSlotCount - 1;
      if (!tarn::tools::ParseNumber(argv[++i], 1, last, &only))
        return tarn::tools::UsageError(kTool, "--only needs a slot from 1 to " + std::to_string(last));
    } else if (arg == "--invert" && command == "patches") {
      invert = true;
    } else if (arg == "--overwrite" && command != "detect") {
      overwrite = true;
    } else if ((arg == "--models" || arg == "--user") && command == "detect") {
      (arg == "--models" ? models : user) = argv[++i];
    } else if (arg.size() > 1 && arg[0] == '-') {
      return tarn::tools::UsageError(kTool, "unknown option " + arg + " for " + command);
    } else {
      files.push_back(arg);
    }
  }
  if (command == "patches") {
    if (files.size() != 2) return tarn::tools::UsageError(kTool, "patches needs IN.pbm OUT.bin");
    if (only != 0) return tarn::tools::UsageError(kTool, "--only is for detect and scores");
    return patches(static_cast<int32_t>(dpi), invert, files[0], files[1], overwrite);
  }
  if (command == "scores") {
    if (files.size() != 2 || only == 0) return tarn::tools::UsageError(kTool, "scores needs --only SLOT IN.bin OUT.bin");
    return scores(static_cast<int32_t>(only), files[0], files[1], overwrite);
  }
  if (files.empty()) return tarn::tools::UsageError(kTool, "detect needs IN.pbm...");
  if (load_builtin_models() != 0) return tarn::tools::Fail(kTool, "the built-in models cannot be loaded");
  if (!models.empty() && !replace_models(models)) return 1;
  orientation_settings settings = default_orientation_settings();
  if (only > 0) settings.enabled_models = 1u << (only - 1);
  if (!user.empty()) {
    settings.enabled_models |= 1u << (kFirstUserSlot - 1);
    std::snprintf(settings.user_model_file[0], kModelFileNameSize, "%s", user.c_str());
  }
  // The load applies the averaging adjustment of the thresholds.
  for (int32_t s = 1; s < kOrientationSlotCount; ++s)
    if (settings.enabled_models >> (s - 1) & 1u) settings.Confidence_Thr[s] += 3 - 3 * settings.Num_Act_To_Avg;
  int status = 0;
  size_t failed = 0;
  for (const std::string& file : files) {
    image_record page;
    if (!read_pbm(file, static_cast<int32_t>(dpi), &page)) {
      status = cannot_read(file);
      ++failed;
      continue;
    }
    orientation_result result{};
    int32_t votes[4] = {};
    side_work_record work{};
    const int32_t r = detect_orientation(page, settings, &result, votes, &work);
    if (r < 0) {
      status = tarn::tools::Fail(kTool, file + ": the orientation stage failed with result " + std::to_string(r));
      ++failed;
    } else {
      std::printf("%s %d %d %d %d %d %d %d\n", file.c_str(), result.orientation, result.confidence, work.slot,
                  votes[0], votes[1], votes[2], votes[3]);
    }
    free_image_record(&page);
  }
  if (files.size() > 1)
    tarn::tools::Say(kTool, std::to_string(files.size()) + " page(s): " + std::to_string(files.size() - failed) +
                                " decided, " + std::to_string(failed) + " failed");
  return status;
}
