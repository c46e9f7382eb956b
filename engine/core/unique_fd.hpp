#pragma once
// One open file descriptor, closed when its owner goes.

#include <unistd.h>

#include <utility>

namespace vessik {

class UniqueFd {
 public:
  UniqueFd() = default;
  /// Takes fd over; a negative fd holds nothing.
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    reset(other.release());
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }

  int get() const { return fd_; }
  /// Hands the descriptor over: this holds nothing and closes nothing.
  int release() { return std::exchange(fd_, -1); }
  /// Closes what is held, then holds fd.
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

}  // namespace vessik
