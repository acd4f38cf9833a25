// Tokens of the address evaluator: SplitTokens cuts a text at every
// delimiter character (n delimiters give n + 1 tokens, empty ones
// included; an empty text gives none), and ScoreTokenOverlap rates a city
// token by token with the string overlap scorer.
#pragma once

#include <string>
#include <vector>

namespace Tarn {
class StrOvrlpEx;
}

namespace Tarn::addreval {

// Clears tokens, appends the tokens of text and answers their number.
size_t SplitTokens(const std::wstring& text, std::vector<std::wstring>& tokens, const std::wstring& delimiters);

// The delimiters of city tokens.
inline constexpr const wchar_t* kCityDelimiters = L" ;_()";

// The overlap of the first query token with the first record token; when
// either text has more than one token, the best overlap of any pair of
// tokens that both have more than 2 characters, if higher.
double ScoreTokenOverlap(StrOvrlpEx& scorer, const std::wstring& queryCity, const std::wstring& recordCity);

}  // namespace Tarn::addreval
