// The image-processing library's members of FieldDetection: reading one
// found field with its index checked, and telling box words from text.
#include "tarn/Exceptions.h"
#include "tarn/FieldDetection.h"
#include "tarn/XDocWord.h"

namespace Tarn {

sFieldInfo FieldDetection::GetField(unsigned int index) const {
  if (index >= fields_.size()) {
    throw OutOfBoundsException(ErrorId::kIndexOutOfBounds, static_cast<int32_t>(index),
                               static_cast<int32_t>(fields_.size()));
  }
  return fields_[index];
}

namespace {

bool IsBoxCharacter(wchar_t c) {
  constexpr wchar_t kBoxDrawingFirst = 0x2500, kBoxDrawingLast = 0x257F;
  constexpr wchar_t kBallotBoxFirst = 0x2610, kBallotBoxLast = 0x2612;
  return c == L'[' || c == L']' || c == L'|' || c == L'_' || (c >= kBoxDrawingFirst && c <= kBoxDrawingLast) ||
         (c >= kBallotBoxFirst && c <= kBallotBoxLast);
}

}  // namespace

bool FieldDetection::WordIsBox(XDocWord* word) {
  if (word == nullptr) return false;
  for (wchar_t c : word->GetText()) {
    if (c != L' ' && !IsBoxCharacter(c)) return false;
  }
  return true;
}

}  // namespace Tarn
