// A batch stopped by the operator (SIGINT from the terminal, SIGTERM from a
// job control or a service manager) ends as the shells expect: the page under
// way is finished, no further page is begun, the partial result files are
// removed, the lines of the pages done and the summary are written, and the
// status is 128 + the signal (130, 143).
//
// The handler only notes the signal; the page loops and the worker pool ask
// for it between pages. It is installed before the workers are forked, so
// that they inherit it; the pool passes a signal sent to the parent alone
// (kill PID) on to its workers. A second signal is noted like the first.
#pragma once

namespace pageprep_tool {

// Installs the handler for SIGINT and SIGTERM (system calls restart).
void catch_stop_signals();
// The signal that asked the run to stop, or 0.
int stop_signal();
// The exit status of a run stopped by the signal.
int stopped_status(int signal);
// "SIGINT", "SIGTERM".
const char* signal_name(int signal);

}  // namespace pageprep_tool
