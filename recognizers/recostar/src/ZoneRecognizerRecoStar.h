// ZoneRecognizerRecoStar: the RecoStar zone recognizer. It cuts one rectangle
// out of a bilevel image, runs the engine over it without orientation
// detection and returns the text (words separated by spaces, lines by
// "\r\n"), the lowest character confidence (0.0 without characters) and one
// character per recognised character with its box in the coordinates of the
// whole image, its confidence, reject flag and alternatives; spaces and line
// breaks of the text get characters of their own between the characters they
// separate (PostProcessZoneText).
//
// Failures are thrown: ZoneRecognizerExceptionRecoStar 3001 for a missing
// argument or a profile that is not a RecoStar zone profile, 3003 for an
// image that is not bilevel, BaseException 1 for a rectangle that is empty or
// not inside the image, 3002 with the engine's reason for a failed pass.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "internal/ResultParser.h"
#include "tarn/Recognizer.h"

namespace Tarn {

class Image;
class XDocChars;
class ZoneRecogProfile;
class ZoneRecogProfileRecoStar;

class ZoneRecognizerRecoStar : public ZoneRecognizer, public ResultParser {
 public:
  // The class name, made on first use; the library's module object makes
  // it at load, so that it outlives the unregistration at unload.
  static const std::wstring& ClassName();

  static ZoneRecognizerRecoStar* Create();

  const std::wstring& GetClassname() override { return ClassName(); }
  const std::wstring& GetDisplayname() override { return DisplayName(); }
  const std::wstring& GetDescription() override { return Description(); }
  void GetVersion(std::wstring& engine, std::wstring& build) override;
  int32_t Init() override { return 0; }
  int32_t Deinit() override { return 0; }
  // Not offered: E_NOTIMPL, nothing touched.
  int32_t Recognize2(Image* image, ZoneRecogProfile* profile, int32_t count,
                     std::vector<int32_t>& lefts, std::vector<int32_t>& tops,
                     std::vector<int32_t>& widths, std::vector<int32_t>& heights,
                     std::vector<std::wstring>& texts, std::vector<double>& confidences,
                     bool withDiagnostics, std::wstring* diagnostics) override;
  int32_t Recognize(Image* image, ZoneRecogProfile* profile, int32_t left, int32_t top, int32_t width,
                    int32_t height, std::wstring& text, double& confidence, XDocChars* characters,
                    bool withDiagnostics, std::wstring* diagnostics) override;

  void OnStartLine(int32_t line) override;
  void OnEndLine() override;
  void OnStartWord(int32_t word) override;
  void OnCharacter(wchar_t code, int32_t left, int32_t top, int32_t right, int32_t bottom,
                   double confidence, bool rejected) override;
  void OnAlternative(wchar_t code, int32_t left, int32_t top, int32_t right, int32_t bottom,
                     double confidence) override;
  void OnEndDocument() override;
  void OnOrientation(int32_t) override {}
  bool WantsAlternatives() override { return true; }

  static std::wstring& DisplayName();
  static std::wstring& Description();

  // Inserts the characters of the text's spaces and line breaks into the
  // collection (public, as its rules stand on their own).
  void PostProcessZoneText();

 protected:
  ZoneRecognizerRecoStar();
  ~ZoneRecognizerRecoStar() override;

 private:
  int32_t RecognizeZoneImage(Image* image, ZoneRecogProfileRecoStar* profile, int32_t left, int32_t top,
                             int32_t width, int32_t height, std::wstring& text, double& confidence,
                             XDocChars* characters);
  void AppendZoneCharacter(std::wstring text, int32_t left, int32_t top, int32_t width, int32_t height,
                           double confidence, bool rejected);
  void FlushWord();

  std::wstring* m_text = nullptr;
  XDocChars* m_characters = nullptr;
  std::wstring m_wordText;
  int32_t m_zoneLeft = 0;
  int32_t m_zoneTop = 0;
  double m_lowestConfidence = 0.0;
  int32_t m_characterCount = 0;
  bool m_firstWordOfLine = true;
  bool m_newWordPending = false;
};

}  // namespace Tarn
