#include "tarn/recostar/EngineMessages.h"

#include "tarn/recostar/EngineEntryPoints.h"
#include "tarn/recostar/InterfacePtr.h"

namespace RecoStar {

MethodScope::MethodScope(const char* name, stdapi::IObject* object) : name_(name), object_(object) {
  StdApiMethodBegin(name_, object_);
}

MethodScope::~MethodScope() { StdApiMethodEnd(name_, object_); }

namespace {

void Raise(stdapi::IObject* source, int32_t id, const char* text, const char* detail) {
  InterfacePtr message;
  if (!StdApiCreateErrorInfo(stdapi::kCategoryError, source, id, text != nullptr ? text : "",
                             message.Out()) ||
      !message) {
    return;
  }
  if (detail != nullptr && message.Get()->IsKindOf(stdapi::kKindMessage)) {
    message.As<stdapi::IMessage>()->AppendDetail(detail);
  }
  StdApiRaiseError(message.Get());
}

}  // namespace

void RaiseEngineError(stdapi::IObject* source, int32_t id, const char* text) {
  Raise(source, id, text, nullptr);
}

void RaiseEngineError(stdapi::IObject* source, int32_t id, const char* text, const char* detail) {
  Raise(source, id, text, detail);
}

}  // namespace RecoStar
