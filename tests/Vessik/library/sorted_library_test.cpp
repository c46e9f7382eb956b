// One sorted folder's model (roots, notes, preview, renames, export, the drive's paths kept
// inside the folder) and the library over the sorter's sorts (open, caches, away sorts, volumes,
// covers, forget).

#include "Vessik/library/sorted_library.hpp"

#include <QSignalSpy>
#include <QTest>
#include <set>

#include "Vessik/foundation/clock.hpp"
#include "Vessik/sorting/folder_sorter.hpp"
#include "app_test.hpp"
#include "engine/core/atomic_file.hpp"
#include "engine/notes/catalog.hpp"

namespace vessik::app {

using namespace test;
namespace fs = std::filesystem;

namespace {

// Keeps what was revealed and ignores the rest, so a test can see which files or folders the user
// would be shown.
class RecordingDesktop : public Desktop {
 public:
  void notify(const std::string&, const std::string&) override {}
  void reveal(const std::vector<fs::path>& items) override { revealed.push_back(items); }
  void open(const fs::path&) override {}
  std::optional<std::string> eject(const fs::path&) override { return std::nullopt; }
  bool appActive() const override { return true; }
  // One entry for each call, holding all the items of that call.
  std::vector<std::vector<fs::path>> revealed;
};

FootageCollection collectionOf(std::string id, std::string name, std::vector<std::string> paths) {
  return FootageCollection(std::move(id), std::move(name), "ABC", FootageCollection::Source::files,
                           std::move(paths));
}

// An empty label leaves the note without labels, so a search cannot find the file by one.
FileNote noteOf(const std::string& path, std::string label = {}) {
  FileNote note(path, FileNote::Kind::photo, 10, Date{1.74e9});
  if (!label.empty()) note.labels = {{label, 0.9}};
  return note;
}

}  // namespace

// Works on real files in temporary folders. Collections and notes are saved and loaded by the real
// code, and the services around it only count or record the calls. Whether a drive is plugged in
// is still faked, through present_.
class SortedLibraryTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TestFolders> folders_;
  // A folder may exist on disk and still count as unplugged. Only the roots listed here are
  // present.
  std::set<fs::path> present_;
  std::shared_ptr<RecordingDesktop> desktop_;
  // Raised by each real load, so an unchanged count shows that an answer came from a cache.
  int loads_ = 0;
  int catalogs_ = 0;
  // The roots in the order they were saved to, noted before the write, so a save that fails is
  // listed too.
  std::vector<fs::path> saves_;
  // The desktop entry of the editor to hand projects to. Empty means that none is installed.
  std::optional<fs::path> editor_;
  std::vector<Command> launches_;
  ManualClock clock_{Date{1'767'000'000}};

  // Can be called for several models and libraries in one test. They all share the counters and
  // lists of this object.
  LibraryServices services() {
    LibraryServices s;
    s.isPresent = [this](const fs::path& root) { return present_.count(root) > 0; };
    s.loadCollections = [this](const fs::path& root, const std::optional<fs::path>& notes) {
      ++loads_;
      return ShootCollections::load(root, notes);
    };
    s.readCatalog = [this](const fs::path& root, const std::optional<fs::path>& notes) {
      ++catalogs_;
      return LibraryNotes::readCatalog(root, notes);
    };
    s.saveCollections = [this](const ShootCollections& value, const fs::path& root,
                               const std::optional<fs::path>& notes) {
      saves_.push_back(root);
      ShootCollections::save(value, root, notes);
    };
    s.desktop = desktop_;
    s.exportsFolder = folders_->path("exports");
    s.editor = [this] { return editor_; };
    s.launch = [this](const Command& command) {
      launches_.push_back(command);
      return true;
    };
    s.clock = &clock_;
    return s;
  }

  /// A sorted folder at root with these collections and notes; present unless told.
  fs::path sorted(const std::string& name, std::vector<FootageCollection> collections,
                  std::vector<FileNote> notes = {}, bool present = true) {
    const fs::path root = folders_->path(name);
    fs::create_directories(root);
    // Both files are written even for a folder that is not present, so a test that plugs it in
    // later would find it complete.
    ShootCollections::save(ShootCollections{"", std::move(collections), Date{1.74e9}}, root);
    LibraryNotes::writeCatalog(root, notes);
    if (present) present_.insert(root);
    return root;
  }

  static RecentSort recentOf(std::vector<fs::path> roots, std::string title = "Trip") {
    return RecentSort{SortedShootRef{std::move(roots), {"Drive"}, "", std::nullopt, title}, 1, 1,
                      Date{1.74e9}};
  }

  // The library keeps a plain pointer to the sorter, so a test must declare the sorter before the
  // library.
  std::unique_ptr<FolderSorter> sorterWith(const std::vector<RecentSort>& sorts) {
    FolderSorter::Services s;
    s.storeFolder = folders_->path("store");
    s.userDataFolder = folders_->path("data");
    s.keepAwake = [](bool, const std::string&) {};
    s.desktop = desktop_;
    auto sorter = std::make_unique<FolderSorter>(std::move(s));
    sorter->setSorts(sorts);
    return sorter;
  }

 private Q_SLOTS:
  void init() {
    folders_ = std::make_unique<TestFolders>();
    present_.clear();
    desktop_ = std::make_shared<RecordingDesktop>();
    loads_ = catalogs_ = 0;
    saves_.clear();
    editor_.reset();
    launches_.clear();
  }

  void theModelUsesTheFirstPresentRootAndKeepsTheFirstNoteOfAPath() {
    // A is on disk but not present, so the model has to pass over it and take B.
    const fs::path a = sorted("A", {collectionOf("x", "X", {"1.jpg"})}, {}, false);
    const fs::path b =
        sorted("B", {collectionOf("beach", "Beach", {"1.jpg", "2.jpg"})},
               {noteOf("1.jpg", "Lisbon"), noteOf("1.jpg", "Porto"), noteOf("stray.jpg")});
    SortedShootModel model(recentOf({a, b}).ref, services());
    QCOMPARE(*model.root(), b);
    QCOMPARE(model.shoot().collections.size(), std::size_t(1));
    // Three notes were written and one is left: the second note of 1.jpg loses to the first, and
    // stray.jpg is in no collection.
    QCOMPARE(model.notes().size(), std::size_t(1));
    QCOMPARE(model.notes().at("1.jpg").labels[0].name, std::string("Lisbon"));
    // Trimmed and matched without regard to case. Only the label of 1.jpg contains the word, so
    // 2.jpg is not shown although it is in the same collection.
    model.setQuery(" lisbon ");
    QCOMPARE(model.visibleOrder(), std::vector<std::string>{"1.jpg"});

    present_.clear();
    SortedShootModel away(recentOf({a, b}).ref, services());
    QVERIFY(!away.root());
    QVERIFY(away.shoot().collections.empty());
    QVERIFY(away.checkedURLs().empty());
    // A hovered file is normally enough for a preview, but without a root there is no path to
    // build.
    away.setHovered("1.jpg");
    away.togglePreview();
    QVERIFY(!away.preview());
  }

  void pathsThatWouldLeaveTheFolderAreNeverJoined() {
    const fs::path root =
        sorted("Evil", {collectionOf("x", "X", {"../../etc/passwd", "/etc/hosts", "ok.jpg"})});
    SortedShootModel model(recentOf({root}).ref, services());
    model.checkAllVisible();
    QCOMPARE(model.checked().size(), std::size_t(3));  // counts and texts are unchanged
    // The first path climbs out of the folder. The second is absolute, and joining an absolute
    // path with fs::path drops the root altogether. Only the third stays inside.
    QCOMPARE(model.checkedURLs(), std::vector<fs::path>{root / "ok.jpg"});
    // The preview follows the same rule as the checked files: a path that leads outside gives
    // nothing.
    model.setHovered("../../etc/passwd");
    model.togglePreview();
    QVERIFY(!model.preview());
    model.setHovered("ok.jpg");
    model.togglePreview();
    QCOMPARE(*model.preview(), root / "ok.jpg");
    model.togglePreview();  // open: closes
    QVERIFY(!model.preview());
    model.setHovered(std::nullopt);
    model.togglePreview();  // nothing hovered or clicked: nothing at all
    QVERIFY(!model.preview());

    auto sorter = sorterWith({recentOf({root})});
    SortedLibrary library(sorter.get(), services());
    const auto evil = sorted("Evil2", {collectionOf("big", "Big", {"../x", "a", "b"})});
    // The library was made before this change and reads the sorter's current list.
    sorter->setSorts({recentOf({evil})});
    // The first file of the collection lies outside the folder. The result is no cover at all, and
    // the next file is not tried.
    QVERIFY(!library.cover(sorter->sorts()[0]));
  }

  void theBadgesAndTheOrderFollowTheNextChangeOfTheCollections() {
    // The decomposed and composed spellings of a name are one file.
    const fs::path root = sorted("A", {collectionOf("a", "Beach", {"1.jpg", "cafe\xcc\x81.jpg"}),
                                       collectionOf("b", "Dogs", {"1.jpg", "1.jpg"}),
                                       collectionOf("c", "Sea", {"caf\xc3\xa9.jpg"})});
    SortedShootModel model(recentOf({root}).ref, services());
    // Asks which other collections hold the path, as seen from the given row. That row's own
    // collection is left out of the answer.
    auto alsoIn = [&](const char* path, const char* row) {
      return model.alsoIn(path, row)["short"].toString();
    };
    // Compared as a set, because these checks are about which files are in the order and not about
    // their positions.
    auto order = [&] {
      const std::vector<std::string>& paths = model.visibleOrder();
      return std::set<std::string>(paths.begin(), paths.end());
    };
    // Dogs lists the file twice and is still named once.
    QCOMPARE(alsoIn("1.jpg", "a"), QString("Dogs"));
    // Sea does not hold 1.jpg, so from its row both of the others are named.
    QCOMPARE(alsoIn("1.jpg", "c"), QString("Beach and Dogs"));
    // The question uses the composed spelling, while Beach stores the decomposed one.
    QCOMPARE(alsoIn("caf\xc3\xa9.jpg", "c"), QString("Beach"));
    QCOMPARE(alsoIn("2.jpg", "a"), QString());
    QVERIFY(!order().contains("2.jpg"));

    // A copy is changed and handed back as a whole. The model must then drop the badges and the
    // order worked out from the old value.
    ShootCollections next = model.shoot();
    next.collections[1].paths = {"2.jpg"};
    next.collections.push_back(collectionOf("d", "Dunes", {"2.jpg"}));
    model.setShoot(next);
    QCOMPARE(alsoIn("1.jpg", "a"), QString());
    // The file was in no collection before. It is now in the second and in the new fourth one,
    // neither of which is row a.
    QCOMPARE(alsoIn("2.jpg", "a"), QString("Dogs and Dunes"));
    QVERIFY(order().contains("2.jpg"));
    // A rename alone must refresh the badges too, although no file has moved.
    model.renameCollection("b", "Cats");
    QCOMPARE(alsoIn("2.jpg", "d"), QString("Cats"));

    // The search and the open rows are seen too; the order is worked out once in between.
    model.setQuery("2.jpg");
    QCOMPARE(order(), (std::set<std::string>{"2.jpg"}));
    // How often the order has been worked out so far. The steps below are measured against it.
    const int worked = model.counts().visibleOrder;
    model.click("2.jpg", false);
    model.checkAllVisible();
    (void)model.checkedURLs();
    // Clicking, checking all and listing the checked files use the order already there.
    QCOMPARE(model.counts().visibleOrder, worked);
    model.setExpanded({"b"});
    (void)model.visibleOrder();
    // Opening a row makes the order stale, and the next reader works it out once.
    QCOMPARE(model.counts().visibleOrder, worked + 1);
    model.setQuery("");
    QVERIFY(order().contains("1.jpg"));
  }

  void renamesAreSavedToEveryPresentRootAndNeverToOther() {
    const std::vector<FootageCollection> collections = {
        collectionOf("trip-2025-03-03", "Lisbon, Mar 3 to Mar 9", {"1.jpg"}),
        collectionOf("other", "Other", {"2.jpg"})};
    const fs::path a = sorted("A", collections);
    const fs::path b = sorted("B", collections);
    const fs::path c = sorted("C", collections, {}, false);
    // The absent root stands in the middle, so the save must skip it and go on to the last one.
    SortedShootModel model(recentOf({a, c, b}).ref, services());
    QSignalSpy changed(&model, &SortedShootModel::shootChanged);
    model.rename(model.shoot().collections[0], "Porto");
    // rename() replaces the part before the comma and keeps the trip's dates.
    QCOMPARE(model.shoot().collections[0].name, std::string("Porto, Mar 3 to Mar 9"));
    QCOMPARE(saves_, (std::vector<fs::path>{a, b}));
    // Read back from the second root, to show that the new name reached its file and not only the
    // model.
    QCOMPARE(ShootCollections::load(b).at("").collections[0].name,
             std::string("Porto, Mar 3 to Mar 9"));
    // This call and the next two change nothing: the collection "other" is fixed, "nope" does not
    // exist, and a name of spaces is no name. The single signal and the two saves counted below
    // are from the first rename.
    model.renameCollection("other", "Mine");
    model.renameCollection("nope", "Mine");
    model.renameCollection("trip-2025-03-03", "  ");
    QCOMPARE(changed.count(), 1);
    QCOMPARE(saves_.size(), std::size_t(2));

    // A failed write is logged and the next root still tried.
    fs::remove_all(a / "Vessik Notes");
    // An ordinary file now stands where the notes folder belongs, so writing into it must fail.
    writeFileAtomically(a / "Vessik Notes", "not a folder");
    LogCatcher logs;
    model.renameCollection("trip-2025-03-03", "Faro");
    // Two more attempts, the failing one at A included, because a root is noted before its write.
    QCOMPARE(saves_.size(), std::size_t(4));
    QCOMPARE(logs.lines.size(), std::size_t(1));
    QVERIFY(logs.lines[0].starts_with("sort: couldn't save the rename: "));
    // B has the name although A failed first. renameCollection() sets the whole name, so the dates
    // are gone, unlike after rename().
    QCOMPARE(ShootCollections::load(b).at("").collections[0].name, std::string("Faro"));
  }

  void exportsCheckedFilesOrAllAndHandsOffOnlyToAnEditor() {
    const fs::path root =
        sorted("Trip",
               {collectionOf("a", "Alpha", {"1.jpg", "2.jpg", "3.jpg"}),
                collectionOf("b", "Beta", {"4.jpg"})},
               {noteOf("1.jpg"), noteOf("2.jpg"), noteOf("3.jpg"), noteOf("4.jpg")});
    // The title has a slash, which cannot be part of a file name and becomes a dash. The quotes
    // and the semicolon are kept.
    SortedShootRef ref = recentOf({root}, "Trip 1/2 \"A\"; B").ref;
    SortedShootModel model(ref, services());
    // Nothing is checked, so all four files are exported.
    QCOMPARE(model.exportClips().size(), std::size_t(4));
    model.click("1.jpg", false);
    // The second argument extends the selection from the last click, so 2.jpg in between is
    // checked as well.
    model.click("3.jpg", true);
    QCOMPARE(model.exportClips().size(), std::size_t(3));

    QSignalSpy asked(&model, &SortedShootModel::exportAsked);
    // No export has been asked for yet, so an answer is refused.
    QVERIFY(!model.answerExport(QString::fromStdString(folders_->path("x.xml").string())));
    // Only asks for a file name through the signal. The project is written when answerExport()
    // brings the chosen path.
    model.exportProject(true);
    QCOMPARE(asked.count(), 1);
    QCOMPARE(asked[0][0].toString(), QString("Trip 1-2 \"A\"; B, sorted.xml"));
    QVERIFY(asked[0][2].toString().startsWith("For Premiere Pro or DaVinci Resolve"));
    const fs::path chosen = folders_->path("out.xml");
    QVERIFY(model.answerExport(QString::fromStdString(chosen.string())));
    QVERIFY(fileText(chosen).find("<xmeml") != std::string::npos);
    QCOMPARE(desktop_->revealed.back(), std::vector<fs::path>{chosen});
    model.exportProject(false);
    // Cancelling withdraws the question, so the late answer below is refused and writes no file.
    model.cancelExport();
    QVERIFY(!model.answerExport(QString::fromStdString(folders_->path("y.fcpxml").string())));
    QVERIFY(!fs::exists(folders_->path("y.fcpxml")));

    model.openInFinalCut();  // no editor: nothing written or run
    QVERIFY(!fs::exists(folders_->path("exports")));
    QVERIFY(launches_.empty());
    // An entry whose Exec line is badly quoted gives nothing to run: nothing written.
    editor_ = folders_->path("apps/editor.desktop");
    fs::create_directories(folders_->path("apps"));
    // The quote before --open is never closed.
    writeFileAtomically(*editor_, "[Desktop Entry]\nExec=cutter \"--open %f\n");
    model.openInFinalCut();
    QVERIFY(!fs::exists(folders_->path("exports")));
    // %f takes the project's path. %i stands for the entry's icon, and as there is none it adds no
    // argument.
    writeFileAtomically(*editor_, "[Desktop Entry]\nName=Cutter\nExec=cutter --open %f %i\n");
    model.openInFinalCut();
    model.openInFinalCut();
    const fs::path project = folders_->path("exports") / "Trip 1-2 \"A\"; B, sorted.fcpxml";
    QCOMPARE(launches_.size(), std::size_t(2));
    // The program and its arguments are kept apart, so the spaces and quotes in the project's name
    // need no escaping.
    QCOMPARE(launches_[0], (Command{"cutter", {"--open", project.string()}}));
    QVERIFY(fileText(project).find("<fcpxml") != std::string::npos);
    int files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folders_->path("exports")))
      ++files;
    // Both launches used the same name, so the second project replaced the first.
    QCOMPARE(files, 1);

    model.showInFinder();
    QCOMPARE(desktop_->revealed.back(), std::vector<fs::path>{root});
    model.makeShareClip();  // not made here: no request
    // The work ends later, so the test waits for it before checking that no share was requested.
    QVERIFY(waitUntil([&] { return !model.makingClip(); }));
    QCOMPARE(model.shareRequest(), 0);
  }

  void theLibraryOpensCachesAndFollowsVolumes() {
    const fs::path one =
        sorted("One", {collectionOf("drone", "Drone", {"1.jpg", "2.jpg"}),
                       collectionOf("other", "Other", {"3.jpg", "4.jpg", "5.jpg"})});
    const fs::path missing = folders_->path("Gone");
    const fs::path two =
        sorted("Two", {collectionOf("x", "X", {"a"}), collectionOf("y", "Y", {"b"})});
    const fs::path away = sorted("Away", {collectionOf("z", "Z", {"a"})}, {}, false);
    // Three sorts: one present, one whose first root is missing but whose second is present, and
    // one that is away.
    auto sorter = sorterWith({recentOf({one}), recentOf({missing, two}), recentOf({away})});
    SortedLibrary library(sorter.get(), services());
    QCOMPARE(library.placeText(), QString("all"));
    QCOMPARE(library.mounts(), 0);
    QSignalSpy queries(&library, &SortedLibrary::queryChanged);
    library.setQuery("x");
    library.setQuery("x");
    library.setQuery("");
    // The second "x" changes nothing, so only two signals are sent.
    QCOMPARE(queries.count(), 2);

    library.open(one.string());
    QCOMPARE(library.placeText(), QString::fromStdString("folder:" + one.string()));
    // Opening a folder without a query does not need its model. Opening it with one does, because
    // the model holds the query.
    QCOMPARE(library.modelCount(), std::size_t(0));
    library.open(one.string(), "drone");
    QCOMPARE(library.modelCount(), std::size_t(1));
    // The library owns this model. The reference holds only until One is unplugged further down
    // and is not used after that.
    SortedShootModel& model = library.model(*library.recent(one.string()));
    QCOMPARE(model.query(), std::string("drone"));
    model.click("1.jpg", false);
    library.open(away.string(), "z");
    // The sort is away, so no model is made for it even though a query was given.
    QCOMPARE(library.modelCount(), std::size_t(1));
    QCOMPARE(library.awaySorts().size(), std::size_t(1));

    // The second root stands in for the first; the key stays the first root's path.
    const RecentSort second = *library.recent(missing.string());
    QVERIFY(library.isReachable(second));
    loads_ = 0;
    QCOMPARE(library.collections(second)->collections.size(), std::size_t(2));
    library.collections(second);
    // Two calls and one load: the second call was answered from the cache.
    QCOMPARE(loads_, 1);
    QCOMPARE(*library.cover(second), two / "a");  // a tie: the earlier collection
    QCOMPARE(*library.cover(*library.recent(one.string())), one / "1.jpg");  // never "other"

    // A rename in the model shows in the library at once.
    model.renameCollection("drone", "Drones");
    QCOMPARE(library.collections(*library.recent(one.string()))->collections[0].name,
             std::string("Drones"));
    // The kinds are built from the same collections, so the rename shows here as well.
    QCOMPARE(library.kinds().front().name, std::string("Drones"));
    library.setQuery("DRO");
    QCOMPARE(library.hits().size(), std::size_t(1));

    library.refresh();
    QCOMPARE(library.mounts(), 1);
    library.collections(second);
    // refresh() empties the cache, and only the folder asked for is read again.
    QCOMPARE(loads_, 2);

    // Unplugging One drops its model only; Two's keeps its checks.
    library.model(second).click("a", false);
    // The library notices only with the next call. Until then both models are still there.
    present_.erase(one);
    library.volumesChanged();
    QCOMPARE(library.modelCount(), std::size_t(1));
    // The check made before the change is still there, so this model was kept and not made anew.
    QCOMPARE(library.model(second).checked(), std::set<std::string>{"a"});
    QCOMPARE(library.mounts(), 2);
    QVERIFY(library.picks().size() == 2);

    // A folder the collections file has no entry for is read again on every call.
    SortedShootRef elsewhere = recentOf({two}).ref;
    // The collections file of Two has an entry for the root itself and none for this folder, so
    // the load finds nothing.
    elsewhere.folder = "Elsewhere";
    const RecentSort unlisted{elsewhere, 0, 0, Date{1.74e9}};
    loads_ = 0;
    QVERIFY(!library.collections(unlisted));
    QVERIFY(!library.collections(unlisted));
    // A missing result is not remembered, so the folder is found as soon as its entry is written.
    QCOMPARE(loads_, 2);

    QSignalSpy place(&library, &SortedLibrary::placeChanged);
    library.forget(second);
    QCOMPARE(library.placeText(), QString("all"));
    // The sort is gone from the sorter's own list, not just from the library's view of it.
    QCOMPARE(sorter->sorts().size(), std::size_t(2));
  }
};

}  // namespace vessik::app

VESSIK_APP_TEST_MAIN(vessik::app::SortedLibraryTest)
#include "sorted_library_test.moc"
