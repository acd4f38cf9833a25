/*
 * Gives typed access to the members of the engine's operators under fixed member names. Each
 * getter passes a scope name and a member name to GetRequiredMember or GetOptionalMember, which
 * look the member up and attach it to out. A missing required member raises an error and returns
 * false. A missing optional one empties out and returns true, so after an optional getter the
 * caller must look at out as well as the result. The setters share SetIntegerMember, which writes
 * straight into the engine's parameter object.
 */
#include "tarn/recostar/Operators.h"

#include "tarn/recostar/EngineMessages.h"
#include "tarn/recostar/InterfacePtr.h"

namespace RecoStar::Parameter {

namespace Imaging {

bool ImageSequence2Operator::GetBinaryImageSequence(PCollection& out) {
  return GetRequiredMember("ImageSequence2Operator::GetBinaryImageSequence", "BinaryImageSequence",
                           out);
}

// The value is not range-checked here; false means nothing is attached, the member was not usable,
// or the engine's SetIntValue returned false.
bool BinaryAutoRotateOperator::SetDocumentOrientation(int32_t value) {
  return SetIntegerMember("BinaryAutoRotateOperator::SetDocumentOrientation", "DocumentOrientation",
                          value);
}

bool BinaryAutoRotateOperator::SetInputOrientation(int32_t value) {
  return SetIntegerMember("BinaryAutoRotateOperator::SetInputOrientation", "InputOrientation",
                          value);
}

bool BinaryAutoRotateOperator::SetIntegerMember(const char* scopeName, const char* member,
                                                int32_t value) {
  // With nothing attached the setter fails quietly: no scope is opened and no error is raised.
  if (!IsAttached()) return false;
  MethodScope scope(scopeName, GetObject());
  stdapi::IOperator* op = Operator();
  InterfacePtr found;
  // The kind is asked before the member is used as an IParameter, so a member of another kind ends
  // in the same error as a missing one.
  if (op == nullptr || !op->GetMember(member, found.Out()) || !found ||
      !found.Get()->IsKindOf(stdapi::kKindParameter)) {
    RaiseEngineError(nullptr, kMessageNotValid, "");
    return false;
  }
  return found.As<stdapi::IParameter>()->SetIntValue(value);
}

}  // namespace Imaging

namespace Recognition {

bool FormOperator::GetForms(PCollection& out) {
  return GetRequiredMember("FormOperator::GetForms", "Forms", out);
}
// When the operator has no "ImageProcessing" member, the result is true and out is empty, whatever
// it held before the call.
bool FormOperator::GetImageProcessing(Imaging::ImageSequence2Operator& out) {
  return GetOptionalMember("FormOperator::GetImageProcessing", "ImageProcessing", out);
}
bool FormOperator::GetFormIdentification(FormIdentificationOperator& out) {
  return GetOptionalMember("FormOperator::GetFormIdentification", "FormIdentification", out);
}

bool FormRecoOperator::GetRecoOperators(PCollection& out) {
  return GetRequiredMember("FormRecoOperator::GetRecoOperators", "RecoOperators", out);
}
bool FormRecoOperator::GetImageProcessing(Imaging::ImageSequence2Operator& out) {
  return GetOptionalMember("FormRecoOperator::GetImageProcessing", "ImageProcessing", out);
}

bool FullPageOperator::GetImageProcessing(Imaging::ImageSequence2Operator& out) {
  return GetOptionalMember("FullPageOperator::GetImageProcessing", "ImageProcessing", out);
}
bool FullPageOperator::GetLayoutOperator(POperator& out) {
  return GetOptionalMember("FullPageOperator::GetLayoutOperator", "LayoutOperator", out);
}

bool TextFormTypeFeature::GetRecoOperators(PCollection& out) {
  return GetRequiredMember("TextFormTypeFeature::GetRecoOperators", "RecoOperators", out);
}
// Only absence counts as success here: a member that is found but fails the IsValid check in
// TakeMember still gives false.
bool TextFormTypeFeature::GetFieldRegistration(POperator& out) {
  return GetOptionalMember("TextFormTypeFeature::GetFieldRegistration", "FieldRegistration", out);
}

bool BlackPixelCountFormTypeFeature::GetImageProcessing(Imaging::ImageSequence2Operator& out) {
  return GetOptionalMember("BlackPixelCountFormTypeFeature::GetImageProcessing", "ImageProcessing",
                           out);
}

bool OrientationPixelCountFormTypeFeature::GetImageProcessing(
    Imaging::ImageSequence2Operator& out) {
  return GetOptionalMember("OrientationPixelCountFormTypeFeature::GetImageProcessing",
                           "ImageProcessing", out);
}

bool FormIdentificationOperator::GetImageProcessing(Imaging::ImageSequence2Operator& out) {
  return GetOptionalMember("FormIdentificationOperator::GetImageProcessing", "ImageProcessing",
                           out);
}

bool SavePdfOperator::GetImageProcessing(Imaging::ImageSequence2Operator& out) {
  return GetOptionalMember("SavePdfOperator::GetImageProcessing", "ImageProcessing", out);
}

}  // namespace Recognition

}  // namespace RecoStar::Parameter
