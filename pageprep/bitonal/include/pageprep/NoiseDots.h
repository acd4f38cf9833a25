// Assessment of the isolated dots (one- and two-pixel specks) of a 1-bit
// result of the local edge rule, for the clarity pass.
//
// The specks of a copy are removed at full and at half resolution and
// counted per block of `block_step` x `block_step` pixels; a block counts
// when its specks are scattered (fewer than `speck_line_min`, or spread over
// more than `speck_spread` pixels in both directions - dots lined up in a
// row or column are a dotted line, not noise), and the blocks with at least
// `min_speck_count` specks make the speck score, per 1000 (by
// `speck_score_coeff`) text blocks of the page. A score above the cleanup
// level's limit is a speck problem - unless the page is printed in
// dot-matrix type, whose letters are made of dots: lines of moderate ink of
// the expected height, found again at the same place in the neighbouring
// strip of the page (rows first, columns when the rows find too few).
//
// Kinds: 0 no speck problem, 1 too many small specks, 2 too many larger
// specks (found at half resolution), 3 and 4 the same on a dot-matrix page.
//
// Held safe: a page of no text block (almost all picture, or smaller than
// one block) has no speck problem (kind 0); `block_step`, the strip width
// and the line height are held at 1 or more (the strip width at 8); the
// products of the block count and of the score are formed in 64 bits, so
// A4 pages at 600 dpi do not overflow; a page too small to halve skips the
// half-resolution count; counters are kept only for the speck counts a
// block can hold, whatever `max_speck_count` asks.
//
// Cost: the speck removals and the row profiles work on whole bytes; the
// column direction of the dot-matrix count tests single bits.
#pragma once

#include <cstdint>

#include "pageprep/BitonalSettings.h"
#include "pageprep/image_record.h"

inline constexpr int32_t kNoSpeckProblem = 0;
inline constexpr int32_t kSmallSpecks = 1;
inline constexpr int32_t kLargeSpecks = 2;
inline constexpr int32_t kSmallSpecksDotMatrix = 3;
inline constexpr int32_t kLargeSpecksDotMatrix = 4;

// *speck_mask (empty on entry, the caller frees it) receives a 1-bit image
// of the page's format, black over the removed specks. Scores are -1 when
// not computed. 0 or a negative code.
int32_t assess_specks(bitonal_settings settings, image_record page, int32_t picture_percentage,
                      image_record* speck_mask, int32_t* small_score, int32_t* large_score,
                      int32_t* dot_matrix_score_out, int32_t* speck_kind);

// Removes the one- and two-pixel specks of *image in place; *count is the
// number of counting blocks with at least `min_speck_count` specks.
// 0 or -1.
int32_t count_speck_blocks(bitonal_settings settings, image_record* image, int32_t* count);

// Dot-matrix lines by rows; by columns when the rows give no more than the
// faint limit. -1 without memory.
int32_t dot_matrix_score(bitonal_settings settings, image_record page, int32_t faint_limit);
// Dotted text lines of the strips of the page (vertical strips and rows, or
// transposed horizontal strips and columns) matched in the next strip; -1
// without memory.
int32_t count_dot_matrix_lines(bitonal_settings settings, image_record page, int32_t transposed);

// The page pixels that the half-resolution removal changed (half against
// its cleaned copy), enlarged into the mask, black only where the page is.
int32_t mark_large_specks(image_record page, image_record half, image_record cleaned_half, image_record* mask);
// The pixels that the full-resolution removal changed turn black in the mask.
void mark_small_specks(image_record page, image_record cleaned, image_record* mask);
