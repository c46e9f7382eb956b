#pragma once
// Shared helpers for tests: temporary folders, small files, running the developer tool.

#include <atomic>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/backup/records/run_control.hpp"
#include "engine/core/json.hpp"
#include "engine/core/lock_wait.hpp"

namespace vessik::test {

/// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view rel) const { return path_ / rel; }

 private:
  std::filesystem::path path_;
};

/// Writes bytes to path, creating folders.
void writeFile(const std::filesystem::path& path, std::string_view bytes);
std::string readFile(const std::filesystem::path& path);

/// Sets a file's modification time, in seconds since 1970 (fractions kept).
void setModificationTime(const std::filesystem::path& path, double secondsSince1970);

struct ToolResult {
  int status = 0;
  std::string out;
  std::string err;
};
/// Runs the vessik-engine tool with arguments (shell-quoted for you) and optional standard input.
ToolResult runTool(const std::string& arguments, std::string_view input = {});
/// runTool for a command that must succeed: another status fails the test, with its stderr.
ToolResult runToolOk(const std::string& arguments, std::string_view input = {});
std::string shellQuote(std::string_view text);

/// Parses a tool's output of one JSON value per line.
std::vector<json::Value> jsonLines(const std::string& out);

/// SHA-256 of every file under root with its relative path: changes when anything is written.
std::string treeHash(const std::filesystem::path& root);

/// Failed checks as text, for work done in a child process: one line each.
struct Problems {
  std::string text;
  void check(bool ok, const std::string& what) {
    if (!ok) text += what + "\n";
  }
};

/// Runs work in a child process once prepare, run in the child first, has succeeded, and returns
/// what work returned (what went wrong, "" when nothing did; a throw becomes "unexpected: ...").
/// nullopt when prepare failed (the machine refuses what it asks) or the child did not exit.
std::optional<std::string> inChildProcess(const std::function<bool()>& prepare,
                                          const std::function<std::string()>& work);

/// inChildProcess with a tmpfs of the given size mounted at mountPoint in a mount namespace of the
/// child's own, so nothing outside the test sees it.
std::optional<std::string> withSmallDrive(const std::filesystem::path& mountPoint,
                                          const std::string& size,
                                          const std::function<std::string()>& work);

/// inChildProcess with the folder drive bound at mountPoint (a folder) in a mount namespace of the
/// child's own: a drive that work can take away (takeDriveAway) and plug in again (bindDrive),
/// while the folder it was mounted on stays, as a mount point does on this system.
std::optional<std::string> withBoundDrive(const std::filesystem::path& drive,
                                          const std::filesystem::path& mountPoint,
                                          const std::function<std::string()>& work);
/// Mounts the folder drive at mountPoint (a bind mount); false when refused.
bool bindDrive(const std::filesystem::path& drive, const std::filesystem::path& mountPoint);
/// Unmounts mountPoint lazily, as a desktop's disk service does with a drive pulled or ejected by
/// force; false when refused.
bool takeDriveAway(const std::filesystem::path& mountPoint);

/// The tool started on arguments in a process of its own, its standard output and error each the
/// write end of a pipe: the process and the read ends (the caller closes them and waits for it).
/// With errNonBlocking the error's read end does not block.
struct StartedTool {
  int pid = -1;
  int out = -1;
  int err = -1;
};
StartedTool startTool(const std::string& arguments, bool errNonBlocking = false);

/// Whether a file name is one the program keeps only while it writes: a manifest's lock and its
/// waiting line, a temporary of an atomic write (".<name>.tmp-XXXXXX"), a copy's write test. A
/// checker looking at a drive while a job runs meets them beside the files it checks.
bool isTransientName(std::string_view fileName);

/// Whether a thread of this process is blocked in a flock (a waiter in /proc/locks): the only way
/// to see, without waiting, that a writer waits for another's lock.
bool blockedInAFlock();

/// Another process holding the writer lock of a folder's manifest, as a writer stopped with
/// Ctrl-Z or stuck on a dying drive would, until release(). Its lock file names it
/// ("process <pid> (job held-by-test)").
class HeldManifestLock {
 public:
  /// Returns once the other process holds the lock; pid() is 0 when it could not be started.
  explicit HeldManifestLock(const std::filesystem::path& folder);
  /// A lock file held by a bare flock, as the flock command or another program holds it: nothing
  /// written in it.
  struct BareFlock {};
  HeldManifestLock(const std::filesystem::path& file, BareFlock);
  /// Releases it.
  ~HeldManifestLock();
  HeldManifestLock(const HeldManifestLock&) = delete;
  HeldManifestLock& operator=(const HeldManifestLock&) = delete;

  int pid() const { return pid_; }
  /// Lets the lock go and waits for the process: true when it ended well.
  bool release();

 private:
  /// Runs locked in a new process, which calls held once it holds the lock, then waits there.
  void hold(const std::function<void(const std::function<void()>& held)>& locked);

  int pid_ = 0;
  int go_ = -1;
};

/// Work on a thread of its own whose lock waits listen to a job's control (a run's waits for
/// another writer's lock).
class ListeningThread {
 public:
  explicit ListeningThread(std::function<void()> work);
  /// Ends as end() does.
  ~ListeningThread();
  ListeningThread(const ListeningThread&) = delete;
  ListeningThread& operator=(const ListeningThread&) = delete;

  /// The first lock wait the work tells, once it tells one.
  LockWait waiting();
  RunControl& control() { return *control_; }
  /// Joins the thread: "" when the work ran to its end, else the code of the EngineError that
  /// ended it.
  std::string end();

 private:
  std::unique_ptr<RunControl> control_;
  std::atomic<bool> told_ = false;
  std::promise<LockWait> waiting_;
  std::string ended_;
  std::thread thread_;
};

/// One side tells, the other waits: an eventfd, so work held on one thread is let go by the test
/// on another without any sleep.
class Signal {
 public:
  Signal();
  ~Signal();
  Signal(const Signal&) = delete;
  Signal& operator=(const Signal&) = delete;
  void give() const;
  void await() const;

 private:
  int fd_;
};

}  // namespace vessik::test
