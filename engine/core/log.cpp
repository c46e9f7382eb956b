#include "engine/core/log.hpp"

#include <mutex>

#include <unistd.h>

namespace vessik {

namespace {
std::mutex sinkMutex;
std::function<void(std::string_view)> sink;
}  // namespace

void logLine(std::string_view message) {
  {
    std::lock_guard lock(sinkMutex);
    if (sink) {
      sink(message);
      return;
    }
  }
  // One write per line so lines from several threads never interleave.
  std::string line = "Vessik: ";
  line.append(message);
  line += '\n';
  ssize_t ignored = ::write(STDERR_FILENO, line.data(), line.size());
  (void)ignored;
}

void setLogSink(std::function<void(std::string_view)> newSink) {
  std::lock_guard lock(sinkMutex);
  sink = std::move(newSink);
}

}  // namespace vessik
