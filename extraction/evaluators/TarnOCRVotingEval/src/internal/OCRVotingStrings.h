// The OCR voting evaluator's string table: the ids the code asks for.
#pragma once

namespace Tarn {
class ModuleStrings;
}

namespace Tarn::detail {

namespace OCRVotingText {
constexpr unsigned int kDisplayName = 101;
constexpr unsigned int kDescription = 102;
constexpr unsigned int kLocatorMissing = 106;
constexpr unsigned int kFieldMissing = 107;
}  // namespace OCRVotingText

ModuleStrings& OCRVotingStrings();
inline constexpr const wchar_t* kOCRVotingStreamError = L"OCR Voting Evaluator";

}  // namespace Tarn::detail
