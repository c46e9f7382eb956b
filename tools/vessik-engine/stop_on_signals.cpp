/*
 * Turns SIGINT and SIGTERM into a stop of the shared RunControl. The constructor blocks both
 * signals, opens two descriptors and starts a thread that polls them, one for signals and one for
 * the object's own end. The destructor writes to the second, joins the thread and only then closes
 * both.
 */
#include "tools/vessik-engine/stop_on_signals.hpp"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <string.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <system_error>

#include "engine/backup/records/run_control.hpp"
#include "engine/core/new_thread.hpp"

namespace vessik::tool {

StopOnSignals::StopOnSignals(std::shared_ptr<RunControl> control) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  // Threads inherit this mask, so it is set before others start; an unblocked signal would take
  // its default action.
  if (int error = pthread_sigmask(SIG_BLOCK, &set, nullptr))
    throw std::system_error(error, std::generic_category(), "blocking SIGINT and SIGTERM");
  signals_ = signalfd(-1, &set, SFD_CLOEXEC);
  ended_ = eventfd(0, EFD_CLOEXEC);
  if (signals_ < 0 || ended_ < 0) {
    const int error = errno;
    if (signals_ >= 0) close(signals_);
    if (ended_ >= 0) close(ended_);
    throw std::system_error(error, std::generic_category(), "watching SIGINT and SIGTERM");
  }
  auto watch = [this, control = std::move(control)] {
    pollfd fds[2] = {{signals_, POLLIN, 0}, {ended_, POLLIN, 0}};
    for (;;) {
      if (poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      // Checked first, so the end wins over a signal that came with it.
      if (fds[1].revents) return;
      if (fds[0].revents) {
        signalfd_siginfo info{};
        if (read(signals_, &info, sizeof info) != sizeof info) continue;
        // Later signals are read and dropped, so poll can sleep again.
        if (!caught_.exchange(true)) {
          std::fprintf(stderr, "vessik-engine: %s: stopping after the file under way\n",
                       strsignal(static_cast<int>(info.ssi_signo)));
          control->stop();
        }
      }
    }
  };
  try {
    thread_ = newThread(std::move(watch));
  } catch (const std::system_error&) {
    // Nothing is left behind: the signals end the tool again as they would have.
    close(signals_);
    close(ended_);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    throw threadRefusedError("watching SIGINT and SIGTERM");
  }
}

StopOnSignals::~StopOnSignals() {
  // An eventfd takes eight bytes; a count above zero wakes the poll, which has no timeout.
  const std::uint64_t one = 1;
  [[maybe_unused]] const auto written = write(ended_, &one, sizeof one);
  thread_.join();
  close(signals_);
  close(ended_);
}

}  // namespace vessik::tool
