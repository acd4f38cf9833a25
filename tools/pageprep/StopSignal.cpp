// Stop signals of the pageprep tool; see StopSignal.h.
#include "StopSignal.h"

#include <signal.h>

namespace pageprep_tool {
namespace {

// The shells' status of a program ended by a signal.
constexpr int kSignalStatusBase = 128;

volatile sig_atomic_t caught = 0;

void note_signal(int signal) { caught = signal; }

}  // namespace

void catch_stop_signals() {
  struct sigaction action {};
  action.sa_handler = note_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

int stop_signal() { return caught; }

int stopped_status(int signal) { return kSignalStatusBase + signal; }

const char* signal_name(int signal) { return signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "a signal"; }

}  // namespace pageprep_tool
