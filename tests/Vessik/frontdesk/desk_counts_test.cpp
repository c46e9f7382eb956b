// Counting with the real engine: one engine plans every card at once, a seeded copy's files count
// as already safe, and nothing is written to the cards, the copy or the journal folder.
#include <QCoreApplication>

#include "desk_fixture.hpp"
#include "engine/backup/records/engine_hooks.hpp"
#include "engine/backup/records/run_control.hpp"
#include "engine/backup/sources/no_embedded_dates.hpp"
#include "engine/backup/store/job_journal.hpp"
#include "engine/backup/store/manifest.hpp"
#include "engine/core/atomic_file.hpp"
#include "engine/devices/media_capture_dates.hpp"
#include "engine/vessik_engine.hpp"

using namespace vessik;
using namespace vessik::app;
namespace fs = std::filesystem;

namespace {

/// Every folder mounted and a disk of its own, unless inspector says otherwise.
std::shared_ptr<VessikEngine> engineWithJournal(
    const fs::path& journal,
    std::shared_ptr<test::FakeInspector> inspector = std::make_shared<test::FakeInspector>(),
    EngineHooks hooks = EngineHooks::none()) {
  return std::make_shared<VessikEngine>(inspector, std::make_shared<NoEmbeddedDates>(), journal,
                                        std::move(hooks));
}

/// Backs card up to copy with an engine of its own; an error fails the test.
void seed(const fs::path& card, const fs::path& copy, const fs::path& journal) {
  RunRequest request(card, {{1, "Seed", copy}}, 1,
                     CameraProfile("Camera", "", "{yyyy}", "", CameraPreset::other()),
                     RunRequest::newJobId(), 1 << 20, "UTC");
  EngineEventStream stream =
      engineWithJournal(journal)->run(request, std::make_shared<RunControl>());
  while (stream.next()) {
  }
  if (auto error = stream.error()) {
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      QFAIL(e.what());
    }
  }
}

void photo(const fs::path& card, const std::string& name) {
  writeFileAtomically(card / "DCIM" / "100MEDIA" / name, "photo " + name);
}

/// Every path under root with its size and modification time.
std::string listing(const fs::path& root) {
  std::vector<std::string> lines;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    std::string line = entry.path().string();
    if (entry.is_regular_file())
      line += " " + std::to_string(entry.file_size()) + " " +
              std::to_string(entry.last_write_time().time_since_epoch().count());
    lines.push_back(line);
  }
  std::sort(lines.begin(), lines.end());
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

}  // namespace

class DeskCountsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void oneEngineCountsEveryCardAgainstTheSeededCopy() {
    test::TestFolders scratch;
    const fs::path journal = scratch.path("store/Journal");
    test::DeskFixture f(EngineJobs::of(engineWithJournal(journal)));
    const fs::path copy = f.folders.path("copy");
    fs::create_directories(copy);
    RunHistory history;
    history.copies = {{"Copy", std::nullopt, std::nullopt, copy.string()}};
    f.store->setHistory(history);

    std::vector<MountedVolume> cards;
    for (const std::string name : {"ONE", "TWO", "THREE"}) {
      cards.push_back(f.mounts.mount(name, true));
      for (int i = 0; i < 3; ++i) photo(cards.back().url, name + std::to_string(i) + ".JPG");
    }
    // Seed the copy with card ONE through an engine of its own, then add one photo to ONE.
    {
      RunRequest request(cards[0].url, {{1, "Copy", copy}}, 1,
                         CameraProfile("Camera", "", "{yyyy}", "", CameraPreset::other()),
                         RunRequest::newJobId(), 1 << 20, "UTC");
      EngineEventStream stream =
          engineWithJournal(scratch.path("seed"))->run(request, std::make_shared<RunControl>());
      while (stream.next()) {
      }
      if (auto error = stream.error()) {
        try {
          std::rethrow_exception(error);
        } catch (const std::exception& e) {
          QFAIL(e.what());
        }
      }
    }
    photo(cards[0].url, "NEW.JPG");
    const std::string before =
        listing(f.mounts.watcher->volumes().front().url.parent_path()) + listing(copy);

    f.desk->start();
    f.clock.advance(5);
    QVERIFY(test::waitUntil([&] { return f.desk->pendingWork() == 0; }));
    QCOMPARE(f.guest("ONE")->newCount, std::optional<int>(1));
    QCOMPARE(f.guest("ONE")->alreadySafe, std::optional<int>(3));
    for (const std::string name : {"TWO", "THREE"}) {
      QCOMPARE(f.guest(name)->newCount, std::optional<int>(3));
      QCOMPARE(f.guest(name)->alreadySafe, std::optional<int>(0));
    }
    QCOMPARE(listing(f.mounts.watcher->volumes().front().url.parent_path()) + listing(copy),
             before);
    QVERIFY(!fs::exists(journal));
  }

  void aRunCutShortCountsItsPlacedFilesWhenTheDeskIsShownAgain() {
    test::TestFolders scratch;
    const fs::path journal = scratch.path("store/Journal");
    test::DeskFixture f(EngineJobs::of(engineWithJournal(journal)));
    const fs::path copy = f.folders.path("copy");
    fs::create_directories(copy);
    RunHistory history;
    history.copies = {{"Copy", std::nullopt, std::nullopt, copy.string()}};
    f.store->setHistory(history);
    const MountedVolume card = f.mounts.mount("CANON", true);
    for (int i = 0; i < 8; ++i) photo(card.url, "IMG_000" + std::to_string(i) + ".JPG");

    f.desk->start();
    f.clock.advance(5);
    QVERIFY(test::waitUntil([&] { return f.desk->pendingWork() == 0; }));
    QCOMPARE(f.guest("CANON")->newCount, std::optional<int>(8));

    // The run is cut short after placing five files: they stand on the copy and in its journal,
    // not yet in the copy's manifest; the other three never arrived.
    seed(card.url, copy, scratch.path("seed"));
    if (QTest::currentTestFailed()) return;
    const std::vector<ManifestEntry> entries = Manifest::load(copy).entries;
    QCOMPARE(entries.size(), std::size_t(8));
    JobJournal cut{"cut-short", {}, {}, true, {}};
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (i < 5)
        cut.placed.push_back(JournalPlaced::make(copy.string(), entries[i]));
      else
        fs::remove(copy / entries[i].path);
    }
    fs::remove(Manifest::fileURL(copy));
    QVERIFY(cut.save(journal));

    // The screen is shown again after the run: the card is counted afresh against the copy and
    // its journal, as the run's own plan counts it.
    f.desk->start();
    QVERIFY(test::waitUntil([&] { return f.desk->pendingWork() == 0; }));
    QCOMPARE(f.guest("CANON")->newCount, std::optional<int>(3));
    QCOMPARE(f.guest("CANON")->alreadySafe, std::optional<int>(5));
    QCOMPARE(f.shelf->newCounts().at(card.url.string()), 3);
    // Counting writes nothing: the records stay for the next job to finish.
    QVERIFY(!fs::exists(Manifest::fileURL(copy)));
    QVERIFY(fs::exists(JobJournal::fileURL(journal, "cut-short")));
  }

  void theFillCopiesWhatTheLaggingCopyLacksAndNamesWhatFailed() {
    test::TestFolders scratch;
    // The engine damages one photo's copy before every read-back of it.
    EngineHooks hooks;
    hooks.corruptWrite = [](const std::string& rel, int, int) {
      return rel.find("P1.JPG") != std::string::npos;
    };
    test::DeskFixture f(EngineJobs::of(engineWithJournal(
        scratch.path("Journal"), std::make_shared<test::FakeInspector>(), hooks)));
    const fs::path card = f.folders.path("card");
    for (const char* name : {"P0.JPG", "P1.JPG", "P2.JPG"}) photo(card, name);
    const fs::path a = f.folders.path("A"), b = f.folders.path("B");
    fs::create_directories(a);
    fs::create_directories(b);
    seed(card, a, scratch.path("seed"));
    if (QTest::currentTestFailed()) return;
    RunHistory history;
    history.copies = {{"A", std::nullopt, std::nullopt, a.string()},
                      {"B", std::nullopt, std::nullopt, b.string()}};
    f.store->setHistory(history);

    f.desk->start();
    f.clock.advance(5);
    QVERIFY(test::waitUntil([&] { return f.desk->pendingWork() == 0 && f.desk->outOfStep(); }));
    QCOMPARE(f.desk->outOfStep()->missing, 3);
    QCOMPARE(*f.desk->outOfStepTitle(), std::string("Copy 3 missing files to B from A"));
    f.desk->fillMissing();
    QVERIFY(test::waitUntil([&] { return f.desk->pendingWork() == 0 && f.desk->fillResult(); }));
    QCOMPARE(*f.desk->fillResult(),
             std::string("1 file didn't check out on B. Nothing was lost; try again later."));
    // The closing check shows what is still missing.
    QVERIFY(
        test::waitUntil([&] { return f.desk->outOfStep() && f.desk->outOfStep()->missing == 1; }));
  }

  // The count needs no date: it reads none, however many photos the card holds. A run's plan of
  // the card reads each photo once for its date and place, and a plan after it reads nothing again.
  void theCountReadsNoCaptureDateAndAPlanReadsEachOnce() {
    test::TestFolders scratch;
    auto jobs = EngineJobs::of(std::make_shared<VessikEngine>(
        std::make_shared<test::FakeInspector>(), std::make_shared<MediaCaptureDates>(),
        scratch.path("Journal")));
    test::DeskFixture f(jobs);
    const MountedVolume card = f.mounts.mount("CARD", true);
    for (int i = 0; i < 6; ++i) photo(card.url, "IMG_000" + std::to_string(i) + ".JPG");
    const long before = MediaCaptureDates::fileReads();
    f.desk->start();
    f.clock.advance(5);
    QVERIFY(test::waitUntil([&] { return f.desk->pendingWork() == 0; }));
    QCOMPARE(f.guest("CARD")->newCount, std::optional<int>(6));
    QCOMPARE(MediaCaptureDates::fileReads(), before);

    const fs::path copy = f.folders.path("copy");
    fs::create_directories(copy);
    const RunRequest request(card.url, {{1, "Copy", copy}}, 1,
                             CameraProfile("Camera", "", "{yyyy}", "", CameraPreset::other()),
                             RunRequest::newJobId(), 1 << 20, "UTC");
    for (const long reads : {6L, 0L}) {
      const long start = MediaCaptureDates::fileReads();
      EngineEventStream stream = jobs->plan(request, std::make_shared<PumpWaker>());
      std::optional<PlanReport> report;
      while (auto event = stream.next())
        if (event->kind() == EngineEvent::Kind::plan)
          report = event->get<EngineEvent::Kind::plan>();
      QVERIFY(!stream.error());
      QCOMPARE(report ? report->wouldCopy : -1, 6);
      QCOMPARE(MediaCaptureDates::fileReads() - start, reads);
    }
  }

  void aCardThatCannotBeCountedKeepsItsGuest() {
    test::TestFolders scratch;
    // The only copy is on the card's own disk: the engine refuses to plan.
    auto inspector = std::make_shared<test::FakeInspector>();
    test::DeskFixture f(EngineJobs::of(engineWithJournal(scratch.path("Journal"), inspector)));
    const MountedVolume card = f.mounts.mount("CARD", true);
    photo(card.url, "A.JPG");
    const fs::path copy = f.folders.path("copy");
    fs::create_directories(copy);
    inspector->devices[card.url.string()] = "disk:same";
    inspector->devices[copy.string()] = "disk:same";
    RunHistory history;
    history.copies = {{"Same disk", std::nullopt, std::nullopt, copy.string()}};
    f.store->setHistory(history);
    f.desk->start();
    f.clock.advance(5);
    QVERIFY(test::waitUntil([&] { return f.desk->pendingWork() == 0; }));
    QVERIFY(f.guest("CARD"));
    QVERIFY(!f.guest("CARD")->counting);
    QVERIFY(!f.guest("CARD")->newCount);
  }
};

VESSIK_APP_TEST_MAIN(DeskCountsTest)
#include "desk_counts_test.moc"
