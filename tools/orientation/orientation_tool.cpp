// orientation_tool: the orientation stage's own code over page files, for
// the model training and the accuracy runs (pageprep/orientation/training/).
//
//   orientation_tool patches --dpi N [--invert] IN.pbm OUT.bin
//       For each of the four quarter turns k the page is turned so that the
//       rotation module's k quarter turns make it upright again; its
//       components (white ones with --invert) that pass the stage's filters
//       are rendered as the stage renders them. Each record: label k, the
//       complex flag, the 24 x 24 field (578 bytes).
//   orientation_tool detect --dpi N [--models DIR] [--user FILE] [--ops TEXT] IN.pbm...
//       Decides each page with the stage's default settings (with --models
//       the seven blobs of DIR replace the built-in ones; --user enables
//       FILE as User1; --only SLOT enables one script slot alone) and
//       prints "file orientation confidence slot v0 v1 v2 v3".
//   orientation_tool scores --only SLOT IN.bin OUT.bin
//       The built-in model SLOT's scores of every record of a patches file
//       as the stage computes them: four doubles per record.
//
// PBM files are P4 (a set bit is ink); pages are held as the library holds
// them (a set bit white).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "PbmPage.h"
#include "pageprep/Components.h"
#include "pageprep/ImageRecord.h"
#include "pageprep/OrientationModels.h"
#include "pageprep/QuarterTurn.h"
#include "pageprep/RunLists.h"
#include "pageprep/SideOrientation.h"
#include "pageprep/TextComponents.h"

namespace {

using orientation_tool::read_pbm;

int patches(int32_t dpi, bool invert, const std::string& in_path, const std::string& out_path) {
  image_record page;
  if (!read_pbm(in_path, dpi, &page)) {
    std::fprintf(stderr, "cannot read %s\n", in_path.c_str());
    return 1;
  }
  const orientation_settings settings = default_orientation_settings();
  std::ofstream out(out_path, std::ios::binary);
  for (int32_t k = 0; k < 4; ++k) {
    image_record turned;
    init_image_record(&turned);
    if (rotate_image_quarter_turns(page, &turned, (4 - k) % 4) < 0) return 1;
    image_record scratch;
    init_image_record(&scratch);
    create_image_like(turned, &scratch, 1, 0xFF);
    orientation_buffers buffers;
    if (allocate_orientation_buffers(turned, &buffers) < 0) return 1;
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
  return out ? 0 : 1;
}

const char* kBlobNames[kBuiltinModelCount] = {"features", "latin", "chinese_japanese", "korean",
                                              "cyrillic", "greek", "arabic"};

bool replace_models(const std::string& folder) {
  for (int32_t s = 0; s < kBuiltinModelCount; ++s) {
    std::ifstream in(folder + "/" + kBlobNames[s] + ".blob", std::ios::binary);
    const std::vector<uint8_t> blob((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (replace_builtin_model(s, blob.data(), blob.size()) != 0) {
      std::fprintf(stderr, "cannot load %s/%s.blob\n", folder.c_str(), kBlobNames[s]);
      return false;
    }
  }
  return true;
}

// Scores of every patch record of a patches file by one slot, as the stage
// computes them (two averaged evaluations): four doubles per record.
int scores(int32_t slot, const std::string& in_path, const std::string& out_path) {
  if (load_builtin_models() != 0) return 1;
  std::ifstream in(in_path, std::ios::binary);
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
  return out ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: orientation_tool patches|detect ...\n");
    return 2;
  }
  const std::string command = argv[1];
  int32_t dpi = 300;
  bool invert = false;
  int32_t only = 0;
  std::string models, user;
  std::vector<std::string> files;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--dpi" && i + 1 < argc) dpi = std::atoi(argv[++i]);
    else if (arg == "--invert") invert = true;
    else if (arg == "--models" && i + 1 < argc) models = argv[++i];
    else if (arg == "--user" && i + 1 < argc) user = argv[++i];
    else if (arg == "--only" && i + 1 < argc) only = std::atoi(argv[++i]);
    else files.push_back(arg);
  }
  if (command == "patches") {
    if (files.size() != 2) return 2;
    return patches(dpi, invert, files[0], files[1]);
  }
  if (command == "scores") {
    if (files.size() != 2 || only < 1 || only > 6) return 2;
    return scores(only, files[0], files[1]);
  }
  if (command != "detect") return 2;
  if (load_builtin_models() != 0) return 1;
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
  for (const std::string& file : files) {
    image_record page;
    if (!read_pbm(file, dpi, &page)) {
      std::printf("%s error read\n", file.c_str());
      status = 1;
      continue;
    }
    orientation_result result{};
    int32_t votes[4] = {};
    side_work_record work{};
    const int32_t r = detect_orientation(page, settings, &result, votes, &work);
    if (r < 0) {
      std::printf("%s error %d\n", file.c_str(), r);
      status = 1;
    } else {
      std::printf("%s %d %d %d %d %d %d %d\n", file.c_str(), result.orientation, result.confidence, work.slot,
                  votes[0], votes[1], votes[2], votes[3]);
    }
    free_image_record(&page);
  }
  return status;
}
