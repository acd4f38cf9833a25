// The attribute store; see AttributeStore.h.
#include "pageprep/AttributeStore.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <vector>

#include "pageprep/ImageRecord.h"
#include "pageprep/TextRules.h"

namespace {

template <typename T>
struct Entry {
  std::string name;
  T value{};
};

// A stored image: the store's own pixel block and row array (malloc'ed, so
// that a record pointed at them looks like any other) and the format.
struct StoredImage {
  std::string name;
  uint8_t* pixels = nullptr;
  uint8_t** rows = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  int32_t samples = 0;
  int32_t bits_per_sample = 0;
  int32_t x_dpi = 0;
  int32_t y_dpi = 0;
  int32_t row_size = 0;

  void release() {
    std::free(pixels);
    std::free(rows);
    pixels = nullptr;
    rows = nullptr;
  }
};

struct Bag {
  std::vector<Entry<int32_t>> ints;
  std::vector<Entry<double>> doubles;
  std::vector<Entry<std::string>> texts;
  std::vector<Entry<std::vector<uint8_t>>> blocks;
  std::vector<StoredImage> images;
};

using Bags = std::array<Bag, kBagCount>;

// Every thread's bags, from the thread's first use of the store until the
// library is unloaded (a thread that ends leaves its bags here; each call
// frees their blocks and images when it ends). A thread finds its own
// through a plain pointer: a thread_local object with a destructor would
// keep the shared library loaded for as long as the thread runs.
class BagsOfThreads {
 public:
  Bags* add() {
    std::lock_guard<std::mutex> lock(mutex_);
    all_.push_back(std::make_unique<Bags>());
    return all_.back().get();
  }

 private:
  std::mutex mutex_;
  std::vector<std::unique_ptr<Bags>> all_;
};

BagsOfThreads& bags_of_threads() {
  static BagsOfThreads bags;
  return bags;
}

thread_local Bags* t_bags = nullptr;

// The calling thread's bags: each thread's calls work on bags of their own,
// so that pages can be processed on several threads at once.
Bags& thread_bags() {
  if (t_bags == nullptr) t_bags = bags_of_threads().add();
  return *t_bags;
}

bool valid_bag(int32_t bag) { return bag >= 0 && bag < kBagCount; }

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// A put under one of these value fields stores nothing: the store keeps no
// status, units or confidence and nothing reads them back.
bool ignored_field(const char* field) {
  if (field == nullptr) return false;
  for (const char* name : {"Attribute.Status", "Attribute.Units", "Attribute.Confidence"}) {
    if (names_equal(field, name)) return true;
  }
  return false;
}

template <typename T>
const Entry<T>* find_entry(const std::vector<Entry<T>>& table, std::string_view name) {
  for (const auto& entry : table) {
    if (names_equal(entry.name, name)) return &entry;
  }
  return nullptr;
}

thread_local AttributeLookupWatch t_watch;

void notify_lookup(int32_t bag, const char* key, AttributeKind kind) {
  if (t_watch.observer != nullptr && key != nullptr) t_watch.observer(t_watch.context, bag, key, kind);
}

// Walks the bag and its parents, trying each candidate name (stem + suffix)
// in a bag before moving to its parent; `accept` may pass over an entry.
template <typename T, typename Table, typename Accept>
const Entry<T>* find_on_chain(int32_t bag, const char* key, Table table,
                              std::initializer_list<std::string_view> suffixes, Accept accept) {
  if (key == nullptr) return nullptr;
  const std::string stem = strip_type_suffix(key);
  while (valid_bag(bag)) {
    const std::vector<Entry<T>>& entries = thread_bags()[static_cast<size_t>(bag)].*table;
    for (std::string_view suffix : suffixes) {
      const std::string candidate = stem + std::string(suffix);
      for (const auto& entry : entries) {
        if (names_equal(entry.name, candidate) && accept(entry.value)) return &entry;
      }
    }
    if (bag == kJobBag) break;
    bag = parent_bag(bag);
  }
  return nullptr;
}

template <typename T>
bool accept_any(const T&) {
  return true;
}

template <typename T>
void put_value(int32_t bag, const char* key, const char* field, std::vector<Entry<T>> Bag::*table,
               T value) {
  if (!valid_bag(bag) || key == nullptr || key[0] == '\0' || ignored_field(field)) return;
  auto& entries = thread_bags()[static_cast<size_t>(bag)].*table;
  for (auto& entry : entries) {
    if (names_equal(entry.name, key)) {
      entry.value = std::move(value);
      return;
    }
  }
  entries.push_back(Entry<T>{key, std::move(value)});
}

// The chain of bags searched for an image: the bag, then its ancestors.
std::vector<int32_t> image_chain(int32_t bag) {
  switch (bag) {
    case kFrontImageBag: return {kFrontImageBag, kFrontSideBag, kJobBag};
    case kBackImageBag: return {kBackImageBag, kBackSideBag, kJobBag};
    case kFrontSideBag: return {kFrontSideBag, kJobBag};
    case kBackSideBag: return {kBackSideBag, kJobBag};
    case kJobBag: return {kJobBag};
    default: return {};
  }
}

StoredImage* find_image(int32_t bag, const char* key) {
  std::string_view stem(key);
  constexpr std::string_view kImageSuffix = ".Image";
  if (ends_with_nocase(stem, kImageSuffix)) stem.remove_suffix(kImageSuffix.size());
  const std::string with_suffix = std::string(stem) + std::string(kImageSuffix);
  for (int32_t b : image_chain(bag)) {
    for (std::string_view candidate : {stem, std::string_view(with_suffix)}) {
      for (auto& image : thread_bags()[static_cast<size_t>(b)].images) {
        if (names_equal(image.name, candidate)) return &image;
      }
    }
  }
  return nullptr;
}

// True when `rows` or `pixels` is a block that some store entry owns.
bool owned_by_store(const image_record& record) {
  for (const auto& bag : thread_bags()) {
    for (const auto& image : bag.images) {
      if (image.rows == nullptr) continue;
      if (record.rows == image.rows || record.pixels == image.pixels) return true;
    }
  }
  return false;
}

// The padded row size the store keeps for a record, or -1 when the record
// cannot be stored (no pixels, or a sample count the store does not keep).
int64_t stored_row_size(const image_record& record) {
  const int32_t bits_per_sample = std::min(record.bits_per_pixel, 8);
  const int64_t row_size = image_row_size(bits_per_sample, record.samples_per_pixel, record.width);
  if (row_size <= 0 || row_size > INT32_MAX || record.height <= 0 || record.bytes_per_row < 0) {
    return -1;
  }
  return row_size;
}

void set_entry_format(StoredImage& entry, const image_record& record, int32_t row_size) {
  entry.width = record.width;
  entry.height = record.height;
  entry.samples = record.samples_per_pixel;
  entry.bits_per_sample = std::min(record.bits_per_pixel, 8);
  entry.x_dpi = record.x_dpi;
  entry.y_dpi = record.y_dpi;
  entry.row_size = row_size;
}

// The copy is made beside the entry and replaces it only when whole: the
// record may be a view into the entry's own pixels (its rows read from the
// store and listed anew), and a copy that fails leaves the entry as it was.
int32_t copy_into_entry(StoredImage& entry, const image_record& record) {
  const int64_t row_size = stored_row_size(record);
  if (row_size < 0) return kPpWrongFormat;
  const size_t height = static_cast<size_t>(record.height);
  const size_t row_bytes = static_cast<size_t>(row_size);
  StoredImage copy;
  copy.pixels = static_cast<uint8_t*>(std::malloc(height * row_bytes));
  copy.rows = static_cast<uint8_t**>(std::malloc(height * sizeof(uint8_t*)));
  if (copy.pixels == nullptr || copy.rows == nullptr) {
    copy.release();
    return kPpNoMemory;
  }
  set_entry_format(copy, record, static_cast<int32_t>(row_size));
  // A record whose rows are shorter than the padded size gives what it has;
  // the rest of the stored row is zero, never read from beyond the record.
  const size_t copied = std::min(row_bytes, static_cast<size_t>(record.bytes_per_row));
  for (size_t y = 0; y < height; ++y) {
    copy.rows[y] = copy.pixels + y * row_bytes;
    std::memcpy(copy.rows[y], record.rows[y], copied);
    std::memset(copy.rows[y] + copied, 0, row_bytes - copied);
  }
  copy.name = std::move(entry.name);
  entry.release();
  entry = std::move(copy);
  return kPpOk;
}

// True when the record's own blocks are laid out as the store keeps its
// copies (one pixel block of padded rows, in order, a depth that is its
// samples' depth), so that the store can keep them instead of a copy.
bool takes_over_as_stored(const image_record& record) {
  const int64_t row_size = stored_row_size(record);
  if (row_size < 0 || record.bytes_per_row != row_size || record.rows[0] != record.pixels) return false;
  if (record.bits_per_pixel != std::min(record.bits_per_pixel, 8) * record.samples_per_pixel) return false;
  const size_t row_bytes = static_cast<size_t>(row_size);
  for (size_t y = 0; y < static_cast<size_t>(record.height); ++y) {
    if (record.rows[y] != record.pixels + y * row_bytes) return false;
  }
  return true;
}

// The entry keeps the record's blocks: what a copy and the freeing of the
// record would leave, without a second page held while the copy is made.
void take_into_entry(StoredImage& entry, const image_record& record) {
  entry.release();
  entry.pixels = record.pixels;
  entry.rows = record.rows;
  set_entry_format(entry, record, record.bytes_per_row);
}

}  // namespace

bool names_equal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

std::string strip_type_suffix(std::string_view key) {
  static constexpr std::string_view kSuffixes[] = {".Int", ".Bool", ".Byte", ".Double",
                                                   ".String", ".Str", ".Buffer"};
  for (std::string_view suffix : kSuffixes) {
    if (ends_with_nocase(key, suffix)) return std::string(key.substr(0, key.size() - suffix.size()));
  }
  return std::string(key);
}

AttributeLookupWatch set_attribute_lookup_observer(AttributeLookupWatch watch) {
  const AttributeLookupWatch before = t_watch;
  t_watch = watch;
  return before;
}

int32_t parent_bag(int32_t bag) {
  switch (bag) {
    case kFrontSideBag:
    case kBackSideBag: return kJobBag;
    case kFrontImageBag: return kFrontSideBag;
    case kBackImageBag: return kBackSideBag;
    default: return kPpWrongFormat;
  }
}

int32_t get_attribute_int(int32_t bag, const char* key, const char*, int32_t* value) {
  notify_lookup(bag, key, AttributeKind::kInt);
  const auto* entry = find_on_chain<int32_t>(bag, key, &Bag::ints, {"", ".Int", ".Bool"},
                                             accept_any<int32_t>);
  if (entry == nullptr) return kAttributeNotFound;
  if (value != nullptr) *value = entry->value;
  return kAttributeFound;
}

int32_t get_attribute_byte(int32_t bag, const char* key, const char*, uint8_t* value) {
  notify_lookup(bag, key, AttributeKind::kByte);
  // Only integers that are byte values match; others are passed over.
  const auto* entry = find_on_chain<int32_t>(bag, key, &Bag::ints, {"", ".Byte"},
                                             [](int32_t v) { return v >= 0 && v <= 255; });
  if (entry == nullptr) return kAttributeNotFound;
  if (value != nullptr) *value = static_cast<uint8_t>(entry->value);
  return kAttributeFound;
}

int32_t get_attribute_double(int32_t bag, const char* key, const char*, double* value) {
  notify_lookup(bag, key, AttributeKind::kDouble);
  const auto* entry =
      find_on_chain<double>(bag, key, &Bag::doubles, {"", ".Double"}, accept_any<double>);
  if (entry == nullptr) return kAttributeNotFound;
  if (value != nullptr) *value = entry->value;
  return kAttributeFound;
}

int32_t get_attribute_string(int32_t bag, const char* key, const char*, char* text, int32_t size) {
  notify_lookup(bag, key, AttributeKind::kText);
  const auto* entry = find_on_chain<std::string>(bag, key, &Bag::texts, {"", ".String", ".Str"},
                                                 accept_any<std::string>);
  if (entry == nullptr) return kAttributeNotFound;
  if (text == nullptr || size <= 0) return kAttributeFound;
  const size_t capacity = static_cast<size_t>(size);
  const size_t length = std::min(entry->value.size(), capacity);
  std::memcpy(text, entry->value.data(), length);
  std::memset(text + length, 0, capacity - length);
  text[capacity - 1] = '\0';
  return kAttributeFound;
}

int32_t get_attribute_buffer(int32_t bag, const char* key, const char*, void* block, int32_t* size) {
  notify_lookup(bag, key, AttributeKind::kBlock);
  const auto* entry = find_on_chain<std::vector<uint8_t>>(
      bag, key, &Bag::blocks, {"", ".Buffer"}, accept_any<std::vector<uint8_t>>);
  if (entry == nullptr) return kAttributeNotFound;
  if (size == nullptr || *size <= 0) return kAttributeFound;
  const size_t stored = entry->value.size();
  if (stored < static_cast<size_t>(*size)) *size = static_cast<int32_t>(stored);
  if (block != nullptr && *size > 0) std::memcpy(block, entry->value.data(), static_cast<size_t>(*size));
  return kAttributeFound;
}

int32_t put_attribute_int(int32_t bag, const char* key, const char* field, int32_t value) {
  put_value(bag, key, field, &Bag::ints, value);
  return kPpOk;
}

int32_t put_attribute_double(int32_t bag, const char* key, const char* field, double value) {
  put_value(bag, key, field, &Bag::doubles, value);
  return kPpOk;
}

int32_t put_attribute_string(int32_t bag, const char* key, const char* field, const char* text) {
  put_value(bag, key, field, &Bag::texts, std::string(text != nullptr ? text : ""));
  return kPpOk;
}

int32_t put_attribute_buffer(int32_t bag, const char* key, const char* field, const void* data,
                             int32_t size) {
  if (!valid_bag(bag) || key == nullptr || key[0] == '\0' || ignored_field(field)) return kPpOk;
  std::vector<uint8_t> copy;
  const bool copyable = size >= 0 && (data != nullptr || size == 0);
  if (copyable) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    copy.assign(bytes, bytes + size);
  }
  // A block that cannot be copied leaves the entry with no block.
  put_value(bag, key, field, &Bag::blocks, std::move(copy));
  return copyable ? kPpOk : kPpWrongFormat;
}

int32_t put_image_attribute(int32_t bag, const char* key, image_record* record) {
  if (record == nullptr || record->pixels == nullptr || record->rows == nullptr) return kPpOk;
  if (!valid_bag(bag)) return kNoSuchBag;
  if (key == nullptr || key[0] == '\0' || stored_row_size(*record) < 0) return kPpWrongFormat;
  StoredImage* entry = find_image(bag, key);
  if (entry == nullptr) {
    auto& images = thread_bags()[static_cast<size_t>(bag)].images;
    images.emplace_back();
    entry = &images.back();
  }
  if (entry->rows != nullptr && entry->rows == record->rows) {
    entry->name = key;
    return kPpOk;
  }
  // The record may still point at another entry's blocks (it was read from
  // the store under another key): those stay with their entry.
  const bool record_owns_blocks = !owned_by_store(*record);
  if (record_owns_blocks && takes_over_as_stored(*record)) {
    take_into_entry(*entry, *record);
    entry->name = key;
    return kPpOk;
  }
  const int32_t result = copy_into_entry(*entry, *record);
  if (result != kPpOk) return result;
  entry->name = key;
  if (record_owns_blocks) free_image_record(record);
  record->rows = entry->rows;
  record->pixels = entry->rows[0];
  return kPpOk;
}

int32_t get_image_attribute(int32_t bag, const char* key, image_record* record) {
  if (!valid_bag(bag)) return kNoSuchBag;
  if (key == nullptr) return kAttributeNotFound;
  StoredImage* entry = find_image(bag, key);
  if (entry == nullptr || entry->rows == nullptr) return kAttributeNotFound;
  const bool supported = entry->bits_per_sample == 1 ||
                         (entry->bits_per_sample == 8 &&
                          (entry->samples == 1 || entry->samples == 3 || entry->samples == 4));
  if (!supported) return kPpUnsupportedStoredFormat;
  if (record == nullptr) return kAttributeFound;
  record->bits_per_pixel = entry->bits_per_sample * entry->samples;
  record->samples_per_pixel = entry->samples;
  record->width = entry->width;
  record->height = entry->height;
  record->bytes_per_row = entry->row_size;
  record->x_dpi = entry->x_dpi;
  record->y_dpi = entry->y_dpi;
  record->reserved = 0;
  record->rows = entry->rows;
  record->pixels = entry->rows[0];
  if (entry->bits_per_sample == 1 && std::strcmp(key, kImageKey) == 0) {
    int32_t inverted = 0;
    get_attribute_int(bag, kInvertedBitonalKey, kAttributeValue, &inverted);
    if (inverted == 0) invert_image(*record, record);
    put_attribute_int(bag, kInvertedBitonalKey, kAttributeValue, 1);
  }
  return kAttributeFound;
}

int32_t take_image_attribute(int32_t bag, const char* key, image_record* record) {
  const int32_t result = get_image_attribute(bag, key, record);
  if (result != kAttributeFound || record == nullptr) return result;
  StoredImage* entry = find_image(bag, key);
  record->pixels = entry->pixels;
  record->rows = entry->rows;
  entry->pixels = nullptr;
  entry->rows = nullptr;
  return kAttributeFound;
}

namespace {

// The front or back bag of a pair, for the current side (which = 1) or the
// other side.
int32_t choose_side(int32_t bag, int32_t which, int32_t front_bag, int32_t back_bag, int32_t* out_bag) {
  int32_t front = 0;
  get_attribute_int(bag, kFrontCurrentKey, kAttributeValue, &front);
  const bool front_wanted = which == 1 ? front == 1 : front == 0;
  if (out_bag != nullptr) *out_bag = front_wanted ? front_bag : back_bag;
  return kPpOk;
}

}  // namespace

int32_t get_current_image_bag(int32_t bag, int32_t which, int32_t* out_bag) {
  return choose_side(bag, which, kFrontImageBag, kBackImageBag, out_bag);
}

int32_t get_current_side_bag(int32_t bag, int32_t which, int32_t* out_bag) {
  return choose_side(bag, which, kFrontSideBag, kBackSideBag, out_bag);
}

int32_t get_front_current_flag(int32_t bag, int32_t* flag) {
  int32_t value = 0;
  const int32_t result = get_attribute_int(bag, kFrontCurrentKey, kAttributeValue, &value);
  if (flag != nullptr) *flag = value;
  return result;
}

int32_t get_child_bag(int32_t bag, const char*, const char*, int32_t* out_bag) {
  if (out_bag != nullptr) *out_bag = bag;
  return kPpOk;
}

void clear_attribute_store() {
  free_attribute_store();
  for (auto& bag : thread_bags()) bag = Bag{};
}

void free_attribute_store() {
  for (auto& bag : thread_bags()) {
    for (auto& block : bag.blocks) std::vector<uint8_t>().swap(block.value);
    for (auto& image : bag.images) image.release();
  }
}

void trace_enter(const char*) {}
int32_t trace_message(const char*) { return 0; }
int32_t trace_value(int32_t value) { return value; }
