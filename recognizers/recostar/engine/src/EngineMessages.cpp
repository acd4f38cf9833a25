#include "tarn/recostar/EngineMessages.h"

#include <atomic>

#include "tarn/recostar/EngineEntryPoints.h"
#include "tarn/recostar/InterfacePtr.h"

namespace RecoStar {

namespace {
// Scope ends that could not be sent; an atomic, so counting allocates nothing.
std::atomic<uint64_t> g_lostScopeEnds{0};
}  // namespace

MethodScope::MethodScope(const char* name, stdapi::IObject* object) : name_(name), object_(object) {
  StdApiMethodBegin(name_, object_);
}

// The end of a scope is a message made and handed to the handlers, and
// either may run out of memory. A destructor must not throw: while an
// earlier failure unwinds the process would end, and that failure is the one
// the method's caller is to see. The end message is then lost before any
// handler saw it (handlers do not throw), and the loss is counted for the
// handlers' scope depth (LostScopeEnds).
MethodScope::~MethodScope() {
  try {
    StdApiMethodEnd(name_, object_);
  } catch (...) {
    g_lostScopeEnds.fetch_add(1, std::memory_order_relaxed);
  }
}

uint64_t LostScopeEnds() { return g_lostScopeEnds.load(std::memory_order_relaxed); }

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
