// PreprocessingMethod: the interface of an image preprocessing plug-in (for
// example the removal of form lines before recognition).
//
// Every Preprocess returns a new image owned by the caller and leaves the
// given image unchanged. The forms are: the whole image; a zone image cut
// from a registered page with the zone's defined and placed rectangles
// (left, top, width, height each); a zone image with its placed rectangle;
// and an image with the match result of its registration. A method is
// stored as an XmlNode through Save and read back through Load.
#pragma once

#include <cstdint>
#include <string>

#include "tarn/platform/Export.h"

namespace Tarn {

class Image;
class MatchResult;
class XmlNode;

class TARN_EXPORT PreprocessingMethod {
 public:
  PreprocessingMethod(const PreprocessingMethod& other)
      : longTag_(other.longTag_), enabled_(other.enabled_), refCount_(other.refCount_) {}
  PreprocessingMethod& operator=(const PreprocessingMethod& other) {
    longTag_ = other.longTag_;
    enabled_ = other.enabled_;
    refCount_ = other.refCount_;
    return *this;
  }

  int32_t GetLongTag() { return longTag_; }
  void SetLongTag(int32_t tag) { longTag_ = tag; }
  bool GetEnabled() { return enabled_; }
  void SetEnabled(bool enabled) { enabled_ = enabled; }

  // A plug-in's static Create calls AddRefCount once; the last Release
  // deletes the method.
  int32_t AddRefCount();
  int32_t Release();

 protected:
  PreprocessingMethod();
  virtual ~PreprocessingMethod();

 public:
  virtual const std::wstring& GetName() = 0;
  virtual const std::wstring& GetDisplayName() = 0;
  virtual const std::wstring& GetDescription() = 0;
  virtual Image* Preprocess(Image* image) = 0;
  virtual Image* Preprocess(Image* image, MatchResult* match, int32_t definedLeft, int32_t definedTop,
                            int32_t definedWidth, int32_t definedHeight, int32_t placedLeft,
                            int32_t placedTop, int32_t placedWidth, int32_t placedHeight) = 0;
  virtual Image* Preprocess(Image* image, MatchResult* match, int32_t left, int32_t top, int32_t width,
                            int32_t height) = 0;
  virtual Image* Preprocess(Image* image, MatchResult* match) = 0;
  // A new node holding the method's settings under the given element name.
  virtual XmlNode* Save(const std::wstring& name) = 0;
  virtual bool Load(XmlNode* node, std::wstring path, int32_t major, int32_t minor) = 0;

 private:
  int32_t longTag_ = 0;
  bool enabled_ = true;
  int32_t refCount_ = 0;
};

}  // namespace Tarn
