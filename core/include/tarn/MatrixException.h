// MatrixException: one exception entry of the project's class matrix (a
// source class whose documents are sent to a destination class), not an
// error class.
#pragma once

#include <cstdint>
#include <string>

#include "tarn/platform/Export.h"

namespace Tarn {

class Project;

enum eExceptionStatus : int32_t {
  ES_None = 0,
  ES_Allowed = 1,
  ES_Forbidden = 2,
};

class TARN_EXPORT MatrixException {
 public:
  MatrixException() = default;
  MatrixException(const MatrixException& other) = default;
  MatrixException& operator=(const MatrixException& other) = default;

  void SetProject(Project* project) { project_ = project; }
  eExceptionStatus GetExceptionsStatus() { return status_; }
  void SetExceptionsStatus(eExceptionStatus status) { status_ = status; }
  int32_t GetDestinationClassId() { return destinationClassId_; }
  void SetDestinationClassId(int32_t id) { destinationClassId_ = id; }
  int32_t GetSourceClassId() { return sourceClassId_; }
  void SetSourceClassId(int32_t id) { sourceClassId_ = id; }
  std::wstring GetComment() { return comment_; }
  void SetComment(std::wstring comment) { comment_ = comment; }

 private:
  Project* project_ = nullptr;
  eExceptionStatus status_ = ES_None;
  int32_t destinationClassId_ = 0;
  int32_t sourceClassId_ = 0;
  std::wstring comment_;
};

}  // namespace Tarn
