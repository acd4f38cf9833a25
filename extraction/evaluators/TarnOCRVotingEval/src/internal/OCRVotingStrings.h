// The OCR voting evaluator's string table: the ids the code asks for.
#pragma once

namespace Tarn::detail {

class EvaluatorStrings;

namespace OCRVotingText {
constexpr unsigned int kDisplayName = 101;
constexpr unsigned int kDescription = 102;
constexpr unsigned int kLocatorMissing = 106;
constexpr unsigned int kFieldMissing = 107;
}  // namespace OCRVotingText

EvaluatorStrings& OCRVotingStrings();
inline constexpr const wchar_t* kOCRVotingStreamError = L"OCR Voting Evaluator";

}  // namespace Tarn::detail
