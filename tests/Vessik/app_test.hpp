#pragma once
// Shared by the app's Qt tests: a main that gives the program its own data and config folders
// before anything reads them, fresh data folders per test, and a log catcher.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/atomic_file.hpp"
#include "engine/core/log.hpp"
#include "event_wait.hpp"

namespace vessik::app::test {

/// A temporary folder made fresh for each test; XDG_DATA_HOME points into it.
class TestFolders {
 public:
  TestFolders() : dir_(std::make_unique<QTemporaryDir>()) {
    qputenv("XDG_DATA_HOME", (dir_->path() + "/data").toUtf8());
  }
  std::filesystem::path root() const { return dir_->path().toStdString(); }
  std::filesystem::path path(std::string_view rel) const { return root() / rel; }

 private:
  std::unique_ptr<QTemporaryDir> dir_;
};

/// Collects log lines (without the "Vessik: " prefix) while it lives.
class LogCatcher {
 public:
  LogCatcher() {
    setLogSink([this](std::string_view line) { lines.emplace_back(line); });
  }
  ~LogCatcher() { setLogSink({}); }
  std::vector<std::string> lines;
};

/// Runs the event loop until cond holds; cond's last answer. Between events the thread blocks,
/// woken every 10 ms to look again for a condition another thread sets without an event. (A
/// timed processEvents never blocks: it spun here, taking a core from the threads it waited
/// for.)
template <class Cond>
bool waitUntil(Cond cond) {
  QDeadlineTimer deadline(eventWaitMs);
  QTimer look;
  look.start(10);
  while (!cond() && !deadline.hasExpired())
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  return cond();
}

inline std::string fileText(const std::filesystem::path& path) {
  return readWholeFile(path).value_or("<missing>");
}

}  // namespace vessik::app::test

// The test program's main with its own data and config folders, over an Application
// (QCoreApplication, QGuiApplication…). In a batch program (test_batch.hpp) the same main is
// registered under the file's name.
#define VESSIK_APP_TEST_MAIN_BODY(Application, TestClass)         \
  QTemporaryDir home;                                             \
  qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8()); \
  qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());     \
  Application app(argc, argv);                                    \
  TestClass test;                                                 \
  return QTest::qExec(&test, argc, argv);
#ifdef VESSIK_TEST_BATCH
#include "test_batch.hpp"
#define VESSIK_APP_TEST_MAIN_ON(Application, TestClass) \
  VESSIK_BATCH_MAIN(VESSIK_APP_TEST_MAIN_BODY(Application, TestClass))
#else
#define VESSIK_APP_TEST_MAIN_ON(Application, TestClass) \
  int main(int argc, char** argv) { VESSIK_APP_TEST_MAIN_BODY(Application, TestClass) }
#endif
#define VESSIK_APP_TEST_MAIN(TestClass) VESSIK_APP_TEST_MAIN_ON(QCoreApplication, TestClass)
