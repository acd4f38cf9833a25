// What the A2iA tests share: a temporary folder with the stand-in engines'
// script and record files named in the environment, a document table in
// the text form the zone locator writes, synthetic pages, and the record
// read back line by line.
#pragma once

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tarn/Image.h"
#include "tarn/testing/TempFolder.h"

namespace Tarn::a2ia_test {

class EngineFiles {
 public:
  EngineFiles() {
    setenv("TARN_A2IA_SCRIPT", Script().c_str(), 1);
    setenv("TARN_A2IA_RECORD", Record().c_str(), 1);
    WriteScript("");
  }
  std::string Script() const { return folder_.File("script.txt").string(); }
  std::string Record() const { return folder_.File("record.txt").string(); }
  std::string File(const std::string& name) const { return folder_.File(name).string(); }

  void WriteScript(const std::string& text) const { std::ofstream(Script(), std::ios::binary) << text; }

  // A table of fields with these ids, in the text form of the zone locator.
  std::string WriteTable(const std::vector<std::string>& ids, const std::string& name = "table.tbl") const {
    std::ostringstream t;
    t << "[MaskTable]\r\nproductRelease = 3\r\nproductVersion = 3.2\r\nproductName = A2iA FieldReader\r\n"
         "keyType = String\r\n\r\n[MaskTable.defaultDefinition.doc]\r\ndocumentType = Custom\r\n";
    const std::string prefix = "MaskTable.defaultDefinition.doc.documentTypeInfo.CaseCustom.custom.fields[";
    for (size_t i = 0; i < ids.size(); ++i) {
      t << "\r\n[" << prefix << i + 1 << "]]\r\nId = " << ids[i] << "\r\nfieldType = Word\r\n";
      t << "\r\n[" << prefix << i + 1 << "].box]\r\nx_tl = 10\r\nx_br = 40\r\ny_tl = 5\r\ny_br = 15\r\n";
    }
    std::ofstream(File(name), std::ios::binary) << t.str();
    return File(name);
  }

  std::vector<std::string> RecordLines() const {
    std::ifstream in(Record());
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // The record lines that start with the word.
  std::vector<std::string> Lines(const std::string& word) const {
    std::vector<std::string> found;
    for (const std::string& line : RecordLines())
      if (line.compare(0, word.size() + 1, word + " ") == 0) found.push_back(line);
    return found;
  }
  // The names of the entry points called, in order.
  std::vector<std::string> Calls() const {
    std::vector<std::string> calls;
    for (const std::string& line : Lines("call")) calls.push_back(line.substr(5));
    return calls;
  }
  void ClearRecord() const { std::ofstream(Record(), std::ios::trunc); }

 private:
  tarn::testing::TempFolder folder_;
};

// A bitonal page with `ink` black pixels in its first rows.
inline Image* Page(uint32_t width, uint32_t height, uint32_t ink, float dpi = 300) {
  Image* image = Image::Create();
  image->CreateBinaryImage(width, height, dpi, dpi);
  for (uint32_t i = 0; i < ink; ++i) image->SetPixel(int32_t(i % width), int32_t(i / width), 1);
  return image;
}

}  // namespace Tarn::a2ia_test
