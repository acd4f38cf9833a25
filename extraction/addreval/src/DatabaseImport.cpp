// The address database import: a delimited text file becomes a data folder
// of the project ("\Data\AddressEvaluator.NNN", the first free number):
//   ProcessedDB.txt  the records sorted by zip code and city (UTF-16 code
//                    units), fields joined by ";", CR LF; a field that
//                    holds ";" or starts with a quote is written quoted
//                    (quotes doubled), so every reader that handles quotes
//                    sees the same fields. The file is Windows-1252 when
//                    every field fits, otherwise UTF-8 with its byte-order
//                    mark, which the same text reader decodes: no letter of
//                    the source is lost (a "Biłgoraj" stays "Biłgoraj");
//   Grell.tk         the record-search index: one record per zip-and-city
//                    group, id = file position of the group's first line,
//                    items: the zip word (field 1) and the city word (2);
//   ZipMap.mp        position -> line index of the first line of every zip
//                    code, CityMap.mp the same for every group; both end
//                    with the end position and the number of lines.
// The first line of the source is its caption: the number of columns is 1 +
// the number of its delimiter characters; it is never imported. Empty lines
// are skipped. Progress goes to the callback every 50 lines of each phase:
// half the records read while reading, half the records plus half the lines
// while building; the callback can cancel.
//
// A source that is not text (more than TextTally's share of control
// characters, or of sequences invalid in its encoding: random bytes, an
// image, a zip file) is refused with BaseException 3 naming the file and its
// first such line, before anything is written.
//
// Failure and cancellation. The new folder is built beside the previous one;
// only when the whole import succeeded does the evaluator switch to it and
// delete the previous folder. A source without data lines, a cancel, or any
// error (the source cannot be opened, ProcessedDB.txt or a map file cannot
// be written: FileIOException 2001; the index cannot be saved) removes what
// the import made, releases a partly built index and leaves the previous
// database, paths, maps and open index as they were; errors pass on.
//
// Cost: the sort holds every record once in UTF-8 (the line's bytes plus 24
// bytes), O(n log n); building streams the sorted file once.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "internal/DataFolder.h"
#include "internal/LineMap.h"
#include "internal/Tokens.h"
#include "tarn/AddressEvaluator.h"
#include "tarn/AddressEvaluatorDBImportCallback.h"
#include "tarn/Exceptions.h"
#include "tarn/FileUtils.h"
#include "tarn/FuzzyDatabase.h"
#include "tarn/Project.h"
#include "tarn/RecordSearch.h"
#include "tarn/TextReader.h"
#include "tarn/TextTally.h"
#include "tarn/platform/Files.h"
#include "tarn/platform/Text.h"

namespace Tarn {

namespace {

constexpr uint32_t kProgressStep = 50;

struct ReaderHolder {
  TextReader* reader = TextReader::Create();
  ~ReaderHolder() {
    reader->Close();
    reader->Release();
  }
};

struct FilterHolder {
  RecordFilter* filter;
  ~FilterHolder() { filter->Release(); }
};

// One record of the sort: its output line in the arena and where its zip
// and city fields lie in it.
struct SortRecord {
  uint64_t offset;
  uint32_t length;
  uint32_t zipOffset, zipLength;
  uint32_t cityOffset, cityLength;
};

// The UTF-8 sequence at `text` (of `length` bytes, as ToUtf8 writes them):
// its code point and its length.
char32_t NextCodePoint(const unsigned char* text, uint32_t length, uint32_t* used) {
  const unsigned char lead = text[0];
  const uint32_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  *used = std::min(n, length);
  char32_t c = n == 1 ? lead : lead & (0x7F >> n);
  for (uint32_t i = 1; i < *used; ++i) c = (c << 6) | (text[i] & 0x3F);
  return c;
}

// A key that orders code points as their UTF-16 code units do: a code point
// past U+FFFF (a lead surrogate first) comes after U+D7FF and before U+E000.
uint32_t Utf16Order(char32_t c) {
  if (c < 0xD800) return c;
  if (c >= 0x10000) return 0xD800 + (c - 0x10000);
  return c + 0x100000;
}

// The order of two UTF-8 keys by their UTF-16 code units.
int CompareUtf8AsUtf16(const unsigned char* x, uint32_t xLength, const unsigned char* y, uint32_t yLength) {
  uint32_t i = 0, j = 0;
  while (i < xLength && j < yLength) {
    uint32_t a = 0, b = 0;
    const uint32_t cx = Utf16Order(NextCodePoint(x + i, xLength - i, &a));
    const uint32_t cy = Utf16Order(NextCodePoint(y + j, yLength - j, &b));
    if (cx != cy) return cx < cy ? -1 : 1;
    i += a;
    j += b;
  }
  return (i < xLength) - (j < yLength);
}

// Whether every character has its byte in Windows-1252.
bool FitsAnsi(const std::wstring& text) {
  unsigned char byte = 0;
  return std::all_of(text.begin(), text.end(), [&](wchar_t c) { return tarn::platform::CharToAnsiByte(c, &byte); });
}

bool NeedsQuotes(const std::wstring& field) {
  if (field.find(L';') != std::wstring::npos) return true;
  const size_t first = field.find_first_not_of(L" \t");
  return first != std::wstring::npos && field[first] == L'"';
}

// The line reads its next text; false at the end of the file. An empty line
// is told apart from the end by the position moving on. Counts the lines
// read, empty ones too, into `lineNumber` when it is given.
bool NextLine(TextReader* reader, std::wstring& line, uint64_t* lineNumber = nullptr) {
  for (;;) {
    const uint64_t before = reader->GetCurrentFilePos();
    line = reader->GetNextLine();
    if (lineNumber != nullptr) ++*lineNumber;
    if (!line.empty()) return true;
    if (reader->GetCurrentFilePos() == before) return false;
  }
}

bool Report(AddressEvaluatorDBImportCallback* callBack, uint32_t progress) {
  if (callBack == nullptr) return false;
  bool cancel = false;
  callBack->OnImportProgress(progress, &cancel);
  return cancel;
}

}  // namespace

// The import's steps, with access to the evaluator's members.
struct AddressEvaluatorImport {
  AddressEvaluator& self;
  std::wstring folderRel, folder, indexFile, processedFile, zipMapFile, cityMapFile;
  int32_t numberOfDBFields = 0;
  LineMap zipMap, cityMap;
  Rivo2::RecordSearch* index = nullptr;

  ~AddressEvaluatorImport() {
    if (index != nullptr) index->Release();
  }

  void ChooseNames(const std::wstring& projectFolder) {
    for (int n = 0;; ++n) {
      folderRel = addreval::DataFolderRelFor(n);
      folder = projectFolder + folderRel;
      if (!TarnFolderExists(folder) && !TarnFileExists(folder)) break;
    }
    indexFile = folder + addreval::kIndexFileName;
    processedFile = folder + addreval::kProcessedDBFileName;
    zipMapFile = folder + addreval::kZipMapFileName;
    cityMapFile = folder + addreval::kCityMapFileName;
  }

  void RemoveNew() {
    if (index != nullptr) {
      index->Release();
      index = nullptr;
    }
    for (const std::wstring* file : {&indexFile, &processedFile, &zipMapFile, &cityMapFile}) TarnDeleteFile(*file);
    TarnRmDir(folder);
  }

  // Reads and sorts the source and writes ProcessedDB.txt; the number of
  // records, 0 when there is none or the user cancelled.
  uint32_t SortDatabase(const std::wstring& sourceFile) {
    ReaderHolder holder;
    TextReader* reader = holder.reader;
    reader->Open(sourceFile);
    const std::wstring caption = reader->GetNextLine();
    int32_t fields = 1;
    for (wchar_t c : caption) fields += static_cast<int32_t>(std::count(self.DelimiterChars.begin(), self.DelimiterChars.end(), c));
    numberOfDBFields = fields;

    std::string arena;
    std::vector<SortRecord> records;
    std::vector<std::wstring> tokens;
    std::wstring line;
    const auto zipColumn = static_cast<size_t>(self.ZipColumn);
    const auto cityColumn = static_cast<size_t>(self.CityColumn);
    TextTally tally;
    tally.Add(caption);
    uint64_t lineNumber = 1, firstForeignLine = tally.GetForeign() > 0 ? 1 : 0;
    bool allAnsi = true;
    try {
      while (NextLine(reader, line, &lineNumber)) {
        if (tally.Add(line) > 0 && firstForeignLine == 0) firstForeignLine = lineNumber;
        addreval::SplitTokens(line, tokens, self.DelimiterChars);
        SortRecord record{arena.size(), 0, 0, 0, 0, 0};
        for (size_t f = 0; f < tokens.size(); ++f) {
          if (f > 0) arena.push_back(';');
          allAnsi = allAnsi && FitsAnsi(tokens[f]);
          std::string bytes = tarn::platform::ToUtf8(tokens[f]);
          const auto start = static_cast<uint32_t>(arena.size() - record.offset);
          if (NeedsQuotes(tokens[f])) {
            arena.push_back('"');
            for (char b : bytes) {
              if (b == '"') arena.push_back('"');
              arena.push_back(b);
            }
            arena.push_back('"');
          } else {
            arena += bytes;
          }
          const auto keyStart = NeedsQuotes(tokens[f]) ? start + 1 : start;
          const auto keyLength = static_cast<uint32_t>(bytes.size());
          if (f == zipColumn) {
            record.zipOffset = keyStart;
            record.zipLength = keyLength;
          }
          if (f == cityColumn) {
            record.cityOffset = keyStart;
            record.cityLength = keyLength;
          }
        }
        record.length = static_cast<uint32_t>(arena.size() - record.offset);
        records.push_back(record);
        if (records.size() % kProgressStep == 0 && Report(self.CallBack, static_cast<uint32_t>(records.size() / 2))) {
          return 0;
        }
      }
    } catch (const BaseException&) {
      // A line that cannot be read ends the data, as the end of the file does.
    }
    if (!tally.IsText()) {
      throw BaseException(ErrorId::kUnusableData,
                          sourceFile + L": not a text file (line " + std::to_wstring(firstForeignLine) +
                              L" holds bytes that are no text in the file's encoding)");
    }

    const char* base = arena.data();
    auto compareKey = [base](const SortRecord& a, uint32_t aOff, uint32_t aLen, const SortRecord& b, uint32_t bOff,
                             uint32_t bLen) {
      return CompareUtf8AsUtf16(reinterpret_cast<const unsigned char*>(base + a.offset + aOff), aLen,
                                reinterpret_cast<const unsigned char*>(base + b.offset + bOff), bLen);
    };
    std::stable_sort(records.begin(), records.end(), [&](const SortRecord& a, const SortRecord& b) {
      const int zip = compareKey(a, a.zipOffset, a.zipLength, b, b.zipOffset, b.zipLength);
      if (zip != 0) return zip < 0;
      return compareKey(a, a.cityOffset, a.cityLength, b, b.cityOffset, b.cityLength) < 0;
    });

    if (records.empty()) return 0;
    std::FILE* out = tarn::platform::OpenFile(processedFile, "wb");
    if (out == nullptr) throw FileIOException(ErrorId::kStreamWrite, processedFile);
    static constexpr char kUtf8Mark[] = "\xEF\xBB\xBF";
    bool written = allAnsi || std::fwrite(kUtf8Mark, 1, 3, out) == 3;
    for (const SortRecord& record : records) {
      const std::string_view utf8(base + record.offset, record.length);
      const std::string ansi = allAnsi ? tarn::platform::ToAnsi(tarn::platform::FromUtf8(utf8)) : std::string();
      const std::string_view bytes = allAnsi ? std::string_view(ansi) : utf8;
      written = written && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size() &&
                std::fwrite("\r\n", 1, 2, out) == 2;
    }
    written = std::fclose(out) == 0 && written;
    if (!written) throw FileIOException(ErrorId::kStreamWrite, processedFile);
    return static_cast<uint32_t>(records.size());
  }

  // Builds the index and the maps from ProcessedDB.txt; false when the user
  // cancelled.
  bool Build(uint32_t recordCount) {
    ReaderHolder holder;
    TextReader* reader = holder.reader;
    reader->Open(processedFile);
    index = Rivo2::RecordSearch::Create();
    FilterHolder columnFilter{self.CreateRecordFilter()};
    columnFilter.filter->SetKeepEmptyFields(true);
    columnFilter.filter->SetHandleQuotes(true);
    FilterHolder wordFilter{self.CreateRecordFilter()};
    wordFilter.filter->SetDelimiterChars(L" ");

    const std::vector<int32_t> columnTypes(self.ColumnRoles.size(), 0);
    std::vector<std::vector<std::wstring>> columns;
    std::vector<std::wstring> previous;
    uint64_t position = 0;
    uint32_t lineIndex = 0;
    std::wstring line;
    auto firstWord = [&](int32_t column) {
      if (column < 0 || static_cast<size_t>(column) >= columns.size() || columns[static_cast<size_t>(column)].empty()) {
        return std::wstring();
      }
      return columns[static_cast<size_t>(column)].front();
    };
    for (;;) {
      if (lineIndex % kProgressStep == 0 && Report(self.CallBack, recordCount / 2 + lineIndex / 2)) return false;
      try {
        if (!NextLine(reader, line)) break;
      } catch (const BaseException&) {
        break;
      }
      FuzzyDatabase::SplitRecordLineRivo2(line, columnFilter.filter, wordFilter.filter, columns, columnTypes, 0, 0);
      while (columns.size() < self.ColumnRoles.size()) columns.push_back({std::wstring()});
      const std::wstring zip = firstWord(self.ZipColumn);
      const std::wstring city = firstWord(self.CityColumn);
      const bool first = lineIndex == 0;
      auto previousWord = [&](int32_t column) {
        return column >= 0 && static_cast<size_t>(column) < previous.size() ? previous[static_cast<size_t>(column)]
                                                                           : std::wstring();
      };
      const bool zipChanged = first || zip != previousWord(self.ZipColumn);
      if (zipChanged || city != previousWord(self.CityColumn)) {
        index->InsertRecordHead(position);
        index->InsertItem(zip, 1, Rivo2::eStrTypeText, false);
        index->InsertItem(city, 2, Rivo2::eStrTypeText, false);
        index->InsertRecord();
        cityMap.emplace(position, lineIndex);
        if (zipChanged) zipMap.emplace(position, lineIndex);
      }
      previous.clear();
      for (size_t c = 0; c < columns.size(); ++c) previous.push_back(columns[c].empty() ? std::wstring() : columns[c].front());
      position = reader->GetCurrentFilePos();
      ++lineIndex;
    }
    cityMap.emplace(position, lineIndex);
    zipMap.emplace(position, lineIndex);
    index->FixateActive();
    index->Save(indexFile);
    reader->Close();
    for (auto [path, map] : {std::pair{&zipMapFile, &zipMap}, std::pair{&cityMapFile, &cityMap}}) {
      std::FILE* file = tarn::platform::OpenFile(*path, "wb");
      if (file == nullptr) throw FileIOException(ErrorId::kStreamWrite, *path);
      const bool written = addreval::WriteLineMap(file, *map) >= 0;
      if (std::fclose(file) != 0 || !written) throw FileIOException(ErrorId::kStreamWrite, *path);
    }
    return true;
  }

  // Takes the new folder over and deletes the previous one.
  void SwitchOver(const std::wstring& projectFolder) {
    std::wstring oldFolder;
    const bool oldValid = addreval::CheckDataFiles(self.IndexFileRel, self.ProcessedDBFileRel, self.ZipMapFileRel,
                                                   self.CityMapFileRel, oldFolder);
    if (oldValid && !oldFolder.empty() && !self.BoundProjectFolder.empty() && oldFolder != folderRel) {
      const std::wstring old = self.BoundProjectFolder + oldFolder;
      for (const wchar_t* name : {addreval::kIndexFileName, addreval::kProcessedDBFileName, addreval::kZipMapFileName,
                                  addreval::kCityMapFileName}) {
        TarnDeleteFile(old + name);
      }
      TarnRmDir(old);
    }
    self.ProjectFolder = projectFolder;
    self.DataFolderRel = folderRel;
    self.DataFolder = folder;
    self.IndexFileRel = folderRel + addreval::kIndexFileName;
    self.ProcessedDBFileRel = folderRel + addreval::kProcessedDBFileName;
    self.ZipMapFileRel = folderRel + addreval::kZipMapFileName;
    self.CityMapFileRel = folderRel + addreval::kCityMapFileName;
    self.IndexFile = indexFile;
    self.ProcessedDBFile = processedFile;
    self.ZipMapFile = zipMapFile;
    self.CityMapFile = cityMapFile;
    self.NumberOfDBFields = numberOfDBFields;
    self.ZipMap = std::move(zipMap);
    self.CityMap = std::move(cityMap);
    self.ReleaseSearchIndex();
    self.SearchIndex = index;
    index = nullptr;
    self.BoundProjectFolder = projectFolder;
  }
};

void AddressEvaluator::ImportDatabase(std::wstring sourceFile) {
  if (ZipColumn == -1 || CityColumn == -1) return;
  Project* project = GetProject();
  if (project == nullptr) throw BaseException(ErrorId::kMissingObject);
  const std::wstring projectFolder = project->GetProjectPath();
  if (BoundProjectFolder != projectFolder) BindDataFolder();

  AddressEvaluatorImport import{*this, {}, {}, {}, {}, {}, {}, 0, {}, {}, nullptr};
  import.ChooseNames(projectFolder);
  if (!CreateFolder(import.folder)) throw FileIOException(ErrorId::kFileCreate, import.folder);
  try {
    const uint32_t count = import.SortDatabase(sourceFile);
    if (count == 0 || !import.Build(count)) {
      import.RemoveNew();
      return;
    }
  } catch (...) {
    import.RemoveNew();
    throw;
  }
  import.SwitchOver(projectFolder);
}

}  // namespace Tarn
