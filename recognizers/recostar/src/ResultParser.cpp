/*
 * Walks a RecoStar result from blocks down to lines, words and characters and reports it to a
 * ResultParser as a sequence of calls. ParseResult opens the document, prepares the transform for
 * a turned page and drives Walk, which carries the receiver, the separators and the page frame
 * through the run. A character's box is transformed if the page is turned, then held inside the
 * frame and passed on with code and confidence. Receivers depend on the order: line start, word
 * start where a new word begins, characters with their alternatives, line end, and finally
 * document end.
 */
#include "internal/ResultParser.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "tarn/RecogTools.h"
#include "tarn/recostar/ResultBox.h"
#include "tarn/platform/Text.h"
#include "tarn/recostar/ResultDocument.h"

namespace Tarn {
namespace {

constexpr wchar_t kEngineVersion[] = L"5.0.3.475";
// The build text is kept as 8-bit text, as the engine gives it.
constexpr char kEngineBuild[] = "5,5,4502";

// Edges in pixels, with right and bottom belonging to the box: left 10 and right 17 make a width
// of 8.
struct CharacterBox {
  int32_t left, top, right, bottom;
};

// Sums of engine numbers are formed in 64 bits and held to the 32-bit range here, so that an
// extreme value ends at the limit and does not wrap around.
int32_t Clamp(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// On an upright page the first vector gives the width and the second the height, so dy1 and dx2
// are not used: x 10 and dx1 7 give right 17.
CharacterBox UprightBox(const RecoStar::ResultBox& box) {
  return CharacterBox{box.x, box.y, Clamp(int64_t(box.x) + box.dx1), Clamp(int64_t(box.y) + box.dy2)};
}

// The bounding rectangle of the box's four corners in the turned frame.
CharacterBox TurnedBox(const RecoStar::ResultTransform& transform, const RecoStar::ResultBox& box) {
  // The corners are the start point, the start plus the first vector, plus the second, and plus
  // both.
  const int64_t xs[4] = {box.x, int64_t(box.x) + box.dx1, int64_t(box.x) + box.dx2,
                         int64_t(box.x) + box.dx1 + box.dx2};
  const int64_t ys[4] = {box.y, int64_t(box.y) + box.dy1, int64_t(box.y) + box.dy2,
                         int64_t(box.y) + box.dy1 + box.dy2};
  // Starts inside out, so that the first corner sets all four edges.
  CharacterBox out{std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max(),
                   std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min()};
  for (int i = 0; i < 4; ++i) {
    int32_t x = 0, y = 0;
    // Turning can make any corner the top left one, hence the minimum and maximum over the four.
    RecoStar::TransformPoint(transform, Clamp(xs[i]), Clamp(ys[i]), x, y);
    out.left = std::min(out.left, x);
    out.right = std::max(out.right, x);
    out.top = std::min(out.top, y);
    out.bottom = std::max(out.bottom, y);
  }
  return out;
}

// The box moved inside the frame of the page that the words belong to
// (width by height pixels): the engine's numbers are outside input, and a
// box outside the image it was given would overflow the arithmetic of the
// words built from it.
CharacterBox InsideFrame(CharacterBox box, int64_t width, int64_t height) {
  // The last valid column is width - 1. With a width of 100, a box from 120 to 130 collapses to
  // 99..99; a width of 0 gives 0, which keeps the clamp range valid.
  const int64_t lastX = std::max<int64_t>(width - 1, 0);
  const int64_t lastY = std::max<int64_t>(height - 1, 0);
  box.left = static_cast<int32_t>(std::clamp<int64_t>(box.left, 0, lastX));
  box.right = static_cast<int32_t>(std::clamp<int64_t>(box.right, 0, lastX));
  box.top = static_cast<int32_t>(std::clamp<int64_t>(box.top, 0, lastY));
  box.bottom = static_cast<int32_t>(std::clamp<int64_t>(box.bottom, 0, lastY));
  return box;
}

// Borrows the parser and the separators, which have to outlive the walk.
struct Walk {
  ResultParser* parser;
  std::wstring& separators;
  bool turned;
  RecoStar::ResultTransform transform;
  int32_t frameWidth;
  int32_t frameHeight;

  void Character(RecoStar::ResultItem& character, wchar_t code) {
    RecoStar::ResultBox raw;
    character.GetBox(raw);
    const CharacterBox box =
        InsideFrame(turned ? TurnedBox(transform, raw) : UprightBox(raw), frameWidth, frameHeight);
    parser->OnCharacter(code, box.left, box.top, box.right, box.bottom,
                        character.GetConfidence() / kEngineConfidenceScale, character.IsRejected() != 0);
    // The alternatives are reported right after their character and with its box, because the
    // receiver attaches them to the character it got last.
    if (!parser->WantsAlternatives()) return;
    RecoStar::AlternativeEnumerator alternatives(character.GetAlternatives());
    while (alternatives.Next()) {
      RecoStar::ResultAlternative& alternative = alternatives.Current();
      parser->OnAlternative(static_cast<wchar_t>(alternative.GetCode() & 0xFFFF), box.left, box.top,
                            box.right, box.bottom, alternative.GetConfidence() / kEngineConfidenceScale);
    }
  }

  // Decides where words begin. With "12", a joining "-" and "34", and "-" not a separator, one
  // word start is reported and the characters run on as "12-34". If "-" is a separator, the three
  // pieces start three words.
  void Line(RecoStar::ResultLine& line) {
    int32_t wordIndex = 0;
    bool joinNext = false;
    RecoStar::ItemEnumerator words(line.GetWords());
    while (words.Next()) {
      RecoStar::ResultItem& word = words.Current();
      bool newWord = true;
      bool joiningKind = false;
      if (joinNext) {
        newWord = false;
        joinNext = false;
      }
      const int32_t kind = word.GetKind();
      // A skipped word reports nothing, does not advance the index and uses up a pending join.
      if (kind == kSkippedWordKind) {
        joinNext = false;
        continue;
      }
      if (kind == kJoiningWordKind) joiningKind = true;
      RecoStar::ItemEnumerator characters(word.GetCharacters());
      while (characters.Next()) {
        RecoStar::ResultItem& character = characters.Current();
        const wchar_t code = static_cast<wchar_t>(character.GetCode() & 0xFFFF);
        if (newWord) {
          if (joiningKind && !RecogTools::IsSeparatorW(code, separators)) newWord = false;
          if (newWord) {
            parser->OnStartWord(wordIndex);
            newWord = false;
          } else {
            // The joining piece continued the word before it, so the word after it continues too.
            joinNext = true;
          }
        }
        Character(character, code);
      }
      // Joined pieces count as well: after "12-34" from three pieces the next word starts with
      // index 3.
      ++wordIndex;
    }
  }
};

}  // namespace

// Both values are constants in this code, so no engine has to be running.
void GetRecoStarVersion(std::wstring& engine, std::wstring& build) {
  engine = kEngineVersion;
  build = tarn::platform::FromAnsi(kEngineBuild);
}

// Returns false before any call to the parser if the document has no parser of its own or the
// receiver is null. A document without blocks still ends with OnEndDocument.
bool ParseResult(const RecoStar::PObject& result, int32_t imageWidth, int32_t imageHeight,
                 std::wstring& wordSeparators, ResultParser* parser) {
  RecoStar::ResultDocument document = RecoStar::ResultDocument::Open(result);
  if (!document.HasParser() || parser == nullptr) return false;
  Walk walk{parser, wordSeparators, false, {}, imageWidth, imageHeight};
  const int32_t orientation = document.GetOrientation();
  if (orientation != 0) {
    parser->OnOrientation(orientation);
    // Takes the size of the unturned image, so it has to come before the swap below: 200 by 100
    // turned by 90 gives a frame of 100 by 200, while 180 keeps it. If no transform can be made,
    // boxes and frame stay upright.
    walk.turned = RecoStar::MakeResultTransform(orientation, imageWidth, imageHeight, walk.transform);
    // A quarter turn gives the words the frame of the turned page.
    if (walk.turned && (orientation == 90 || orientation == 270)) std::swap(walk.frameWidth, walk.frameHeight);
  }
  RecoStar::BlockEnumerator blocks(document.GetBlocks());
  while (blocks.Next()) {
    RecoStar::ResultBlock& block = blocks.Current();
    if (block.GetSkip() != 0) continue;
    // Starts again in each block, so an index of 0 does not mean the first line of the document.
    int32_t lineIndex = 0;
    RecoStar::LineEnumerator lines(block.GetLines());
    while (lines.Next()) {
      parser->OnStartLine(lineIndex);
      walk.Line(lines.Current());
      parser->OnEndLine();
      ++lineIndex;
    }
  }
  parser->OnEndDocument();
  return true;
}

}  // namespace Tarn
