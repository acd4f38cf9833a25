// Pages made in code for the bitonal conversion's tests: an owning image
// record and pixel accessors that work one pixel at a time, independently
// of the byte-level code under test.
#pragma once

#include <cstdint>
#include <functional>

#include "pageprep/PageGeometryTypes.h"
#include "pageprep/image_record.h"

namespace bitonal_test {

class Page {
 public:
  // A page of the format (1, 8, 24 or 32 bits) with every byte `fill`.
  Page(int32_t bits, int32_t width, int32_t height, uint8_t fill = 0xFF, int32_t dpi = 300);
  Page(const Page&) = delete;
  Page& operator=(const Page&) = delete;
  ~Page();
  image_record& operator*() { return record_; }
  image_record* operator->() { return &record_; }
  image_record* get() { return &record_; }

 private:
  image_record record_{};
};

bool white_at(const image_record& r, int32_t x, int32_t y);
void set_white(image_record& r, int32_t x, int32_t y, bool white);
int64_t black_count(const image_record& r);
// Sample k of pixel (x, y) of a grey or colour page.
uint8_t sample(const image_record& r, int32_t x, int32_t y, int32_t k = 0);
void set_sample(image_record& r, int32_t x, int32_t y, int32_t k, uint8_t v);
// Every sample of every pixel from f(x, y, channel).
void paint(image_record& r, const std::function<uint8_t(int32_t, int32_t, int32_t)>& f);
// The quadrilateral of the whole image.
page_quad whole_image_quad(int32_t width, int32_t height);

}  // namespace bitonal_test
