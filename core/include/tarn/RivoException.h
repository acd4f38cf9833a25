// The exceptions of the two record-search engines: Rivo1 (whose exception the
// address evaluator's overlap scorers throw) and Rivo2 (the engine in use).
// Both are BaseExceptions without members of their own.
#pragma once

#include <string>

#include "tarn/Exceptions.h"
#include "tarn/platform/Export.h"

namespace Rivo2 {

// Error ids of the record-search engine.
inline constexpr int32_t kRivoErrorIndexFile = 3;      // an index file cannot be read
inline constexpr int32_t kRivoErrorWrite = 4;          // an index file cannot be written
inline constexpr int32_t kRivoErrorAllocation = 5;     // a text copy could not be allocated
inline constexpr int32_t kRivoErrorIndexArgs = 7;      // an index word value does not fit
inline constexpr int32_t kRivoErrorNoIndexFile = 503;  // the index file does not exist

class TARN_EXPORT RivoException : public Tarn::BaseException {
 public:
  explicit RivoException(int32_t errorId) : BaseException(errorId) {}
  RivoException(int32_t errorId, const std::wstring& text) : BaseException(errorId, text) {}
  RivoException(const RivoException&) = default;
  RivoException& operator=(const RivoException&) = default;
  ~RivoException() override;

  std::wstring GetErrorDescription() const override;
};

}  // namespace Rivo2

namespace Rivo1 {

// Error ids that the system throws with the first engine's exception.
inline constexpr int32_t kRivoErrorAllocation = 5;
inline constexpr int32_t kRivoErrorNoQuery = 554;  // a comparison without a prepared query

class TARN_EXPORT RivoException : public Tarn::BaseException {
 public:
  explicit RivoException(int32_t errorId) : BaseException(errorId) {}
  RivoException(int32_t errorId, const std::wstring& text) : BaseException(errorId, text) {}
  RivoException(const RivoException&) = default;
  RivoException& operator=(const RivoException&) = default;
  ~RivoException() override;

  std::wstring GetErrorDescription() const override;
};

}  // namespace Rivo1
