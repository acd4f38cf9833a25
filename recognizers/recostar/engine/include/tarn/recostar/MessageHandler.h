// The client's receivers of engine messages. MessageHandler is the engine's
// error-handler interface with registration; DefaultMessageHandler keeps the
// messages of the outermost method scope in which something went wrong.
//
// Scope tracking: the engine sends a message of category 0 with id 24 when a
// client operation begins and one with id 25 when it ends. The begin of an
// outermost scope empties the collection; an outermost scope that ends without
// a message of a non-zero category in between empties it again, so after a
// clean operation nothing is kept. Otherwise the collection holds the scope's
// messages in order of arrival, its begin and end included; the begin and end
// messages of inner scopes are kept like any other. A scope end the client
// could not send (MethodScope, LostScopeEnds) closes its scope all the same.
#pragma once

#include <cstdint>
#include <vector>

#include "tarn/recostar/InterfacePtr.h"
#include "tarn/recostar/StdApi.h"

namespace RecoStar {

class MessageHandler : public stdapi::IErrorHandler {
 public:
  MessageHandler() = default;
  MessageHandler(const MessageHandler&) = delete;
  MessageHandler& operator=(const MessageHandler&) = delete;
  // Unregisters the handler.
  ~MessageHandler();

  void Reserved0() override {}
  // Wraps the message (one more reference for the call) and passes it to OnMessage.
  void HandleError(stdapi::IObject* message) override;
  virtual bool Register();
  virtual bool Unregister();
  virtual void OnMessage(InterfacePtr& message) = 0;
};

class DefaultMessageHandler : public MessageHandler {
 public:
  DefaultMessageHandler();

  void OnMessage(InterfacePtr& message) override;
  // Drops every kept message; no open scope.
  void Reset();

  const std::vector<InterfacePtr>& Messages() const { return m_messages; }
  int32_t Depth() const { return m_depth; }

 protected:
  std::vector<InterfacePtr> m_messages;
  int32_t m_depth = 0;
  const char* m_scopeMark = nullptr;
  const char* m_errorMark = nullptr;

 private:
  void CloseLostScopes();
  uint64_t m_lostEndsSeen = 0;  // LostScopeEnds() when last looked at
};

// The category, id and text of an engine message (0 / "" when it is not one).
int32_t MessageCategory(stdapi::IObject* message);
int32_t MessageId(stdapi::IObject* message);
const char* MessageText(stdapi::IObject* message);

}  // namespace RecoStar
