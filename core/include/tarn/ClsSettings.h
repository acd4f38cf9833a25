// The classification settings: ClsProjectSettings (project-wide
// thresholds, classification types, default class, project classifier),
// ClsClassSettings (one class's thresholds and options) and ClsViewSettings
// (the stretching and scaling of the classification views).
#pragma once

#include <cstdint>
#include <string>

#include "tarn/platform/Export.h"

namespace Tarn {

// Holds classification settings as plain values at three scopes: project, class and view. Each
// setter stores its argument unchecked and alters no other setting, so keeping values in range and
// consistent with each other is the caller's task. The getters are not const, so code that reads a
// setting needs a non-const object. The project settings alone have a Reset, which their
// constructor runs; the other two take their defaults from the member initializers.
class ProjClassifier;

// How the layout and the content classification results are combined.
enum ResultCombination : int32_t {
  RC_LayoutOnly = 0,
  RC_ContentOnly = 1,
  RC_Combined = 2,
};

// A separate type from ContentClassificationType although the numbers match, so passing one where
// the other is expected does not compile.
enum LayoutClassificatonType : int32_t {
  LCT_None = 0,
  LCT_Standard = 1,
};

enum ContentClassificationType : int32_t {
  CCT_None = 0,
  CCT_Standard = 1,
};

class TARN_EXPORT ClsProjectSettings {
 public:
  // Defaults of Reset.
  static constexpr double kDefaultMinConfidence = 0.0;
  static constexpr double kDefaultMinDistance = 0.0;

  // The member initializers run before Reset, which is why the classifier starts null and its path
  // empty although Reset leaves both alone.
  ClsProjectSettings() { Reset(); }
  ClsProjectSettings(const ClsProjectSettings& other) = default;
  // Declaring the copy operations suppresses the implicit moves, so std::move on these settings
  // still copies the path string.
  ClsProjectSettings& operator=(const ClsProjectSettings& other) = default;
  // Does not delete the project classifier. Whoever set it must keep it alive as long as these
  // settings or a copy may still hand it out.
  ~ClsProjectSettings() = default;

  // Gives every member but the classifier and its path its default.
  void Reset();

  double GetMinLayoutConfidence() { return minLayoutConfidence_; }
  void SetMinLayoutConfidence(double value) { minLayoutConfidence_ = value; }
  double GetMinLayoutDistance() { return minLayoutDistance_; }
  void SetMinLayoutDistance(double value) { minLayoutDistance_ = value; }
  double GetMinContentConfidence() { return minContentConfidence_; }
  void SetMinContentConfidence(double value) { minContentConfidence_ = value; }
  double GetMinContentDistance() { return minContentDistance_; }
  void SetMinContentDistance(double value) { minContentDistance_ = value; }
  double GetMinConfidence() { return minConfidence_; }
  void SetMinConfidence(double value) { minConfidence_ = value; }
  double GetMinDistance() { return minDistance_; }
  void SetMinDistance(double value) { minDistance_ = value; }
  double GetMinParentConfidence() { return minParentConfidence_; }
  void SetMinParentConfidence(double value) { minParentConfidence_ = value; }
  double GetMinParentDistance() { return minParentDistance_; }
  void SetMinParentDistance(double value) { minParentDistance_ = value; }
  ResultCombination GetResultCombination() { return resultCombination_; }
  // Leaves the layout and content types as they are: choosing RC_Combined while they are LCT_None
  // and CCT_None switches neither on.
  void SetResultCombination(ResultCombination value) { resultCombination_ = value; }
  LayoutClassificatonType GetLayoutClsType() { return layoutClsType_; }
  void SetLayoutClsType(LayoutClassificatonType value) { layoutClsType_ = value; }
  ContentClassificationType GetContentClsType() { return contentClsType_; }
  void SetContentClsType(ContentClassificationType value) { contentClsType_ = value; }
  uint32_t GetDefaultClassId() { return defaultClassId_; }
  void SetDefaultClassId(uint32_t id) { defaultClassId_ = id; }
  bool GetUseHierarchicalRules() { return useHierarchicalRules_; }
  void SetUseHierarchicalRules(bool value) { useHierarchicalRules_ = value; }
  bool GetUseProjectClassifier() { return useProjectClassifier_; }
  // The flag is independent of the pointer. It can be true while GetProjectClassifier returns
  // null, so test the pointer before using it.
  void SetUseProjectClassifier(bool value) { useProjectClassifier_ = value; }
  bool GetAllowMultipleResults() { return allowMultipleResults_; }
  void SetAllowMultipleResults(bool value) { allowMultipleResults_ = value; }
  bool GetUseAutomaticXDocClassification() { return useAutomaticXDocClassification_; }
  void SetUseAutomaticXDocClassification(bool value) { useAutomaticXDocClassification_ = value; }
  bool GetAutoRotation() { return autoRotation_; }
  void SetAutoRotation(bool value) { autoRotation_ = value; }
  // Not owned: copies share the classifier.
  ProjClassifier* GetProjectClassifier() { return projectClassifier_; }
  // Overwrites the pointer without releasing the previous classifier or taking a reference on the
  // new one. Null detaches the classifier and leaves the path and the use flag unchanged.
  void SetProjectClassifier(ProjClassifier* classifier) { projectClassifier_ = classifier; }
  // Refers to the member itself: a later SetProjClassifierPath changes what the caller sees, and
  // the reference ends with the object.
  const std::wstring& GetProjClassifierPath() { return projClassifierPath_; }
  // Stores the text only. The classifier already set stays in place, even if it belongs to another
  // path.
  void SetProjClassifierPath(const std::wstring& path) { projClassifierPath_ = path; }

 private:
  // Initializers run only at construction, whereas Reset can be called at any time. A setting
  // added here therefore also needs its default assigned in Reset.
  double minLayoutConfidence_ = 0.0;
  double minLayoutDistance_ = 0.0;
  double minContentConfidence_ = 0.0;
  double minContentDistance_ = 0.0;
  double minConfidence_ = 0.0;
  double minDistance_ = 0.0;
  double minParentConfidence_ = 0.0;
  double minParentDistance_ = 0.0;
  ResultCombination resultCombination_ = RC_LayoutOnly;
  LayoutClassificatonType layoutClsType_ = LCT_None;
  ContentClassificationType contentClsType_ = CCT_None;
  uint32_t defaultClassId_ = 0;
  bool useHierarchicalRules_ = false;
  bool useProjectClassifier_ = false;
  bool allowMultipleResults_ = false;
  bool useAutomaticXDocClassification_ = false;
  bool autoRotation_ = false;
  ProjClassifier* projectClassifier_ = nullptr;
  std::wstring projClassifierPath_;
};

// One class's options. To return an existing object to its defaults, assign a newly constructed
// one to it.
class TARN_EXPORT ClsClassSettings {
 public:
  ClsClassSettings() = default;
  ClsClassSettings(const ClsClassSettings& other) = default;
  ClsClassSettings& operator=(const ClsClassSettings& other) = default;
  ~ClsClassSettings() = default;

  double GetMinConfidenceSub() { return minConfidenceSub_; }
  void SetMinConfidenceSub(double value) { minConfidenceSub_ = value; }
  double GetMinDistanceSub() { return minDistanceSub_; }
  void SetMinDistanceSub(double value) { minDistanceSub_ = value; }
  // Returns a reference to the stored string, so copy it if it must outlast this object or the
  // next SetDefaultView.
  const std::wstring& GetDefaultView() { return defaultView_; }
  void SetDefaultView(const std::wstring& view) { defaultView_ = view; }
  uint32_t GetRedirectionClsID() { return redirectionClsId_; }
  void SetRedirectionClsID(uint32_t id) { redirectionClsId_ = id; }
  bool GetUseSubClassification() { return useSubClassification_; }
  void SetUseSubClassification(bool value) { useSubClassification_ = value; }
  bool GetValidResult() { return validResult_; }
  void SetValidResult(bool value) { validResult_ = value; }
  bool GetUseExternalExtraction() { return useExternalExtraction_; }
  void SetUseExternalExtraction(bool value) { useExternalExtraction_ = value; }
  bool GetUseProjThresholdsOnly() { return useProjThresholdsOnly_; }
  // Setting this neither clears nor hides the class thresholds. After SetMinConfidenceLayout(0.6)
  // and then true here, GetMinConfidenceLayout still returns 0.6, so code that honours the flag
  // must test it itself.
  void SetUseProjThresholdsOnly(bool value) { useProjThresholdsOnly_ = value; }
  double GetMinConfidenceLayout() { return minConfidenceLayout_; }
  void SetMinConfidenceLayout(double value) { minConfidenceLayout_ = value; }
  double GetMinConfidenceContent() { return minConfidenceContent_; }
  void SetMinConfidenceContent(double value) { minConfidenceContent_ = value; }
  double GetMinConfidenceTDS() { return minConfidenceTDS_; }
  void SetMinConfidenceTDS(double value) { minConfidenceTDS_ = value; }

 private:
  double minConfidenceSub_ = 0.0;
  double minDistanceSub_ = 0.0;
  std::wstring defaultView_;
  uint32_t redirectionClsId_ = 0;
  bool useSubClassification_ = false;
  // Starts true, unlike the other flags of this class, so a class counts as a valid result until
  // SetValidResult(false) is called.
  bool validResult_ = true;
  bool useExternalExtraction_ = false;
  bool useProjThresholdsOnly_ = false;
  double minConfidenceLayout_ = 0.0;
  double minConfidenceContent_ = 0.0;
  double minConfidenceTDS_ = 0.0;
};

class TARN_EXPORT ClsViewSettings {
 public:
  ClsViewSettings() = default;
  ClsViewSettings(const ClsViewSettings& other) = default;
  ClsViewSettings& operator=(const ClsViewSettings& other) = default;
  ~ClsViewSettings() {}

  double GetStrechingFactor() { return strechingFactor_; }
  void SetStrechingFactor(double value) { strechingFactor_ = value; }
  double GetScalingFactor() { return scalingFactor_; }
  void SetScalingFactor(double value) { scalingFactor_ = value; }

 private:
  // Both factors start at 1.0, which changes nothing when multiplied in. Zero and negative values
  // are stored as given, so check before dividing by a factor.
  double strechingFactor_ = 1.0;
  double scalingFactor_ = 1.0;
};

}  // namespace Tarn
