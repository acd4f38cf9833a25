// Helpers of the TarnPDFDoc tests: PDF files written in code, the stand-in
// library's fault script, and holders that release documents and words.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tarn/PDFDocument.h"
#include "tarn/PDFWord.h"

namespace pdf_test {

struct Text {
  double x, y;  // baseline start in points, user space
  double size;
  std::string text;  // ASCII, Helvetica
};

struct Page {
  double width = 612, height = 792;  // US Letter
  int rotate = 0;
  std::vector<Text> texts;
};

// A PDF with the pages (none: an empty page tree).
std::string MakePdf(const std::vector<Page>& pages);
std::filesystem::path WritePdf(const std::filesystem::path& file, const std::vector<Page>& pages);

// Writes the stand-in's fault script and names it in TARN_PDFL_SCRIPT; the
// library reads it at its next engine start.
void SetFaultScript(const std::filesystem::path& file, const std::string& script);

std::wstring Wide(const std::filesystem::path& path);

// One document reference, released at the end of the scope.
struct DocumentRef {
  Tarn::PDFDocument* document = Tarn::PDFDocument::Create();
  ~DocumentRef() {
    if (document != nullptr) document->Release();
  }
  Tarn::PDFDocument* operator->() const { return document; }
  void Reset() {
    document->Release();
    document = nullptr;
  }
};

struct Words {
  std::vector<Tarn::PDFWord*> items;
  ~Words() {
    for (Tarn::PDFWord* word : items) word->Release();
  }
};

// The output of a command (run through the shell); false when it fails.
bool RunCommand(const std::string& command, std::string& output);

}  // namespace pdf_test
