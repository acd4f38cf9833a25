// pdfdoc: PDF files through TarnPDFDoc from the command line.
//
//   pdfdoc info FILE [--dpi D]                 page count and each page's size
//   pdfdoc render FILE [--page N] [--dpi D] [-o OUT]
//                                              one page as PNG or TIFF (by the
//                                              extension of OUT; page-N.png)
//   pdfdoc words FILE [--page N] [--dpi D]     the page's words with their boxes
//                                              in pixels: left top right bottom text
//
// Pages count from 1; the resolution is 300 dpi unless --dpi says otherwise.
// When CommonProgramFiles is not set, the PDF library is looked for in the
// build tree's CommonFiles folder. Exit status: 0 on success, 1 for a PDF
// error, 2 for a wrong command line.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tarn/Exceptions.h"
#include "tarn/Image.h"
#include "tarn/PDFDocument.h"
#include "tarn/PDFWord.h"
#include "tarn/platform/Environment.h"
#include "tarn/platform/Text.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: pdfdoc info|render|words FILE [--page N] [--dpi D] [-o OUT]\n");
  return 2;
}

bool ParsePositive(const char* text, int& value) {
  char* end = nullptr;
  const long parsed = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || parsed < 1 || parsed > 100000) return false;
  value = static_cast<int>(parsed);
  return true;
}

std::string Narrow(const std::wstring& text) { return tarn::platform::ToUtf8(text); }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const std::string command = argv[1];
  const std::string file = argv[2];
  int page = 1;
  int dpi = 300;
  std::string output;
  for (int i = 3; i < argc; ++i) {
    const std::string option = argv[i];
    if (i + 1 >= argc) return Usage();
    const char* value = argv[++i];
    if (option == "--page") {
      if (!ParsePositive(value, page)) return Usage();
    } else if (option == "--dpi") {
      if (!ParsePositive(value, dpi)) return Usage();
    } else if (option == "-o") {
      output = value;
    } else {
      return Usage();
    }
  }
  if (command != "info" && command != "render" && command != "words") return Usage();
  if (!tarn::platform::GetEnv(L"CommonProgramFiles")) {
    tarn::platform::SetEnv(L"CommonProgramFiles", tarn::platform::FromUtf8(TARN_PDFDOC_COMMON_FILES));
  }

  Tarn::PDFDocument* document = nullptr;
  int status = 0;
  try {
    document = Tarn::PDFDocument::Create();
    document->LoadPDFDoc(tarn::platform::FromUtf8(file));
    document->SetXResolution(static_cast<float>(dpi));
    document->SetYResolution(static_cast<float>(dpi));
    const int32_t pages = document->GetPageCount();
    if (command == "info") {
      std::printf("pages: %d\n", pages);
      for (int32_t p = 0; p < pages; ++p) {
        int width = 0, height = 0;
        document->GetPageDimensions(p, width, height);
        std::printf("page %d: %d x %d pixels at %d dpi\n", p + 1, width, height, dpi);
      }
    } else if (page > pages) {
      std::fprintf(stderr, "pdfdoc: %s has %d pages\n", file.c_str(), pages);
      status = 1;
    } else if (command == "render") {
      if (output.empty()) output = "page-" + std::to_string(page) + ".png";
      Tarn::Image* image = document->GetImage(page - 1, dpi, dpi);
      try {
        image->Save(tarn::platform::FromUtf8(output));
      } catch (...) {
        image->Release();
        throw;
      }
      std::printf("%s: %u x %u pixels\n", output.c_str(), image->GetImageWidth(),
                  image->GetImageHeight());
      image->Release();
    } else {
      std::vector<Tarn::PDFWord*> words;
      try {
        document->ExtractText(page - 1, L"", words);
      } catch (...) {
        for (Tarn::PDFWord* word : words) word->Release();
        throw;
      }
      for (Tarn::PDFWord* word : words) {
        std::printf("%d %d %d %d %s\n", word->GetLeft(), word->GetTop(), word->GetRight(),
                    word->GetBottom(), Narrow(word->GetText()).c_str());
        word->Release();
      }
    }
  } catch (const Tarn::BaseException& failure) {
    std::fprintf(stderr, "pdfdoc: %s\n", Narrow(failure.GetErrorDescription()).c_str());
    status = 1;
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "pdfdoc: %s\n", failure.what());
    status = 1;
  }
  if (document != nullptr) document->Release();
  return status;
}
