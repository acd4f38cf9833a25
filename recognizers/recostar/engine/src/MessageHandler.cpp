#include "tarn/recostar/MessageHandler.h"

#include "tarn/recostar/EngineEntryPoints.h"
#include "tarn/recostar/EngineMessages.h"

namespace RecoStar {

namespace {

stdapi::IMessage* AsMessage(stdapi::IObject* object) {
  if (object == nullptr || !object->IsKindOf(stdapi::kKindMessage)) return nullptr;
  return static_cast<stdapi::IMessage*>(object);
}

}  // namespace

int32_t MessageCategory(stdapi::IObject* message) {
  stdapi::IMessage* m = AsMessage(message);
  return m != nullptr ? m->GetCategory() : 0;
}

int32_t MessageId(stdapi::IObject* message) {
  stdapi::IMessage* m = AsMessage(message);
  return m != nullptr ? m->GetId() : 0;
}

const char* MessageText(stdapi::IObject* message) {
  stdapi::IMessage* m = AsMessage(message);
  const char* text = m != nullptr ? m->GetText() : nullptr;
  return text != nullptr ? text : "";
}

MessageHandler::~MessageHandler() { StdApiUnregisterErrorHandler(this); }

// The engine calls its handlers as plain functions, so nothing may be thrown
// back through it. A message that cannot be kept (memory runs out) is
// dropped; the scope depth was counted before anything was allocated.
void MessageHandler::HandleError(stdapi::IObject* message) {
  InterfacePtr held(message);
  try {
    OnMessage(held);
  } catch (...) {
  }
}

bool MessageHandler::Register() { return StdApiRegisterErrorHandler(this); }

bool MessageHandler::Unregister() { return StdApiUnregisterErrorHandler(this); }

void DefaultMessageHandler::Reset() {
  m_messages.clear();
  m_depth = 0;
  m_scopeMark = nullptr;
  m_errorMark = nullptr;
}

DefaultMessageHandler::DefaultMessageHandler() : m_lostEndsSeen(LostScopeEnds()) { Reset(); }

// Scope ends that were lost since the last message close as many open scopes.
void DefaultMessageHandler::CloseLostScopes() {
  const uint64_t lost = LostScopeEnds();
  const uint64_t missed = lost - m_lostEndsSeen;
  m_lostEndsSeen = lost;
  if (missed == 0 || m_depth <= 0) return;
  m_depth = missed >= static_cast<uint64_t>(m_depth) ? 0 : m_depth - static_cast<int32_t>(missed);
}

void DefaultMessageHandler::OnMessage(InterfacePtr& message) {
  CloseLostScopes();
  stdapi::IMessage* m = AsMessage(message.Get());
  if (m == nullptr) return;
  if (m->GetCategory() != stdapi::kCategoryOk) {
    m_errorMark = m->GetText();
  } else if (m->GetId() == stdapi::kMessageScopeBegin) {
    if (m_depth == 0) {
      Reset();
      m_scopeMark = m->GetText();
      m_errorMark = m_scopeMark;
    }
    ++m_depth;
  } else if (m->GetId() == stdapi::kMessageScopeEnd) {
    --m_depth;
    if (m_depth == 0 && m_errorMark == m_scopeMark) {
      Reset();
      return;
    }
  }
  m_messages.push_back(message);
}

}  // namespace RecoStar

