// The engine lifecycle: loading the library, per-thread engines, document
// counts, the engine modes, the guardian thread, and the engine's failures.
#include <gtest/gtest.h>

#include <barrier>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include "PdfFixtures.h"
#include "tarn/PDFDocument.h"
#include "tarn/PDFDocumentException.h"
#include "tarn/PDFLibWrapper.h"
#include "tarn/PDFThreadMom.h"
#include "tarn/PDFThreadRefCount.h"
#include "tarn/platform/Threads.h"
#include "tarn/platform/Timer.h"
#include "tarn/testing/TempFolder.h"

namespace {

using namespace pdf_test;
using Tarn::PDFDocumentException;
using Tarn::PDFLibWrapper;
using Tarn::PDFThreadMom;
using Tarn::PDFThreadRefCount;

struct MomState {
  int usage;
  bool guardian;
  int count;
  bool operator==(const MomState&) const = default;
};

MomState ReadMom() {
  WaitForSingleObject(PDFLibWrapper::s_Mutex, INFINITE);
  const MomState state{PDFThreadMom::m_engineUsage, PDFThreadMom::m_hEvent != nullptr,
                       PDFThreadMom::m_nCount};
  ReleaseMutex(PDFLibWrapper::s_Mutex);
  return state;
}

// Waits (without a time limit worth speaking of) until the guardian has
// reached the state; the guardian works on a thread of its own.
bool SettlesAt(const MomState& expected) {
  for (int i = 0; i < 60000; ++i) {
    if (ReadMom() == expected) return true;
    Sleep(1);
  }
  return false;
}

class PDFEngineTest : public ::testing::Test {
 protected:
  tarn::testing::TempFolder folder;
  std::filesystem::path file = WritePdf(folder.File("letter.pdf"), {Page{}});
};

TEST_F(PDFEngineTest, TwoDocumentsOnAThreadStopTheEngineWithTheSecond) {
  DocumentRef first, second;
  EXPECT_FALSE(PDFLibWrapper::IsEngineStarted());
  first->LoadPDFDoc(Wide(file));
  second->LoadPDFDoc(Wide(file));
  EXPECT_EQ(PDFThreadRefCount::GetCount(), 2);
  EXPECT_TRUE(PDFLibWrapper::IsEngineStarted());
  EXPECT_EQ(PDFThreadMom::m_engineUsage, 1);
  first.Reset();
  EXPECT_EQ(PDFThreadRefCount::GetCount(), 1);
  EXPECT_TRUE(PDFLibWrapper::IsEngineStarted());
  second.Reset();
  EXPECT_EQ(PDFThreadRefCount::GetCount(), 0);
  EXPECT_FALSE(PDFLibWrapper::IsEngineStarted());
  EXPECT_EQ(PDFThreadMom::m_engineUsage, 0);

  // A later load starts the engine afresh.
  DocumentRef third;
  third->LoadPDFDoc(Wide(file));
  EXPECT_TRUE(PDFLibWrapper::IsEngineStarted());
  EXPECT_EQ(third->GetPageCount(), 1);
}

TEST_F(PDFEngineTest, ManualEngineOutlivesItsDocumentsUntilStoppedGracefully) {
  DocumentRef keeper;
  keeper->StartPDFLibEngineManual();
  EXPECT_TRUE(keeper->GetIsEngineModeManual());
  {
    DocumentRef document;
    document->LoadPDFDoc(Wide(file));
    EXPECT_EQ(PDFThreadRefCount::GetCount(), 2);
  }
  EXPECT_EQ(PDFThreadRefCount::GetCount(), 1);
  EXPECT_TRUE(PDFLibWrapper::IsEngineStarted());

  // Documents remain: graceful stop only leaves manual mode; the last
  // document to go then stops the engine.
  keeper->StopPDFLibEngineGracefully();
  EXPECT_FALSE(keeper->GetIsEngineModeManual());
  EXPECT_TRUE(PDFLibWrapper::IsEngineStarted());
  keeper.Reset();
  EXPECT_FALSE(PDFLibWrapper::IsEngineStarted());
  EXPECT_EQ(PDFThreadRefCount::GetCount(), 0);
}

TEST_F(PDFEngineTest, ManualModeStopsGracefullyWhenNoDocumentCounts) {
  DocumentRef document;
  document->SetIsEngineModeManual(true);
  document->LoadPDFDoc(Wide(file));
  document.Reset();
  EXPECT_EQ(PDFThreadRefCount::GetCount(), 0);
  EXPECT_TRUE(PDFLibWrapper::IsEngineStarted());

  DocumentRef other;
  other->StopPDFLibEngineGracefully();
  EXPECT_FALSE(PDFLibWrapper::IsEngineStarted());
  EXPECT_EQ(PDFThreadMom::m_engineUsage, 0);
  EXPECT_TRUE(other->GetIsEngineModeManual());  // only a stop with documents left clears it

  try {
    other->SetIsEngineModeManual(false);
    FAIL() << "manual mode was switched off";
  } catch (const PDFDocumentException& e) {
    EXPECT_EQ(e.GetErrorId(), 1);
    EXPECT_TRUE(e.GetMessageText().empty());
  }
}

TEST_F(PDFEngineTest, ManualStopClosesTheDocumentAndEndsTheEngine) {
  DocumentRef document;
  document->StartPDFLibEngineManual();
  document->LoadPDFDoc(Wide(file));
  document->StopPDFLibEngineManual();
  EXPECT_FALSE(PDFLibWrapper::IsEngineStarted());
  EXPECT_TRUE(document->GetFilename().empty());
  EXPECT_FALSE(document->IsEngineInUse());
  EXPECT_EQ(PDFThreadRefCount::GetCount(), 1);  // the count stays as it is
}

TEST_F(PDFEngineTest, EnginesAndCountsBelongToTheirThreads) {
  constexpr int kThreads = 4;
  DocumentRef main;
  main->SetMTRefreshStep(1000);  // a guardian that is never signalled by loads
  main->LoadPDFDoc(Wide(file));
  ASSERT_TRUE(SettlesAt({2, true, 2}));

  std::barrier loaded(kThreads + 1);
  std::barrier checked(kThreads + 1);
  std::vector<std::thread> threads;
  std::vector<int> counts(kThreads), pages(kThreads);
  std::vector<bool> stoppedAfter(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      {
        DocumentRef a, b;
        a->LoadPDFDoc(Wide(file));
        b->LoadPDFDoc(Wide(file));
        counts[t] = PDFThreadRefCount::GetCount();
        pages[t] = a->GetPageCount() + b->GetPageCount();
        loaded.arrive_and_wait();
        checked.arrive_and_wait();
      }
      stoppedAfter[t] = !PDFLibWrapper::IsEngineStarted();
    });
  }
  loaded.arrive_and_wait();
  EXPECT_EQ(ReadMom().usage, kThreads + 2);  // the threads, the main thread and the guardian
  EXPECT_EQ(ReadMom().count, 2 + 2 * kThreads);
  EXPECT_EQ(PDFThreadRefCount::GetCount(), 1);
  checked.arrive_and_wait();
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(counts[t], 2);
    EXPECT_EQ(pages[t], 2);
    EXPECT_TRUE(stoppedAfter[t]);
  }
  EXPECT_EQ(ReadMom().usage, 2);
  PDFThreadMom::KillGuardian();
  EXPECT_TRUE(SettlesAt({1, false, 2 + 2 * kThreads}));
}

TEST_F(PDFEngineTest, ADocumentUsedOnAThreadWithoutEngineFailsCleanly) {
  DocumentRef document;
  document->LoadPDFDoc(Wide(file));
  int32_t id = 0;
  std::thread([&] {
    try {
      int width = 0, height = 0;
      document->GetPageDimensions(0, width, height);
    } catch (const PDFDocumentException& e) {
      id = e.GetErrorId();
    }
  }).join();
  EXPECT_EQ(id, 1101);
  int width = 0, height = 0;
  document->GetPageDimensions(0, width, height);  // on its own thread it works
  EXPECT_EQ(width, 2550);
}

struct GuardianCase {
  int step;
  MomState afterFirstLoad;
  MomState afterSecondLoad;
};

class GuardianTest : public PDFEngineTest, public ::testing::WithParamInterface<GuardianCase> {};

TEST_P(GuardianTest, CountsLoadsAndEndsWhenSignalled) {
  const GuardianCase& c = GetParam();
  DocumentRef first, second;
  first->SetMTRefreshStep(c.step);
  first->LoadPDFDoc(Wide(file));
  EXPECT_TRUE(SettlesAt(c.afterFirstLoad)) << ReadMom().usage << " " << ReadMom().guardian << " "
                                           << ReadMom().count;
  second->LoadPDFDoc(Wide(file));
  EXPECT_TRUE(SettlesAt(c.afterSecondLoad)) << ReadMom().usage << " " << ReadMom().guardian << " "
                                            << ReadMom().count;
  // No new guardian while this thread's engine is started.
  DocumentRef third;
  third->LoadPDFDoc(Wide(file));
  EXPECT_FALSE(ReadMom().guardian);
  first->SetMTRefreshStep(0);
  EXPECT_FALSE(ReadMom().guardian);
}

INSTANTIATE_TEST_SUITE_P(
    RefreshSteps, GuardianTest,
    ::testing::Values(
        // Off: nothing is counted.
        GuardianCase{0, {1, false, 0}, {1, false, 0}},
        // The guardian's own load passes the step: it ends at once.
        GuardianCase{1, {1, false, 0}, {1, false, 1}},
        // The guardian holds its engine until the next load passes the step.
        GuardianCase{2, {2, true, 2}, {1, false, 0}}),
    [](const auto& info) { return "Step" + std::to_string(info.param.step); });

TEST_F(PDFEngineTest, RefreshStepZeroEndsARunningGuardian) {
  // An event of that name elsewhere is not the guardian's: its event has no
  // name, so guardians of other processes cannot set it.
  HANDLE stranger = CreateEventW(nullptr, FALSE, FALSE, L"PDFLibMomThread");
  DocumentRef document;
  document->SetMTRefreshStep(5);
  document->LoadPDFDoc(Wide(file));
  ASSERT_TRUE(SettlesAt({2, true, 2}));
  SetEvent(stranger);
  EXPECT_TRUE(SettlesAt({2, true, 2}));
  WaitForSingleObject(PDFLibWrapper::s_Mutex, INFINITE);
  EXPECT_NE(PDFThreadMom::m_hEvent, stranger);
  ReleaseMutex(PDFLibWrapper::s_Mutex);
  CloseHandle(stranger);
  document->SetMTRefreshStep(0);
  EXPECT_TRUE(SettlesAt({1, false, 2}));
}

TEST_F(PDFEngineTest, GuardianWhoseEngineCannotStartEndsQuietly) {
  SetFaultScript(folder.File("script.txt"), "init 0x40010009");
  DocumentRef document;
  document->SetMTRefreshStep(2);
  EXPECT_THROW(document->LoadPDFDoc(Wide(file)), PDFDocumentException);
  // Both loads were counted, neither engine started; the guardian caught its
  // failure, gave its event back and ended.
  EXPECT_TRUE(SettlesAt({0, false, 2}));
  // With the engine working again the next load (the third counted, past
  // the step) makes a new guardian and signals it at once: it starts its
  // engine, counts its load and ends.
  SetFaultScript(folder.File("script.txt"), "");
  document->LoadPDFDoc(Wide(file));
  EXPECT_TRUE(SettlesAt({1, false, 1}));
  EXPECT_TRUE(PDFLibWrapper::IsEngineStarted());
}

// ---- Failures of the library and the engine -----------------------------------

TEST_F(PDFEngineTest, MissingLibraryIsReportedWithItsPathAndRetried) {
  const char* common = std::getenv("CommonProgramFiles");
  ASSERT_NE(common, nullptr);
  const std::string original = common;
  setenv("CommonProgramFiles", folder.path().c_str(), 1);
  DocumentRef document;
  const std::wstring path = Wide(folder.path()) + L"\\Zelkor\\Datalogics91\\DL91PDFL.dll";
  try {
    document->LoadPDFDoc(Wide(file));
    FAIL() << "loaded without a library";
  } catch (const PDFDocumentException& e) {
    EXPECT_EQ(e.GetErrorId(), 1112);
    EXPECT_EQ(e.GetMessageText(), path);
    EXPECT_EQ(e.GetErrorDescription(), L"Missing file " + path + L".");
  }
  EXPECT_FALSE(document->IsEngineInUse());
  EXPECT_EQ(PDFThreadRefCount::GetCount(), 0);
  // The mutex was given back, and the next load looks again.
  setenv("CommonProgramFiles", original.c_str(), 1);
  document->LoadPDFDoc(Wide(file));
  EXPECT_EQ(document->GetPageCount(), 1);
}

TEST_F(PDFEngineTest, LibraryWithoutTheEntryPointsFailsWithoutCallingThem) {
  const char* build = std::getenv("TARN_BUILD_DIR");
  ASSERT_NE(build, nullptr);
  const auto libraryFolder = folder.path() / "Zelkor" / "Datalogics91";
  std::filesystem::create_directories(libraryFolder);
  std::filesystem::copy_file(std::filesystem::path(build) / "drive_c/Tarn/PlatformTest/TestModule.dll",
                             libraryFolder / "DL91PDFL.dll");
  setenv("CommonProgramFiles", folder.path().c_str(), 1);
  DocumentRef document;
  try {
    document->LoadPDFDoc(Wide(file));
    FAIL() << "engine started without entry points";
  } catch (const PDFDocumentException& e) {
    EXPECT_EQ(e.GetErrorId(), 1101);
    EXPECT_EQ(e.GetCodeText(), L"1");
    EXPECT_EQ(e.GetErrorDescription(),
              L"PDF Engine error. (Code=1) Error system: 0  Error Severity: 0  Error Code: 1");
  }
  EXPECT_FALSE(PDFLibWrapper::IsEngineStarted());
}

struct EngineFailure {
  const char* name;
  std::string script;
  std::wstring description;
};

class EngineFailureTest : public PDFEngineTest, public ::testing::WithParamInterface<EngineFailure> {};

TEST_P(EngineFailureTest, SplitsTheCodeAndLeavesNoEngine) {
  SetFaultScript(folder.File("script.txt"), GetParam().script);
  DocumentRef document;
  try {
    document->LoadPDFDoc(Wide(file));
    FAIL() << "the engine started";
  } catch (const PDFDocumentException& e) {
    EXPECT_EQ(e.GetErrorId(), 1101);
    EXPECT_EQ(e.GetErrorDescription(), GetParam().description);
  }
  EXPECT_FALSE(PDFLibWrapper::IsEngineStarted());
  EXPECT_EQ(PDFThreadMom::m_engineUsage, 0);
  EXPECT_EQ(PDFThreadRefCount::GetCount(), 0);

  // Without the fault the next load starts the engine.
  SetFaultScript(folder.File("script.txt"), "");
  document->LoadPDFDoc(Wide(file));
  EXPECT_TRUE(PDFLibWrapper::IsEngineStarted());
  EXPECT_EQ(PDFThreadMom::m_engineUsage, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, EngineFailureTest,
    ::testing::Values(
        EngineFailure{"InitCode", "init 0x40030001",
                      L"PDF Engine error. (Code=40030001) Error system: 3  Error Severity: 4  Error Code: 1"},
        // The top bit set: the severity is read unsigned, the code text has
        // eight digits.
        EngineFailure{"InitCodeTopBit", "init 0xC0120034",
                      L"PDF Engine error. (Code=C0120034) Error system: 18  Error Severity: 12  Error Code: 52"},
        EngineFailure{"InitCodeAllBits", "init 0xF0FFFFFF",
                      L"PDF Engine error. (Code=F0FFFFFF) Error system: 255  Error Severity: 15  Error Code: 65535"},
        EngineFailure{"ThreadBlock", "threadlocal fail",
                      L"PDF Engine error. (Code=1) Error system: 0  Error Severity: 0  Error Code: 1"},
        EngineFailure{"TableRefused", "refuse PDModel",
                      L"PDF Engine error. (Code=1) Error system: 0  Error Severity: 0  Error Code: 1"},
        EngineFailure{"LastTableRefused", "refuse DLExtras",
                      L"PDF Engine error. (Code=1) Error system: 0  Error Severity: 0  Error Code: 1"},
        EngineFailure{"ScriptMalformed", "fail OpenDoc 1\nnot a directive",
                      L"PDF Engine error. (Code=40010003) Error system: 1  Error Severity: 4  Error Code: 3"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PDFDocumentExceptionTest, Descriptions) {
  struct Case {
    PDFDocumentException exception;
    std::wstring description;
  };
  const Case cases[] = {
      {PDFDocumentException(1102, PDFDocumentException::MessageText(102)), L"PDF document is not loaded. "},
      {PDFDocumentException(1111, PDFDocumentException::MessageText(111)), L"PDF has no pages."},
      {PDFDocumentException(1106, "Bad \xe9 file.", 0x40030002),
       L"Unable to load PDF file. (Code=40030002) Bad \u00e9 file."},
      {PDFDocumentException(1108, "x", -1), L"Unable to draw. (Code=FFFFFFFF) x"},
      // No message text: the resource text as it stands.
      {PDFDocumentException(1103), L"Unable to get image. (Code=%s) %s"},
      {PDFDocumentException(1112, L"C:\\lib.dll"), L"Missing file C:\\lib.dll."},
  };
  for (const Case& c : cases) EXPECT_EQ(c.exception.GetErrorDescription(), c.description);
  // Ids outside 1101-1112 are described as any BaseException.
  for (int32_t id : {1, 5, 1100, 1113}) {
    const PDFDocumentException e(id, L"text");
    EXPECT_EQ(e.GetErrorDescription(), Tarn::BaseException(id, L"text").GetErrorDescription());
  }
}

}  // namespace
