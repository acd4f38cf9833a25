// Every program under tools/ and the scripts beside them, run as a user runs
// them: --help prints the usage on stdout, exits 0 and does nothing else
// (whatever stands around it on the command line); --version prints the
// version; a wrong option exits 2 with the problem and the usage on stderr.
// Then the errors that name the file and the reason in plain words, and the
// results that are kept unless --overwrite is given.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "ToolRun.h"
#include "tarn/testing/TempFolder.h"

namespace {

namespace fs = std::filesystem;

using tarn::tools::testing::ReadFile;
using tarn::tools::testing::ToolRun;
using tarn::tools::testing::WriteFile;

// The command runs in the folder `work`, which is empty before it, so that
// anything it leaves there shows.
class ToolProcesses : public ::testing::Test {
 protected:
  ToolRun RunIn(const fs::path& folder, const std::string& command) {
    return tarn::tools::testing::RunCommand(command, capture.path(), folder);
  }

  struct Failure {
    std::string command;
    std::string message;  // the whole of stderr
  };

  // A batch summary's time ("in 1 file(s), 0.3 s:") as "in 1 file(s), T s:",
  // since it depends on the machine.
  static std::string WithoutTimes(const std::string& text) {
    static const std::regex time(R"(, [0-9]+\.[0-9] s:)");
    return std::regex_replace(text, time, ", T s:");
  }

  // Each command fails with exit status 1 and exactly the message (times
  // aside).
  void ExpectFailures(const std::vector<Failure>& failures) {
    for (const Failure& failure : failures) {
      const ToolRun run = RunIn(work.path(), failure.command);
      EXPECT_EQ(run.code, 1) << failure.command << "\n" << run.err;
      EXPECT_EQ(WithoutTimes(run.err), failure.message) << failure.command;
    }
  }

  static std::vector<std::string> Entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) names.push_back(entry.path().string());
    return names;
  }

  tarn::testing::TempFolder work;
  tarn::testing::TempFolder capture;
};

struct Program {
  const char* name;     // as it starts its messages and its usage
  std::string command;  // how it is started
};

void PrintTo(const Program& program, std::ostream* out) { *out << program.name; }

// -B: a test leaves no compiled modules in the source tree.
std::string Python(const char* script) { return "/usr/bin/python3 -B " TARN_SOURCE_DIR "/" + std::string(script); }

const std::vector<Program>& Programs() {
  static const std::vector<Program> programs = {
      {"zoneloc", ZONELOC_TOOL},
      {"zoneloc_sample", ZONELOC_SAMPLE_TOOL},
      {"tarnregsvr", TARNREGSVR_TOOL},
      {"addreval", ADDREVAL_TOOL},
      {"textclass", TEXTCLASS_TOOL},
      {"pdfdoc", PDFDOC_TOOL},
      {"handprint_features", HANDPRINT_FEATURES_TOOL},
      {"orientation_tool", ORIENTATION_TOOL},
      {"pageprep", PAGEPREP_TOOL},
      {"autoforms_clean", AUTOFORMS_CLEAN_TOOL},
      {"hole_records", HOLE_RECORDS_TOOL},
  };
  return programs;
}

// The scripts of the tools, the evaluations and the model training.
const std::vector<Program>& Scripts() {
  static const std::vector<Program> scripts = {
      {"make_fortunes_split.py", Python("tools/textclass/make_fortunes_split.py")},
      {"evaluate_languages.py", Python("tools/textclass/evaluate_languages.py")},
      {"make_address_db.py", Python("extraction/addreval/data/make_address_db.py")},
      {"duplex_batch.py", Python("pageprep/cleanup/blank/eval/duplex_batch.py")},
      {"punched_batch.py", Python("pageprep/cleanup/holes/eval/punched_batch.py")},
      {"colour_accuracy.py", Python("pageprep/cleanup/colour/tools/colour_accuracy.py")},
      {"bleach_accuracy.py", Python("pageprep/cleanup/colour/tools/bleach_accuracy.py")},
      {"check_correction_table.py", Python("pageprep/cleanup/colour/tools/check_correction_table.py")},
      {"bitonal_accuracy.py", Python("bench/bitonal_accuracy.py")},
      {"evaluate.py", Python("pageprep/orientation/training/evaluate.py")},
      {"train.py", Python("pageprep/orientation/training/train.py")},
      {"real_pages.py", Python("pageprep/orientation/training/real_pages.py")},
      {"check_engine.py", Python("pageprep/orientation/training/check_engine.py")},
      {"train.py", Python("handprint/models/train.py")},
      {"batch_figures.py", Python("tools/pageprep/bench/batch_figures.py")},
  };
  return scripts;
}

class ProgramConventions : public ToolProcesses, public ::testing::WithParamInterface<Program> {};
class ScriptConventions : public ToolProcesses, public ::testing::WithParamInterface<Program> {};

// A help request wherever it stands, also where a file or folder name is
// expected: the program prints its usage and touches nothing.
TEST_P(ProgramConventions, HelpPrintsTheUsageOnStdoutAndDoesNothingElse) {
  const Program& program = GetParam();
  const char* const placements[] = {"--help", "-h", "show project --help", "import --help out.bin",
                                    "train model.dat --help"};
  for (const char* arguments : placements) {
    const ToolRun run = RunIn(work.path(), program.command + " " + arguments);
    EXPECT_EQ(run.code, 0) << arguments << "\n" << run.err;
    EXPECT_EQ(run.out.rfind("usage: " + std::string(program.name), 0), 0u) << arguments << "\n" << run.out;
    EXPECT_EQ(run.err, "") << arguments;
    EXPECT_EQ(Entries(work.path()), std::vector<std::string>{}) << arguments;
  }
}

TEST_P(ProgramConventions, VersionPrintsTheProgramAndTheVersion) {
  const Program& program = GetParam();
  const ToolRun run = RunIn(work.path(), program.command + " --version");
  EXPECT_EQ(run.code, 0) << run.err;
  const std::string start = std::string(program.name) + " (Tarn) ";
  EXPECT_EQ(run.out.rfind(start, 0), 0u) << run.out;
  EXPECT_GT(run.out.size(), start.size() + 1) << run.out;
  EXPECT_EQ(run.out.back(), '\n');
  EXPECT_EQ(run.err, "");
}

TEST_P(ProgramConventions, AnUnknownOptionExitsTwoWithTheUsageOnStderr) {
  const Program& program = GetParam();
  const ToolRun run = RunIn(work.path(), program.command + " --bogus");
  EXPECT_EQ(run.code, 2) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find(std::string(program.name) + ": "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("\nusage: " + std::string(program.name)), std::string::npos) << run.err;
  EXPECT_EQ(Entries(work.path()), std::vector<std::string>{});
}

// A misspelt option is named in the problem line, whatever the program.
TEST_P(ProgramConventions, AMisspeltOptionIsNamed) {
  const Program& program = GetParam();
  const ToolRun run = RunIn(work.path(), program.command + " --overwirte");
  EXPECT_EQ(run.code, 2) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err.rfind(std::string(program.name) + ": unknown option --overwirte", 0), 0u) << run.err;
}

// Without arguments a program says what is missing and shows its usage on
// stderr, exit 2, and makes nothing.
TEST_P(ProgramConventions, NoArgumentsIsAWrongCommandLine) {
  const Program& program = GetParam();
  const ToolRun run = RunIn(work.path(), program.command);
  EXPECT_EQ(run.code, 2) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err.rfind(std::string(program.name) + ": ", 0), 0u) << run.err;
  EXPECT_NE(run.err.find("\nusage: " + std::string(program.name)), std::string::npos) << run.err;
  EXPECT_EQ(Entries(work.path()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Tools, ProgramConventions, ::testing::ValuesIn(Programs()),
                         [](const ::testing::TestParamInfo<Program>& info) { return std::string(info.param.name); });

// The scripts' command lines: --help on stdout with exit 0 and nothing made,
// an unknown option exit 2 with the usage on stderr.
TEST_P(ScriptConventions, HelpAndAWrongOption) {
  const Program& script = GetParam();
  ToolRun run = RunIn(work.path(), script.command + " --help");
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out.rfind("usage: " + std::string(script.name), 0), 0u) << run.out;
  EXPECT_EQ(Entries(work.path()), std::vector<std::string>{});
  run = RunIn(work.path(), script.command + " --bogus");
  EXPECT_EQ(run.code, 2) << run.err;
  EXPECT_NE(run.err.find("usage: " + std::string(script.name)), std::string::npos) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(Entries(work.path()), std::vector<std::string>{});
}

// A test name from the script's path below the source folder.
std::string ScriptTestName(const ::testing::TestParamInfo<Program>& info) {
  const std::string prefix = Python("");
  std::string name = info.param.command.substr(prefix.size());
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Scripts, ScriptConventions, ::testing::ValuesIn(Scripts()), ScriptTestName);

// A wrong option, a missing argument, a value that does not parse and an
// unknown command are wrong command lines: exit 2, the problem and the usage on stderr, nothing on stdout and
// nothing made.
TEST_F(ToolProcesses, EachWrongCommandLineSaysWhatIsWrong) {
  const struct {
    const char* name;
    const char* arguments;
    const char* problem;
  } cases[] = {
      {"zoneloc", "show project Form --bogus", "unknown option --bogus"},
      {"zoneloc", "place project Form", "place needs PROJECT LOCATOR DOCUMENT..."},
      {"zoneloc", "move project Form", "unknown command move"},
      {"zoneloc_sample", "out --bogus", "unknown option --bogus"},
      {"zoneloc_sample", "", "FOLDER is missing"},
      {"tarnregsvr", "--bogus lib.so", "unknown option --bogus"},
      {"tarnregsvr", "a.so b.so", "one LIBRARY only, not also b.so"},
      {"addreval", "lookup project --zip 1 --city X --bogus 1", "unknown option --bogus"},
      {"addreval", "import project db.txt --delim ';' --roles zip,planet", "unknown role planet"},
      {"addreval", "", "a command is missing"},
      {"textclass", "train --bogus model.dat folder", "unknown option --bogus"},
      {"textclass", "classify --top 0 model.dat file", "--top needs a count from 1"},
      {"pdfdoc", "info file.pdf --bogus 1", "unknown option --bogus"},
      {"pdfdoc", "render file.pdf --page 0", "--page needs a page number from 1"},
      {"handprint_features", "--bogus page.pbm out.bin", "unknown option --bogus"},
      {"handprint_features", "page.pbm", "PAGE.pbm and OUT.bin are needed"},
      {"orientation_tool", "detect --bogus page.pbm", "unknown option --bogus for detect"},
      {"orientation_tool", "patches --dpi 300x page.pbm out.bin", "--dpi needs a resolution from 1 to 4800"},
      {"orientation_tool", "scores --only 7 in.bin out.bin", "--only needs a slot from 1 to 6"},
      {"pageprep", "--deskew --bogus in.png", "unknown option --bogus"},
      {"pageprep", "-o out", "INPUT is missing"},
      {"pageprep", "in.png -o", "-o needs a value"},
      {"pageprep", "-j 0 in.png", "-j needs a number of workers from 1 to 1024"},
      {"pageprep", "-j4x in.png", "-j needs a number of workers from 1 to 1024"},
  };
  for (const auto& c : cases) {
    const Program* program = nullptr;
    for (const Program& p : Programs())
      if (std::string(p.name) == c.name) program = &p;
    ASSERT_NE(program, nullptr) << c.name;
    const ToolRun run = RunIn(work.path(), program->command + " " + c.arguments);
    const std::string what = std::string(c.name) + " " + c.arguments;
    EXPECT_EQ(run.code, 2) << what << "\n" << run.err;
    EXPECT_EQ(run.out, "") << what;
    EXPECT_EQ(run.err.rfind(std::string(c.name) + ": " + c.problem + "\nusage: " + c.name, 0), 0u)
        << what << "\n" << run.err;
    EXPECT_EQ(Entries(work.path()), std::vector<std::string>{}) << what;
  }
}

// Errors name the file as it was given and say why in plain words; the
// exit status is 1.
TEST_F(ToolProcesses, ErrorsNameTheFileAndTheReason) {
  fs::create_directories(work.path() / "folder");
  WriteFile(work.path() / "page.pbm", "P4\n0 0\n");
  ExpectFailures({
      {std::string(ZONELOC_TOOL) + " show missing Form",
       "zoneloc: missing: cannot be read: no such file or folder (File error 2004)\n"},
      {std::string(ZONELOC_TOOL) + " show folder Form",
       "zoneloc: folder/Project.xml: cannot be read: no such file or folder (File error 2004)\n"},
      {std::string(ZONELOC_TOOL) + " show gone/project Form",
       "zoneloc: gone/project: cannot be read: the folder gone does not exist (File error 2004)\n"},
      {std::string(ADDREVAL_TOOL) + " lookup folder --zip 1 --city X",
       "addreval: " + (work.path() / "folder/Project.xml").string() +
           ": cannot be read: no such file or folder (File error 2004)\n"},
      {std::string(TARNREGSVR_TOOL) + " ./missing.so", "tarnregsvr: ./missing.so: cannot be loaded: no such file or folder\n"},
      {std::string(PDFDOC_TOOL) + " info missing.pdf", "pdfdoc: missing.pdf: cannot be read: no such file or folder\n"},
      {std::string(PDFDOC_TOOL) + " words folder", "pdfdoc: folder: cannot be read: is a folder, not a file\n"},
      {std::string(TEXTCLASS_TOOL) + " classify missing.dat file.txt",
       "textclass: missing.dat: cannot be read: no such file or folder\n"},
      {std::string(TEXTCLASS_TOOL) + " train model.dat missing",
       "textclass: missing: cannot be read: no such folder\n"},
      {std::string(HANDPRINT_FEATURES_TOOL) + " page.pbm out.bin",
       "handprint_features: page.pbm: cannot be read: not a binary PBM (P4) page of at most 32767 pixels a side\n"},
      {std::string(ORIENTATION_TOOL) + " patches missing.pbm out.bin",
       "orientation_tool: missing.pbm: cannot be read: no such file or folder\n"},
      {std::string(PAGEPREP_TOOL) + " -o out missing.png",
       "[1/1] missing.png: cannot be read: no such file or folder\n"
       "pageprep: 1 page(s) in 1 file(s), T s: 0 done, 0 kept, 1 failed; 0 turned, 0 blank, 0 colour\n"},
      {std::string(PAGEPREP_TOOL) + " -o page.pbm missing.png",
       "pageprep: cannot make the folder page.pbm: a file of that name is there\n"},
  });
}

// Every program that reads a file names it with one wording of the reason:
// a missing file, a folder, and a file of the wrong kind (text where an
// image, a page, a model or a library is expected). Exit 1, the line on
// stderr and nothing on stdout.
TEST_F(ToolProcesses, EachFileProblemIsNamedInOneWording) {
  ASSERT_EQ(RunIn(work.path(), std::string(ZONELOC_SAMPLE_TOOL) + " sample").code, 0);
  fs::create_directories(work.path() / "adir");
  WriteFile(work.path() / "notes.txt", "a few words, no picture\n");
  const struct {
    const char* name;
    std::string command;    // "{}" stands for the file
    std::string wrongKind;  // the reason for notes.txt
  } rows[] = {
      {"zoneloc", std::string(ZONELOC_TOOL) + " place sample/project Form {}", "not an image file (TIFF, PNG, JPEG or BMP)"},
      {"autoforms_clean", std::string(AUTOFORMS_CLEAN_TOOL) + " {} cleaned.tif", "not an image file (TIFF, PNG, JPEG or BMP)"},
      {"hole_records", std::string(HOLE_RECORDS_TOOL) + " _DoHoleFill_ {} out.png", "not an image file (TIFF, PNG, JPEG or BMP)"},
      {"handprint_features", std::string(HANDPRINT_FEATURES_TOOL) + " {} out.bin",
       "not a binary PBM (P4) page of at most 32767 pixels a side"},
      {"orientation_tool", std::string(ORIENTATION_TOOL) + " patches {} out.bin", "not a binary PBM (P4) page"},
      {"textclass", std::string(TEXTCLASS_TOOL) + " classify {} notes.txt", "not a text classifier model"},
      {"pdfdoc", std::string(PDFDOC_TOOL) + " info {}", "not a PDF file"},
  };
  const struct {
    const char* file;
    const char* reason;
  } files[] = {{"nosuch.png", "no such file or folder"}, {"adir", "is a folder, not a file"}, {"notes.txt", nullptr}};
  for (const auto& row : rows) {
    for (const auto& file : files) {
      std::string command = row.command;
      command.replace(command.find("{}"), 2, file.file);
      const ToolRun run = RunIn(work.path(), command);
      const std::string expected = std::string(row.name) + ": " + file.file + ": cannot be read: " +
                                   (file.reason != nullptr ? file.reason : row.wrongKind);
      EXPECT_EQ(run.code, 1) << command << "\n" << run.err;
      EXPECT_EQ(run.err.rfind(expected, 0), 0u) << command << "\n" << run.err;
      EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << command << ": one line\n" << run.err;
      EXPECT_EQ(run.out, "") << command;
    }
  }
  const ToolRun library = RunIn(work.path(), std::string(TARNREGSVR_TOOL) + " adir");
  EXPECT_EQ(library.err, "tarnregsvr: adir: cannot be loaded: is a folder, not a file\n");
  const ToolRun text = RunIn(work.path(), std::string(TARNREGSVR_TOOL) + " notes.txt");
  EXPECT_EQ(text.err, "tarnregsvr: notes.txt: cannot be loaded: not a shared library (ELF) file\n");
  const ToolRun bare = RunIn(work.path(), std::string(TARNREGSVR_TOOL) + " libNoSuchServer.so");
  EXPECT_EQ(bare.err, "tarnregsvr: libNoSuchServer.so: cannot be loaded: no such file or folder, nor a library of "
                      "that name on the library search path\n");
  const ToolRun source = RunIn(work.path(), std::string(ADDREVAL_TOOL) + " import project adir --delim ';' --roles zip,city");
  EXPECT_EQ(source.err, "addreval: adir: cannot be read: is a folder, not a file\n");
  EXPECT_FALSE(fs::exists(work.path() / "project"));
}

// A page image cut short is called damaged, with what its reader found,
// by every program that reads page images.
TEST_F(ToolProcesses, ADamagedImageIsNamedAsSuch) {
  ASSERT_EQ(RunIn(work.path(), std::string(ZONELOC_SAMPLE_TOOL) + " sample").code, 0);
  const std::string page = ReadFile(TARN_SOURCE_DIR "/samples/sample_page.png");
  ASSERT_GT(page.size(), 1000u);
  WriteFile(work.path() / "cut.png", page.substr(0, page.size() / 2));
  const std::string expected = "cut.png: cannot be read: the file is damaged (truncated or damaged PNG file)";
  for (const auto& [name, command] : std::vector<std::pair<std::string, std::string>>{
           {"zoneloc", std::string(ZONELOC_TOOL) + " place sample/project Form cut.png"},
           {"autoforms_clean", std::string(AUTOFORMS_CLEAN_TOOL) + " cut.png cleaned.tif"},
           {"hole_records", std::string(HOLE_RECORDS_TOOL) + " _DoHoleFill_ cut.png out.png"}}) {
    const ToolRun run = RunIn(work.path(), command);
    EXPECT_EQ(run.code, 1) << command << "\n" << run.err;
    EXPECT_EQ(run.err.rfind(name + ": " + expected, 0), 0u) << command << "\n" << run.err;
  }
}

// A result that is already there is kept unless --overwrite is given, and
// the refusal comes before any work.
TEST_F(ToolProcesses, AnExistingResultIsKeptWithoutOverwrite) {
  WriteFile(work.path() / "model.dat", "earlier model");
  WriteFile(work.path() / "page.png", "earlier page");
  WriteFile(work.path() / "input.pdf", "%PDF-1.4");
  fs::create_directories(work.path() / "texts");
  ExpectFailures({
      {std::string(TEXTCLASS_TOOL) + " train model.dat texts",
       "textclass: model.dat exists already (--overwrite replaces it)\n"},
      {std::string(PDFDOC_TOOL) + " render input.pdf -o page.png",
       "pdfdoc: page.png exists already (--overwrite replaces it)\n"},
      {std::string(PDFDOC_TOOL) + " render input.pdf -o missing/page.png",
       "pdfdoc: missing/page.png: cannot be written: the folder missing does not exist\n"},
      {std::string(PAGEPREP_TOOL) + " -o out --report model.dat page.png",
       "pageprep: model.dat exists already (--overwrite replaces it)\n"},
      {std::string(PAGEPREP_TOOL) + " -o out --report missing/report.jsonl page.png",
       "pageprep: missing/report.jsonl: cannot be written: the folder missing does not exist\n"},
      {std::string(PAGEPREP_TOOL) + " -o out --overwrite --report ./page.png page.png",
       "pageprep: ./page.png is an input and is kept (choose another --report)\n"},
      {std::string(HANDPRINT_FEATURES_TOOL) + " input.pdf model.dat",
       "handprint_features: model.dat exists already (--overwrite replaces it)\n"},
      {std::string(ORIENTATION_TOOL) + " patches input.pdf model.dat",
       "orientation_tool: model.dat exists already (--overwrite replaces it)\n"},
      {std::string(ORIENTATION_TOOL) + " scores --only 1 input.pdf model.dat",
       "orientation_tool: model.dat exists already (--overwrite replaces it)\n"},
      {std::string(AUTOFORMS_CLEAN_TOOL) + " input.pdf page.png",
       "autoforms_clean: page.png exists already (--overwrite replaces it)\n"},
      {std::string(AUTOFORMS_CLEAN_TOOL) + " page.png page.png --overwrite",
       "autoforms_clean: page.png is an input and is kept (choose another OUT)\n"},
      {std::string(HOLE_RECORDS_TOOL) + " _DoHoleFill_ input.pdf page.png",
       "hole_records: page.png exists already (--overwrite replaces it)\n"},
  });
  EXPECT_EQ(ReadFile(work.path() / "model.dat"), "earlier model");
  EXPECT_EQ(ReadFile(work.path() / "page.png"), "earlier page");
}

// The zone locator's sample: zoneloc_sample keeps a sample that is there,
// place -o makes its folder and keeps zone images that are there, locate -o
// says which folder is missing.
TEST_F(ToolProcesses, ZoneLocatorResultsAreMadeAndKept) {
  const std::string sample = std::string(ZONELOC_SAMPLE_TOOL) + " sample";
  ASSERT_EQ(RunIn(work.path(), sample).code, 0);
  ToolRun run = RunIn(work.path(), sample);
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.err, "zoneloc_sample: sample/project exists already (--overwrite replaces it)\n");
  EXPECT_EQ(RunIn(work.path(), sample + " --overwrite").code, 0);

  const std::string place = std::string(ZONELOC_TOOL) + " place sample/project Form sample/filled.tif --zone Name -o new/zones";
  run = RunIn(work.path(), place);
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(fs::is_regular_file(work.path() / "new/zones/Name.tif"));
  WriteFile(work.path() / "new/zones/Name.tif", "earlier zone");
  run = RunIn(work.path(), place);
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.err, "zoneloc: new/zones/Name.page.tif exists already (--overwrite replaces it)\n");
  EXPECT_EQ(ReadFile(work.path() / "new/zones/Name.tif"), "earlier zone");
  EXPECT_EQ(RunIn(work.path(), place + " --overwrite").code, 0);
  EXPECT_NE(ReadFile(work.path() / "new/zones/Name.tif"), "earlier zone");

  run = RunIn(work.path(), std::string(ZONELOC_TOOL) + " locate sample/project Form sample/filled.xdc -o gone/located.xdc");
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.err, "zoneloc: gone/located.xdc: cannot be written: the folder gone does not exist\n");
  EXPECT_EQ(run.out, "");
}

}  // namespace
