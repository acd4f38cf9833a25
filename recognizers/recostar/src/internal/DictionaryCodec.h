// The stored form of a dictionary file's bytes: zlib (RFC 1950, zlib's
// default level) and then Base64 (Base64.h).
//
// Restoring inflates in a stream into a growing buffer, so a file that
// compresses well of any ratio comes back whole; the output is capped at
// kMaxDictionaryBytes, so that a small text cannot make the process allocate
// without bound. Cost: linear in the sizes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Tarn::recostar {

// The largest dictionary file restored: far above any word list a user
// builds, far below what would strain the host process.
constexpr size_t kMaxDictionaryBytes = size_t(256) << 20;

// BaseException 17 when zlib fails.
std::wstring EncodeDictionaryContent(std::string_view fileBytes);
// BaseException 17 for malformed Base64, zlib data that does not inflate
// whole, or output above `limit`.
std::string DecodeDictionaryContent(std::wstring_view content, size_t limit = kMaxDictionaryBytes);

}  // namespace Tarn::recostar
