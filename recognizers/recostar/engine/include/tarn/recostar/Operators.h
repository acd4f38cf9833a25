// Typed client classes of the engine's recognition and image operators, with
// the member look-ups that the job building uses. A required look-up of a
// missing member raises message 4 (without text) and answers false; an
// optional one empties its out object and answers true. Both answer false
// silently when the client object holds no engine object.
#pragma once

#include <cstdint>

#include "tarn/recostar/PFolder.h"
#include "tarn/recostar/POperator.h"

namespace RecoStar::Parameter {

namespace Imaging {

class PImageOperator : public POperator {
  RECOSTAR_ENGINE_TYPE("ImageOperator")
};

class ImageSequence2Operator : public PImageOperator {
  RECOSTAR_ENGINE_TYPE("ImageSequence2Operator")

 public:
  bool GetBinaryImageSequence(PCollection& out);
};

class PBinaryImageOperator : public PImageOperator {
  RECOSTAR_ENGINE_TYPE("BinaryImageOperator")
};

class BinaryAutoRotateOperator : public PBinaryImageOperator {
  RECOSTAR_ENGINE_TYPE("BinaryAutoRotateOperator")

 public:
  bool SetDocumentOrientation(int32_t value);
  bool SetInputOrientation(int32_t value);

 private:
  bool SetIntegerMember(const char* scopeName, const char* member, int32_t value);
};

}  // namespace Imaging

namespace Recognition {

class PRecoOperator : public POperator {
  RECOSTAR_ENGINE_TYPE("RecoOperator")
};

class PFieldOperator : public PRecoOperator {
  RECOSTAR_ENGINE_TYPE("FieldOperator")
};

// Operators that the component names but never makes; their look-ups follow
// the same pattern on the held engine object.
class FormIdentificationOperator : public POperator {
 public:
  bool GetImageProcessing(Imaging::ImageSequence2Operator& out);
};

class FormOperator : public POperator {
  RECOSTAR_ENGINE_TYPE("FormOperator")

 public:
  bool GetForms(PCollection& out);
  bool GetImageProcessing(Imaging::ImageSequence2Operator& out);
  bool GetFormIdentification(FormIdentificationOperator& out);
};

class FormRecoOperator : public POperator {
  RECOSTAR_ENGINE_TYPE("FormRecoOperator")

 public:
  bool GetRecoOperators(PCollection& out);
  bool GetImageProcessing(Imaging::ImageSequence2Operator& out);
};

class FullPageOperator : public POperator {
 public:
  bool GetImageProcessing(Imaging::ImageSequence2Operator& out);
  bool GetLayoutOperator(POperator& out);
};

class TextFormTypeFeature : public POperator {
 public:
  bool GetRecoOperators(PCollection& out);
  bool GetFieldRegistration(POperator& out);
};

class BlackPixelCountFormTypeFeature : public POperator {
 public:
  bool GetImageProcessing(Imaging::ImageSequence2Operator& out);
};

class OrientationPixelCountFormTypeFeature : public POperator {
 public:
  bool GetImageProcessing(Imaging::ImageSequence2Operator& out);
};

class SavePdfOperator : public POperator {
 public:
  bool GetImageProcessing(Imaging::ImageSequence2Operator& out);
};

}  // namespace Recognition

}  // namespace RecoStar::Parameter
