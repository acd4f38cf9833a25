// The address lookup, AddressEvaluator::Locate.
//
// 1. Inputs: the zip, city and street values and the text and number values
//    of the input locators go into the sub-fields of one new alternative of
//    the result field (one sub-field per database column).
// 2. Search: the filtered zip code (weight 3.0) and up to three city tokens
//    (2.0; 1.5 + 0.5; 1.0 + 0.5 + 0.5) query the record-search index of
//    zip-and-city groups (at most 500 results, threshold 0.2).
// 3. Stage 1 rates the results in order with the number scorer (zip) and
//    the token-wise string scorer (city); it keeps candidates whose zip
//    scores above 0.79 and city above 0.7 (a zip that matches exactly and
//    has only this city lifts a weak city), and stops early at an exact
//    result followed by a clearly weaker one, after a perfect pair, or at a
//    score gap above 0.1.
// 4. Stage 2 reads every line of the candidates' groups (best product
//    first) and rates street, text and number columns; the first candidate
//    with a street above 0.7 decides and its best line is the record,
//    otherwise the best candidate's first line is.
// 5. The record is read once more with the original case and spelling and
//    written, with a confidence per column.
// The index is opened on the first lookup; when it is missing or unusable
// the database is imported from DatabaseName first. The processed text is
// read by file position through one reader per call, so no line index is
// held in memory.
#include <algorithm>
#include <cmath>
#include <memory>

#include "internal/Tokens.h"
#include "tarn/AddressEvaluator.h"
#include "tarn/Exceptions.h"
#include "tarn/LocatorDef.h"
#include "tarn/NmrOvrlpEx.h"
#include "tarn/Project.h"
#include "tarn/RecordSearch.h"
#include "tarn/RivoException.h"
#include "tarn/RivoQuery.h"
#include "tarn/RivoResults.h"
#include "tarn/StrOvrlpEx.h"
#include "tarn/StringUtils.h"
#include "tarn/TextReader.h"
#include "tarn/XDocField.h"
#include "tarn/XDocFieldAlternative.h"
#include "tarn/XDocSubField.h"
#include "tarn/XDocument.h"

namespace Tarn {

namespace {

constexpr const wchar_t* kZipRemoveChars = L" .!*_()";
constexpr uint32_t kMaximumResults = 500;
constexpr double kMinThreshold = 0.2;
constexpr double kExactScore = 0.99;
constexpr double kExactFollowerScore = 0.9;
constexpr double kZipAccept = 0.79;
constexpr double kCityAccept = 0.7;
constexpr double kStreetDecides = 0.7;
constexpr double kExactZip = 0.999;
constexpr double kScoreGap = 0.1;

struct Candidate {
  double zip;
  double city;
  double product;
  uint64_t record;
};

struct StreetScore {
  double score;
  uint64_t position;
};

template <typename T>
const T& At(const std::vector<T>& list, int64_t index) {
  if (index < 0 || static_cast<uint64_t>(index) >= list.size()) {
    throw OutOfBoundsException(ErrorId::kIndexOutOfBounds, static_cast<int32_t>(index),
                               static_cast<int32_t>(list.size()));
  }
  return list[static_cast<size_t>(index)];
}

double StrScore(StrOvrlpEx& scorer, std::wstring query, std::wstring candidate) {
  return scorer.ComputeStrOvrlp(query.size(), query.data(), candidate.size(), candidate.data(), true);
}

double NmrScore(NmrOvrlpEx& scorer, std::wstring query, std::wstring candidate) {
  return scorer.ComputeNmrOvrlp(query.size(), query.data(), candidate.size(), candidate.data(), true);
}

template <typename T>
struct Released {
  T* object;
  explicit Released(T* o) : object(o) {}
  ~Released() {
    if (object != nullptr) object->Release();
  }
  Released(const Released&) = delete;
  Released& operator=(const Released&) = delete;
};

}  // namespace

void AddressEvaluator::InitXDocLocField(XDocField* field) {
  while (field->GetAlternativeCount() > 0) field->DeleteAlternative(field->GetAlternativeCount() - 1);
  field->ClearSubFields();
  field->SetFieldType(EFT_FieldGroup);
}

void AddressEvaluator::GetInputValue(XDocument* document, std::wstring& locator, std::wstring& subField,
                                     std::wstring& value, XDocSubField* target) {
  target->SetLeft(0);
  target->SetTop(0);
  target->SetWidth(0);
  target->SetHeight(0);
  target->SetConfidence(0.0);
  if (locator.empty() || !document->LocatorExists(locator)) return;
  XDocField* field = document->GetLocatorByName(locator);
  if (field == nullptr || field->GetAlternativeCount() == 0) return;
  XDocFieldAlternative* alternative = field->GetAlternative(0);
  if (subField.empty()) {
    value = alternative->GetText();
    target->SetText(value);
    target->SetLeft(alternative->GetLeft());
    target->SetTop(alternative->GetTop());
    target->SetWidth(alternative->GetWidth());
    target->SetHeight(alternative->GetHeight());
    target->SetConfidence(alternative->GetConfidence());
    target->SetPageNr(alternative->GetPageNr());
    return;
  }
  XDocSubField* source = alternative->GetSubFieldByName(subField);
  if (source == nullptr) return;
  value = source->GetText();
  target->SetText(value);
  target->SetLeft(source->GetLeft());
  target->SetTop(source->GetTop());
  target->SetWidth(source->GetWidth());
  target->SetHeight(source->GetHeight());
  target->SetConfidence(source->GetConfidence());
  target->SetPageNr(source->GetPageNr());
}

uint64_t AddressEvaluator::GetDbaseRecord(uint64_t position, RecordFilter* filter, unsigned long fieldCount,
                                          std::vector<std::wstring>& fields, int* status) {
  TextReader* own = nullptr;
  TextReader* reader = RecordReader;
  if (reader == nullptr) {
    own = TextReader::Create();
    reader = own;
  }
  struct Closer {
    TextReader* reader;
    ~Closer() {
      if (reader != nullptr) {
        reader->Close();
        reader->Release();
      }
    }
  } closer{own};
  if (!reader->IsOpen()) reader->Open(ProcessedDBFile);
  reader->SetCurrentFilePos(position);
  const std::wstring line = reader->GetNextLine();
  if (line.empty()) {
    *status = 2;
    return position;
  }
  filter->SplitLine(line, fields);
  if (fields.size() != fieldCount) {
    *status = 3;
    return position;
  }
  *status = 0;
  return reader->GetCurrentFilePos();
}

void AddressEvaluator::Locate(XDocument* document, LocatorDef* locatorDef) {
  if (ZipCode.empty() || CityName.empty()) return;
  if (document == nullptr || locatorDef == nullptr || !document->LocatorExists(locatorDef->GetName())) return;
  XDocField* field = document->GetLocatorByName(locatorDef->GetName());
  if (field == nullptr) return;
  Project* project = GetProject();
  if (project != nullptr && project->GetProjectPath() != BoundProjectFolder) {
    ReleaseSearchIndex();
    BindDataFolder();
  }

  // 2. The result alternative with one sub-field per column.
  InitXDocLocField(field);
  Released<XDocFieldAlternative> alternative(XDocFieldAlternative::Create());
  for (int32_t i = 0; i < NumberOfDBFields; ++i) {
    Released<XDocSubField> subField(XDocSubField::Create());
    subField.object->SetIndex(i);
    subField.object->SetName(At(FieldNames, i));
    alternative.object->AddSubField(subField.object);
  }
  field->AddAlternative(alternative.object);
  XDocFieldAlternative* result = alternative.object;

  // 3. Input values.
  Released<XDocSubField> scratch(XDocSubField::Create());
  auto targetOf = [&](int32_t column) {
    return column >= 0 && static_cast<unsigned int>(column) < result->GetSubFieldCount()
               ? result->GetSubField(static_cast<unsigned int>(column))
               : scratch.object;
  };
  auto readInput = [&](const std::wstring& name, XDocSubField* target) {
    std::wstring locator, subField, value;
    SplitLocatorName(name, locator, subField);
    GetInputValue(document, locator, subField, value, target);
    return value;
  };
  std::wstring zip = readInput(ZipCode, targetOf(ZipColumn));
  std::wstring city = readInput(CityName, targetOf(CityColumn));
  std::wstring streetInput;
  double streetInputConfidence = 0.0;
  if (StreetColumn != -1) {
    XDocSubField* target = targetOf(StreetColumn);
    streetInput = readInput(StreetNumber, target);
    streetInputConfidence = target->GetConfidence();
  }
  std::vector<std::wstring> textValues, numberValues;
  for (size_t k = 0; k < TextFields.size(); ++k) {
    textValues.push_back(readInput(TextFields[k], targetOf(GetSubFieldIndexForTextField(static_cast<int32_t>(k)))));
  }
  for (size_t k = 0; k < NumberFields.size(); ++k) {
    numberValues.push_back(
        readInput(NumberFields[k], targetOf(GetSubFieldIndexForNumberField(static_cast<int32_t>(k)))));
  }

  // 4. Nothing to look up without zip and city.
  if (zip.empty() || city.empty()) return;

  // 5. The filter of this call.
  Released<RecordFilter> filter(CreateRecordFilter());
  filter.object->SetKeepEmptyFields(true);
  filter.object->SetHandleQuotes(true);

  // 6. The index, imported first when it cannot be opened.
  if (SearchIndex == nullptr) {
    try {
      SearchIndex = Rivo2::RecordSearch::Create(IndexFile, false, true);
    } catch (const Rivo2::RivoException& error) {
      if (error.GetErrorId() != Rivo2::kRivoErrorNoIndexFile && error.GetErrorId() != Rivo2::kRivoErrorIndexFile) {
        throw;
      }
      ImportDatabase(DatabaseName);
      // The import set the columns of the database: the lookup starts again
      // with a result alternative that has them.
      if (SearchIndex != nullptr) Locate(document, locatorDef);
      return;
    }
  }

  // 7, 8. Filtered zip and city.
  zip = filter.object->SubstituteString(filter.object->FilterString(zip));
  zip.erase(std::remove_if(zip.begin(), zip.end(),
                           [](wchar_t c) { return std::wstring(kZipRemoveChars).find(c) != std::wstring::npos; }),
            zip.end());
  if (zip.size() == 4) zip.insert(0, L"0");
  city = filter.object->SubstituteString(filter.object->FilterString(city));

  // 9. The query.
  Released<Rivo2::ResultsStore> store(nullptr);
  {
    Released<Rivo2::RivoQuery> query(Rivo2::RivoQuery::Create(Rivo2::eQueryTypeRecord));
    query.object->InsertQueryWord(zip, 3.0f, Rivo2::eStrTypeText, 0, 0);
    std::vector<std::wstring> tokens;
    const size_t n = addreval::SplitTokens(city, tokens, addreval::kCityDelimiters);
    static constexpr float kWeights[3][3] = {{2.0f, 0.0f, 0.0f}, {1.5f, 0.5f, 0.0f}, {1.0f, 0.5f, 0.5f}};
    const size_t used = std::min<size_t>(n, 3);
    for (size_t t = 0; t < used; ++t) {
      query.object->InsertQueryWord(tokens[t], kWeights[used - 1][t], Rivo2::eStrTypeText, 0, 0);
    }
    Rivo2::QueryParameters& params = query.object->GetQueryParams();
    params.SetMaximumResults(kMaximumResults);
    params.SetMinThreshold(kMinThreshold);
    params.SetMap(Rivo2::eSearchMapAnyField);
    store.object = SearchIndex->SearchForRecord(query.object);
  }

  // 10. No result.
  const std::vector<Rivo2::ResItem64>& results = store.object->GetResults();
  if (results.empty()) return;

  // 11. Scorers and the plausibility of zip and city.
  StrOvrlpEx strScorer;
  NmrOvrlpEx nmrScorer;
  nmrScorer.InitArrays();
  if (zip.size() < 4 || zip.size() > 6 || city.size() < 3) return;

  TextReader* reader = TextReader::Create();
  RecordReader = reader;
  struct ReaderGuard {
    AddressEvaluator& self;
    TextReader* reader;
    ~ReaderGuard() {
      self.RecordReader = nullptr;
      reader->Close();
      reader->Release();
    }
  } readerGuard{*this, reader};

  // 12. Stage 1.
  std::vector<Candidate> candidates;
  double bestZip = 0.0, bestCity = 0.0, bestStreet = 0.0;
  bool previousPerfect = false;
  std::vector<std::wstring> fields;
  const size_t examined = std::min<size_t>(results.size(), kMaximumResults);
  for (size_t i = 0; i < examined; ++i) {
    const double s = results[i].GetScore();
    const uint64_t r = results[i].GetRecID();
    const bool hasNext = i + 1 < results.size();
    const double nextScore = hasNext ? results[i + 1].GetScore() : 0.0;
    if (s > kExactScore) {
      candidates.push_back({s, s, s, r});
      bestZip = bestCity = std::sqrt(s);
      if (hasNext && nextScore < kExactFollowerScore) break;
      continue;
    }
    int status = 0;
    if (GetDbaseRecord(r, filter.object, static_cast<unsigned long>(NumberOfDBFields), fields, &status) == r) continue;
    const double z = NmrScore(nmrScorer, zip, At(fields, ZipColumn));
    bestZip = std::max(bestZip, z);
    double c = addreval::ScoreTokenOverlap(strScorer, city, At(fields, CityColumn));
    bestCity = std::max(bestCity, c);
    const bool perfect = z == 1.0 && c == 1.0;
    if (previousPerfect && !perfect) break;
    bool added = false;
    if (z > kExactZip && c < kCityAccept) {
      const auto zipEntry = ZipMap.lower_bound(r);
      const auto zipNext = ZipMap.upper_bound(r);
      const auto cityNext = CityMap.upper_bound(r);
      const bool onlyCity = zipEntry != ZipMap.end() && zipEntry->first == r && zipNext != ZipMap.end() &&
                            cityNext != CityMap.end() && zipNext->first == cityNext->first;
      if (onlyCity) {
        c = (c + 1.0) * 0.5;
        bestCity = std::max(bestCity, c);
        bestZip = z;
        candidates.push_back({z, c, z * c, r});
        added = true;
      }
    }
    if (c > kCityAccept && z > kZipAccept) {
      if (!added) candidates.push_back({z, c, z * c, r});
      bestCity = std::max(bestCity, c);
      bestZip = std::max(bestZip, z);
    }
    previousPerfect = perfect;
    if (hasNext && s - nextScore > kScoreGap) break;
  }

  // 13, 14. Candidates by product.
  store.object->Release();
  store.object = nullptr;
  if (candidates.empty()) return;
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) { return a.product > b.product; });

  // 15. Stage 2.
  const std::wstring street = filter.object->SubstituteString(filter.object->FilterString(streetInput));
  std::vector<double> bestText(textValues.size(), 0.0), bestNumber(numberValues.size(), 0.0);
  std::vector<std::vector<StreetScore>> streetLists(candidates.size());
  bool sawLine = false;
  for (size_t ci = 0; ci < candidates.size(); ++ci) {
    const uint64_t r = candidates[ci].record;
    uint32_t lines = 0;
    const auto entry = CityMap.find(r);
    if (entry != CityMap.end() && std::next(entry) != CityMap.end()) lines = std::next(entry)->second - entry->second;
    uint64_t position = r;
    std::vector<StreetScore>& list = streetLists[ci];
    for (uint32_t line = 0; line < lines; ++line) {
      int status = 0;
      const uint64_t next =
          GetDbaseRecord(position, filter.object, static_cast<unsigned long>(NumberOfDBFields), fields, &status);
      if (next == position || status > 0) return;
      sawLine = true;
      if (StreetColumn != -1) {
        const double score = StrScore(strScorer, street, At(fields, StreetColumn));
        list.push_back({score, position});
        bestStreet = std::max(bestStreet, score);
      }
      for (size_t m = 0; m < textValues.size() && m < TextColumns.size(); ++m) {
        const double score = StrScore(strScorer, filter.object->FilterString(textValues[m]), At(fields, TextColumns[m]));
        bestText[m] = std::max(bestText[m], score);
      }
      for (size_t m = 0; m < numberValues.size() && m < NumberColumns.size(); ++m) {
        const double score = NmrScore(nmrScorer, numberValues[m], At(fields, NumberColumns[m]));
        bestNumber[m] = std::max(bestNumber[m], score);
      }
      position = next;
    }
    std::stable_sort(list.begin(), list.end(), [](const StreetScore& a, const StreetScore& b) { return a.score > b.score; });
  }

  // 16. Choice.
  uint64_t chosen = candidates.front().record;
  double recordConfidence = candidates.front().product;
  double zipConfidence = bestZip, cityConfidence = bestCity;
  for (size_t ci = 0; ci < candidates.size(); ++ci) {
    const std::vector<StreetScore>& list = streetLists[ci];
    if (list.empty() || !(list.front().score > kStreetDecides)) continue;
    bestStreet = list.front().score;
    zipConfidence = candidates[ci].zip;
    cityConfidence = candidates[ci].city;
    chosen = list.front().position;
    recordConfidence = zipConfidence * cityConfidence * bestStreet;
    break;
  }

  // 17. The record as it stands in the database.
  filter.object->SetConvertToLowerCase(false);
  for (unsigned int p = filter.object->GetSubstitutionPairCount(); p-- > 0;) filter.object->RemoveSubstitutionPair(p);
  int status = 0;
  const uint64_t after =
      GetDbaseRecord(chosen, filter.object, static_cast<unsigned long>(NumberOfDBFields), fields, &status);
  // The record was read in this call already; should it fail now, the
  // sub-fields keep the input values and no record is written.
  if (after == chosen || status != 0) return;
  result->SetConfidence(recordConfidence);
  size_t textSeen = 0, numberSeen = 0;
  for (int32_t i = 0; i < NumberOfDBFields; ++i) {
    XDocSubField* subField = result->GetSubField(static_cast<unsigned int>(i));
    const std::wstring& text = At(fields, i);
    switch (At(ColumnRoles, i)) {
      case FDF_ZipCode:
        subField->SetConfidence(zipConfidence);
        subField->SetText(text);
        break;
      case FDF_City:
        subField->SetConfidence(cityConfidence);
        subField->SetText(text);
        break;
      case FDF_Street:
        if (bestStreet >= kStreetDecides) {
          subField->SetConfidence(bestStreet);
          subField->SetText(text);
        } else {
          subField->SetConfidence(streetInputConfidence / 2.0);
        }
        break;
      case FDF_TextField:
        subField->SetConfidence(sawLine && textSeen < bestText.size() ? bestText[textSeen] : 0.0);
        ++textSeen;
        break;
      case FDF_NumberField:
        subField->SetConfidence(sawLine && numberSeen < bestNumber.size() ? bestNumber[numberSeen] : 0.0);
        ++numberSeen;
        break;
      default:
        subField->SetConfidence(0.0);
        subField->SetText(text);
        break;
    }
  }
}

}  // namespace Tarn
