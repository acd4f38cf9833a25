// The address evaluator's work that users wait on, on synthetic databases
// built from the names of the committed sample (seeded, so every run sees
// the same data): the string overlap scorer on city and street pairs (beside
// fstrcmp), the record search over 10^5 zip-and-city groups (beside
// SimString, cosine >= 0.7 on character trigrams, retrieving the same zip
// and city strings), whole lookups on 10^4 and 10^5 records, and the import
// of 10^6 lines with its peak memory (measured in a child process).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <cwctype>
#include <string>
#include <vector>

#include "BenchRatios.h"
#include "tarn/AddressEvaluator.h"
#include "tarn/LocatorDef.h"
#include "tarn/Project.h"
#include "tarn/RecordSearch.h"
#include "tarn/RivoQuery.h"
#include "tarn/RivoResults.h"
#include "tarn/StrOvrlpEx.h"
#include "tarn/XDocField.h"
#include "tarn/XDocFieldAlternative.h"
#include "tarn/XDocument.h"
#include "tarn/platform/Text.h"

#ifdef ADDREVAL_BENCH_FSTRCMP
#include <fstrcmp.h>
#endif
#ifdef ADDREVAL_BENCH_SIMSTRING
#include <simstring/simstring.h>
#endif

namespace {

namespace fs = std::filesystem;
using tarn::platform::FromUtf8;
using tarn::platform::ToUtf8;

// City and street names from the sample's second and third columns: "12345;Bonn;Ring 1;DE" gives
// Bonn and Ring 1. Repeated names are kept, so a name that is frequent in the sample is also drawn
// more often by the benches.
struct Vocabulary {
  std::vector<std::wstring> cities, streets;
  Vocabulary() {
    std::ifstream in(ADDREVAL_SAMPLE, std::ios::binary);
    std::string line;
    std::getline(in, line);  // caption
    while (std::getline(in, line)) {
      // The stream is binary, so getline leaves the carriage return of a CRLF line in place;
      // without this step it would stay in the last column.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const std::wstring text = FromUtf8(line);
      const size_t a = text.find(L';'), b = text.find(L';', a + 1), c = text.find(L';', b + 1);
      if (c == std::wstring::npos) continue;
      cities.push_back(text.substr(a + 1, b - a - 1));
      streets.push_back(text.substr(b + 1, c - b - 1));
    }
  }
};

// Reads the sample on the first call only. The object is never deleted, so references into its
// vectors stay valid until the process ends.
const Vocabulary& Words() {
  static const Vocabulary* words = new Vocabulary();
  return *words;
}

// One OCR-like error: a substitution, a dropped or a swapped letter.
std::wstring Misread(std::wstring text, std::mt19937& rng) {
  // Keeps i between 1 and size - 2, so the first letter is never the one picked and text[i + 1]
  // exists for the swap. "Bonn" gives i = 1 or 2; a text of one or two letters has no such
  // position and comes back unchanged.
  if (text.size() < 3) return text;
  const size_t i = 1 + rng() % (text.size() - 2);
  switch (rng() % 3) {
    case 0:
      // An l becomes an i and any other letter an l, so the substitution always changes the text.
      // The swap below may not: the two n of "Bonn" change places without effect.
      text[i] = text[i] == L'l' ? L'i' : L'l';
      break;
    case 1:
      text.erase(i, 1);
      break;
    default:
      std::swap(text[i], text[i + 1]);
      break;
  }
  return text;
}

// Makes 1000 pairs of a misread word and a candidate. About half the candidates are the word
// itself, the others a random word, so the scorer sees both near matches and mostly unrelated
// strings. The generator is seeded anew on each call, which lets the timed run, the fstrcmp run
// and the digest work on the same pairs. The list must not be empty, because its size is the
// divisor.
std::vector<std::pair<std::wstring, std::wstring>> Pairs(const std::vector<std::wstring>& words) {
  std::mt19937 rng(24);
  std::vector<std::pair<std::wstring, std::wstring>> pairs;
  for (int i = 0; i < 1000; ++i) {
    const std::wstring& word = words[rng() % words.size()];
    pairs.emplace_back(Misread(word, rng), rng() % 2 ? word : words[rng() % words.size()]);
  }
  return pairs;
}

// One scorer object serves all pairs, so its construction is not in the figure. The scores are
// summed and the sum is handed to DoNotOptimize so that the calls cannot be dropped. Each
// iteration counts 1000 items, which makes items per second the number of pairs scored per second.
void StrOvrlp(benchmark::State& state, const std::vector<std::wstring>& words) {
  auto pairs = Pairs(words);
  Tarn::StrOvrlpEx scorer;
  double sum = 0.0;
  for (auto _ : state) {
    for (auto& [query, candidate] : pairs) {
      sum += scorer.ComputeStrOvrlp(query.size(), query.data(), candidate.size(), candidate.data(), true);
    }
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * pairs.size()));
}

void BM_ScoreCity_Ours(benchmark::State& state) { StrOvrlp(state, Words().cities); }
void BM_ScoreStreet_Ours(benchmark::State& state) { StrOvrlp(state, Words().streets); }
BENCHMARK(BM_ScoreCity_Ours);
BENCHMARK(BM_ScoreStreet_Ours);

#ifdef ADDREVAL_BENCH_FSTRCMP
void Fstrcmp(benchmark::State& state, const std::vector<std::wstring>& words) {
  std::vector<std::pair<std::string, std::string>> pairs;
  // fstrcmp takes narrow, zero-terminated strings, so the pairs are converted once before the
  // clock starts.
  for (auto& [a, b] : Pairs(words)) pairs.emplace_back(ToUtf8(a), ToUtf8(b));
  double sum = 0.0;
  for (auto _ : state) {
    for (auto& [query, candidate] : pairs) sum += fstrcmp(query.c_str(), candidate.c_str());
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * pairs.size()));
}
void BM_ScoreCity_fstrcmp(benchmark::State& state) { Fstrcmp(state, Words().cities); }
void BM_ScoreStreet_fstrcmp(benchmark::State& state) { Fstrcmp(state, Words().streets); }
BENCHMARK(BM_ScoreCity_fstrcmp);
BENCHMARK(BM_ScoreStreet_fstrcmp);
#endif

// Zip-and-city groups: distinct zips, cities from the sample.
struct Group {
  std::wstring zip, city;
};
// City names are drawn with repetition and lower-cased. The seed is fixed, so a given count yields
// the same groups wherever it is asked for.
std::vector<Group> Groups(size_t count) {
  std::mt19937 rng(7);
  std::vector<Group> groups;
  for (size_t i = 0; i < count; ++i) {
    wchar_t zip[8];
    // 7919 shares no factor with 100000, so the first 100000 values of i give distinct zips: 0
    // gives 00013, 1 gives 07932, 13 gives 02960. A larger count repeats them. Five digits and the
    // terminator fit the buffer of eight.
    std::swprintf(zip, 8, L"%05u", static_cast<unsigned>((i * 7919 + 13) % 100000));
    std::wstring city = Words().cities[rng() % Words().cities.size()];
    for (wchar_t& c : city) c = static_cast<wchar_t>(std::towlower(c));
    groups.push_back({zip, city});
  }
  return groups;
}

// Each record is opened by its head, filled with zip as field 1 and city as field 2, and closed by
// InsertRecord; FixateActive follows once, after the last record. Group 3 is entered with head
// value 120. The caller owns the index and must release it.
Rivo2::RecordSearch* BuildIndex(const std::vector<Group>& groups) {
  Rivo2::RecordSearch* index = Rivo2::RecordSearch::Create();
  for (size_t i = 0; i < groups.size(); ++i) {
    index->InsertRecordHead(i * 40);
    index->InsertItem(groups[i].zip, 1, Rivo2::eStrTypeText, false);
    index->InsertItem(groups[i].city, 2, Rivo2::eStrTypeText, false);
    index->InsertRecord();
  }
  index->FixateActive();
  return index;
}

// Draws 50 groups that are in the index, keeps the zip exact and misreads the city. With its own
// fixed seed, the same groups always lead to the same queries, so the record search, SimString and
// the digest are asked the same things.
std::vector<Group> Queries(const std::vector<Group>& groups) {
  std::mt19937 rng(11);
  std::vector<Group> queries;
  for (int i = 0; i < 50; ++i) {
    const Group& g = groups[rng() % groups.size()];
    queries.push_back({g.zip, Misread(g.city, rng)});
  }
  return queries;
}

// One zip-and-city lookup, as the evaluator asks it; the store is the caller's.
Rivo2::ResultsStore* Lookup(Rivo2::RecordSearch* index, const Group& q) {
  Rivo2::RivoQuery* query = Rivo2::RivoQuery::Create(Rivo2::eQueryTypeRecord);
  // The zip goes in with 3 and the city with 2. These values, the maximum of 500 and the threshold
  // of 0.2 shape the answer, so changing one can change the printed digest as well as the time.
  query->InsertQueryWord(q.zip, 3.0f, Rivo2::eStrTypeText, 0, 0);
  query->InsertQueryWord(q.city, 2.0f, Rivo2::eStrTypeText, 0, 0);
  query->GetQueryParams().SetMaximumResults(500);
  query->GetQueryParams().SetMinThreshold(0.2);
  Rivo2::ResultsStore* store = index->SearchForRecord(query);
  query->Release();
  return store;
}

// The first search of an opened index makes its letter-pair postings; the
// lookups of a session share them.
void MakePostings(Rivo2::RecordSearch* index) {
  Rivo2::RivoQuery* query = Rivo2::RivoQuery::Create(Rivo2::eQueryTypeRecord);
  query->InsertQueryWord(L"x", 1.0f, Rivo2::eStrTypeText, 0, 0);
  index->SearchForRecord(query)->Release();
  query->Release();
}

void BM_RecordSearch(benchmark::State& state) {
  const auto groups = Groups(static_cast<size_t>(state.range(0)));
  Rivo2::RecordSearch* index = BuildIndex(groups);
  const auto queries = Queries(groups);
  size_t found = 0;
  // Done before the loop, so the one-time cost of the postings does not fall on the first timed
  // lookup.
  MakePostings(index);
  for (auto _ : state) {
    for (const Group& q : queries) {
      Rivo2::ResultsStore* store = Lookup(index, q);
      found += store->size();
      store->Release();
    }
  }
  benchmark::DoNotOptimize(found);
  // An iteration is 50 lookups, so the reported time per iteration covers all 50 while items per
  // second counts single lookups.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * queries.size()));
  index->Release();
}
BENCHMARK(BM_RecordSearch)->Arg(100000)->Unit(benchmark::kMillisecond);

#ifdef ADDREVAL_BENCH_SIMSTRING
void BM_SimString(benchmark::State& state) {
  const auto groups = Groups(static_cast<size_t>(state.range(0)));
  // The process ID in the name keeps two runs at the same time from writing to one file.
  const fs::path file = fs::temp_directory_path() / ("addreval-simstring-" + std::to_string(getpid()) + ".db");
  {
    // Trigrams without marks for the start and end of the string. The block ends the writer's life
    // before the reader opens the file.
    simstring::ngram_generator gen(3, false);
    simstring::writer_base<std::string> writer(gen, file.string());
    std::set<std::string> seen;
    for (const Group& g : groups) {
      for (const std::wstring* text : {&g.zip, &g.city}) {
        const std::string utf8 = ToUtf8(*text);
        // Zips and cities share one database, and each distinct string is stored once however many
        // groups use it.
        if (seen.insert(utf8).second) writer.insert(utf8);
      }
    }
    writer.close();
  }
  simstring::reader reader;
  reader.open(file.string());
  std::vector<std::pair<std::string, std::string>> queries;
  for (const Group& q : Queries(groups)) queries.emplace_back(ToUtf8(q.zip), ToUtf8(q.city));
  size_t found = 0;
  for (auto _ : state) {
    for (auto& [zip, city] : queries) {
      std::vector<std::string> strings;
      // Two five-digit zips have three trigrams each, so two in common give 2/3 = 0.67, below 0.7;
      // a zip finds another only if all three agree. The hits are separate strings: nothing here
      // joins a zip with its city as the record search does, so the two found counts are not
      // comparable.
      reader.retrieve(zip, simstring::cosine, 0.7, std::back_inserter(strings));
      reader.retrieve(city, simstring::cosine, 0.7, std::back_inserter(strings));
      found += strings.size();
    }
  }
  benchmark::DoNotOptimize(found);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * queries.size()));
  reader.close();
  fs::remove(file);
}
BENCHMARK(BM_SimString)->Arg(100000)->Unit(benchmark::kMillisecond);
#endif

// A project with an imported database of `records` lines.
struct ImportedProject {
  fs::path folder;
  Tarn::Project* project = Tarn::Project::Create();
  Tarn::AddressEvaluator* method = Tarn::AddressEvaluator::Create();
  std::vector<std::wstring> lines;

  // Writes the caption and the records, and copies every 97th line to kept when the caller passes
  // a list: 10000 records give 104 lines. These later serve as lookups whose true record is known
  // to be in the database.
  static fs::path WriteSource(const fs::path& folder, size_t records, std::vector<std::wstring>* kept) {
    fs::create_directories(folder);
    const fs::path source = folder / "db.txt";
    std::ofstream out(source, std::ios::binary);
    out << "Zip;City;Street;Country\r\n";
    std::mt19937 rng(5);
    // About three records share a zip and city and differ by street: 10000 records make 3334
    // groups, so records 0, 3334 and 6668 belong to group 0. The + 1 keeps the divisor below from
    // being zero when there are fewer than three records.
    const auto groups = Groups(records / 3 + 1);
    for (size_t i = 0; i < records; ++i) {
      const Group& g = groups[i % groups.size()];
      const std::wstring line = g.zip + L";" + g.city + L";" + Words().streets[rng() % Words().streets.size()] +
                                L";DE";
      if (kept != nullptr && i % 97 == 0) kept->push_back(line);
      out << tarn::platform::ToAnsi(line) << "\r\n";
    }
    return source;
  }

  explicit ImportedProject(size_t records) {
    // The record count is part of the name, so the databases of different sizes in one process
    // stay apart.
    folder = fs::temp_directory_path() / ("addreval-bench-" + std::to_string(getpid()) + "-" + std::to_string(records));
    const fs::path source = WriteSource(folder, records, &lines);
    project->SetProjectPath(FromUtf8(folder.string()));
    method->SetProject(project);
    method->SetDelimiterChars(L";");
    method->SetIgnoreCase(true);
    const Tarn::eformatDatabaseField roles[] = {Tarn::FDF_ZipCode, Tarn::FDF_City, Tarn::FDF_Street,
                                                Tarn::FDF_TextField};
    // Columns 0 to 3 follow the order of the caption that WriteSource puts out. The roles, the
    // field names and the delimiter are all set before ImportDatabase, which comes last.
    for (int32_t c = 0; c < 4; ++c) method->SetMapColumnID(c, roles[c]);
    method->SetFieldNames({L"Zip", L"City", L"Street", L"Country"});
    // The same names that BM_Locate gives its input fields; change them in both places.
    method->SetZipCode(L"Zip");
    method->SetCityName(L"City");
    method->SetStreetNumber(L"Street");
    method->ImportDatabase(FromUtf8(source.string()));
  }
  ~ImportedProject() {
    method->Release();
    project->Release();
    // remove_all with an error code does not throw on a failed deletion, which in a destructor
    // would end the program.
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
};

// Adds a field with a single alternative holding the text. The local references are dropped once
// the objects are handed on, so the document's reference is what keeps the field for the later
// lookup by name.
void AddInput(Tarn::XDocument* document, const std::wstring& name, const std::wstring& text) {
  Tarn::XDocField* field = Tarn::XDocField::Create();
  field->SetName(name);
  Tarn::XDocFieldAlternative* alternative = Tarn::XDocFieldAlternative::Create();
  alternative->SetText(text);
  field->AddAlternative(alternative);
  alternative->Release();
  document->AddLocator(field);
  field->Release();
}

void BM_Locate(benchmark::State& state) {
  ImportedProject imported(static_cast<size_t>(state.range(0)));
  std::unique_ptr<Tarn::LocatorDef> def(Tarn::LocatorDef::Create(L"Address"));
  std::mt19937 rng(3);
  size_t next = 0, found = 0;
  for (auto _ : state) {
    // Walks through the kept lines in turn and starts over at the end, so any number of iterations
    // has input.
    const std::wstring& line = imported.lines[next++ % imported.lines.size()];
    const size_t a = line.find(L';'), b = line.find(L';', a + 1), c = line.find(L';', b + 1);
    Tarn::XDocument* document = Tarn::XDocument::Create();
    // The empty field takes the result: its name is that of the locator definition, and the
    // confidence is read from it after Locate. The other three are the inputs, with an exact zip
    // and one error each in city and street. Building and releasing the document is part of the
    // timed work.
    AddInput(document, L"Address", L"");
    AddInput(document, L"Zip", line.substr(0, a));
    AddInput(document, L"City", Misread(line.substr(a + 1, b - a - 1), rng));
    AddInput(document, L"Street", Misread(line.substr(b + 1, c - b - 1), rng));
    imported.method->Locate(document, def.get());
    // Counts any answer with a confidence above zero, without comparing it to the line that was
    // asked for. The counter is a share: 95 such answers in 100 iterations give 0.95.
    found += document->GetLocatorByName(L"Address")->GetAlternative(0)->GetConfidence() > 0.0 ? 1 : 0;
    document->Release();
  }
  state.counters["found"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Locate)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The import of 10^6 lines in a child process, whose peak resident memory
// the kernel reports.
void BM_Import(benchmark::State& state) {
  const size_t records = static_cast<size_t>(state.range(0));
  const fs::path folder = fs::temp_directory_path() / ("addreval-import-" + std::to_string(getpid()));
  // Written before the fork and without keeping lines, so making the source adds nothing to the
  // child's processor time.
  const fs::path source = ImportedProject::WriteSource(folder / "src", records, nullptr);
  const double sourceBytes = static_cast<double>(fs::file_size(source));
  double peak = 0.0, cpu = 0.0;
  for (auto _ : state) {
    const pid_t child = fork();
    if (child == 0) {
      Tarn::Project* project = Tarn::Project::Create();
      project->SetProjectPath(FromUtf8((folder / "project").string()));
      Tarn::AddressEvaluator* method = Tarn::AddressEvaluator::Create();
      method->SetProject(project);
      method->SetDelimiterChars(L";");
      method->SetMapColumnID(0, Tarn::FDF_ZipCode);
      method->SetMapColumnID(1, Tarn::FDF_City);
      method->SetMapColumnID(2, Tarn::FDF_Street);
      method->SetMapColumnID(3, Tarn::FDF_TextField);
      method->ImportDatabase(FromUtf8(source.string()));
      // _exit skips the exit handlers and static destructors inherited from the parent, and leaves
      // the parent's copied output buffers unflushed, so nothing is printed twice. The status
      // tells the parent whether the import produced an index file.
      _exit(method->GetIndexFile().empty() ? 1 : 0);
    }
    int status = 0;
    struct rusage usage {};
    // wait4 reports the usage of this one child, not the total over all children.
    wait4(child, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("the import failed");
    // Linux gives ru_maxrss in units of 1024 bytes: 250000 becomes 256000000 bytes and is shown as
    // a peak_MB of 256.
    peak = static_cast<double>(usage.ru_maxrss) * 1024.0;
    cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
          static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  }
  // The parent only waits during the import, so the benchmark's own CPU column does not show the
  // work; this counter does.
  state.counters["child_cpu_s"] = cpu;
  state.counters["source_MB"] = sourceBytes / 1e6;
  state.counters["peak_MB"] = peak / 1e6;
  state.counters["peak_per_source"] = peak / sourceBytes;
  std::error_code ignored;
  fs::remove_all(folder, ignored);
}
// One iteration is fixed because a single import is long enough to measure and the memory and CPU
// figures are those of the last child only.
BENCHMARK(BM_Import)->Arg(1000000)->Iterations(1)->Unit(benchmark::kSecond);

// The records, scores and edges that the record search answers to the
// benchmark's lookups on 10^5 records, as one digest to compare between
// builds.
void print_search_digest();

// The scorer's results on the benchmark's pairs, summed, to compare between
// builds; then the record search's.
void print_digests() {
  for (const auto* words : {&Words().cities, &Words().streets}) {
    Tarn::StrOvrlpEx scorer;
    double sum = 0.0;
    for (auto& [query, candidate] : Pairs(*words))
      sum += scorer.ComputeStrOvrlp(query.size(), query.data(), candidate.size(), candidate.data(), true);
    // Seventeen significant digits identify a double exactly, so even a change in the last bit of
    // the sum becomes visible.
    std::printf("scores of the %s pairs: sum %.17g\n", words == &Words().cities ? "city" : "street", sum);
  }
  print_search_digest();
}

void print_search_digest() {
  const auto groups = Groups(100000);
  Rivo2::RecordSearch* index = BuildIndex(groups);
  MakePostings(index);
  uint64_t digest = 1469598103934665603ull;
  size_t results = 0;
  // Each value is XORed in and the result multiplied modulo 2^64, so the digest depends on the
  // order of the values as well as on the values. A changed ranking with the same records
  // therefore shows too.
  auto mix = [&digest](uint64_t v) { digest = (digest ^ v) * 1099511628211ull; };
  for (const Group& q : Queries(groups)) {
    Rivo2::ResultsStore* store = Lookup(index, q);
    for (const Rivo2::ResItem64& item : store->GetResults()) {
      mix(item.GetRecID());
      mix(item.GetScoreInt());
      for (const Rivo2::EdgeItem& edge : item.GetWordEdges()) {
        mix(edge.GetField());
        mix(edge.GetQryCnt());
        float weight = edge.GetEdgeWeight();
        uint32_t bits = 0;
        // The weight's bit pattern is mixed, not its value: converted to an integer, 0.5 and 0.25
        // would both become 0 and a difference between them would be lost.
        std::memcpy(&bits, &weight, sizeof bits);
        mix(bits);
      }
      ++results;
    }
    store->Release();
  }
  index->Release();
  std::printf("record search on 10^5 records: %zu results, digest %016llx\n", results,
              static_cast<unsigned long long>(digest));
}

}  // namespace

TARN_BENCH_MAIN({.before = print_digests})
