// Cuts a training page into the blocks the hand-print detector would send to
// its network and writes, per block, the ink pixel count (int32, little
// endian) and the block's 24 x 24 grid (576 bytes), built by the detector's
// own code: runs, components, shape tests and box grid.
//
//   handprint_features [--overwrite] <page.pbm> <out.bin>
//
// The page is a binary PBM (P4, set bit = black). Blocks are those whose
// class after classification with the built-in models is uncertain, hand or
// machine, that is every block that reached the network; the grid is that of
// the whole box.
//
// An existing OUT.bin is kept (the run stops before its work and says so)
// unless --overwrite is given. The command line follows the tools'
// conventions (tools/common); exit status 0 done, 1 failed, 2 wrong command
// line.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "Detector.h"
#include "BuiltinModels.h"
#include "tarn/tools/CommandLine.h"
#include "tarn/tools/FileProblems.h"

using namespace tarn::handprint;

namespace {

const tarn::tools::Tool kTool = {
    "handprint_features",
    "usage: handprint_features [--overwrite] PAGE.pbm OUT.bin\n"
    "\n"
    "Cuts a training page (binary PBM, P4) into the blocks the hand-print detector\n"
    "sends to its network and writes per block its ink pixel count (int32, little\n"
    "endian) and its 24 x 24 grid (576 bytes) to OUT.bin. Prints the block count.\n"
    "\n"
    "  --overwrite  replace OUT.bin when it is there (else it is kept)\n"
    "  -h, --help   this text\n"
    "  --version    the version\n"
    "\n"
    "Exit status: 0 done, 1 failed, 2 wrong command line.\n"};

bool ReadPbm(const char* path, owned_image& image) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int w = 0, h = 0;
  in >> magic >> w >> h;
  in.get();
  if (!in || magic != "P4" || w <= 0 || h <= 0 || w > kMaxPageSide || h > kMaxPageSide) return false;
  alloc_bitonal_image(image, w, h, 300, 300);
  const int src_bpr = (w + 7) / 8;
  std::vector<uint8_t> row(static_cast<size_t>(src_bpr));
  for (int y = 0; y < h; ++y) {
    in.read(reinterpret_cast<char*>(row.data()), src_bpr);
    if (!in) return false;
    for (int k = 0; k < src_bpr; ++k) image.rows[y][k] = static_cast<uint8_t>(~row[k]);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (const auto answered = tarn::tools::StandardOptions(kTool, argc, argv)) return *answered;
  bool overwrite = false;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--overwrite") overwrite = true;
    else if (argument.size() > 1 && argument[0] == '-') return tarn::tools::UsageError(kTool, "unknown option " + argument);
    else files.push_back(argument);
  }
  if (files.size() != 2) return tarn::tools::UsageError(kTool, "PAGE.pbm and OUT.bin are needed");
  const std::string& page_file = files[0];
  const std::string& out_file = files[1];
  if (const std::string why = tarn::tools::WhyUnreadable(page_file); !why.empty())
    return tarn::tools::Fail(kTool, tarn::tools::UnreadableMessage(page_file, ""));
  if (out_file == page_file) return tarn::tools::Fail(kTool, tarn::tools::InputAsResult(out_file, "OUT.bin"));
  if (const std::string problem = tarn::tools::ResultFileProblem(out_file, overwrite); !problem.empty())
    return tarn::tools::Fail(kTool, problem);
  owned_image page;
  if (!ReadPbm(page_file.c_str(), page)) {
    return tarn::tools::Fail(kTool, tarn::tools::UnreadableMessage(
                                        page_file, "not a binary PBM (P4) page of at most " +
                                                       std::to_string(kMaxPageSide) + " pixels a side"));
  }
  tarn::netengine::network_model_slot slots[2]{};
  for (int k = 0; k < 2; ++k) {
    const builtin_blob b = builtin_model(k);
    if (tarn::netengine::load_network_model(slots, k, b.data, b.size) != 0)
      return tarn::tools::Fail(kTool, "the built-in model " + std::to_string(k) + " cannot be loaded");
  }
  run_list runs;
  std::vector<component_record> comps;
  extract_runs(page.record, runs);
  label_components(runs, page.record.width, page.record.height, comps);
  owned_image work;
  make_blank_work_image(page.record, work);
  std::vector<int16_t> rows(static_cast<size_t>(page.record.height)), cols(static_cast<size_t>(page.record.width));
  int16_t units[512], gather[256];
  detector_parameters params;
  classifier_context ctx{&params, &work.record, &rows, &cols, slots, {units, gather}, true};
  std::vector<block_record> blocks;
  if (build_and_classify_blocks(page.record, comps, ctx, blocks) < 0)
    return tarn::tools::Fail(kTool, page_file + ": its blocks cannot be classified");
  std::ofstream out(out_file, std::ios::binary);
  int written = 0;
  for (const block_record& b : blocks) {
    if (b.cls != BLOCK_UNCERTAIN && b.cls != BLOCK_HAND && b.cls != BLOCK_MACHINE) continue;
    draw_runs_bitonal(work.record, *b.component);
    uint8_t grid[576];
    tarn::netengine::build_box_grid(work.record, b.left, b.top, b.right, b.bottom, grid);
    for (int y = b.top; y <= b.bottom; ++y)
      for (int x = b.left / 8; x <= b.right / 8; ++x) work.rows[y][x] = 0xFF;
    const int32_t pixels = b.pixels;
    const uint8_t le[4] = {static_cast<uint8_t>(pixels), static_cast<uint8_t>(pixels >> 8),
                           static_cast<uint8_t>(pixels >> 16), static_cast<uint8_t>(pixels >> 24)};
    out.write(reinterpret_cast<const char*>(le), 4);
    out.write(reinterpret_cast<const char*>(grid), 576);
    ++written;
  }
  for (auto& s : slots) tarn::netengine::free_network_model(s);
  if (!out.flush()) return tarn::tools::Fail(kTool, tarn::tools::UnwritableMessage(out_file, "the write failed"));
  std::cout << written << " blocks\n";
  return 0;
}
