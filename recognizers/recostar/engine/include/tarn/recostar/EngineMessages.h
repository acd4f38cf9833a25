// How the engine client brackets its operations and reports its own refusals:
// a method scope tells the engine where a client operation begins and ends
// (the engine passes both on to the registered error handlers as messages 24
// and 25), and RaiseEngineError sends a message of category 2 (error) through
// the engine to the same handlers.
#pragma once

#include <cstdint>

#include "tarn/recostar/StdApi.h"

namespace RecoStar {

// Message ids that the client raises.
constexpr int32_t kMessageNotValid = 4;          // "Object is not valid."
constexpr int32_t kMessageParameterMissing = 6;  // "Parameter not found: "
constexpr int32_t kMessageWrongType = 14;        // "Object is not of type ..."

// Brackets a client operation with the engine's scope messages. Its end
// never throws: an end message that cannot be sent is counted instead.
class MethodScope {
 public:
  MethodScope(const char* name, stdapi::IObject* object);
  ~MethodScope();
  MethodScope(const MethodScope&) = delete;
  MethodScope& operator=(const MethodScope&) = delete;

 private:
  const char* name_;
  stdapi::IObject* object_;
};

// How many scope ends could not be sent since the process began.
uint64_t LostScopeEnds();

// Creates an engine message of category 2 and hands it to the engine's
// handlers; nothing is raised when the message cannot be created.
void RaiseEngineError(stdapi::IObject* source, int32_t id, const char* text);
// The same with a detail appended to the message.
void RaiseEngineError(stdapi::IObject* source, int32_t id, const char* text, const char* detail);

}  // namespace RecoStar
