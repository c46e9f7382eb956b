// The folder sorter: recent sorts and their file, the sort run's outcomes, naming, the question,
// renames and saving. The describer's looks make notes from a table; the run's threads are real.

#include "Vessik/sorting/folder_sorter.hpp"

#include <sys/mount.h>

#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <cstring>
#include <map>

#include "Vessik/foundation/clock.hpp"
#include "Vessik/sortwords/notes_location.hpp"
#include "app_test.hpp"
#include "engine/collections/shoot_collections.hpp"
#include "engine/notes/catalog.hpp"
#include "sort_fakes.hpp"

namespace vessik::app {

using namespace test;
namespace fs = std::filesystem;

namespace {

// In seconds, as taken times and steps are; a step of 3600 elsewhere is one hour.
constexpr double day = 86400;
// 30,000 seconds after midnight, which is 08:20 UTC. Steps of half a day from here therefore fall
// at 08:20 and 20:20, well clear of midnight.
constexpr double march3 = 1'740'990'000;  // 2025-03-03, mid-morning UTC
constexpr double june10 = 1'749'550'000;  // 2025-06-10
// Set in the copy of this program that runs inside a mount namespace: the drive's mount point.
constexpr const char* driveVariable = "VESSIK_SORT_TEST_DRIVE";

/// Records every state the sorter takes.
struct StateLog {
  // The connection has no context object, so the lambda runs directly inside the emit and sees
  // each state before the next one replaces it. It holds this, so a log must stay where it was
  // built while its sorter can still emit.
  explicit StateLog(FolderSorter& sorter) {
    QObject::connect(&sorter, &FolderSorter::stateChanged,
                     [this, &sorter] { states.push_back(sorter.state()); });
  }
  bool had(const SortState& state) const {
    return std::find(states.begin(), states.end(), state) != states.end();
  }
  bool hadKind(SortState::Kind kind) const {
    return std::any_of(states.begin(), states.end(),
                       [kind](const SortState& s) { return s.kind == kind; });
  }
  // In the order they were taken. A test that sorts twice clears the list in between, so that an
  // index counts from the start of the second sort.
  std::vector<SortState> states;
};

}  // namespace

// Qt Test calls init before each test function and each data row, so the members below are fresh
// every time. A test sets the switches it needs, builds a sorter with makeSorter, starts a sort
// and spins in waitUntil until settled holds. The describer, the desktop and the clock stay
// reachable from the test while the sorter uses them.
class FolderSorterTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TestFolders> folders_;
  // Shared with the sorter, so shots added after makeSorter are seen by its next sort.
  std::shared_ptr<TableDescriber> describer_;
  std::shared_ptr<RecordingDesktop> desktop_;
  // The sorter gets only a raw pointer to this clock, so a sorter must be gone before init
  // replaces it. Sorters are locals of the test functions, which sees to that.
  std::unique_ptr<ManualClock> clock_;
  // The answer isInternal gives for whatever path it is asked about; true puts the notes in the
  // user data folder.
  std::optional<bool> internal_ = true;
  bool card_ = false;
  std::set<std::string> cloud_;        // file names only in the cloud
  std::vector<bool> awake_;            // every hold and release
  std::shared_ptr<Gate> listingGate_;  // holds the listing's cloud checks when set

  // Builds a sorter over the current fixture. Two sorters made in one test share the store folder,
  // which is how a test checks what was written to disk.
  std::unique_ptr<FolderSorter> makeSorter() {
    FolderSorter::Services services;
    services.describer = describer_;
    services.desktop = desktop_;
    services.clock = clock_.get();
    services.storeFolder = folders_->path("store");
    services.userDataFolder = folders_->path("userdata");
    // This answer and the card's are read from the members at each call, so a test can change them
    // between two sorts of one sorter.
    services.isInternal = [this](const fs::path&) { return internal_; };
    services.onCard = [this](const fs::path&) { return card_; };
    // The names and the gate are copied into the lambda here. Setting cloud_ or listingGate_ later
    // does not reach this sorter: set them before makeSorter, or make another sorter.
    services.isCloudPlaceholder = [cloud = cloud_, gate = listingGate_](const fs::path& file) {
      if (gate) gate->arriveAndWait();
      return cloud.count(file.filename().string()) > 0;
    };
    services.keepAwake = [this](bool hold, const std::string& reason) {
      // On a mismatch QCOMPARE returns from the lambda, so that hold or release is also missing
      // from awake_.
      QCOMPARE(reason, std::string("Vessik is sorting a folder"));
      awake_.push_back(hold);
    };
    return std::make_unique<FolderSorter>(std::move(services));
  }

  /// A folder of photos: count files named <prefix>N.jpg taken a day apart from start.
  fs::path shoot(const std::string& folder, const std::string& prefix, int count, double start,
                 std::optional<std::string> place = std::nullopt, double step = day / 2) {
    // With the default step the files lie half a day apart: 12 of them span 11 × 43,200 s, or 5.5
    // days. A second call with the same folder and another prefix adds to what is there.
    const fs::path root = folders_->path(folder);
    fs::create_directories(root);
    for (int i = 0; i < count; ++i) {
      const std::string name = prefix + std::to_string(i) + ".jpg";
      touch(root / name);
      // The table is keyed by the bare file name, not the path, so two folders using one prefix
      // share entries and the later call overwrites the earlier times and places.
      describer_->shots[name] = {start + i * step, place};
    }
    return root;
  }

  // Both halves are needed: a final state may be showing while work is still pending. Waiting on
  // this right after sort() is sound because sort() sets a busy state before it returns.
  static bool settled(const FolderSorter& sorter) {
    return !sorter.state().busy() && sorter.pendingWork() == 0;
  }

 private Q_SLOTS:
  void init() {
    folders_ = std::make_unique<TestFolders>();
    describer_ = std::make_shared<TableDescriber>();
    desktop_ = std::make_shared<RecordingDesktop>();
    // Later than all the photos' dates. Time moves only through advance(), so a sort takes zero
    // seconds by this clock unless a test says otherwise.
    clock_ = std::make_unique<ManualClock>(Date{1'765'000'000});  // December 2025
    internal_ = true;
    card_ = false;
    cloud_.clear();
    awake_.clear();
    listingGate_.reset();
  }

  // The inner block destroys the first sorter, so what the second one lists can only have come
  // from the file.
  void recentSortsLiveInSortsJson() {
    const fs::path file = folders_->path("store/sorts.json");
    {
      auto sorter = makeSorter();
      QVERIFY(sorter->sorts().empty());
      QVERIFY(!fs::exists(file));  // nothing written until something changes
      QSignalSpy changed(sorter.get(), &FolderSorter::sortsChanged);
      sorter->forgetSort("/nowhere");  // forgetting nothing still rewrites the file
      QCOMPARE(changed.count(), 1);
      QCOMPARE(fileText(file), std::string("[]"));

      RecentSort a{SortedShootRef{{"/media/a"}, {"A"}, "", std::nullopt, "a"}, 3, 1, Date{10.0}};
      RecentSort b = a;
      // Only the root differs between a and b, so the two staying separate entries shows that the
      // root tells sorts apart.
      b.ref.roots = {"/media/b"};
      sorter->remember(a);
      sorter->remember(b);
      // Remembering the same root again replaces its entry: still two sorts, with 7 items in the
      // first instead of 3.
      a.items = 7;
      sorter->remember(a);
      QCOMPARE(sorter->sorts().size(), std::size_t(2));
      QCOMPARE(sorter->sorts()[0].items, 7);
      sorter->setSorts(sorter->sorts());
      // One signal for forgetSort and one for each of the three remember calls make four; setSorts
      // with the same list adds none.
      QCOMPARE(changed.count(), 4);  // an equal list tells nobody
    }
    auto again = makeSorter();
    QCOMPARE(again->sorts().size(), std::size_t(2));
    QCOMPARE(again->sorts()[1].id(), std::string("/media/b"));
  }

  // The content parses as JSON but its entry is not a usable sort. The sorter starts with an empty
  // list, and the old file is kept under another name when something is first written.
  void anInvalidSortsFileIsSetAsideBeforeTheFirstWrite() {
    fs::create_directories(folders_->path("store"));
    writeFileAtomically(folders_->path("store/sorts.json"), R"([{"collections":1}])");
    auto sorter = makeSorter();
    QVERIFY(sorter->sorts().empty());
    // No entry matches, but the call still rewrites the file, and that is the first write the test
    // needs.
    sorter->forgetSort("");
    // The new name ends in a part that varies, so the files are counted by their prefix.
    int setAside = 0;
    for (const auto& entry : fs::directory_iterator(folders_->path("store")))
      if (entry.path().filename().string().starts_with("sorts.json.unreadable-")) ++setAside;
    QCOMPARE(setAside, 1);
    QCOMPARE(fileText(folders_->path("store/sorts.json")), std::string("[]"));
  }

  void aFolderWithoutPhotosFails() {
    const fs::path root = folders_->path("Empty");
    fs::create_directories(root);
    touch(root / "notes.txt");
    auto sorter = makeSorter();
    sorter->sort(root, agent::VessikAgent());
    // Checked before the event loop runs again, so finding and the hold on sleep must be set
    // inside sort() itself.
    QCOMPARE(sorter->state(), SortState::finding());
    QVERIFY(sorter->keepingAwake());
    QVERIFY(waitUntil([&] { return settled(*sorter); }));
    QCOMPARE(sorter->state(), SortState::failed("There are no photos or clips in Empty."));
    QVERIFY(!sorter->keepingAwake());
    // Exactly one hold and one release: a failing sort must neither leave the computer held awake
    // nor release twice.
    QCOMPARE(awake_, (std::vector<bool>{true, false}));
  }

  // First all 12 files are in the cloud, which fails the sort with a total of 0. Then the folder
  // has both kinds, and the cloud files are left out of the total and the plan.
  void filesOnlyInTheCloudAreCountedNotSorted() {
    const fs::path root = shoot("Cloud", "c", 12, march3);
    for (int i = 0; i < 12; ++i) cloud_.insert("c" + std::to_string(i) + ".jpg");
    auto sorter = makeSorter();
    sorter->sort(root, agent::VessikAgent());
    QVERIFY(waitUntil([&] { return settled(*sorter); }));
    QCOMPARE(sorter->state().kind, SortState::Kind::failed);
    QVERIFY(sorter->state().message.starts_with("The 12 photos and clips in Cloud are only"));
    QCOMPARE(sorter->inCloud(), 12);
    QCOMPARE(sorter->total(), 0);

    // Ten on disk and three in the cloud: the ten are sorted.
    shoot("Cloud", "d", 10, march3);
    cloud_ = {"c0.jpg", "c1.jpg", "c2.jpg"};
    // Removing c3 to c11 leaves c0, c1 and c2 in the cloud beside d0 to d9 on disk: 3 counted as
    // in the cloud, 10 in the total.
    for (int i = 3; i < 12; ++i) fs::remove(root / ("c" + std::to_string(i) + ".jpg"));
    auto second = makeSorter();
    second->sort(root, agent::VessikAgent());
    QVERIFY(waitUntil([&] { return settled(*second); }));
    QCOMPARE(second->state(), SortState::planning());
    QCOMPARE(second->inCloud(), 3);
    QCOMPARE(second->total(), 10);
    QCOMPARE(second->planNotes().size(), std::size_t(10));
  }

  void aSortMakesAPlanAndASecondSortReusesItsNotes() {
    const fs::path root = shoot("Trip", "a", 20, march3, "Lisbon");
    auto sorter = makeSorter();
    StateLog log(*sorter);
    int landed = 0;
    // Set before sort() so the call is not missed; it must come once for the whole run.
    sorter->landed = [&] { ++landed; };
    sorter->sort(root, agent::VessikAgent());  // rules only: never naming
    QVERIFY(waitUntil([&] { return settled(*sorter); }));
    QCOMPARE(sorter->state(), SortState::planning());
    QCOMPARE(landed, 1);
    QVERIFY(!log.hadKind(SortState::Kind::naming));
    QVERIFY(log.had(SortState::looking(20, 20)));
    QVERIFY(sorter->plan());
    QVERIFY(sorter->hub().landed());
    QCOMPARE(sorter->hub().seen(), 20);
    QVERIFY(!sorter->partial());
    QVERIFY(!sorter->keepingAwake());

    // An internal folder keeps its notes in the user's data folder; nothing lands in the folder.
    const auto notes = notesFolder(root, true, false, folders_->path("userdata"));
    QVERIFY(sorter->planRef());
    QCOMPARE(sorter->planRef()->notes, notes);
    QCOMPARE(sorter->planRef()->labels, std::vector<std::string>{"this computer"});
    QCOMPARE(sorter->planRef()->title, std::optional<std::string>("Trip"));
    QCOMPARE(LibraryNotes::readCatalog(root, notes).size(), std::size_t(20));
    QVERIFY(!fs::exists(root / "Vessik Notes"));
    QVERIFY(desktop_->posted.empty());  // done at once: no notification

    // Again after one file changed: only that one is looked at, the others count as done.
    touch(root / "a20.jpg");
    // a19 was taken 9.5 days after the start, so a photo at 10 days carries on the same half-day
    // rhythm and place.
    describer_->shots["a20.jpg"] = {march3 + 10 * day, "Lisbon"};
    // The describer counts looks across sorts, so the second sort is measured by the difference.
    const int looksBefore = describer_->lookCount();
    log.states.clear();
    sorter->sort(root, agent::VessikAgent());
    QVERIFY(!sorter->plan());  // a new sort clears the plan at once
    QVERIFY(waitUntil([&] { return settled(*sorter); }));
    QCOMPARE(describer_->lookCount() - looksBefore, 1);
    // The log was cleared, so index 0 is finding and index 1 the first looking state. Its total of
    // 21 covers the 20 known files as well as the new one, though only one look is made.
    QCOMPARE(log.states[1], SortState::looking(0, 21));
    QVERIFY(log.had(SortState::looking(21, 21)));
    QCOMPARE(sorter->state(), SortState::planning());
  }

  void stoppingMidLookPlansWhatWasLookedAtWithoutNaming() {
    const fs::path root = shoot("Long", "l", 30, march3, "Lisbon");
    // The fifth look blocks at the gate, so the stop is sure to arrive with the run half done,
    // however fast the threads are.
    describer_->holdAt = 5;
    describer_->gate = std::make_shared<Gate>();
    auto brain = std::make_shared<NamingBrain>();
    brain->names = {{"Lisbon", "Alfama"}};
    auto sorter = makeSorter();
    StateLog log(*sorter);
    // The agent has a brain that could name Lisbon. Without one, the checks that naming was
    // skipped would prove nothing.
    sorter->sort(root, agent::VessikAgent(brain));
    QVERIFY(waitUntil([&] { return describer_->gate->someoneWaits(); }));
    sorter->stop();
    QVERIFY(sorter->stopping());
    QCOMPARE(*sorter->statusLine(), std::string("Stopping Long · grouping what Vessik looked at"));
    // Opened only after stop(), since an open gate would let the remaining looks run on before the
    // stop came.
    describer_->gate->open();
    QVERIFY(waitUntil([&] { return settled(*sorter); }));
    QCOMPARE(sorter->state(), SortState::planning());
    QVERIFY(!sorter->stopping());
    QVERIFY(sorter->partial());
    // The four looked at before the gate, and the three under way when the stop came at most.
    QVERIFY(sorter->partial()->first >= 4 && sorter->partial()->first <= 7);
    QCOMPARE(sorter->partial()->second, 30);
    // The plan holds only the files that were looked at; the rest of the 30 must not appear in it.
    QCOMPARE(static_cast<int>(sorter->plan()->allPaths().size()), sorter->partial()->first);
    QVERIFY(!log.hadKind(SortState::Kind::naming));
    QVERIFY(brain->asked.empty());

    // Stop is only for a sort under way.
    sorter->stop();
    QVERIFY(!sorter->stopping());
  }

  void stoppingWhileListingEndsStoppedWithNothingLooked() {
    const fs::path root = shoot("Early", "e", 3, march3);
    // Must come before makeSorter, which copies the gate into the cloud check.
    listingGate_ = std::make_shared<Gate>();
    auto sorter = makeSorter();
    sorter->sort(root, agent::VessikAgent());
    QVERIFY(waitUntil([&] { return listingGate_->someoneWaits(); }));
    sorter->stop();
    listingGate_->open();
    QVERIFY(waitUntil([&] { return settled(*sorter); }));
    // None looked at out of the 3 listed. The run ends as stopped rather than planning because
    // there is nothing to group.
    QCOMPARE(sorter->state(), SortState::stopped(0, 3));
    QCOMPARE(*sorter->statusLine(),
             std::string("Stopped before Vessik looked inside Early. Nothing was saved."));
    QCOMPARE(describer_->lookCount(), 0);
    QVERIFY(!sorter->keepingAwake());
  }

  void aFolderThatGoesMidLookFails() {
    const fs::path root = shoot("Gone", "g", 10, march3);
    describer_->holdAt = 4;
    // Renames the folder from within the fourth look of ten. No gate is set, so the run goes on by
    // itself and has to notice that its root is gone.
    describer_->atHold = [root](const fs::path&) {
      fs::rename(root, root.parent_path() / "Elsewhere");
    };
    auto sorter = makeSorter();
    sorter->sort(root, agent::VessikAgent());
    QVERIFY(waitUntil([&] { return settled(*sorter); }));
    QCOMPARE(sorter->state(),
             SortState::failed("Gone isn't there any more. Plug it back in and sort it again; "
                               "what's done is saved."));
    QVERIFY(!sorter->plan());
    QVERIFY(!sorter->keepingAwake());
  }

  // Every ending lets the sorted folder go: its drive unmounts at once after the sort. Each row
  // runs this program again in a mount namespace of its own over a small tmpfs as the drive, and
  // there sorts a folder on it and unmounts the drive (not lazily: a held folder makes it busy).
  void everyEndingLetsTheDriveGo_data() {
    QTest::addColumn<QString>("ending");
    QTest::newRow("nothing to sort") << "nothing";
    QTest::newRow("stopped while listing") << "stopped";
    QTest::newRow("the folder went mid-look") << "gone";
    QTest::newRow("a plan") << "plan";
  }
  void everyEndingLetsTheDriveGo() {
    QFETCH(QString, ending);
    // The variable decides which half runs: unset, this process starts the child and judges its
    // result; set, it is the child and sorts on the mounted drive.
    const QByteArray onDrive = qgetenv(driveVariable);
    if (onDrive.isEmpty()) {
      QTemporaryDir drive;
      QProcess child;
      child.setProcessChannelMode(QProcess::MergedChannels);
      // In the script $1 is the mount point, $2 this program and $3 the test function with its
      // row, which Qt Test takes as "function:row". Private propagation keeps the mount from
      // showing outside the child. With exec the program replaces the shell, so its exit status is
      // the one seen here.
      child.start("unshare", {"-m", "--propagation", "private", "sh", "-c",
                              QString(R"sh(mount -t tmpfs -o size=4m tmpfs "$1" || exit 77
%1="$1" exec "$2" "$3")sh")
                                  .arg(driveVariable),
                              "sh", drive.path(), QCoreApplication::applicationFilePath(),
                              QString("everyEndingLetsTheDriveGo:") + QTest::currentDataTag()});
      if (!child.waitForStarted()) QSKIP("no unshare here");
      QVERIFY(child.waitForFinished(60'000));
      const QString out = QString::fromUtf8(child.readAll());
      // Status 77 means the mount was refused. Status 1 is ambiguous: unshare gives it when it may
      // not make the namespace, and Qt Test gives it for one failed test. Only the latter prints
      // FAIL!, so its absence means skip; merged channels make sure the text is in out.
      if (child.exitCode() == 77 || (child.exitCode() == 1 && !out.contains("FAIL!")))
        QSKIP("no private tmpfs here");
      QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
               qPrintable(out));
      // Keeps the parent from going on to the steps below, which would sort and unmount outside
      // the namespace.
      return;
    }

    // In the namespace: the folder lies on the drive.
    const fs::path drive = onDrive.toStdString();
    const fs::path root = drive / "Shoot";
    fs::create_directories(root);
    if (ending == "nothing") {
      touch(root / "notes.txt");
    } else {
      for (int i = 0; i < 4; ++i) touch(root / ("s" + std::to_string(i) + ".jpg"));
    }
    if (ending == "stopped") listingGate_ = std::make_shared<Gate>();
    if (ending == "gone") {
      describer_->holdAt = 2;
      describer_->atHold = [root](const fs::path&) {
        // The new place is still on the drive, so a handle kept on the moved folder would still
        // make the unmount fail.
        fs::rename(root, root.parent_path() / "Elsewhere");
      };
    }
    auto sorter = makeSorter();
    sorter->sort(root, agent::VessikAgent());
    if (ending == "stopped") {
      QVERIFY(waitUntil([&] { return listingGate_->someoneWaits(); }));
      sorter->stop();
      listingGate_->open();
    }
    QVERIFY(waitUntil([&] { return settled(*sorter); }));
    const std::map<QString, SortState::Kind> endsAs = {{"nothing", SortState::Kind::failed},
                                                       {"stopped", SortState::Kind::stopped},
                                                       {"gone", SortState::Kind::failed},
                                                       {"plan", SortState::Kind::planning}};
    QCOMPARE(sorter->state().kind, endsAs.at(ending));
    // With flags 0 the kernel refuses with EBUSY while anything on the drive is in use. The sorter
    // is still alive here, so the folder has to be released by the end of the sort, not by the
    // destructor.
    QVERIFY2(::umount2(drive.c_str(), 0) == 0, std::strerror(errno));
  }

  void theAssistantNamesTripsOneAtATime() {
    shoot("Year", "lis", 10, march3, "Lisbon");
    const fs::path root = shoot("Year", "rom", 10, june10, "Rome");
    auto brain = std::make_shared<NamingBrain>();
    // The first name is accepted for the March trip; the second is one the guard refuses, so the
    // June trip keeps the name it had.
    brain->names = {{"Lisbon", "Alfama"}, {"Rome", "Safe Copy 2"}};
    auto sorter = makeSorter();
    StateLog log(*sorter);
    LogCatcher logs;
    sorter->sort(root, agent::VessikAgent(brain));
    QVERIFY(waitUntil([&] { return settled(*sorter); }));
    QCOMPARE(sorter->state(), SortState::planning());
    QVERIFY(log.had(SortState::naming(0, 0)));
    QVERIFY(log.had(SortState::naming(1, 2)));
    QVERIFY(log.had(SortState::naming(2, 2)));
    QCOMPARE(brain->asked.size(), std::size_t(2));

    std::string lisbon, rome;
    for (const auto& c : sorter->plan()->collections) {
      // Trip ids carry the month the trip began in, which finds each one whatever its name has
      // become.
      if (c.id.starts_with("trip-2025-03")) lisbon = c.name;
      if (c.id.starts_with("trip-2025-06")) rome = c.name;
    }
    // The model's name takes the trip's dates; the guard's refusal changes nothing but is logged.
    QVERIFY2(lisbon.starts_with("Alfama, Mar 3"), lisbon.c_str());
    QVERIFY2(rome.starts_with("Rome"), rome.c_str());
    QCOMPARE(std::count_if(logs.lines.begin(), logs.lines.end(),
                           [](const std::string& l) { return l.starts_with("sort naming ("); }),
             1);

    // Renaming a trip keeps its date range; a blank name changes nothing.
    const std::string id = [&] {
      for (const auto& c : sorter->plan()->collections)
        if (c.id.starts_with("trip-2025-03")) return c.id;
      return std::string();
    }();
    sorter->rename(id, "Porto");
    // "Alfama" has six letters, so substr(6) is the rest from the comma on: "Alfama, Mar 3…"
    // becomes "Porto, Mar 3…".
    QCOMPARE(sorter->plan()->collection(id)->name, "Porto" + lisbon.substr(6));
    sorter->rename(id, "   ");
    QCOMPARE(sorter->plan()->collection(id)->name, "Porto" + lisbon.substr(6));

    // Saved, then sorted again: the trip the user named is never asked about.
    sorter->save();
    QCOMPARE(sorter->state(), SortState::idle());
    // Forgets the two questions of the first sort, so what is left afterwards was asked in the
    // second.
    brain->asked.clear();
    sorter->sort(root, agent::VessikAgent(brain));
    QVERIFY(waitUntil([&] { return settled(*sorter); }));
    // Only Rome is asked about again, as its suggestion was refused and the user gave it no name.
    // The id taken from the first plan still finds the Porto trip in the second.
    QCOMPARE(brain->asked.size(), std::size_t(1));
    QVERIFY(brain->asked[0].starts_with("Rome"));
    QCOMPARE(sorter->plan()->collection(id)->name, "Porto" + lisbon.substr(6));
  }

  void theQuestionComesOnlyForAMainCollectionOverTwoMonths() {
    // 60 photos, one every two days from March: one collection spread over months.
    const fs::path root = shoot("Spread", "s", 60, march3, std::nullopt, 2 * day);
    auto sorter = makeSorter();
    sorter->sort(root, agent::VessikAgent());
    QVERIFY(waitUntil([&] { return settled(*sorter); }));
    QVERIFY(sorter->question());
    QCOMPARE(sorter->question()->files, 60);
    // The last of the 60 photos is 59 × 2 = 118 days after March 3, on June 29, so March, April,
    // May and June are touched.
    QCOMPARE(sorter->question()->months, 4);
    QCOMPARE(sorter->question()->years, 1);

    // Keeping it whole leaves the plan and lands the board again.
    const ShootCollections plan = *sorter->plan();
    QSignalSpy destinations(&sorter->hub(), &HubBoard::destinationsChanged);
    sorter->answerSplit(std::nullopt);
    QVERIFY(!sorter->question());
    QVERIFY(*sorter->plan() == plan);
    QVERIFY(sorter->hub().landed());
    sorter->answerSplit(Collections::Period::month);  // no question left: nothing
    QVERIFY(*sorter->plan() == plan);

    // By month when asked again.
    sorter->sort(root, agent::VessikAgent());
    QVERIFY(waitUntil([&] { return settled(*sorter); }));
    const std::size_t before = sorter->plan()->collections.size();
    sorter->answerSplit(Collections::Period::month);
    // One collection gives way to four, one for each month: before - 1 + 4.
    QCOMPARE(sorter->plan()->collections.size(), before + 3);
    QVERIFY(sorter->hub().destinations().size() >= 4);

    // One month only: no question.
    const fs::path narrow = shoot("Narrow", "n", 60, march3, std::nullopt, 3600);
    // 59 hours after March 3, 08:20 the last photo falls on March 5, so the same 60 files stay
    // within one month.
    sorter->sort(narrow, agent::VessikAgent());
    QVERIFY(waitUntil([&] { return settled(*sorter); }));
    QVERIFY(!sorter->question());
  }

  void aFailedSaveKeepsThePlanAndSays() {
    const fs::path root = shoot("Keep", "k", 12, march3);
    auto sorter = makeSorter();
    sorter->sort(root, agent::VessikAgent());
    QVERIFY(waitUntil([&] { return settled(*sorter); }));
    // A file where the notes folder must be.
    const fs::path notes = *sorter->planRef()->notes;
    fs::remove_all(notes);
    // A plain file under the folder's name makes writing inside it fail, whatever rights the test
    // runs with.
    touch(notes);
    QSignalSpy written(sorter.get(), &FolderSorter::sortsWritten);
    sorter->save();
    // The plan must survive the failure, or the second save below would have nothing to write.
    QVERIFY(sorter->plan());
    QCOMPARE(sorter->state(), SortState::planning());
    QVERIFY(sorter->problem() &&
            sorter->problem()->starts_with("I couldn't save the collections: "));
    QCOMPARE(written.count(), 0);

    fs::remove(notes);
    std::optional<SortedShootRef> opened;
    // Called with the sort's reference once a save succeeds; it must equal the one put in the
    // recent sorts.
    sorter->open = [&](const SortedShootRef& ref) { opened = ref; };
    sorter->save();
    QVERIFY(!sorter->plan());
    QCOMPARE(sorter->state(), SortState::idle());
    QCOMPARE(written.count(), 1);
    QCOMPARE(sorter->sorts().size(), std::size_t(1));
    QCOMPARE(sorter->sorts()[0].items, 12);
    QVERIFY(opened && *opened == sorter->sorts()[0].ref);
    QCOMPARE(ShootCollections::load(root, notes).count(""), std::size_t(1));
    // A wrong-state save does nothing.
    sorter->save();
    QCOMPARE(written.count(), 1);
  }

  void nothingIsWrittenOnACard() {
    internal_ = false;
    card_ = true;
    const fs::path root = shoot("EOS_DIGITAL", "IMG_", 12, march3);
    auto sorter = makeSorter();
    sorter->sort(root, agent::VessikAgent());
    QVERIFY(waitUntil([&] { return settled(*sorter); }));
    sorter->save();
    QCOMPARE(sorter->state(), SortState::idle());
    std::vector<std::string> names;
    // Recursive, so a notes folder or a file inside one would raise the count above the 12 photos.
    for (const auto& entry : fs::recursive_directory_iterator(root))
      names.push_back(entry.path().filename().string());
    QCOMPARE(names.size(), std::size_t(12));  // the photos, nothing beside them
    const RecentSort& recent = sorter->sorts()[0];
    QVERIFY(recent.ref.notes);
    QCOMPARE(recent.ref.labels, std::vector<std::string>{"EOS_DIGITAL"});

    // A folder on an ordinary drive keeps its notes beside the footage.
    card_ = false;
    const fs::path drive = shoot("Drive", "d", 12, march3);
    sorter->sort(drive, agent::VessikAgent());
    QVERIFY(waitUntil([&] { return settled(*sorter); }));
    // No notes path in the reference means the notes lie in the footage folder itself; on the card
    // it was set, pointing elsewhere.
    QVERIFY(!sorter->planRef()->notes);
    QCOMPARE(sorter->planRef()->labels, std::vector<std::string>{"Drive"});
    QVERIFY(fs::exists(drive / "Vessik Notes" / "catalog.jsonl"));
  }

  void aLongSortTellsTheUserWhenTheAppIsNotInFront() {
    for (bool active : {false, true}) {
      // A folder of its own each time: a second sort of one folder would look at nothing.
      const fs::path root = shoot(active ? "Quick" : "Slow", "s", 6, march3);
      // The count runs on from the previous round, so it goes back to zero for holdAt to mean this
      // round's second look.
      describer_->looks = 0;
      describer_->holdAt = 2;
      // A new gate for each round, since the previous one has been opened.
      describer_->gate = std::make_shared<Gate>();
      desktop_->active = active;
      desktop_->posted.clear();
      auto sorter = makeSorter();
      sorter->sort(root, agent::VessikAgent());
      QVERIFY(waitUntil([&] { return describer_->gate->someoneWaits(); }));
      // Moves the clock while a look is blocked, so the sort lasts 21 seconds by it. After the
      // gate opens the run could finish before the clock moved.
      clock_->advance(21);
      describer_->gate->open();
      QVERIFY(waitUntil([&] { return settled(*sorter); }));
      QCOMPARE(desktop_->posted.size(), std::size_t(active ? 0 : 1));
      if (active) continue;
      QVERIFY(desktop_->posted[0].id.starts_with("sort-"));
      QCOMPARE(desktop_->posted[0].title, std::string("Slow is ready to sort"));
      QCOMPARE(desktop_->posted[0].body,
               std::string("Vessik looked at 6 photos and clips. See the plan before anything is "
                           "saved."));
    }
  }

  void aSortWhileBusyAndWrongStateCallsAreIgnored() {
    const fs::path root = shoot("Busy", "b", 4, march3);
    // Holds the very first look, so the calls below are sure to meet a busy sorter without a plan.
    describer_->holdAt = 1;
    describer_->gate = std::make_shared<Gate>();
    auto sorter = makeSorter();
    sorter->sort(root, agent::VessikAgent());
    QVERIFY(waitUntil([&] { return describer_->gate->someoneWaits(); }));
    sorter->sort(folders_->path("Other"), agent::VessikAgent());
    // The second sort() must leave the running one alone, so the folder is still Busy and not
    // Other.
    QCOMPARE(*sorter->folder(), root);
    sorter->answerSplit(Collections::Period::year);
    sorter->rename("photos", "X");
    sorter->save();
    // Splitting, renaming and saving all need a plan. Called before there is one they return
    // without effect, and the run still ends in planning.
    QVERIFY(!sorter->plan());
    describer_->gate->open();
    QVERIFY(waitUntil([&] { return settled(*sorter); }));
    QCOMPARE(sorter->state(), SortState::planning());
  }

  void chooseAndSortAsksForAFolderFromTheDesktop() {
    const fs::path root = shoot("Picked", "p", 2, march3);
    auto sorter = makeSorter();
    // No folder is chosen yet in the desktop, which stands for a cancelled dialog: the question
    // was asked, but no sort starts.
    sorter->chooseAndSort(agent::VessikAgent());  // cancelled
    QCOMPARE(sorter->state(), SortState::idle());
    QCOMPARE(desktop_->asked.size(), std::size_t(1));
    QCOMPARE(desktop_->asked[0].accept, std::string("Sort"));
    QVERIFY(desktop_->asked[0].message.starts_with("Pick a folder or a drive."));
    desktop_->chosen = root;
    sorter->chooseAndSort(agent::VessikAgent());
    QCOMPARE(*sorter->folder(), root);
    // Lets the run end before the sorter goes, as its threads are still at work when chooseAndSort
    // returns.
    QVERIFY(waitUntil([&] { return settled(*sorter); }));
  }
};

}  // namespace vessik::app

VESSIK_APP_TEST_MAIN(vessik::app::FolderSorterTest)
#include "folder_sorter_test.moc"
