// Jobs run on worker processes with their output lines kept in job order.
//
// The library keeps state of the process (its orientation models, its
// colour-correction cache, its timing slots), so a batch is spread over
// processes rather than threads: `workers` children are forked, child k
// runs jobs k, k + workers, ... in turn and sends each line it emits through
// a pipe, tagged with its job. The parent passes the lines of the earliest
// unfinished job on as they come and holds those of later jobs until every
// job before them is finished, so the output reads as a run on one core
// would write it. A child that dies leaves a 'X' line for each job it had
// not finished. With one worker or one job everything runs in the process.
//
// A stop signal (StopSignal.h) ends the run between jobs: no job is begun
// after it, the parent passes a signal it alone received on to the workers,
// each worker finishes the job under way (which sees the signal too and
// ends early), and the jobs never begun get no line at all.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace pageprep_tool {

// Emits one line (without its newline) of a kind chosen by the caller.
using EmitLine = std::function<void(char kind, const std::string& text)>;
using RunJob = std::function<void(size_t job, const EmitLine& emit)>;
using TakeLine = std::function<void(size_t job, char kind, const std::string& text)>;

// The kind of the line given for a job whose worker stopped.
inline constexpr char kWorkerStopped = 'X';

void run_ordered(size_t jobs, int workers, const RunJob& run, const TakeLine& take);

}  // namespace pageprep_tool
