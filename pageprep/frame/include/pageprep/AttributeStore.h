// The attribute store: the place through which the caller, the settings
// files and the page modules exchange settings, findings and images. Each
// thread has a store of its own.
//
// Five numbered bags (0 job, 1 front side, 2 back side, 3 front image, 4 back
// image), each with one table per kind of value: integers, doubles, texts,
// blocks and images. Tables keep their entries in insertion order and are
// searched linearly; names compare ignoring the case of ASCII letters. A get
// that misses in a side or image bag goes on in the bag's parent (3 -> 1 -> 0,
// 4 -> 2 -> 0), so settings put once into the job bag are seen everywhere
// while results put into a side or image bag stay with that side.
//
// Keys look like "CHoleDet.Num_Holes_Found.Int". A getter cuts at most one
// trailing type suffix (".Int", ".Bool", ".Byte", ".Double", ".String",
// ".Str", ".Buffer") and tries the stem with the suffixes of its kind, so
// "CDespeck.Enable", "CDespeck.Enable.Int" and "CDespeck.Enable.Bool" all
// reach the same integer. Puts store the key exactly as given and never fall
// back to a parent.
//
// Getters return 0 when found and kAttributeNotFound (2) when not, leaving
// the output untouched so that callers can preset their defaults. The tables
// grow as needed: no put is ever dropped. Cost: a lookup is linear in the
// size of at most three tables, with at most three candidate names.
//
// A thread's store is used by that thread alone and needs no lock; a job
// (one call of page_prep_kit) clears its thread's store when it starts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "pageprep/image_record.h"

inline constexpr int32_t kJobBag = 0;
inline constexpr int32_t kFrontSideBag = 1;
inline constexpr int32_t kBackSideBag = 2;
inline constexpr int32_t kFrontImageBag = 3;
inline constexpr int32_t kBackImageBag = 4;
inline constexpr int32_t kBagCount = 5;

inline constexpr int32_t kAttributeFound = 0;
inline constexpr int32_t kAttributeNotFound = 2;
// The result of an image lookup on a bag number outside the store.
inline constexpr int32_t kNoSuchBag = -999;

// The value field that callers pass by convention.
inline constexpr const char* kAttributeValue = "Attribute.Value";

// The key under which a module finds the image of the current side.
inline constexpr const char* kImageKey = "Image";
// Set to 1 in an image bag once its bitonal "Image" follows the
// set-bit-is-white rule.
inline constexpr const char* kInvertedBitonalKey = "Inverted.Bitonal.Image";
// Which side the modules work on: 1 front, 0 back (job bag).
inline constexpr const char* kFrontCurrentKey = "front_current_bag.Bool";

int32_t get_attribute_int(int32_t bag, const char* key, const char* field, int32_t* value);
int32_t get_attribute_byte(int32_t bag, const char* key, const char* field, uint8_t* value);
int32_t get_attribute_double(int32_t bag, const char* key, const char* field, double* value);
// Copies at most `size` characters, zero-fills the rest of the buffer and
// always writes a zero into its last byte.
int32_t get_attribute_string(int32_t bag, const char* key, const char* field, char* text,
                             int32_t size);
// *size holds the capacity on entry; a smaller stored block lowers it.
int32_t get_attribute_buffer(int32_t bag, const char* key, const char* field, void* block,
                             int32_t* size);

int32_t put_attribute_int(int32_t bag, const char* key, const char* field, int32_t value);
int32_t put_attribute_double(int32_t bag, const char* key, const char* field, double value);
int32_t put_attribute_string(int32_t bag, const char* key, const char* field, const char* text);
// Keeps its own copy of `size` bytes; -9 when the copy cannot be made.
int32_t put_attribute_buffer(int32_t bag, const char* key, const char* field, const void* data,
                             int32_t size);

// Images. A put leaves the record pointing at the store's image: the store
// keeps the record's own blocks when they are laid out as it keeps images
// (one block of padded rows in order), and otherwise copies the pixels and
// frees the record's own blocks; a get points
// the record at the stored pixels (no copy). A bitonal "Image" read without
// "Inverted.Bitonal.Image" set is inverted once, on that first read.
int32_t put_image_attribute(int32_t bag, const char* key, image_record* record);
int32_t get_image_attribute(int32_t bag, const char* key, image_record* record);
// A get that hands the stored image over: the record receives the store's
// blocks (the caller frees them with free_image_record) and the store no
// longer holds that image (a later get misses it). No pixels are copied.
int32_t take_image_attribute(int32_t bag, const char* key, image_record* record);

// The current side's (which = 1) or the other side's (any other which)
// image bag (3 or 4) or side bag (1 or 2), chosen by "front_current_bag.Bool".
int32_t get_current_image_bag(int32_t bag, int32_t which, int32_t* out_bag);
int32_t get_current_side_bag(int32_t bag, int32_t which, int32_t* out_bag);
int32_t get_front_current_flag(int32_t bag, int32_t* flag);
// There are no child bags: the out value is the bag itself.
int32_t get_child_bag(int32_t bag, const char* name, const char* field, int32_t* out_bag);
// 0 for bags 1 and 2, 1 for 3, 2 for 4, -9 for anything else.
int32_t parent_bag(int32_t bag);

// The key with at most one trailing type suffix cut.
std::string strip_type_suffix(std::string_view key);
// ASCII case-insensitive equality, the store's rule for names.
bool names_equal(std::string_view a, std::string_view b);

// The kind of value a getter looks up.
enum class AttributeKind : uint8_t { kInt, kByte, kDouble, kText, kBlock };
// Called with the bag, key and kind of every get on this thread, before the
// lookup; a check that lists which keys the modules read installs one around
// a module's loader. nullptr (the default) calls nothing. Returns the
// observer that was installed before.
using AttributeLookupObserver = void (*)(void* context, int32_t bag, const char* key, AttributeKind kind);
struct AttributeLookupWatch {
  AttributeLookupObserver observer = nullptr;
  void* context = nullptr;
};
AttributeLookupWatch set_attribute_lookup_observer(AttributeLookupWatch watch);

// Empties every table of every bag, freeing what the store holds.
void clear_attribute_store();
// Frees every block and stored image; the names stay until the next clear.
void free_attribute_store();

// Trace hooks that modules call; they do nothing.
void trace_enter(const char* function_name);
int32_t trace_message(const char* text);
int32_t trace_value(int32_t value);
