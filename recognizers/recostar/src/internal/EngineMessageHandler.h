// The component's receiver of engine messages during its passes. It keeps
// the text of the last syntax error (an error message, category 2, of id 4:
// the engine's explanation of a refused character set or pattern) and lets
// the engine client's default handler collect the messages of a failed
// operation, which FormatMessages writes out for the error text of a pass.
#pragma once

#include <string>

#include "tarn/recostar/MessageHandler.h"

namespace Tarn {

class MessageHandler : public RecoStar::DefaultMessageHandler {
 public:
  static constexpr int32_t kSyntaxErrorId = 4;

  MessageHandler() = default;
  ~MessageHandler() = default;

  void OnMessage(RecoStar::InterfacePtr& message) override;
  std::wstring GetLastErrorText() const { return m_lastErrorText; }
  // Every collected message (the step's scope begin and end included) as
  // "Category : <word>\nMessageId : <id>\nDescription : <text>\n\n", in
  // order of arrival (8-bit text); the collection is emptied.
  std::string FormatMessages();

 private:
  std::wstring m_lastErrorText;
};

}  // namespace Tarn
