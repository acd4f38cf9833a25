// The TarnPDFDoc module: its string table and its attach and detach steps.
//
// Process attach (the library's constructor): bind the message resources,
// create the unnamed mutex, allocate the thread-count slot and start the
// attaching thread's count at 0. Other threads need no attach step: a slot
// that a thread has not set reads 0. Process detach (the destructor): free
// the slot, the library module and the mutex, and take the string table back.
#include "internal/Resources.h"
#include "tarn/ModuleStrings.h"
#include "tarn/PDFLibWrapper.h"
#include "tarn/PDFThreadRefCount.h"
#include "tarn/platform/LibraryModule.h"

namespace Tarn {
namespace pdf_detail {
namespace {

constexpr ResString kStrings[] = {
    {101, L"PDF Engine error. (Code=%s) %s"},
    {102, L"PDF document is not loaded. "},
    {103, L"Unable to get image. (Code=%s) %s"},
    {104, L"Unable to get page dimensions. (Code=%s) %s"},
    {105, L"Unable to extract text. (Code=%s) %s"},
    {106, L"Unable to load PDF file. (Code=%s) %s"},
    {107, L"Unable to get total number of pages. (Code=%s) %s"},
    {108, L"Unable to draw. (Code=%s) %s"},
    {109, L"Unable to create bitmap."},
    {110, L"Unable to draw bitmap."},
    {111, L"PDF has no pages."},
    {112, L"Missing file %s%s."},
};

TARN_MODULE_STRINGS(g_strings, kStrings);

void ProcessAttach() {
  InitResources();
  PDFLibWrapper::CreatePDFMutex();
  PDFThreadRefCount::InitGlobalTlsIndex();
  PDFThreadRefCount::InitThreadRefCounter();
}

}  // namespace

void InitResources() { g_strings.Attach(); }

const ResMgr& Resources() { return g_strings.Manager(); }

// The table and the manager live in this library: once it is unloaded the
// resource manager must not answer from them.
TARN_LIBRARY_MODULE(ProcessAttach, PDFThreadRefCount::DeinitGlobalTlsIndex, PDFLibWrapper::FreePDFLibrary,
                    PDFLibWrapper::ReleasePDFMutex, [] { g_strings.Detach(); });

}  // namespace pdf_detail
}  // namespace Tarn
