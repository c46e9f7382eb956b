// The volume watcher's refresh over a made-up mount table, and drive use.

#include "Vessik/devices/volume_watcher.hpp"

#include <sched.h>
#include <sys/mount.h>

#include <QCoreApplication>
#include <QSignalSpy>

#include "Vessik/devices/drive_use.hpp"
#include "app_test.hpp"

using namespace vessik;
using namespace vessik::app;
namespace fs = std::filesystem;

// Most tests describe a machine through files and maps under a temporary folder, then build a
// watcher on it and compare its listing. Two tests use the system's real mount table instead.
class VolumeWatcherTest : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> dir;
  fs::path root;
  DeviceSources sources;
  std::map<fs::path, Capacity> space;
  // The whole mount table so far. mount() adds a line and rewrites the file from this text, so
  // earlier mounts stay listed.
  std::string table;

  // Writes one line in the kernel's mountinfo format. Fields there are separated by spaces, so the
  // point must contain none. The member hides the system call of the same name, which is why that
  // one is written ::mount below.
  void mount(const fs::path& point, const std::string& device) {
    fs::create_directories(point);
    table += "40 1 8:1 / " + point.string() + " rw - vfat /dev/" + device + " rw\n";
    writeFileAtomically(sources.mountInfo, table);
    space[point] = {1000, 2000};
  }

 private Q_SLOTS:
  void init() {
    dir = std::make_unique<QTemporaryDir>();
    root = dir->path().toStdString();
    table.clear();
    space.clear();
    sources = DeviceSources{};
    sources.mountInfo = root / "mountinfo";
    sources.sysfs = root / "sys";
    // An empty map, not an absent one: there are udev records to consult, and they say nothing
    // until a test adds some.
    sources.udevFixture.emplace();
    sources.roots = std::vector<fs::path>{root / "media"};
    // Looks the capacity up at call time, so a test can edit space after building the watcher and
    // see it on the next refresh. A path that was never mounted has no capacity.
    sources.capacityFixture = [this](const fs::path& p) -> std::optional<Capacity> {
      auto it = space.find(p);
      if (it == space.end()) return std::nullopt;
      return it->second;
    };
    writeFileAtomically(sources.mountInfo, "");
  }

  void refreshNotifiesOnlyRealChanges() {
    mount(root / "media" / "A", "sdb1");
    (*sources.udevFixture)["sdb1"] = {{"ID_FS_LABEL", "Alpha"}, {"ID_FS_UUID", "U1"}};
    VolumeWatcher watcher(sources, false);
    // The constructor has already taken the first listing. onChange and the spy are attached
    // afterwards, so that listing is not counted.
    QCOMPARE(watcher.volumes().size(), std::size_t(1));
    int calls = 0;
    watcher.onChange = [&] { ++calls; };
    QSignalSpy changed(&watcher, &VolumeWatcher::volumesChanged);

    watcher.refresh();
    QCOMPARE(changed.count(), 0);
    QCOMPARE(calls, 0);

    space[root / "media" / "A"].freeBytes = 900;  // only the free space changed
    watcher.refresh();
    QCOMPARE(changed.count(), 1);
    QCOMPARE(calls, 1);
  }

  void renameAndUuidLookups() {
    mount(root / "media" / "A", "sdb1");
    mount(root / "media" / "B", "sdc1");
    // The DCIM folder makes B a card, while A without one stays a drive.
    fs::create_directories(root / "media" / "B" / "DCIM");
    auto& udev = *sources.udevFixture;
    udev["sdb1"] = {{"ID_FS_LABEL", "Alpha"}, {"ID_FS_UUID", "SAME"}};
    udev["sdc1"] = {{"ID_FS_UUID", "SAME"}};
    VolumeWatcher watcher(sources, false);
    // Both volumes carry the UUID "SAME"; the lookup settles on A, the one labelled Alpha.
    QCOMPARE(watcher.volume("SAME")->name, std::string("Alpha"));
    QVERIFY(!watcher.volume("OTHER"));
    QCOMPARE(watcher.cards().size(), std::size_t(1));
    QCOMPARE(watcher.drives().size(), std::size_t(1));
    QCOMPARE(watcher.drives()[0].url, root / "media" / "A");

    // Saved copies are never cards.
    watcher.copyVolumeUUIDs = [] { return std::set<std::string>{"SAME"}; };
    int calls = 0;
    watcher.onChange = [&] { ++calls; };
    // The mount table is untouched, yet B stops being a card because its UUID is now among the
    // copies. That alone counts as one change.
    watcher.refresh();
    QCOMPARE(watcher.cards().size(), std::size_t(0));
    QCOMPARE(calls, 1);
  }

  void renamedVolumeChangesTheListing() {
    mount(root / "media" / "A", "sdb1");
    (*sources.udevFixture)["sdb1"] = {{"ID_FS_LABEL", "Alpha"}};
    VolumeWatcher before(sources, false);
    (*sources.udevFixture)["sdb1"] = {{"ID_FS_LABEL", "Beta"}};
    VolumeWatcher after(sources, false);
    // Mount point, device and space are equal in both listings, so the comparison has to take the
    // name into account.
    QVERIFY(before.volumes() != after.volumes());
    QCOMPARE(after.volumes()[0].name, std::string("Beta"));
  }

  void realSystemListsTheRoot() {
    VolumeWatcher watcher;
    // This local flag hides the fixture's root folder.
    bool root = false;
    for (const auto& v : watcher.volumes()) root = root || v.isRoot;
    QVERIFY(root);
  }

  // Making every mount private matters as well as the new namespace: mounts that are still shared
  // would pass the bind on to the machine's table. Where the system does not permit this, the test
  // is skipped.
  void theMountTableAloneTellsOfACardBoundInAndOut() {
    // A private mount namespace, so the machine's own table stays as it is.
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      QSKIP("no private mount namespace here");
    // The card's folder lies outside media, the only root watched, so it is not listed until it is
    // bound to the point inside.
    const fs::path folder = root / "cards" / "Canon";
    const fs::path point = root / "media" / "Canon";
    fs::create_directories(folder / "DCIM");
    fs::create_directories(point);
    // mountInfo keeps its default here, unlike in init(), so the watcher follows the real table.
    DeviceSources system;
    system.udevFixture.emplace();  // no udev records, and no udev event ever comes
    system.roots = std::vector<fs::path>{root / "media"};
    VolumeWatcher watcher(system, true);
    int changes = 0;
    watcher.onChange = [&] { ++changes; };
    QVERIFY(watcher.cards().empty());

    // The kernel marks the table as it changes: the event loop hears of it.
    QCOMPARE(::mount(folder.c_str(), point.c_str(), nullptr, MS_BIND, nullptr), 0);
    QTRY_COMPARE_WITH_TIMEOUT(watcher.cards().size(), std::size_t(1), test::eventWaitMs);
    QCOMPARE(watcher.cards()[0].url, point);
    QCOMPARE(::umount2(point.c_str(), 0), 0);
    QTRY_VERIFY_WITH_TIMEOUT(watcher.cards().empty(), test::eventWaitMs);
    // One change for the bind and one for the unmount; extra wake-ups must not be reported.
    QCOMPARE(changes, 2);
  }

  void driveUseMarks() {
    // Maps a path to its drive: in "/media/u/RED/Photos" the name starts at 9 and the next slash
    // is at 12, so three characters are taken and the result is "/media/u/RED". Any other path
    // belongs to "/".
    DriveUse use([](const fs::path& p) {
      auto text = p.string();
      return text.starts_with("/media/u/") ? "/media/u/" + text.substr(9, text.find('/', 9) - 9)
                                           : std::string("/");
    });
    QSignalSpy changed(&use, &DriveUse::carryingChanged);
    // Two folders on one drive give a single entry.
    use.mark("a catch-up", {"/media/u/RED/Photos", "/media/u/RED/Other"});
    QCOMPARE(use.carrying().size(), std::size_t(1));
    QCOMPARE(use.carrier("/media/u/RED/x"), std::optional<std::string>("a catch-up"));
    QVERIFY(!use.carrier("/home/u"));
    use.mark("a catch-up", {"/media/u/RED/Photos"});
    QCOMPARE(changed.count(), 1);  // equal map: silent
    // A new mark replaces the whole map: RED is gone, and the home folder counts as "/".
    use.mark("Sony A7", {"/media/u/BLUE/x", "/home/u/Movies"});
    QCOMPARE(use.carrying(),
             (std::map<std::string, std::string>{{"/", "Sony A7"}, {"/media/u/BLUE", "Sony A7"}}));
    use.mark("x", {});
    QVERIFY(use.carrying().empty());
    // The first mark, the switch to "Sony A7" and the clearing each signalled once; the repeated
    // mark did not.
    QCOMPARE(changed.count(), 3);
  }
};

VESSIK_APP_TEST_MAIN(VolumeWatcherTest)
#include "volume_watcher_test.moc"
