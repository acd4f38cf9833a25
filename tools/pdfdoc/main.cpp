// pdfdoc: PDF files through TarnPDFDoc from the command line.
//
//   pdfdoc info FILE [--dpi D]                 page count and each page's size
//   pdfdoc render FILE [--page N] [--dpi D] [-o OUT] [--overwrite]
//                                              one page as PNG or TIFF (by the
//                                              extension of OUT; page-N.png);
//                                              an existing OUT is replaced
//                                              only with --overwrite
//   pdfdoc words FILE [--page N] [--dpi D]     the page's words with their boxes
//                                              in pixels: left top right bottom text
//
// Pages count from 1; the resolution is 300 dpi unless --dpi says otherwise.
// When CommonProgramFiles is not set, the PDF library is looked for beside
// the program: in ../lib/tarn/CommonFiles where it is installed, or in the
// build tree's CommonFiles folder (bin/../CommonFiles). The command line follows the tools'
// conventions (tools/common). Exit status: 0 on success, 1 for a file that
// cannot be read or written or a PDF error, 2 for a wrong command line.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tarn/Exceptions.h"
#include "tarn/Image.h"
#include "tarn/PDFDocument.h"
#include "tarn/PDFWord.h"
#include "tarn/platform/Environment.h"
#include "tarn/platform/Text.h"
#include "tarn/tools/CommandLine.h"
#include "tarn/tools/FailureText.h"
#include "tarn/tools/FileProblems.h"

namespace {

const tarn::tools::Tool kTool = {
    "pdfdoc",
    "usage: pdfdoc info FILE [--dpi D]\n"
    "       pdfdoc render FILE [--page N] [--dpi D] [-o OUT] [--overwrite]\n"
    "       pdfdoc words FILE [--page N] [--dpi D]\n"
    "\n"
    "info prints the page count and each page's size in pixels, render writes one\n"
    "page as PNG or TIFF (by the extension of OUT, default page-N.png), words prints\n"
    "the page's words with their boxes in pixels: left top right bottom text.\n"
    "\n"
    "  --page N     the page, counted from 1 (default 1)\n"
    "  --dpi D      the resolution (default 300)\n"
    "  -o OUT       render: the image file to write\n"
    "  --overwrite  render: replace OUT when it is there\n"
    "  -h, --help   this text\n"
    "  --version    the version\n"
    "\n"
    "Exit status: 0 done, 1 failed, 2 wrong command line.\n"};

// The largest page number and resolution the options take: far beyond any
// real document, small enough that a page size in pixels stays in range.
constexpr long kMaxOptionValue = 100000;

bool ParsePositive(const char* text, int& value) {
  long parsed = 0;
  if (!tarn::tools::ParseNumber(text, 1, kMaxOptionValue, &parsed)) return false;
  value = static_cast<int>(parsed);
  return true;
}

std::string Narrow(const std::wstring& text) { return tarn::platform::ToUtf8(text); }

// Whether the file opens with the PDF mark "%PDF-" within its first
// kilobyte, where readers look for it (some writers put bytes before it).
bool StartsAsPdf(const std::string& path) {
  constexpr size_t kMarkReach = 1024;
  std::ifstream in(path, std::ios::binary);
  std::string start(kMarkReach, '\0');
  in.read(start.data(), static_cast<std::streamsize>(start.size()));
  start.resize(static_cast<size_t>(in.gcount()));
  return start.find("%PDF-") != std::string::npos;
}

// The first option of the command line that pdfdoc does not know, wherever
// it stands (also where the command or FILE should); empty when there is
// none. The value after a known option is skipped: it may start with "-".
std::string UnknownOption(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    const bool known = argument == "--page" || argument == "--dpi" || argument == "-o" || argument == "--overwrite";
    if (argument.size() > 1 && argument[0] == '-' && !known) return argument;
    if (known && argument != "--overwrite") ++i;
  }
  return "";
}

// What stands in the way before the PDF library is started: FILE that cannot
// be read or is no PDF file, or a render result (when one is asked for) that
// is there or cannot be written.
std::string ProblemBeforeWork(const std::string& file, const std::string& output, bool overwrite) {
  if (!tarn::tools::WhyUnreadable(file).empty()) return tarn::tools::UnreadableMessage(file, "");
  if (!StartsAsPdf(file)) return tarn::tools::UnreadableMessage(file, "not a PDF file");
  return output.empty() ? "" : tarn::tools::ResultFileProblem(output, overwrite);
}

// The CommonFiles tree that belongs to this program (see the header); empty
// when neither is there.
std::string CommonFilesBesideProgram() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return "";
  for (const char* below : {"../lib/tarn/CommonFiles", "../CommonFiles"}) {
    const std::filesystem::path tree = program.parent_path() / below;
    if (std::filesystem::is_directory(tree, error)) return tree.lexically_normal().string();
  }
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  if (const auto answered = tarn::tools::StandardOptions(kTool, argc, argv)) return *answered;
  if (const std::string unknown = UnknownOption(argc, argv); !unknown.empty())
    return tarn::tools::UsageError(kTool, "unknown option " + unknown);
  if (argc < 3) return tarn::tools::UsageError(kTool, argc < 2 ? "a command is missing" : "FILE is missing");
  const std::string command = argv[1];
  const std::string file = argv[2];
  if (command != "info" && command != "render" && command != "words")
    return tarn::tools::UsageError(kTool, "unknown command " + command);
  int page = 1;
  int dpi = 300;
  bool overwrite = false;
  std::string output;
  for (int i = 3; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--overwrite") {
      overwrite = true;
      continue;
    }
    if (option != "--page" && option != "--dpi" && option != "-o")
      return tarn::tools::UsageError(kTool, "unknown option " + option);
    if (i + 1 >= argc) return tarn::tools::UsageError(kTool, option + " needs a value");
    const char* value = argv[++i];
    if (option == "--page") {
      if (!ParsePositive(value, page)) return tarn::tools::UsageError(kTool, "--page needs a page number from 1");
    } else if (option == "--dpi") {
      if (!ParsePositive(value, dpi)) return tarn::tools::UsageError(kTool, "--dpi needs a resolution from 1");
    } else {
      output = value;
    }
  }
  if (command != "render" && (overwrite || !output.empty()))
    return tarn::tools::UsageError(kTool, "-o and --overwrite are for render");
  if (command == "render" && output.empty()) output = "page-" + std::to_string(page) + ".png";
  if (const std::string problem = ProblemBeforeWork(file, command == "render" ? output : "", overwrite); !problem.empty())
    return tarn::tools::Fail(kTool, problem);
  if (!tarn::platform::GetEnv(L"CommonProgramFiles")) {
    if (const std::string tree = CommonFilesBesideProgram(); !tree.empty())
      tarn::platform::SetEnv(L"CommonProgramFiles", tarn::platform::FromUtf8(tree));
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
      status = tarn::tools::Fail(kTool, file + ": has " + std::to_string(pages) + " pages, no page " + std::to_string(page));
    } else if (command == "render") {
      Tarn::Image* image = document->GetImage(page - 1, dpi, dpi);
      try {
        image->Save(tarn::platform::FromUtf8(output));
      } catch (const Tarn::BaseException& failure) {
        image->Release();
        document->Release();
        return tarn::tools::Fail(kTool, tarn::tools::UnwritableMessage(output, tarn::tools::FailureText(failure)));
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
    status = tarn::tools::Fail(kTool, file + ": " + tarn::tools::FailureText(failure));
  } catch (const std::exception& failure) {
    status = tarn::tools::Fail(kTool, file + ": " + failure.what());
  }
  if (document != nullptr) document->Release();
  return status;
}
