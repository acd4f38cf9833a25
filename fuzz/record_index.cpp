// Opens the bytes (at most kMaxInput) as a record-search index file and,
// when it opens, searches it with a word of every record and saves it again:
// the saved file must open to the same number of records.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tarn/RecordSearch.h"
#include "tarn/RivoException.h"
#include "tarn/RivoQuery.h"
#include "tarn/RivoResults.h"
#include "tarn/platform/Path.h"

namespace {

constexpr size_t kMaxInput = 64 * 1024;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  char name[] = "/tmp/record_index_fuzz_XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) return 0;
  if (size > 0 && write(fd, data, size) != static_cast<ssize_t>(size)) std::abort();
  close(fd);
  const std::wstring path = tarn::platform::FromNativePath(name);
  try {
    Rivo2::RecordSearch* index = Rivo2::RecordSearch::Create(path, false, true);
    const uint32_t records = index->GetRecordCount();
    Rivo2::RivoQuery* query = Rivo2::RivoQuery::Create(Rivo2::eQueryTypeKeyword);
    query->InsertQueryWord(L"invoice", 1.0f, Rivo2::eStrTypeText, 0, 0);
    query->InsertQueryWord(L"", 0.5f, Rivo2::eStrTypeText, 1, 0);
    query->GetQueryParams().SetMap(Rivo2::eSearchMapKeyword);
    Rivo2::ResultsStore* results = index->SearchForRecord(query);
    if (results->size() > records) std::abort();
    results->Release();
    query->Release();
    index->Save(path);
    index->Release();
    Rivo2::RecordSearch* again = Rivo2::RecordSearch::Create(path, false, true);
    if (again->GetRecordCount() != records) std::abort();
    again->Release();
  } catch (const Rivo2::RivoException&) {
  }
  std::remove(name);
  return 0;
}
