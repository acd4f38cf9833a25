// ImagePreprocessing: an ordered list of preprocessing methods that clean an
// image one after the other. Preprocess hands the image to the first enabled
// method, its result to the next, and returns the last result: always a new
// image owned by the caller (a copy of the input when no method is
// enabled); the given image is not changed. The list owns its methods (one
// reference each); copies share them and own none.
//
// XML form (inside the element of the owner, for example a cleanup
// profile): one child per method, <Method Name="factory name" Enabled="1"
// Tag="0">, holding the element "Settings" that the method's Save writes
// and its Load reads. LoadMethods refuses, with false and the list
// unchanged, a method whose factory is not registered or whose Load
// refuses its settings.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tarn/platform/Export.h"

namespace Tarn {

class Image;
class MatchResult;
class PreprocessingMethod;
class XmlNode;

class TARN_EXPORT ImagePreprocessing {
 public:
  static const wchar_t* const kMethodElement;

  ImagePreprocessing() = default;
  ImagePreprocessing(const ImagePreprocessing& other);
  ImagePreprocessing& operator=(const ImagePreprocessing& other);
  ~ImagePreprocessing();

  unsigned int GetPrepMethodCount() { return static_cast<unsigned int>(methods_.size()); }
  PreprocessingMethod* GetPrepMethod(unsigned int index);
  // Takes over the caller's reference.
  void AddPrepMethod(PreprocessingMethod* method);
  void Clear();

  Image* Preprocess(Image* image);
  // The chain behind every Preprocess: `step` runs one enabled method on the
  // current image and returns the method's new image.
  using Step = std::function<Image*(PreprocessingMethod* method, Image* current)>;
  Image* RunMethods(Image* image, const Step& step);

  // Adds one child per method to the node; reads them back (replacing the
  // current list) and answers false for a child it cannot read.
  void SaveMethods(XmlNode* node);
  bool LoadMethods(XmlNode* node);

 protected:
  friend class FormPreprocessing;
  int32_t value_ = 0;
  std::vector<PreprocessingMethod*> methods_;
  bool owner_ = true;
};

}  // namespace Tarn
