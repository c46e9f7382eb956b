/*
 * Gives tests temporary folders, runs of the engine tool, drives that come and go, and locks held
 * by another process. The drive helpers pass a mounting step to inChildProcess, which runs the
 * test's work in a fork and brings its findings back through a pipe. HeldManifestLock also forks,
 * but keeps its child waiting on a second pipe until release(). ListeningThread and Signal do the
 * same kind of hand-over between threads, so that tests wait for events and not for a length of
 * time.
 */
#include "support/test_support.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <utility>
#include <vector>

#include "engine/backup/records/engine_error.hpp"
#include "engine/core/atomic_file.hpp"
#include "engine/core/sha256.hpp"
#include "engine/core/writer_lock.hpp"
#include "support/program_path.hpp"

namespace fs = std::filesystem;

namespace vessik::test {

TempDir::TempDir() {
  // mkdtemp replaces the X's in place, so it needs a writable string, which afterwards holds the
  // real folder name.
  std::string pattern = (fs::temp_directory_path() / "vessik-test-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

void writeFile(const fs::path& path, std::string_view bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string readFile(const fs::path& path) {
  auto bytes = readWholeFile(path);
  if (!bytes) throw std::runtime_error("cannot read " + path.string());
  return *bytes;
}

void setModificationTime(const fs::path& path, double seconds) {
  struct timespec times[2];
  times[0].tv_sec = 0;
  // Leaves the access time alone; AT_SYMLINK_NOFOLLOW below makes a link's own time change, not
  // its target's.
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = static_cast<time_t>(seconds);
  times[1].tv_nsec = static_cast<long>((seconds - static_cast<double>(times[1].tv_sec)) * 1e9);
  if (::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) {
    throw std::runtime_error("cannot set time of " + path.string());
  }
}

std::string shellQuote(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one added
      // and a new one opened: it's becomes 'it'\''s'.
      out += "'\\''";
    } else {
      out += c;
    }
  }
  out += "'";
  return out;
}

ToolResult runTool(const std::string& arguments, std::string_view input) {
  TempDir dir;
  fs::path in = dir / "stdin";
  fs::path out = dir / "stdout";
  fs::path err = dir / "stderr";
  writeFile(in, input);
  // The arguments enter the shell command as they stand, so a path with spaces must go through
  // shellQuote first. Output goes to files, which unlike pipes cannot fill up and block the tool
  // while nobody reads.
  std::string command = shellQuote(vessik::build_tree::besideProgram(VESSIK_ENGINE_TOOL)) + " " +
                        arguments + " <" + shellQuote(in.string()) + " >" +
                        shellQuote(out.string()) + " 2>" + shellQuote(err.string());
  int raw = std::system(command.c_str());
  ToolResult result;
  // system returns a wait status, not the exit code: an exit with 3 arrives as 768.
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  // No command of the tool may die, whatever the test goes on to look at.
  EXPECT_TRUE(WIFEXITED(raw)) << "vessik-engine " << arguments << ": died (wait status " << raw
                              << ")";
  result.out = readFile(out);
  result.err = readFile(err);
  return result;
}

ToolResult runToolOk(const std::string& arguments, std::string_view input) {
  ToolResult result = runTool(arguments, input);
  EXPECT_EQ(result.status, 0) << "vessik-engine " << arguments << ": " << result.err;
  return result;
}

std::vector<json::Value> jsonLines(const std::string& out) {
  std::vector<json::Value> values;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) values.push_back(json::parse(line));
  return values;
}

std::string treeHash(const fs::path& root) {
  std::vector<std::string> lines;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    std::string rel = fs::relative(it->path(), root).string();
    // Links are tested first because is_directory follows them: a link to a folder would otherwise
    // be recorded as a folder and its target lost.
    if (it->is_symlink()) {
      lines.push_back("L " + rel + " " + fs::read_symlink(it->path()).string());
    } else if (it->is_directory()) {
      lines.push_back("D " + rel);
    } else {
      auto bytes = readWholeFile(it->path());
      lines.push_back("F " + rel + " " + (bytes ? sha256Hex(*bytes) : "unreadable"));
    }
  }
  // Directory iteration has no fixed order, so the lines are sorted to give equal trees equal
  // hashes. Times and permissions are not in them: rewriting a file with the same bytes leaves the
  // hash as it was.
  std::sort(lines.begin(), lines.end());
  std::string all;
  for (const auto& l : lines) all += l + "\n";
  return sha256Hex(all);
}

std::optional<std::string> inChildProcess(const std::function<bool()>& prepare,
                                          const std::function<std::string()>& work) {
  constexpr int refused = 77;
  int fds[2];
  if (::pipe(fds) != 0) return std::nullopt;
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    // The child leaves by _exit, so it runs none of the exit handlers or destructors copied from
    // the test program. A failed EXPECT in work would count only in the child's copy of gtest,
    // which is why work returns text.
    if (!prepare()) ::_exit(refused);
    std::string problems;
    try {
      problems = work();
    } catch (const std::exception& e) {
      problems = std::string("unexpected: ") + e.what();
    }
    (void)!::write(fds[1], problems.data(), problems.size());
    ::_exit(0);
  }
  ::close(fds[1]);
  // Read to the end before waitpid: a child with more text than the pipe holds would block in
  // write while the parent waited for it to exit.
  std::string out;
  char buffer[512];
  ssize_t n;
  while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) out.append(buffer, n);
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return out;
}

std::optional<std::string> withSmallDrive(const fs::path& mountPoint, const std::string& size,
                                          const std::function<std::string()>& work) {
  return inChildProcess(
      [&] {
        // The order matters: first a mount namespace of the child's own, then private propagation,
        // since mounts under a shared root would still spread to the outside, and only then the
        // mount. The namespace and its mounts go when its last process ends.
        return ::unshare(CLONE_NEWNS) == 0 &&
               ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
               ::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
      },
      work);
}

std::optional<std::string> withBoundDrive(const fs::path& drive, const fs::path& mountPoint,
                                          const std::function<std::string()>& work) {
  return inChildProcess(
      [&] {
        return ::unshare(CLONE_NEWNS) == 0 &&
               ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
               bindDrive(drive, mountPoint);
      },
      work);
}

bool bindDrive(const fs::path& drive, const fs::path& mountPoint) {
  return ::mount(drive.c_str(), mountPoint.c_str(), nullptr, MS_BIND, nullptr) == 0;
}

bool takeDriveAway(const fs::path& mountPoint) {
  // MNT_DETACH succeeds even while files on the drive are open; those descriptors keep working
  // until closed.
  return ::umount2(mountPoint.c_str(), MNT_DETACH) == 0;
}

StartedTool startTool(const std::string& arguments, bool errNonBlocking) {
  int out[2], err[2];
  EXPECT_EQ(::pipe(out), 0);
  // pipe2 sets O_NONBLOCK on both ends, so the tool's writes to a full error pipe fail with EAGAIN
  // too.
  EXPECT_EQ(::pipe2(err, errNonBlocking ? O_NONBLOCK : 0), 0);
  // exec replaces the shell, so the pid returned is the tool's own and signals sent to it reach
  // the tool. The string is built before the fork, leaving the child only system calls to make.
  const std::string command =
      "exec " + shellQuote(vessik::build_tree::besideProgram(VESSIK_ENGINE_TOOL)) + " " + arguments;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(err[1], STDERR_FILENO);
    for (const int fd : {out[0], out[1], err[0], err[1]}) ::close(fd);
    ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  return {pid, out[0], err[0]};
}

bool isTransientName(std::string_view fileName) {
  return fileName == ".vessik-manifest.lock" || fileName == ".vessik-manifest.lock.line" ||
         fileName == ".vessik-write-test" ||
         (fileName.starts_with(".") && fileName.find(".tmp-") != std::string_view::npos);
}

bool blockedInAFlock() {
  std::ifstream locks("/proc/locks");
  // The spaces keep pid 123 from matching 1234; "->" marks a waiter in /proc/locks.
  const std::string pid = " " + std::to_string(::getpid()) + " ";
  for (std::string line; std::getline(locks, line);) {
    if (line.find("->") != std::string::npos && line.find(pid) != std::string::npos) return true;
  }
  return false;
}

HeldManifestLock::HeldManifestLock(const std::filesystem::path& folder) {
  hold([folder](const std::function<void()>& held) {
    const int at = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const WriterLock lock(
        at, ".vessik-manifest.lock",
        WriterLock::Named{"process " + std::to_string(::getpid()) + " (job held-by-test)",
                          folder / "vessik-manifest.json"});
    held();
  });
}

HeldManifestLock::HeldManifestLock(const std::filesystem::path& file, BareFlock) {
  hold([file](const std::function<void()>& held) {
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    // Exiting before held() leaves the parent without its byte, so pid_ stays 0. The descriptor is
    // never closed by hand: the end of the process drops the flock.
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(4);
    held();
  });
}

void HeldManifestLock::hold(const std::function<void(const std::function<void()>& held)>& locked) {
  int held[2], go[2];
  if (::pipe(held) != 0) return;
  if (::pipe(go) != 0) {
    ::close(held[0]);
    ::close(held[1]);
    return;
  }
  std::fflush(stdout);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(held[0]);
    ::close(go[1]);
    locked([&] {
      char byte = 0;
      if (::write(held[1], &byte, 1) != 1) ::_exit(2);
      // End of file counts as leave to go on, so the child does not linger when the test program
      // dies without calling release().
      if (::read(go[0], &byte, 1) < 0) ::_exit(3);
    });
    ::_exit(0);
  }
  ::close(held[1]);
  ::close(go[0]);
  char byte = 0;
  // The parent has closed its copy of held[1], so a child that dies early gives end of file here
  // and not an endless wait.
  if (child > 0 && ::read(held[0], &byte, 1) == 1) {
    pid_ = child;
    go_ = go[1];
  } else {
    ::close(go[1]);
    if (child > 0) ::waitpid(child, nullptr, 0);
  }
  ::close(held[0]);
}

HeldManifestLock::~HeldManifestLock() { release(); }

bool HeldManifestLock::release() {
  // Covers both a child that never started and a second call, such as the destructor's after an
  // explicit release().
  if (pid_ == 0) return false;
  // A byte, not only the pipe's end: processes forked since hold the write end too.
  const char byte = 0;
  (void)!::write(go_, &byte, 1);
  ::close(std::exchange(go_, -1));
  int status = 0;
  const bool waited = ::waitpid(std::exchange(pid_, 0), &status, 0) > 0;
  return waited && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

ListeningThread::ListeningThread(std::function<void()> work)
    : control_(std::make_unique<RunControl>()) {
  control_->onLockWait([this](const std::optional<LockWait>& wait) {
    // A promise takes one value and a second set_value would throw, so told_ lets only the first
    // wait through.
    if (wait && !told_.exchange(true)) waiting_.set_value(*wait);
  });
  thread_ = std::thread([this, work = std::move(work)] {
    const ListeningToLockWaits listening(*control_);
    try {
      work();
    } catch (const EngineError& error) {
      ended_ = error.code();
    }
  });
}

ListeningThread::~ListeningThread() { end(); }

// Blocks until the work meets a lock wait, and may be called once: a second get_future throws.
LockWait ListeningThread::waiting() { return waiting_.get_future().get(); }

std::string ListeningThread::end() {
  // The join makes the thread's write to ended_ visible here; on later calls joinable() is false
  // and the same code is returned.
  if (thread_.joinable()) thread_.join();
  return ended_;
}

Signal::Signal() : fd_(::eventfd(0, EFD_CLOEXEC)) {}

Signal::~Signal() { ::close(fd_); }

void Signal::give() const {
  const std::uint64_t one = 1;
  EXPECT_EQ(::write(fd_, &one, sizeof one), static_cast<ssize_t>(sizeof one));
}

void Signal::await() const {
  // Reading takes the whole count and resets it to 0, so two give() calls before one await() let
  // only that one through.
  std::uint64_t got = 0;
  EXPECT_EQ(::read(fd_, &got, sizeof got), static_cast<ssize_t>(sizeof got));
}

}  // namespace vessik::test
