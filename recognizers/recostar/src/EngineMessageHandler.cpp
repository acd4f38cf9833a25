/*
 * Receives the messages the engine reports, keeps the text of the latest syntax error apart from
 * the others, and turns the collected messages into readable text. OnMessage looks at a message
 * before the default handler stores it. FormatMessages then reads the stored list and resets it.
 */
#include "internal/EngineMessageHandler.h"

#include "tarn/platform/Text.h"

namespace Tarn {
namespace {

const char* CategoryWord(int32_t category) {
  switch (category) {
    case stdapi::kCategoryOk: return "Ok";
    case stdapi::kCategoryWarning: return "Warning";
    case stdapi::kCategoryError: return "Error";
    case stdapi::kCategoryFatal: return "Fatal";
    default: return "";
  }
}

}  // namespace

void MessageHandler::OnMessage(RecoStar::InterfacePtr& message) {
  stdapi::IObject* object = message.Get();
  // Category and id must both match, so other errors leave m_lastErrorText alone. A later syntax
  // error replaces an earlier one.
  if (RecoStar::MessageCategory(object) == stdapi::kCategoryError &&
      RecoStar::MessageId(object) == kSyntaxErrorId) {
    m_lastErrorText = tarn::platform::FromAnsi(RecoStar::MessageText(object));
  }
  // The default handler keeps the messages of a failed operation, so that a
  // failed pass can say what went wrong.
  RecoStar::DefaultMessageHandler::OnMessage(message);
}

std::string MessageHandler::FormatMessages() {
  std::string out;
  for (const RecoStar::InterfacePtr& message : m_messages) {
    stdapi::IObject* object = message.Get();
    out += "Category : ";
    out += CategoryWord(RecoStar::MessageCategory(object));
    out += "\nMessageId : " + std::to_string(RecoStar::MessageId(object));
    out += "\nDescription : ";
    out += RecoStar::MessageText(object);
    out += "\n\n";
  }
  // Resetting here keeps messages already reported out of the next text.
  Reset();
  return out;
}

}  // namespace Tarn
