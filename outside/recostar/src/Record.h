// The job record of the stand-in engine: what a run was given, appended to the
// file named by TARN_RECOSTAR_RECORD (format in tarn/recostar_standin/StandIn.h).
#pragma once

#include <string>

#include "tarn/recostar/StdApi.h"

namespace tarn::recostar_standin {

// The record of one run of `op` over the work item `image` (may be null).
std::string DescribeRun(int runNumber, stdapi::IObject* op, stdapi::IObject* image);

// Appends the record of a run when a record file is named; false when the
// file cannot be written.
bool AppendRunRecord(const std::string& record);

}  // namespace tarn::recostar_standin
