// The cursive recognizer's string table and its built-in document table.
#include "internal/Resources.h"

#include <iterator>

#include "tarn/ModuleStrings.h"
#include "tarn/platform/ModuleResources.h"

namespace Tarn {
namespace {

// The ids must match the constants in A2iADRText. From 401 on an id is 400 plus the language code,
// so German with code 14 is 414 and the gap after 403 is intended by that rule. The %s of 201
// takes the engine's message.
constexpr ResString kStrings[] = {
    {101, L"Cursive (A2iA DR 3.0)"},
    {102, L"Cursive Page Recognizer (A2iA DR 3.0)"},
    {103, L"Cursive (A2iA DR 3.0)"},
    {104, L"Cursive Page Recognizer (A2iA DR 3.0)"},
    {105, L"A2iADR_CursivePage"},
    {200, L"At least one of the required arguments is NULL."},
    {201, L"Recognize failed: %s"},
    {300, L"Could not load A2iADocumentReader DLL \"%s\""},
    {401, L"English (US)"},
    {402, L"French"},
    {403, L"English (UK)"},
    {414, L"German"},
};

// The engine's document table for a cursive letter page: 29 lines ended by
// CR LF, 783 bytes, no terminating zero.
constexpr char kDocumentTable[] =
    "[MaskTable]\r\n"
    "keyType = String\r\n"
    "\r\n"
    "[MaskTable.defaultDefinition]\r\n"
    "imageName = \r\n"
    "\r\n"
    "[MaskTable.defaultDefinition.doc]\r\n"
    "documentType = LetterPage\r\n"
    "\r\n"
    "[MaskTable.defaultDefinition.doc.documentTypeInfo.CaseLetterPage]\r\n"
    "staticDefinition = private_pers_LetterPage\r\n"
    "\r\n"
    "[MaskTable.persistentData[1]]\r\n"
    "Id = private_pers_LetterPage\r\n"
    "type = LetterPage\r\n"
    "privatePersistent = Yes\r\n"
    "readyForRecognition = Yes\r\n"
    "\r\n"
    "[MaskTable.persistentData[1].typeInfo.CaseLetterPage.text.textContext]\r\n"
    "useVocabularyHWR = Yes\r\n"
    "\r\n"
    "[MaskTable.persistentData[1].typeInfo.CaseLetterPage.text.textContext.languageContext]\r\n"
    "country = US\r\n"
    "\r\n"
    "[MaskTable.persistentData[1].typeInfo.CaseLetterPage.text.textStyle]\r\n"
    "writeType = Handwritten\r\n"
    "\r\n"
    "[MaskTable.persistentData[1].typeInfo.CaseLetterPage.text.transcriptionRequest]\r\n"
    "word = Yes\r\n";
// sizeof also counts the zero that ends a string literal, hence the minus one. An edit that alters
// the table's length by a single character stops the build here.
static_assert(sizeof(kDocumentTable) - 1 == 783);

// Id 105 here is a "TBL" resource and has nothing to do with string 105, the default profile name;
// the two tables are searched separately. The size leaves out the literal's ending zero, so a
// reader must go by the size.
constexpr ModuleResource kResources[] = {
    {L"TBL", A2iADRText::kTableResource, kDocumentTable, sizeof(kDocumentTable) - 1},
};

TARN_MODULE_STRINGS(g_strings, kStrings);

}  // namespace

// Called when the library is attached; ReleaseA2iADRResources is its counterpart at detach.
void A2iADRResources() { g_strings.Attach(); }

void ReleaseA2iADRResources() { g_strings.Detach(); }

std::wstring A2iADRString(unsigned int id) { return g_strings.Get(id); }

// For strings with one %s, such as 201: inserting "timeout" gives "Recognize failed: timeout". The
// pointer handed over is valid only during the call.
std::wstring A2iADRString(unsigned int id, const std::wstring& inserted) { return g_strings.Get(id, inserted.c_str()); }

}  // namespace Tarn

// The library's resource table, found through its module handle.
TARN_MODULE_RESOURCES = {
    static_cast<uint32_t>(std::size(Tarn::kResources)), Tarn::kResources};
