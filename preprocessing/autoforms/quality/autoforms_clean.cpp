// autoforms_clean BLANK OUT [FILLED] [--labels FILE] [--overwrite]
//
// Cleans a filled-in form (or, without FILLED, the blank form itself) with
// what the blank form prints, and writes the result as a G4 TIFF. The
// command line follows the tools' conventions (tools/common): every input is
// checked, and OUT is refused when it is there already (unless --overwrite),
// before any page is loaded; exit status 0 done, 1 failed, 2 wrong command
// line.
#include <string>
#include <vector>

#include "FormCleaning.h"
#include "tarn/Exceptions.h"
#include "tarn/platform/Text.h"
#include "tarn/tools/CommandLine.h"
#include "tarn/tools/FailureText.h"
#include "tarn/tools/FileProblems.h"

namespace {

const tarn::tools::Tool kTool = {
    "autoforms_clean",
    "usage: autoforms_clean [OPTION]... BLANK OUT [FILLED]\n"
    "\n"
    "Finds the lines, boxes, combs, check boxes and underlines that the blank form\n"
    "BLANK prints and erases them from FILLED (or, without FILLED, from BLANK\n"
    "itself), keeping what was filled in; writes the cleaned page to OUT as a G4\n"
    "TIFF. BLANK and FILLED are bitonal page images (TIFF, PNG, JPEG or BMP).\n"
    "\n"
    "  --labels FILE  label words to erase too: one box a line, \"left top width\n"
    "                 height\" in pixels of the blank form\n"
    "  --overwrite    replace OUT when it is there (else it is kept)\n"
    "  -h, --help     this text\n"
    "  --version      the version\n"
    "\n"
    "Exit status: 0 done, 1 failed, 2 wrong command line.\n"};

struct Request {
  std::string blank, out, filled, labels;
  bool overwrite = false;
};

// The request, or the exit status of a wrong command line.
int ParseRequest(int argc, char** argv, Request* request) {
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--labels") {
      if (i + 1 >= argc) return tarn::tools::UsageError(kTool, "--labels needs a value");
      request->labels = argv[++i];
    } else if (argument == "--overwrite") {
      request->overwrite = true;
    } else if (argument.size() > 1 && argument[0] == '-') {
      return tarn::tools::UsageError(kTool, "unknown option " + argument);
    } else {
      files.push_back(argument);
    }
  }
  if (files.size() < 2) return tarn::tools::UsageError(kTool, "BLANK and OUT are needed");
  if (files.size() > 3) return tarn::tools::UsageError(kTool, "one FILLED only, not also " + files[3]);
  request->blank = files[0];
  request->out = files[1];
  if (files.size() == 3) request->filled = files[2];
  return tarn::tools::kExitDone;
}

// What stands in the way before any page is loaded: an input that cannot be
// read, an existing or unwritable OUT, OUT naming an input.
std::string ProblemBeforeWork(const Request& request) {
  for (const std::string* input : {&request.blank, &request.filled, &request.labels}) {
    if (input->empty()) continue;
    if (!tarn::tools::WhyUnreadable(*input).empty()) return tarn::tools::UnreadableMessage(*input, "");
    if (*input == request.out) return tarn::tools::InputAsResult(request.out, "OUT");
  }
  return tarn::tools::ResultFileProblem(request.out, request.overwrite);
}

// The page at `path`, loaded; throws the loader's failure as a line.
Tarn::Image* LoadPage(const std::string& path) {
  Tarn::Image* page = Tarn::Image::Create();
  try {
    page->Load(tarn::platform::FromUtf8(path));
  } catch (const Tarn::BaseException& failure) {
    page->Release();
    throw tarn::tools::ImageFailureText(path, failure);
  }
  if (!page->IsBinary()) {
    page->Release();
    throw path + ": cannot be cleaned: not a bitonal page (the forms preprocessing cleans 1-bit pages)";
  }
  return page;
}

int Clean(const Request& request) {
  Tarn::Image* blank = nullptr;
  Tarn::Image* filled = nullptr;
  try {
    blank = LoadPage(request.blank);
    filled = request.filled.empty() ? blank : LoadPage(request.filled);
    const std::vector<Tarn::BDRect> labels =
        request.labels.empty() ? std::vector<Tarn::BDRect>() : tarn::autoforms::ReadLabelBoxes(request.labels);
    Tarn::Image* cleaned = nullptr;
    try {
      cleaned = tarn::autoforms::CleanForm(blank, filled, labels);
    } catch (const Tarn::BaseException& failure) {
      throw (request.filled.empty() ? request.blank : request.filled) +
          ": cannot be cleaned: " + tarn::tools::FailureText(failure);
    }
    try {
      cleaned->Save(tarn::platform::FromUtf8(request.out));
    } catch (const Tarn::BaseException& failure) {
      cleaned->Release();
      throw tarn::tools::UnwritableMessage(request.out, tarn::platform::ToUtf8(failure.GetMessageText()));
    }
    cleaned->Release();
  } catch (const std::string& line) {
    if (filled != nullptr && filled != blank) filled->Release();
    if (blank != nullptr) blank->Release();
    return tarn::tools::Fail(kTool, line);
  }
  if (filled != blank) filled->Release();
  blank->Release();
  return tarn::tools::kExitDone;
}

}  // namespace

int main(int argc, char** argv) {
  if (const auto answered = tarn::tools::StandardOptions(kTool, argc, argv)) return *answered;
  Request request;
  if (const int status = ParseRequest(argc, argv, &request); status != tarn::tools::kExitDone) return status;
  if (const std::string problem = ProblemBeforeWork(request); !problem.empty()) return tarn::tools::Fail(kTool, problem);
  return Clean(request);
}
