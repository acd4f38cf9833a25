// One query of the record-search engine: its parameters, its words with
// their weights, string types and target fields, and the per-field target
// weights and masks. Reference counted: Create returns a query holding one
// reference, which the caller gives back with Release after the search.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tarn/RivoParameters.h"
#include "tarn/platform/Export.h"

namespace Rivo2 {

class ResultsStore;

class TARN_EXPORT RivoQuery {
 public:
  // Size of the per-field target weight and mask tables.
  static constexpr uint32_t kTargetTableSize = 1024;
  // GetQryCnt's answer for an index outside the list.
  static constexpr uint16_t kNoQueryCount = 65535;

  // Throws RivoException(5) when the query cannot be allocated.
  static RivoQuery* Create(eQueryType type);
  virtual int32_t AddRefCount();
  virtual int32_t Release();

  // Copies members; the copy starts with one reference of its own and the
  // assigned-to query keeps its own count.
  RivoQuery(const RivoQuery& other);
  RivoQuery& operator=(const RivoQuery& other);

  QueryParameters& GetQueryParams() { return params_; }
  const QueryParameters& GetQueryParams() const { return params_; }

  // Appends one query word; targetField 0 lets it match any field. Returns
  // the new number of words.
  uint32_t InsertQueryWord(const std::wstring& word, float weight, _eStrType type,
                           uint16_t targetField, uint16_t group);

  ResultsStore* GetMergeResult() const { return merge_result_; }
  _eMergeOp GetMergeOp() const { return merge_op_; }
  float GetMergeThreshold() const { return merge_threshold_; }
  bool GetStoreMergeData() const { return store_merge_data_; }
  void SetStoreMergeData(bool on) { store_merge_data_ = on; }
  bool GetAutoQuerySplitting() const { return auto_query_splitting_; }
  void SetAutoQuerySplitting(bool on) { auto_query_splitting_ = on; }
  eQueryType GetQueryEvaluationType() const { return evaluation_type_; }
  void SetQueryEvaluationType(eQueryType type) { evaluation_type_ = type; }

  uint32_t GetQueryWordsCount() const { return static_cast<uint32_t>(words_.size()); }
  // The word itself; an empty text for an index outside the list.
  const std::wstring& GetQueryWord(uint32_t i) const;
  // Length of word i; 0 when i is not below the count.
  uint16_t GetWordLen(uint16_t i) const {
    return i < words_.size() ? static_cast<uint16_t>(words_[i].size()) : 0;
  }
  unsigned int GetQuerySize() const { return static_cast<unsigned int>(query_counts_.size()); }
  unsigned int GetVirtualQuerySize() const { return GetQuerySize(); }
  // Entry i of the query counts; 65535 when i is not below their number.
  uint16_t GetQryCnt(uint32_t i) const {
    return i < query_counts_.size() ? query_counts_[i] : kNoQueryCount;
  }
  // Target field of word i (0: any field); 0 outside the list.
  uint16_t GetQueryTargetField(uint32_t i) const {
    return i < target_fields_.size() ? target_fields_[i] : 0;
  }
  // String type, weight of word i; the type 0 and weight 0 outside the list.
  _eStrType GetQueryStringType(uint32_t i) const {
    return i < string_types_.size() ? string_types_[i] : eStrTypeText;
  }
  float GetQueryWordWeight(uint32_t i) const { return i < weights_.size() ? weights_[i] : 0.0f; }
  void SetQueryWordWeight(uint32_t i, float weight) {
    if (i < weights_.size()) weights_[i] = weight;
  }
  // Per-field tables; 0 for an index at or above their size.
  float GetTargetWeight(uint32_t i) const { return i < kTargetTableSize ? target_weights_[i] : 0.0f; }
  int16_t GetTargetFieldMask(uint16_t i) const { return i < kTargetTableSize ? target_masks_[i] : 0; }
  float GetTargetMask(uint32_t i) const {
    return i < kTargetTableSize ? static_cast<float>(target_masks_[i] / 100.0) : 0.0f;
  }
  bool IsTargetWeightSet() const { return target_weights_set_; }
  bool IsTargetMaskSet() const { return target_masks_set_; }

 protected:
  explicit RivoQuery(eQueryType type);
  virtual ~RivoQuery();

 private:
  void CopyMembers(const RivoQuery& other);

  QueryParameters params_;
  int32_t ref_count_ = 1;
  ResultsStore* merge_result_ = nullptr;  // not owned
  _eMergeOp merge_op_ = eMergeOpNone;
  float merge_threshold_ = 0.0f;
  bool store_merge_data_ = false;
  bool auto_query_splitting_ = false;
  eQueryType evaluation_type_ = eQueryTypeDefault;
  std::vector<std::wstring> words_;
  std::vector<uint16_t> target_fields_;
  std::vector<uint16_t> query_counts_;
  std::vector<uint16_t> groups_;
  std::vector<_eStrType> string_types_;
  std::vector<float> weights_;
  float target_weights_[kTargetTableSize] = {};
  int16_t target_masks_[kTargetTableSize] = {};
  bool target_weights_set_ = false;
  bool target_masks_set_ = false;
};

}  // namespace Rivo2
