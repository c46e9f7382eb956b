// Store files written off the caller's thread: what arrives during a write is coalesced to the
// newest, nothing handed over is lost when the writer goes, and a failed write is logged.

#include "Vessik/foundation/store_writer.hpp"

#include <condition_variable>
#include <mutex>
#include <stdexcept>

#include "Vessik/foundation/setup_store.hpp"
#include "app_test.hpp"

using namespace vessik;
using namespace vessik::app;

namespace {

// A write that records its bytes and, while held, blocks inside the first write until let go.
struct HeldDisk {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> written;
  bool inside = false;
  bool held = true;
  int failuresLeft = 0;

  void write(const std::string& bytes) {
    std::unique_lock lock(mutex);
    inside = true;
    changed.notify_all();
    changed.wait(lock, [this] { return !held; });
    inside = false;
    if (failuresLeft > 0) {
      --failuresLeft;
      throw std::runtime_error("No space left on device");
    }
    written.push_back(bytes);
  }
  void waitInside() {
    std::unique_lock lock(mutex);
    changed.wait(lock, [this] { return inside; });
  }
  void letGo() {
    std::lock_guard lock(mutex);
    held = false;
    changed.notify_all();
  }
};

}  // namespace

class StoreWriterTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void keysTypedDuringAWriteAreWrittenOnceAsTheNewest() {
    HeldDisk disk;
    StoreWriter writer([&](const std::string& b) { disk.write(b); }, "setup");
    writer.post("J");
    disk.waitInside();
    // The write of "J" blocks its thread; these return at once and replace one another.
    writer.post("Jo");
    writer.post("Joe");
    writer.post("Joey");
    disk.letGo();
    writer.flush();
    QCOMPARE(disk.written, (std::vector<std::string>{"J", "Joey"}));
    QCOMPARE(writer.writes(), 2);
  }

  void aWriterThatGoesWritesWhatIsPending() {
    HeldDisk disk;
    {
      StoreWriter writer([&](const std::string& b) { disk.write(b); }, "setup");
      writer.post("first");
      disk.waitInside();
      writer.post("last");
      disk.letGo();
    }
    QCOMPARE(disk.written, (std::vector<std::string>{"first", "last"}));
  }

  void aFailedWriteIsLoggedAndTheNextOneStillRuns() {
    test::LogCatcher log;
    HeldDisk disk;
    disk.held = false;
    disk.failuresLeft = 1;
    StoreWriter writer([&](const std::string& b) { disk.write(b); }, "setup");
    writer.post("lost");
    writer.flush();
    QCOMPARE(writer.writes(), 0);
    QCOMPARE(log.lines,
             (std::vector<std::string>{"could not save setup: No space left on device"}));
    writer.post("kept");
    writer.flush();
    QCOMPARE(disk.written, (std::vector<std::string>{"kept"}));
    QCOMPARE(writer.writes(), 1);
  }

  // The store's typed values: the last one is in the file once the store is gone, without a
  // flush by anyone.
  void aTypedNameIsOnDiskAfterTheStoreGoes() {
    test::TestFolders folders;
    const auto path = folders.path("store/setup.json");
    {
      auto store = SetupStore::load(path);
      VessikSetup setup = store->setup();
      for (const char* typed : {"P", "Pi", "Pip"}) {
        setup.name = typed;
        store->setSetup(setup, SetupStore::Save::soon);
        QCOMPARE(store->setup().name, std::string(typed));
      }
    }
    QCOMPARE(SetupStore::load(path)->setup().name, std::string("Pip"));
  }
};

VESSIK_APP_TEST_MAIN(StoreWriterTest)
#include "store_writer_test.moc"
