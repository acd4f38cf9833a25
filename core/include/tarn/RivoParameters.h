// The parameters of a record-search index (Grell2Parameters) and of one query
// (QueryParameters), with the engine's enumerations. The enumerations are
// 32-bit; the values named here are the ones the engine tells apart.
#pragma once

#include <cstdint>

#include "tarn/platform/Export.h"

namespace Rivo2 {

// How a query is evaluated against a record.
enum eQueryType : int32_t {
  eQueryTypeDefault = 0,
  eQueryTypeRecord = 1,   // all query words against one record, weighted
  eQueryTypeKeyword = 2,  // the words of one phrase against short records
};

// The kind of an indexed or queried string.
enum _eStrType : int32_t {
  eStrTypeText = 0,
  eStrTypeNumber = 1,
};

// How the results of a split query are merged.
enum _eMergeOp : int32_t {
  eMergeOpNone = 0,
  eMergeOpUnion = 1,
  eMergeOpIntersection = 2,
};

// The string-overlap scenario of a query.
enum eStrOvrlpScenario : int32_t {
  eStrOvrlpDefault = 0,
};

// Where the engine looks for candidates.
enum eDatabaseSearchType : int32_t {
  eDatabaseSearchDefault = 0,
};

// How target weights enter a score.
enum _eWeightEval : int32_t {
  eWeightEvalNone = 0,
};

// Which fields a query word may match: map 0 lets a word match any field,
// map 3 (the keyword map) lets each word match one item of the record once.
enum eSearchMap : int32_t {
  eSearchMapAnyField = 0,
  eSearchMapKeyword = 3,
};

class TARN_EXPORT Grell2Parameters {
 public:
  static constexpr unsigned char MAX_STR_LEN() { return 128; }
  static constexpr unsigned char MIN_EXACT_SUBSTR() { return 4; }
  static constexpr unsigned char MAX_STR_LEN_ACE() { return 64; }

  bool GetACEVert() const { return ace_vert_; }
  bool GetDiskMode() const { return disk_mode_; }
  // Stores the mode into the five store modes and then into the disk mode.
  void SetDiskMode(bool on) {
    ace_disk_mode_ = on;
    text_store_disk_mode_ = on;
    field_store_disk_mode_ = on;
    hash_vtable_disk_mode_ = on;
    data_store_disk_mode_ = on;
    disk_mode_ = on;
  }
  bool GetACEDiskMode() const { return ace_disk_mode_; }
  void SetACEDiskMode(bool on) { ace_disk_mode_ = on; }
  bool GetTextStoreDiskMode() const { return text_store_disk_mode_; }
  void SetTextStoreDiskMode(bool on) { text_store_disk_mode_ = on; }
  bool GetFieldStoreDiskMode() const { return field_store_disk_mode_; }
  void SetFieldStoreDiskMode(bool on) { field_store_disk_mode_ = on; }
  bool GetHashVTableDiskMode() const { return hash_vtable_disk_mode_; }
  void SetHashVTableDiskMode(bool on) { hash_vtable_disk_mode_ = on; }
  bool GetDataStoreDiskMode() const { return data_store_disk_mode_; }
  void SetDataStoreDiskMode(bool on) { data_store_disk_mode_ = on; }
  bool GetIsDictionary() const { return is_dictionary_; }
  void SetIsDictionary(bool on) { is_dictionary_ = on; }
  uint32_t GetMaxTextStore() const { return max_text_store_; }
  void SetMaxTextStore(uint32_t value) { max_text_store_ = value; }
  uint32_t GetMinHashTable() const { return min_hash_table_; }
  void SetMinHashTable(uint32_t value) { min_hash_table_ = value; }
  uint32_t GetMaxACEStore() const { return max_ace_store_; }
  void SetMaxACEStore(uint32_t value) { max_ace_store_ = value; }
  uint32_t GetMaxRecords() const { return max_records_; }
  uint32_t GetMaxWords() const { return max_words_; }
  wchar_t GetWordDelim() const { return word_delim_; }
  wchar_t GetStrBeginChar() const { return str_begin_char_; }
  wchar_t GetStrEndChar() const { return str_end_char_; }
  wchar_t GetWildcardChar() const { return wildcard_char_; }
  uint32_t GetBase() const { return base_; }
  uint32_t GetMaxACERows() const { return max_ace_rows_; }

 private:
  bool ace_vert_ = false;
  bool disk_mode_ = false;
  bool ace_disk_mode_ = false;
  bool text_store_disk_mode_ = false;
  bool field_store_disk_mode_ = false;
  bool hash_vtable_disk_mode_ = false;
  bool data_store_disk_mode_ = false;
  bool is_dictionary_ = false;
  uint32_t max_text_store_ = 0;
  uint32_t min_hash_table_ = 0;
  uint32_t max_ace_store_ = 0;
  uint32_t max_records_ = 0;
  uint32_t max_words_ = 0;
  wchar_t word_delim_ = L' ';
  wchar_t str_begin_char_ = L'^';
  wchar_t str_end_char_ = L'$';
  wchar_t wildcard_char_ = L'*';
  uint32_t base_ = 0;
  uint32_t max_ace_rows_ = 0;
};

class TARN_EXPORT QueryParameters {
 public:
  // The defaults of a new query: no result limit beyond kDefaultMaximumResults,
  // every score counts.
  static constexpr uint32_t kDefaultMaximumResults = 100;

  eStrOvrlpScenario GetScenario() const { return scenario_; }
  double GetAlfa() const { return alfa_; }
  void SetAlfa(double value) { alfa_ = value; }
  unsigned char GetNgramLen() const { return ngram_len_; }
  void SetNgramLen(unsigned char value) { ngram_len_ = value; }
  eDatabaseSearchType GetSearchType() const { return search_type_; }
  void SetSearchType(eDatabaseSearchType value) { search_type_ = value; }
  uint32_t GetMaxACEResults() const { return max_ace_results_; }
  void SetMaxACEResults(uint32_t value) { max_ace_results_ = value; }
  uint32_t GetSamDelMin() const { return sam_del_min_; }
  void SetSamDelMin(uint32_t value) { sam_del_min_ = value; }
  uint32_t GetSamDelMax() const { return sam_del_max_; }
  void SetSamDelMax(uint32_t value) { sam_del_max_ = value; }
  uint32_t GetMaximumResults() const { return maximum_results_; }
  void SetMaximumResults(uint32_t value) { maximum_results_ = value; }
  unsigned char GetMinStrOvrlpThreshold() const { return min_str_ovrlp_threshold_; }
  void SetMinStrOvrlpThreshold(unsigned char value) { min_str_ovrlp_threshold_ = value; }
  unsigned char GetMinStrOvrlpNumericalThreshold() const { return min_str_ovrlp_num_threshold_; }
  void SetMinStrOvrlpNumericalThreshold(unsigned char value) { min_str_ovrlp_num_threshold_ = value; }
  float GetMinACEThreshold() const { return min_ace_threshold_; }
  void SetMinACEThreshold(float value) { min_ace_threshold_ = value; }
  double GetMinThreshold() const { return min_threshold_; }
  void SetMinThreshold(double value) { min_threshold_ = value; }
  _eWeightEval GetTargetWeight() const { return target_weight_; }
  void SetTargetWeight(_eWeightEval value) { target_weight_ = value; }
  eSearchMap GetMap() const { return map_; }
  void SetMap(eSearchMap value) { map_ = value; }
  bool GetOptimizeForPrecision() const { return optimize_for_precision_; }
  void SetOptimizeForPrecision(bool value) { optimize_for_precision_ = value; }
  uint32_t GetMaxIntermediateResults() const { return max_intermediate_results_; }
  void SetMaxIntermediateResults(uint32_t value) { max_intermediate_results_ = value; }

 private:
  eStrOvrlpScenario scenario_ = eStrOvrlpDefault;
  double alfa_ = 1.0;
  unsigned char ngram_len_ = 3;
  eDatabaseSearchType search_type_ = eDatabaseSearchDefault;
  uint32_t max_ace_results_ = 0;
  uint32_t sam_del_min_ = 0;
  uint32_t sam_del_max_ = 0;
  uint32_t maximum_results_ = kDefaultMaximumResults;
  unsigned char min_str_ovrlp_threshold_ = 0;
  unsigned char min_str_ovrlp_num_threshold_ = 0;
  float min_ace_threshold_ = 0.0f;
  double min_threshold_ = 0.0;
  _eWeightEval target_weight_ = eWeightEvalNone;
  eSearchMap map_ = eSearchMapAnyField;
  bool optimize_for_precision_ = false;
  uint32_t max_intermediate_results_ = 0;
};

}  // namespace Rivo2
