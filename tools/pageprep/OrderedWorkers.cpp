// Ordered worker processes of the pageprep tool; see OrderedWorkers.h.
#include "OrderedWorkers.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "StopSignal.h"

namespace pageprep_tool {
namespace {

// A line of a worker: "<job> <kind><text>\n"; the end of a job is kind 'Z'.
constexpr char kJobEnd = 'Z';
constexpr size_t kReadChunk = 65536;

// A write may take fewer bytes than offered, so it goes on from `done` until all are out; false
// means the rest was not written.
bool write_all(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// A pid of -1 marks a worker that was never started, an fd of -1 a pipe not opened or already read
// to its end; the loops of run_ordered go by these.
struct Worker {
  pid_t pid = -1;
  int fd = -1;
  std::string pending;  // a line not yet complete
};

class Collector {
 public:
  Collector(size_t jobs, const TakeLine& take) : lines_(jobs), done_(jobs, false), take_(take) {}

  void line(size_t job, char kind, std::string text) {
    if (job >= lines_.size() || done_[job]) return;
    if (kind == kJobEnd) {
      done_[job] = true;
      advance();
      return;
    }
    if (job == head_) {
      take_(job, kind, text);
    } else {
      lines_[job].emplace_back(kind, std::move(text));
    }
  }

  // A job that was never begun because the run was stopped.
  void skipped(size_t job) {
    if (job >= lines_.size() || done_[job]) return;
    // Only an end mark moves head_ past a job; without one the lines held for later jobs would
    // never come out.
    line(job, kJobEnd, "");
  }

  void stopped(size_t job, const std::string& why) {
    if (job >= lines_.size() || done_[job]) return;
    line(job, kWorkerStopped, why);
    line(job, kJobEnd, "");
  }

 private:
  void advance() {
    // With job 0 running, job 1 finished and job 2 half done, the end of job 0 passes on the lines
    // of 1, then those held for 2, and stops there; further lines of 2 go straight to take_.
    while (head_ < done_.size() && done_[head_]) {
      ++head_;
      if (head_ >= lines_.size()) break;
      for (auto& [kind, text] : lines_[head_]) take_(head_, kind, text);
      lines_[head_].clear();
      lines_[head_].shrink_to_fit();
    }
  }

  std::vector<std::vector<std::pair<char, std::string>>> lines_;
  std::vector<bool> done_;
  size_t head_ = 0;
  const TakeLine& take_;
};

void child_main(size_t first, size_t step, size_t jobs, const RunJob& run, int fd) {
  for (size_t job = first; job < jobs && stop_signal() == 0; job += step) {
    const std::string tag = std::to_string(job) + " ";
    auto emit = [&](char kind, const std::string& text) {
      std::string line = tag + kind;
      // A newline in the text would end the tagged line early and leave the rest without a job
      // number.
      for (const char c : text) line += c == '\n' ? ' ' : c;
      write_all(fd, line + "\n");
    };
    run(job, emit);
    write_all(fd, tag + kJobEnd + "\n");
  }
}

// A read can end anywhere in a line: of "4 Aab\n4 Z\n5 " the two full lines go to the collector,
// and "5 " stays in pending until the next read completes it.
void take_bytes(Worker* worker, const char* bytes, size_t count, Collector* collector) {
  worker->pending.append(bytes, count);
  size_t start = 0;
  for (size_t end = worker->pending.find('\n'); end != std::string::npos; end = worker->pending.find('\n', start)) {
    const std::string line = worker->pending.substr(start, end - start);
    start = end + 1;
    const size_t space = line.find(' ');
    if (space == std::string::npos || space + 1 >= line.size()) continue;
    const size_t job = std::strtoull(line.c_str(), nullptr, 10);
    collector->line(job, line[space + 1], line.substr(space + 2));
  }
  worker->pending.erase(0, start);
}

}  // namespace

void run_ordered(size_t jobs, int workers, const RunJob& run, const TakeLine& take) {
  const size_t count = std::min<size_t>(jobs, workers < 1 ? 1 : static_cast<size_t>(workers));
  if (count <= 1) {
    for (size_t job = 0; job < jobs && stop_signal() == 0; ++job) {
      run(job, [&](char kind, const std::string& text) { take(job, kind, text); });
    }
    return;
  }
  // Text still buffered here would be copied into each child and written again by the child's own
  // flush.
  std::fflush(nullptr);
  Collector collector(jobs, take);
  std::vector<Worker> pool(count);
  for (size_t k = 0; k < count; ++k) {
    int fds[2];
    // A failed pipe or fork leaves this and the later pool entries at pid -1; the workers already
    // started run on, and the jobs of the others are settled after the read loop.
    if (::pipe(fds) != 0) break;
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(fds[0]);
      for (size_t other = 0; other < k; ++other) ::close(pool[other].fd);
      child_main(k, count, jobs, run, fds[1]);
      ::close(fds[1]);
      std::fflush(nullptr);
      ::_exit(0);
    }
    ::close(fds[1]);
    if (pid < 0) {
      ::close(fds[0]);
      break;
    }
    pool[k].pid = pid;
    pool[k].fd = fds[0];
  }
  std::vector<char> buffer(kReadChunk);
  bool passed_on = false;
  for (;;) {
    if (stop_signal() != 0 && !passed_on) {
      // A signal sent to the parent alone; one from the terminal reached
      // the workers already and is only noted again.
      for (const Worker& worker : pool) {
        if (worker.pid > 0) ::kill(worker.pid, stop_signal());
      }
      passed_on = true;
    }
    std::vector<pollfd> polls;
    std::vector<size_t> owners;
    for (size_t k = 0; k < pool.size(); ++k) {
      if (pool[k].fd < 0) continue;
      polls.push_back({pool[k].fd, POLLIN, 0});
      owners.push_back(k);
    }
    if (polls.empty()) break;
    // A signal cuts the wait short with EINTR, and the next round passes it on to the workers.
    if (::poll(polls.data(), polls.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (size_t i = 0; i < polls.size(); ++i) {
      if (polls[i].revents == 0) continue;
      Worker& worker = pool[owners[i]];
      const ssize_t n = ::read(worker.fd, buffer.data(), buffer.size());
      if (n > 0) {
        take_bytes(&worker, buffer.data(), static_cast<size_t>(n), &collector);
      } else if (n == 0 || errno != EINTR) {
        ::close(worker.fd);
        worker.fd = -1;
      }
    }
  }
  // Waiting comes after the pipes are read to their end: a worker blocked on a full pipe could not
  // exit.
  for (size_t k = 0; k < pool.size(); ++k) {
    int status = 0;
    std::string why = "the worker process could not be started";
    if (pool[k].pid > 0) {
      ::waitpid(pool[k].pid, &status, 0);
      why = WIFSIGNALED(status) ? "the worker process stopped with signal " + std::to_string(WTERMSIG(status))
                                : "the worker process stopped early";
    }
    for (size_t job = k; job < jobs; job += count) {
      // For a worker never started, status stays 0, which counts as a normal exit, so after a stop
      // signal its jobs are skipped; a worker ended by a signal still gets its stopped lines.
      if (stop_signal() != 0 && WIFEXITED(status)) {
        collector.skipped(job);
      } else {
        collector.stopped(job, why);
      }
    }
  }
}

}  // namespace pageprep_tool
