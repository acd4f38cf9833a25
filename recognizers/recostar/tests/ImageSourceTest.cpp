// The image handed to the engine, the message handler's last error text and
// the recognizers' error descriptions.
#include "internal/ImageCreator.h"

#include <gtest/gtest.h>

#include <vector>

#include "RecoStarTestSupport.h"
#include "internal/EngineAdapter.h"
#include "internal/EngineMessageHandler.h"
#include "tarn/RecoStarRecognizerExceptions.h"
#include "tarn/recostar/EngineEntryPoints.h"
#include "tarn/recostar/POperator.h"

namespace {

using namespace Tarn;
using tarn::testing::PageKind;

// Checks what ImageCreator tells the engine about an image and how it copies the pixels, then how
// engine messages become error texts, and last how the recognizers' exceptions describe
// themselves. Messages raised through the engine's interface reach the handler, which keeps the
// text of the last syntax error; the messages are also collected for GetEngineErrorText, which
// lists them and empties the collection. The handler is gone after ShutdownEngine, so the tests
// initialize the engine before they raise anything.
TEST(ImageSource, KindsOfImage) {
  struct Case {
    PageKind kind;
    int32_t bits, flags, colour;
  };
  for (const Case& c : {Case{PageKind::kBitonal, 1, 0x80, 0}, Case{PageKind::kGray, 8, 0, 1},
                        Case{PageKind::kColour, 24, 0, 2}}) {
    tarn::testing::ImageRef image;
    tarn::testing::MakeBlankPage(image.get(), c.kind, 20, 10, 0, 299.6f);
    ImageCreator creator(image.get());
    EXPECT_EQ(creator.GetBitsPerPixel(), c.bits);
    EXPECT_EQ(creator.GetImageFlags(), c.flags);
    EXPECT_EQ(creator.GetColorType(), c.colour);
  }
}

TEST(ImageSource, ResolutionsReachTheEngineTruncatedOrAsDefault) {
  recostar_test::EngineRun engine;
  std::wstring error;
  ASSERT_TRUE(InitializeEngine(error));
  tarn::testing::ImageRef image;
  tarn::testing::MakeBlankPage(image.get(), PageKind::kBitonal, 20, 10, 0, 299.6f);
  ImageCreator creator(image.get());
  RecoStar::PImageWorkItem item = creator.CreateWorkItem();
  ASSERT_TRUE(item.IsValid());
  tarn::testing::RecoStarScript().Install(engine.temp.File("script.txt"));
  // The smallest project needed here: one full-page operator with one field, enough for the work
  // item to be processed and recorded.
  RecoStar::PProject project = RecoStar::PProject::FromString(
      "<_Project><FullPageOperator Name='Operator'><FullPageField Name='TextField'/></FullPageOperator></_Project>");
  RecoStar::PObject result;
  ASSERT_TRUE(project.Work(item, &result, false));
  project.Term();
  const auto runs = engine.Runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].image->xResolution, 200);
  EXPECT_EQ(runs[0].image->yResolution, 299);
}

TEST(ImageSource, LongerEngineRowsAreFilledNotOverread) {
  tarn::testing::ImageRef image;
  tarn::testing::MakeBlankPage(image.get(), PageKind::kGray, 5, 3, 300, 300);
  for (int32_t y = 0; y < 3; ++y) {
    // The values 1 to 5, 11 to 15 and 21 to 25 are all different and none is 0, so a shifted row
    // or a pixel mistaken for filling shows up at once.
    for (int32_t x = 0; x < 5; ++x) image->SetPixel(x, y, 10 * y + x + 1);
  }
  ImageCreator creator(image.get());
  // Four bytes longer than the image's own rows, so a plain copy of the engine's row length would
  // read past the end of the source row.
  const int32_t rowLength = static_cast<int32_t>(image->GetByteWidth()) + 4;
  // Filled with 0xEE, which is no expected value, so a byte that CopyPixels leaves unwritten fails
  // the loop below.
  std::vector<unsigned char> buffer(static_cast<size_t>(rowLength) * 3, 0xEE);
  EXPECT_TRUE(creator.CopyPixels(buffer.data(), rowLength));
  for (int32_t y = 0; y < 3; ++y) {
    for (int32_t x = 0; x < rowLength; ++x) {
      // Everything after the five pixels must be 0, both the image's own row padding and the four
      // extra bytes.
      const unsigned char expected = x < 5 ? static_cast<unsigned char>(10 * y + x + 1) : 0;
      EXPECT_EQ(buffer[static_cast<size_t>(y * rowLength + x)], expected) << x << "," << y;
    }
  }
  std::vector<unsigned char> shorter(3 * 3, 0xEE);
  EXPECT_TRUE(creator.CopyPixels(shorter.data(), 3));
  // With rows of 3 bytes, index 3 is the first pixel of the second row: 10 * 1 + 0 + 1 = 11. Each
  // row is cut to the engine's length, and the next starts right behind it.
  EXPECT_EQ(shorter[3], 11);
}

TEST(EngineMessages, OnlySyntaxErrorsSetTheLastErrorText) {
  std::wstring error;
  ASSERT_TRUE(InitializeEngine(error));
  MessageHandler* handler = EngineMessageHandler();
  ASSERT_NE(handler, nullptr);
  // The lambda returns nothing because ASSERT_TRUE needs a void function; a failed assertion
  // leaves only the lambda, not the test. The reference from StdApiCreateErrorInfo is given back
  // once the message has been raised.
  auto raise = [](int32_t category, int32_t id, const char* text) {
    stdapi::IObject* message = nullptr;
    ASSERT_TRUE(StdApiCreateErrorInfo(category, nullptr, id, text, &message));
    StdApiRaiseError(message);
    message->Release();
  };
  // The single byte E9 has to come out as the character U+00E9, so the engine's text is not read
  // as UTF-8.
  raise(2, 4, "bad \xE9");
  EXPECT_EQ(handler->GetLastErrorText(), L"bad \u00e9");
  // Category and id must both match: the first message has the wrong category, the second the
  // wrong id, and neither replaces the stored text.
  raise(1, 4, "warning");
  raise(2, 5, "other");
  EXPECT_EQ(handler->GetLastErrorText(), L"bad \u00e9");
  // A text that already says something is left alone; only an empty one is filled in.
  std::wstring text = L"kept";
  GetEngineErrorText(text);
  EXPECT_EQ(text, L"kept");
  ShutdownEngine();
  EXPECT_EQ(EngineMessageHandler(), nullptr);
  // After the restart none of the earlier messages is listed, so the empty text gets the
  // fall-back.
  ASSERT_TRUE(InitializeEngine(error));
  std::wstring empty;
  GetEngineErrorText(empty);
  EXPECT_EQ(empty, L"Unknown error");
}

// The error text of a failed step lists every message collected for it,
// its scope begin and end included, in the order they came.
TEST(EngineMessages, FormattedTextListsEveryCollectedMessageInOrder) {
  std::wstring error;
  ASSERT_TRUE(InitializeEngine(error));
  auto raise = [](int32_t category, int32_t id, const char* text) {
    stdapi::IObject* message = nullptr;
    ASSERT_TRUE(StdApiCreateErrorInfo(category, nullptr, id, text, &message));
    StdApiRaiseError(message);
    message->Release();
  };
  raise(stdapi::kCategoryOk, stdapi::kMessageScopeBegin, "Work");
  raise(stdapi::kCategoryWarning, 12, "low contrast");
  raise(stdapi::kCategoryError, 7, "no memory");
  raise(stdapi::kCategoryOk, stdapi::kMessageScopeEnd, "Work");
  std::wstring text;
  GetEngineErrorText(text);
  // Taken from the constants, so the expected text follows if the scope ids change.
  const std::wstring begin = std::to_wstring(stdapi::kMessageScopeBegin);
  const std::wstring end = std::to_wstring(stdapi::kMessageScopeEnd);
  // Each message takes three lines and a blank one, and the blank line also follows the last
  // message.
  EXPECT_EQ(text, L"Category : Ok\nMessageId : " + begin + L"\nDescription : Work\n\n"
                  L"Category : Warning\nMessageId : 12\nDescription : low contrast\n\n"
                  L"Category : Error\nMessageId : 7\nDescription : no memory\n\n"
                  L"Category : Ok\nMessageId : " + end + L"\nDescription : Work\n\n");
  // The collection was emptied: a second text has nothing to list.
  std::wstring second;
  GetEngineErrorText(second);
  EXPECT_EQ(second, L"Unknown error");
  ShutdownEngine();
}

// Known codes differ between the two types: 3003 has a text for the zone recognizer but counts as
// unknown for the page recognizer. An unknown code, negative ones included, is named with its type
// and number.
TEST(RecognizerErrors, Descriptions) {
  EXPECT_EQ(PageRecognizerExceptionRecoStar(3002, L"no engine").GetErrorDescription(),
            L"Recognize failed: no engine");
  EXPECT_EQ(PageRecognizerExceptionRecoStar(3005).GetErrorDescription(), L"Unknown PageRecognizerExceptionRecoStar #3005");
  EXPECT_EQ(PageRecognizerExceptionRecoStar(3003).GetErrorDescription(), L"Unknown PageRecognizerExceptionRecoStar #3003");
  EXPECT_EQ(ZoneRecognizerExceptionRecoStar(3003).GetErrorDescription(), L"Feature not supported");
  EXPECT_EQ(ZoneRecognizerExceptionRecoStar(3001).GetErrorDescription(), L"At least one of the required arguments is NULL.");
  EXPECT_EQ(ZoneRecognizerExceptionRecoStar(-7).GetErrorDescription(), L"Unknown ZoneRecognizerExceptionRecoStar #-7");
  const std::wstring longText(3000, L'x');
  // The limit holds for the whole description: prefix and detail together would be longer than
  // 3000 characters and are cut to 1023.
  EXPECT_EQ(PageRecognizerExceptionRecoStar(3002, longText).GetErrorDescription().size(), 1023u);
}

}  // namespace
