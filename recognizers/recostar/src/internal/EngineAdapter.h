// The engine adapter: the process-wide state of the RecoStar engine (set up
// on first use, forgotten after a failed pass), the building and running of
// one engine job, and the engine's answers about countries and syntax.
//
// One job is an engine project: the engine libraries, one main operator (a
// full-page operator, or a form operator with one form and one field), the
// image pre-processing operator merged in from the profile's IPP file, and
// the profile's settings as engine parameters of the main and the field
// operator. Every call below takes one process-wide lock for its whole run,
// so initialisation, passes, shutdown and queries never overlap and the
// recognizers may be used from several threads.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "tarn/RecoStarTypes.h"

namespace RecoStar {
class POperator;
namespace Parameter::Recognition {
class PFieldOperator;
}
}  // namespace RecoStar

namespace Tarn {

class Image;
class RecogProfileRecoStar;
class ResultParser;
class MessageHandler;

// The lock over the engine state; recursive, as the queries start the engine.
std::recursive_mutex& EngineMutex();

// True at once when the engine is set up; false with a reason otherwise.
bool InitializeEngine(std::wstring& errorText);
// Forgets the engine state (message handler, country list); always true.
bool ShutdownEngine();
// One engine pass over the image; on false the error text tells why.
bool RunEngineRecognition(Image* image, RecogProfileRecoStar* settings, bool detectOrientation,
                          std::wstring& errorText, ResultParser* parser);

bool SetFieldParameters(RecoStar::Parameter::Recognition::PFieldOperator& field,
                        RecogProfileRecoStar* settings, std::wstring& errorText);
bool SetHandprintParameters(RecoStar::Parameter::Recognition::PFieldOperator& field,
                            RecogProfileRecoStar* settings);
bool SetOperatorParameters(RecoStar::POperator& op, RecogProfileRecoStar* settings,
                           bool detectOrientation);
// Trimmed of white space and anchored with "^" and "$"; empty stays empty.
std::wstring NormalizePattern(std::wstring pattern);

// The message handler of the set-up engine, or null.
MessageHandler* EngineMessageHandler();
// Fills an empty error text from the engine's messages ("Unknown error"
// when they say nothing); a text already set stays.
void GetEngineErrorText(std::wstring& errorText);

// The engine's country list and syntax tests.
struct CountryRecord {
  std::wstring name;
  CountryType type = CT_None;
  int32_t codePage = 0;
  std::wstring languages;
};
void LoadCountryList();
void ClearCountryList();
int32_t EngineGetCountryCount();
void EngineGetCountryInfo(int32_t index, std::wstring& name, CountryType& type, int32_t& codePage,
                          std::wstring& languages);
bool EngineIsCombinable(std::wstring countries, std::wstring& answer);
bool EngineTestCharacterSet(std::wstring characterSet, std::wstring& errorMessage);
bool EngineTestRegex(std::wstring pattern, std::wstring& errorMessage);

}  // namespace Tarn
