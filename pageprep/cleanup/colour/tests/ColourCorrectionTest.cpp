// Colour correction: the table against a separate evaluation of the
// polynomial, the rounding and clamping cases, the coefficient file (modes,
// short and missing files), the nine-slot cache with its eviction and full
// path keys, and the module through the attribute store. The cache is
// process-wide; every test runs in a process of its own.
#include "pageprep/ColourCorrection.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "pageprep/AttributeStore.h"
#include "pageprep/ImageRecord.h"
#include "pageprep/ModuleEntries.h"
#include "pageprep/Pipeline.h"
#include "pageprep/Smoothing.h"

namespace {

using Coefficients = std::array<double, 60>;

// Builds sets of 60 coefficients, 20 for each output channel, and checks what the correction makes
// of them. The table tests hand a set straight to build_color_correction_table; the page tests
// store it with write_file and name folder and file to correct_page_colors, which gets the table
// through the cache. The tests that check slot numbers or counts need a cache that starts empty.
// The last of each 20 coefficients is the constant term, so this set gives the same result for
// every input.
Coefficients constant(double value) {
  Coefficients c{};
  c[19] = c[39] = c[59] = value;
  return c;
}

// Table entries stand for even levels, so this set returns a level with its lowest bit dropped:
// 201 is looked up at index 100 and gives 200.
Coefficients identity() {
  Coefficients c{};
  c[16] = 1;       // a for channel 0
  c[20 + 17] = 1;  // b for channel 1
  c[40 + 18] = 1;  // c for channel 2
  return c;
}

// Named after the running test, so tests in parallel processes keep their files apart. Call it
// only from a running test, because current_test_info() is null outside one. A second call gives
// the same folder with its files still there.
std::filesystem::path temp_folder() {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("colour_corr_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
  std::filesystem::create_directories(dir);
  return dir;
}

// Writes the coefficients little-endian, then the mode; `size` cuts it.
std::string write_file(const std::filesystem::path& dir, const std::string& name, const Coefficients& c, int32_t mode,
                       size_t size = 484) {
  std::string bytes;
  // 60 doubles of 8 bytes and a 4-byte mode make the 484 bytes. The shifts put the lowest byte
  // first whatever the byte order of the host.
  for (double v : c) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    for (int k = 0; k < 8; ++k) bytes.push_back(static_cast<char>(bits >> (8 * k)));
  }
  for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<char>(uint32_t(mode) >> (8 * k)));
  bytes.resize(size);
  std::FILE* f = std::fopen((dir / name).c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  return (dir.string() + "/");
}

// The pattern fills whole rows, padding included, and bytes() returns the same span, so comparing
// two results also catches a write past a row's last pixel.
struct Page {
  image_record r;
  explicit Page(int32_t bits = 24, int32_t w = 16, int32_t h = 8) {
    init_image_record(&r);
    alloc_image(&r, bits, bits == 24 ? 3 : 1, w, h, 300, 300, 0, 0);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < r.bytes_per_row; ++x) r.rows[y][x] = static_cast<uint8_t>(x * 37 + y * 11);
  }
  ~Page() { free_image_record(&r); }
  std::vector<uint8_t> bytes() const {
    std::vector<uint8_t> out;
    for (int32_t y = 0; y < r.height; ++y) out.insert(out.end(), r.rows[y], r.rows[y] + r.bytes_per_row);
    return out;
  }
};

TEST(ColourCorrection, TableMatchesASeparateEvaluation) {
  Coefficients c{};
  // The scales keep each part of the sum within reach of a byte: with a at most 254, a cubed times
  // 1e-5 is about 164 and a squared times 1e-2 about 645. The sine gives coefficients of both
  // signs.
  for (int32_t k = 0; k < 60; ++k) c[k] = std::sin(k * 1.7) * std::pow(10.0, -(k % 20 < 10 ? 5 : k % 20 < 16 ? 2 : 0));
  std::vector<uint8_t> table(size_t{kCorrectionTableEntries} * 3);
  build_color_correction_table(c.data(), table.data());
  // Steps of 9, 7 and 5 check 7410 of the 2097152 entries, spread over all three axes.
  for (int32_t i = 0; i < 128; i += 9)
    for (int32_t j = 0; j < 128; j += 7)
      for (int32_t k = 0; k < 128; k += 5) {
        const double a = 2 * i, b = 2 * j, cc = 2 * k;
        for (int32_t s = 0; s < 3; ++s) {
          const double* q = &c[20 * s];
          const double v = q[0] * a * a * a + q[1] * a * a * b + q[2] * a * a * cc + q[3] * a * b * b +
                           q[4] * a * b * cc + q[5] * a * cc * cc + q[6] * b * b * b + q[7] * b * b * cc +
                           q[8] * b * cc * cc + q[9] * cc * cc * cc + q[10] * a * a + q[11] * a * b + q[12] * a * cc +
                           q[13] * b * b + q[14] * b * cc + q[15] * cc * cc + q[16] * a + q[17] * b + q[18] * cc +
                           q[19] + 0.5;
          // v already holds the added 0.5, so cutting it to an integer rounds to nearest: a sum of
          // 99.6 makes 100.1 and then 100. The range is tested first because a double beyond the
          // range of int has no defined conversion.
          const int expected = v >= 255 ? 255 : v <= 0 ? 0 : int(v);
          ASSERT_EQ(table[3 * ((size_t(i) * 128 + j) * 128 + k) + s], expected) << i << " " << j << " " << k;
        }
      }
}

TEST(ColourCorrection, ConstantsIdentityAndClamping) {
  const struct {
    Coefficients c;
    int expected_for_201;  // what channel value 201 becomes
  } cases[] = {{constant(128), 128}, {identity(), 200}, {constant(254.5), 255}, {constant(-1.0), 0}};
  std::vector<uint8_t> table(size_t{kCorrectionTableEntries} * 3);
  for (const auto& k : cases) {
    build_color_correction_table(k.c.data(), table.data());
    // Level 201 halves to index 100 on each axis. The first channel is the slowest-running index,
    // and an entry takes three bytes.
    const size_t entry = 3 * ((size_t(100) * 128 + 100) * 128 + 100);
    for (int s = 0; s < 3; ++s) EXPECT_EQ(table[entry + s], k.expected_for_201);
  }
}

TEST(ColourCorrection, FileModesCorrectAndSmooth) {
  const auto dir = temp_folder();
  const std::string folder = write_file(dir, "mode0.bin", identity(), 0);
  write_file(dir, "mode2.bin", identity(), 2);
  Page page;
  std::vector<uint8_t> expected = page.bytes();
  // The identity set only clears the lowest bit of each level, so mode 0 must give this and
  // nothing more.
  for (uint8_t& v : expected) v &= 0xFE;
  ASSERT_EQ(correct_page_colors(&page.r, {folder, "mode0.bin"}), 0);
  EXPECT_EQ(page.bytes(), expected);

  // Mode 2 is compared with its two steps done by hand, clearing the low bit and then smoothing.
  // The order counts: smoothing first and clearing the bit afterwards can give other levels.
  Page smoothed, reference;
  for (int32_t y = 0; y < reference.r.height; ++y)
    for (int32_t x = 0; x < reference.r.bytes_per_row; ++x) reference.r.rows[y][x] &= 0xFE;
  Page want;
  ASSERT_EQ(smooth_image_3x3(reference.r, &want.r), 0);
  ASSERT_EQ(correct_page_colors(&smoothed.r, {folder, "mode2.bin"}), 0);
  EXPECT_EQ(smoothed.bytes(), want.bytes());
}

// Every pixel of rows of several widths (the vector path's steps and the
// tails after them) becomes exactly its entry of the table.
TEST(ColourCorrection, PageLookupMatchesTheTableAtEveryWidth) {
  // Each output mixes its own channel, the next one and one second-degree term, with constants of
  // -7, 3 and 13, so swapped channels would show.
  Coefficients c{};
  for (int32_t s = 0; s < 3; ++s) {
    c[20 * s + 16 + s] = 0.9;
    c[20 * s + 16 + (s + 1) % 3] = 0.25;
    c[20 * s + 10 + 2 * s] = -4e-4;
    c[20 * s + 19] = 10.0 * s - 7;
  }
  std::vector<uint8_t> table(size_t{kCorrectionTableEntries} * 3);
  build_color_correction_table(c.data(), table.data());
  const std::string folder = write_file(temp_folder(), "mixing.bin", c, 0);
  for (int32_t width : {1, 9, 10, 11, 17, 18, 37, 64}) {
    Page page(24, width, 3);
    for (int32_t y = 0; y < 3; ++y)
      for (int32_t x = 0; x < page.r.bytes_per_row; ++x) page.r.rows[y][x] = static_cast<uint8_t>(x * 97 + y * 59 + 13);
    const std::vector<uint8_t> before = page.bytes();
    ASSERT_EQ(correct_page_colors(&page.r, {folder, "mixing.bin"}), 0);
    const std::vector<uint8_t> after = page.bytes();
    for (int32_t y = 0; y < 3; ++y)
      for (int32_t x = 0; x < width; ++x) {
        const uint8_t* p = &before[size_t(y) * page.r.bytes_per_row + 3 * x];
        // The first pixel of row 0 is 13, 110, 207, which halves to 6, 55, 103 and so gives entry
        // 105447, at byte 316341.
        const size_t entry = 3 * ((size_t(p[0] >> 1) * 128 + (p[1] >> 1)) * 128 + (p[2] >> 1));
        for (int32_t s = 0; s < 3; ++s)
          ASSERT_EQ(after[size_t(y) * page.r.bytes_per_row + 3 * x + s], table[entry + s])
              << "width " << width << " pixel " << x << "," << y;
      }
    // Row padding past the pixels stays as it was.
    for (int32_t y = 0; y < 3; ++y)
      for (int32_t b = 3 * width; b < page.r.bytes_per_row; ++b)
        ASSERT_EQ(after[size_t(y) * page.r.bytes_per_row + b], before[size_t(y) * page.r.bytes_per_row + b]);
  }
}

// constant(10) would turn every level into 10, so an unchanged page shows that no table was
// applied. A short file and a missing one give different errors, while an empty file name and an
// 8-bit page count as success with nothing done.
TEST(ColourCorrection, BadFilesLeaveThePageAlone) {
  const auto dir = temp_folder();
  const std::string folder = write_file(dir, "short.bin", constant(10), 0, 483);
  write_file(dir, "good.bin", constant(10), 0);
  Page page;
  const std::vector<uint8_t> before = page.bytes();
  EXPECT_EQ(correct_page_colors(&page.r, {folder, "short.bin"}), -8);
  EXPECT_EQ(correct_page_colors(&page.r, {folder, "missing.bin"}), -2);
  EXPECT_EQ(correct_page_colors(&page.r, {folder, ""}), 0);
  EXPECT_EQ(page.bytes(), before);
  Page grey(8);
  const std::vector<uint8_t> grey_before = grey.bytes();
  EXPECT_EQ(correct_page_colors(&grey.r, {folder, "good.bin"}), 0);
  EXPECT_EQ(grey.bytes(), grey_before);
}

// The coefficient file is read like the settings files: a FIFO, a folder
// or a device is refused at once (a FIFO with no writer would hold the page
// for good), and so is a file with a coefficient that is not finite.
TEST(ColourCorrection, FilesThatAreNoCoefficientFilesAreRefused) {
  const auto dir = temp_folder();
  const std::string folder = write_file(dir, "good.bin", constant(10), 0);
  // A FIFO left by an earlier run would make mkfifo fail.
  std::filesystem::remove(dir / "fifo.bin");
  ASSERT_EQ(mkfifo((dir / "fifo.bin").c_str(), 0600), 0);
  std::filesystem::create_directories(dir / "folder.bin");
  Coefficients nan_coefficient = identity();
  nan_coefficient[23] = NAN;
  write_file(dir, "nan.bin", nan_coefficient, 0);
  Coefficients inf_coefficient = identity();
  inf_coefficient[59] = -INFINITY;
  write_file(dir, "inf.bin", inf_coefficient, 0);
  const struct {
    std::string name;
    int32_t expected;
  } cases[] = {{"fifo.bin", -2}, {"folder.bin", -2}, {"nan.bin", -8}, {"inf.bin", -8}};
  for (const auto& c : cases) {
    Page page;
    const std::vector<uint8_t> before = page.bytes();
    EXPECT_EQ(correct_page_colors(&page.r, {folder, c.name}), c.expected) << c.name;
    EXPECT_EQ(page.bytes(), before) << c.name;
  }
  // The device would deliver as many zero bytes as asked for, so a reader that only counts bytes
  // would take it for 60 zero coefficients and mode 0. The check is skipped where the device
  // cannot be opened.
  if (std::FILE* device = std::fopen("/dev/zero", "rb")) {
    std::fclose(device);
    Page page;
    EXPECT_EQ(correct_page_colors(&page.r, {"/dev/", "zero"}), -2);
  }
  std::filesystem::remove_all(dir);
}

// Finite coefficients can still make a sum that is no number (inf - inf);
// the entry holds it to 0 like any value below the range.
TEST(ColourCorrection, EntryThatIsNoNumberIsHeldToZero) {
  Coefficients c{};
  c[0] = 1e308;   // a^3 for channel 0
  c[9] = -1e308;  // c^3 for channel 0
  c[20 + 19] = 300;
  uint8_t out[3] = {7, 7, 7};
  // Index 127 stands for 254, whose cube times 1e308 overflows, so channel 0 adds inf and -inf.
  // The NaN compares false with both ends of the range and has no defined conversion to an
  // integer, so it must be caught before the cast. Channel 2 has only the rounding 0.5, which is
  // cut to 0.
  color_correction_entry(c.data(), 127, 0, 127, out);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 255);
  EXPECT_EQ(out[2], 0);
}

// With the file name alone as the key, the second page would hit the first table and come out as
// 50 instead of 150.
TEST(ColourCorrection, CacheKeysByFullPath) {
  const auto one = temp_folder() / "one";
  const auto two = temp_folder() / "two";
  std::filesystem::create_directories(one);
  std::filesystem::create_directories(two);
  const std::string f1 = write_file(one, "scanner.bin", constant(50), 0);
  const std::string f2 = write_file(two, "scanner.bin", constant(150), 0);
  Page a, b;
  ASSERT_EQ(correct_page_colors(&a.r, {f1, "scanner.bin"}), 0);
  ASSERT_EQ(correct_page_colors(&b.r, {f2, "scanner.bin"}), 0);
  EXPECT_EQ(a.r.rows[0][0], 50);
  EXPECT_EQ(b.r.rows[0][0], 150);
  EXPECT_EQ(color_correction_slots_in_use(), 2);
}

TEST(ColourCorrection, TenNamesEvictTheLeastUsed) {
  const auto dir = temp_folder();
  std::string folder;
  for (int32_t k = 0; k < 10; ++k) folder = write_file(dir, "c" + std::to_string(k) + ".bin", constant(10 + k), 0);
  int32_t slot = -1;
  // An empty cache fills its slots in order, so c0.bin to c8.bin sit in slots 0 to 8.
  for (int32_t k = 0; k < 9; ++k) {
    ASSERT_EQ(load_color_correction_table({folder, "c" + std::to_string(k) + ".bin"}, &slot), 0);
    EXPECT_EQ(slot, k);
  }
  // Every slot but 4 used once more: slot 4 is the least used.
  for (int32_t k = 0; k < 9; ++k)
    if (k != 4) {
      ASSERT_EQ(load_color_correction_table({folder, "c" + std::to_string(k) + ".bin"}, &slot), 0);
    }
  // All nine slots are taken, so the tenth name must displace a table. c4.bin has been asked for
  // once, the others twice.
  ASSERT_EQ(load_color_correction_table({folder, "c9.bin"}, &slot), 0);
  EXPECT_EQ(slot, 4);
  EXPECT_EQ(color_correction_slot_uses(4), 1);
  EXPECT_EQ(color_correction_slots_in_use(), 9);
  // A cached name hits without reading its file again.
  ASSERT_EQ(load_color_correction_table({folder, "c0.bin"}, &slot), 0);
  EXPECT_EQ(slot, 0);
  // This is the third request for c0.bin, yet the count expected is 2: a count is not simply the
  // number of requests.
  EXPECT_EQ(color_correction_slot_uses(0), 2);
  std::filesystem::remove(dir / "c0.bin");  // a cached table outlives its file
  Page page;
  ASSERT_EQ(correct_page_colors(&page.r, {folder, "c0.bin"}), 0);
  EXPECT_EQ(page.r.rows[0][0], 10);
}

struct CorrectionStore : ::testing::Test {
  void SetUp() override { clear_attribute_store(); }
  void TearDown() override { clear_attribute_store(); }
};

TEST_F(CorrectionStore, ModuleCorrectsFromTheKeysAndMapsAMissingFile) {
  const auto dir = temp_folder();
  const std::string folder = write_file(dir, "k.bin", constant(77), 0);
  Page page;
  put_attribute_int(kJobBag, kFrontCurrentKey, kAttributeValue, 1);
  put_attribute_int(kJobBag, "CColorCorr.Enable", kAttributeValue, 1);
  put_attribute_string(kJobBag, "CColorCorr.Coefficients_Folder.Str", kAttributeValue, folder.c_str());
  put_attribute_string(kJobBag, "CColorCorr.Coefficients_File.Str", kAttributeValue, "k.bin");
  ASSERT_EQ(put_image_attribute(kFrontImageBag, kImageKey, &page.r), 0);
  // The store holds the pixels from here on, and emptying the record keeps the page's destructor
  // from freeing them. It has to follow the put, which would otherwise be given an empty record.
  init_image_record(&page.r);
  EXPECT_EQ(CColorCorr::Rql_ProcessProc(kJobBag), 0);
  image_record stored;
  init_image_record(&stored);
  ASSERT_EQ(get_image_attribute(kFrontImageBag, kImageKey, &stored), 0);
  EXPECT_EQ(stored.rows[3][5], 77);
  put_attribute_string(kJobBag, "CColorCorr.Coefficients_File.Str", kAttributeValue, "none.bin");
  EXPECT_EQ(CColorCorr::Rql_ProcessProc(kJobBag), map_module_error(-2));
  // Backs up the check before it: were -2 mapped to 0, a module that reported success would pass
  // there.
  EXPECT_LT(map_module_error(-2), 0);
}

}  // namespace
