// The "Sorted" window over a real library with fake seams: the page and rows each place and
// mount gives, the away pages' titles, forgetting, the search's lines, the keys, thumbnails only
// for the tiles in view, and the away picture's greys.

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <functional>
#include <set>

#include "Vessik/app/qml_plugins.hpp"
#include "Vessik/library/qml/library_screen.hpp"
#include "Vessik/library/qml/thumbnail_provider.hpp"
#include "Vessik/library/sorted_library.hpp"
#include "Vessik/library/thumbnails.hpp"
#include "Vessik/sorting/folder_sorter.hpp"
#include "app_test.hpp"
#include "tests/Vessik/script_error_failures.hpp"

namespace vessik::app {

using namespace test;
namespace fs = std::filesystem;

namespace {

// Every collection gets the same third argument and source, so the tests differ only in id, name
// and paths.
FootageCollection collectionOf(std::string id, std::string name, std::vector<std::string> paths) {
  return FootageCollection(std::move(id), std::move(name), "ABC", FootageCollection::Source::files,
                           std::move(paths));
}

// The labels name the drives, and there may be more of them than roots: one root with labels B and
// C stands for a sort that needs two drives. The collections count is the one stored with the
// sort. It is not taken from what shelve() puts at the root.
RecentSort sortOf(std::vector<fs::path> roots, std::vector<std::string> labels, std::string title,
                  int collections = 2) {
  return RecentSort{SortedShootRef{std::move(roots), std::move(labels), "", std::nullopt, title},
                    10, collections, Date{1'772'618'400}};
}

// Reads one key from each row as text, keeping the rows' order. A row without the key gives an
// empty string, so positions still match the rows, and a bool comes out as "true" or "false".
QStringList texts(const QVariantList& values, const QString& key) {
  QStringList out;
  for (const QVariant& value : values) out << value.toMap().value(key).toString();
  return out;
}

}  // namespace

class LibraryViewsTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TestFolders> folders_;
  // The roots that count as plugged in. No disk is asked, so the /media/al paths in these tests
  // need not exist.
  std::set<fs::path> present_;
  // What loading a root gives. A root missing here loads as an empty map.
  std::map<fs::path, ShootCollections> collections_;
  // Declared before library_, which holds a plain pointer to it, so it is destroyed after the
  // library.
  std::unique_ptr<FolderSorter> sorter_;
  std::unique_ptr<SortedLibrary> library_;
  // The lines the screen's recorder wrote, in call order. It stays empty until a test sets the
  // recorder.
  QStringList calls_;

  // The services read present_ and collections_ at the time of each call, so a test may change
  // them after the library is made. The library may have to be told with volumesChanged() or
  // refresh() before it looks again.
  void makeLibrary(const std::vector<RecentSort>& sorts) {
    FolderSorter::Services s;
    s.storeFolder = folders_->path("store");
    s.userDataFolder = folders_->path("data");
    s.keepAwake = [](bool, const std::string&) {};
    s.desktop = Desktop::quiet();
    sorter_ = std::make_unique<FolderSorter>(std::move(s));
    sorter_->setSorts(sorts);
    LibraryServices services;
    services.isPresent = [this](const fs::path& root) { return present_.count(root) > 0; };
    // The result is keyed by folder within the root. The empty key is the root itself, which
    // matches the empty folder that sortOf() gives each sort.
    services.loadCollections = [this](const fs::path& root, const std::optional<fs::path>&) {
      std::map<std::string, ShootCollections> out;
      if (auto it = collections_.find(root); it != collections_.end()) out[""] = it->second;
      return out;
    };
    // No root has notes here, so whatever the views show comes from the sorts and their
    // collections alone.
    services.readCatalog = [](const fs::path&, const std::optional<fs::path>&) {
      return std::vector<FileNote>{};
    };
    services.saveCollections = [](const ShootCollections&, const fs::path&,
                                  const std::optional<fs::path>&) {};
    services.desktop = Desktop::quiet();
    services.exportsFolder = folders_->path("exports");
    services.editor = [] { return std::optional<fs::path>(); };
    services.launch = [](const Command&) { return false; };
    library_ = std::make_unique<SortedLibrary>(sorter_.get(), std::move(services));
  }

  // Plugs a root in together with its collections. Both containers compare whole paths, so
  // "/media/al/A/" and "/media/al/A" are different entries, and a root must be asked for exactly
  // as it was shelved.
  void shelve(const fs::path& root, std::vector<FootageCollection> collections) {
    collections_[root] = ShootCollections{"", std::move(collections), Date{1'772'618'400}};
    present_.insert(root);
  }

  // The library's view over library_, shown in a window of its own.
  struct ShownView {
    // Members are destroyed in reverse order: first the window, then the view's object, and last
    // the engine that both the object and its bindings depend on.
    QQmlEngine engine;
    std::unique_ptr<QObject> object;
    QQuickWindow window;
    // The same object as above, seen as an item. It is borrowed, and object owns it.
    QQuickItem* view = nullptr;
    LibraryScreen* screen() const { return view->property("screen").value<LibraryScreen*>(); }
  };
  // Null, with the failure recorded, when the view cannot be made or shown.
  std::unique_ptr<ShownView> showView(QSize size,
                                      const std::function<void(QQmlEngine&)>& prepare = {}) {
    auto shown = std::make_unique<ShownView>();
    shown->engine.addImportPath("qrc:/qt/qml");
    // Runs before the component is created, so image providers are registered by the time the
    // first tile asks for a picture.
    if (prepare) prepare(shown->engine);
    // Must be set before create(), because the text below binds library to this name while the
    // view is being built.
    shown->engine.rootContext()->setContextProperty("testLibrary", library_.get());
    QQmlComponent component(&shown->engine);
    component.setData(
        "import QtQuick\nimport Vessik.Library\nSortedLibraryView { library: testLibrary }", {});
    shown->object.reset(component.create());
    shown->view = qobject_cast<QQuickItem*>(shown->object.get());
    // Null when the text did not compile, and also when the root object is not an item.
    if (!shown->view) {
      QTest::qFail(qPrintable(component.errorString()), __FILE__, __LINE__);
      return nullptr;
    }
    // This places the view in the window's scene but leaves its ownership with object.
    shown->view->setParentItem(shown->window.contentItem());
    // Nothing anchors the view to the window, so both are given the same size by hand.
    shown->view->setSize(size);
    shown->window.resize(size);
    shown->window.show();
    shown->window.requestActivate();
    // Waits for the window to be exposed, not for it to become active. A test that depends on
    // keyboard focus can wait for that itself, as the Tab test does.
    if (!QTest::qWaitForWindowExposed(&shown->window, test::eventWaitMs)) {
      // qFail only records the failure and does not leave the function, so null is returned as
      // well and each caller has to stop on it.
      QTest::qFail("the window is not shown", __FILE__, __LINE__);
      return nullptr;
    }
    return shown;
  }

 private Q_SLOTS:
  void initTestCase() { vessik::app::test::failOnScriptErrors(); }

  // Each test starts with new folders and empty fakes, and makes its own library once it has set
  // them up.
  void init() {
    folders_ = std::make_unique<TestFolders>();
    present_.clear();
    collections_.clear();
    calls_.clear();
  }
  // The library goes first because it points to the sorter. Screens and windows are locals of the
  // tests, so they are already gone by now.
  void cleanup() {
    library_.reset();
    sorter_.reset();
  }

  // Walks one screen through the places in turn: no sorts, the overview, an unknown folder, three
  // away pages, a drive that comes back, a forgotten sort and the empty path. Each step builds on
  // the state left by the one before.
  void eachPlaceShowsItsPageAndRows() {
    makeLibrary({});
    LibraryScreen screen;
    screen.setLibraryObject(library_.get());
    QCOMPARE(screen.page(), QString("empty"));
    QVERIFY(screen.allCurrent());
    QCOMPARE(screen.message().value("title").toString(), QString("Nothing sorted yet"));
    QVERIFY(screen.sortRows().isEmpty());

    // Only this root is shelved, so of the five sorts below just Summer can be reached.
    shelve("/media/al/A", {collectionOf("trip-2026-03-03", "Lisbon, Mar 3 to Mar 9", {"a.jpg"})});
    const RecentSort here = sortOf({"/media/al/A"}, {"A"}, "Summer");
    // This sort's label is "this computer", and its row and page speak of a folder that has moved,
    // not of a drive to plug in.
    const RecentSort moved = sortOf({"/home/al/Porto"}, {"this computer"}, "Porto", 1);
    const RecentSort two = sortOf({"/media/al/B"}, {"B", "C"}, "Two");
    const RecentSort three = sortOf({"/media/al/D"}, {"D", "E", "F"}, "Three");
    const RecentSort rootless = sortOf({}, {"G"}, "Nowhere");
    sorter_->setSorts({here, moved, two, three, rootless});
    QCOMPARE(screen.page(), QString("overview"));
    // The reachable row shows 2, the count stored with the sort, although its shelf holds a single
    // collection.
    QCOMPARE(
        texts(screen.sortRows(), "detail"),
        QStringList({"2", "not plugged in", "not plugged in", "not plugged in", "not plugged in"}));
    QCOMPARE(texts(screen.sortRows(), "symbol").at(1), QString("folder"));
    QCOMPARE(texts(screen.sortRows(), "path").last(), QString(""));
    // The sidebar row keeps only the part of the name before the comma, while the trip's tile has
    // the whole name and the sort's title.
    QCOMPARE(texts(screen.tripRows(), "name"), QStringList{"Lisbon"});
    QCOMPARE(texts(screen.trips(), "label"), QStringList{"Lisbon, Mar 3 to Mar 9 · Summer"});

    // A place naming no sort: the overview, and no row is current.
    library_->showFolder("/media/al/forgotten");
    QCOMPARE(screen.page(), QString("overview"));
    QVERIFY(!screen.allCurrent());
    QVERIFY(!texts(screen.sortRows(), "current").contains("true"));

    // The wording follows the labels: two are joined by "and", three by a comma and then "and".
    const struct {
      RecentSort sort;
      const char* symbol;
      const char* title;
    } away[] = {
        {moved, "folder.badge.questionmark", "Porto isn't where it was"},
        {two, "externaldrive", "Plug in B and C to see this sort"},
        {three, "externaldrive", "Plug in D, E and F to see this sort"},
    };
    for (const auto& row : away) {
      library_->open(row.sort.id());
      QCOMPARE(screen.page(), QString("away"));
      QCOMPARE(screen.message().value("symbol").toString(), QString(row.symbol));
      QCOMPARE(screen.message().value("title").toString(), QString(row.title));
    }
    // The loop ended on Three, which has the default count of 2.
    QVERIFY(screen.message().value("body").toString().contains("into 2 collections"));
    library_->open(moved.id());
    // The full stop is part of the match, so a plural "collections." would fail here.
    QVERIFY(screen.message().value("body").toString().contains("into 1 collection."));

    // The drive comes back: the away page turns into the folder page.
    library_->open(two.id());
    // This changes only the fakes. The page stays as it was until volumesChanged() makes the
    // library look again.
    shelve("/media/al/B", {collectionOf("drone", "Drone", {"d.mp4"})});
    library_->volumesChanged();
    QCOMPARE(screen.page(), QString("folder"));
    QVERIFY(screen.folderModel());
    QCOMPARE(screen.folderModel()->property("collectionNames").toStringList(),
             QStringList{"Drone"});
    // Row 2 is the sort Two, in the order given to setSorts(). It now shows its stored count in
    // place of "not plugged in".
    QCOMPARE(texts(screen.sortRows(), "detail").at(2), QString("2"));

    // Forgetting from the away page.
    screen.recorder = [this](const QString& line) { calls_ << line; };
    // Opened on the library directly, so the recorder, which hears only the screen's own calls,
    // does not see it.
    library_->open(three.id());
    screen.forgetShown();
    QCOMPARE(calls_, QStringList{"call: forget(\"/media/al/D\")"});
    QVERIFY(screen.allCurrent());
    // Five sorts were set and one was forgotten.
    QCOMPARE(library_->sorts().size(), std::size_t(4));
    QVERIFY(!texts(screen.sortRows(), "name").contains("Three"));

    // A sort without roots opens the empty path.
    screen.open("", QVariant());
    QCOMPARE(library_->placeText(), QString("folder:"));
  }

  // A row's path has lost the slash that the stored root has. Opening by that path must still find
  // the sort, and the sort must still ask the fakes for the root with its slash, or it would count
  // as away.
  void everyRowOpensASortWhoseRootWasStoredWithATrailingSlash() {
    shelve("/media/al/A/", {collectionOf("trip-2026-03-03", "Lisbon, Mar 3 to Mar 9", {"a.jpg"})});
    makeLibrary({sortOf({"/media/al/A/"}, {"A"}, "Summer")});
    LibraryScreen screen;
    screen.setLibraryObject(library_.get());
    // One row from each list. They are collected before the search is typed because covers() is
    // empty while searching.
    QVariantList rows = screen.sortRows() + screen.tripRows() + screen.covers() + screen.trips();
    screen.setQuery("Lisbon");
    rows += screen.hits();
    QCOMPARE(rows.size(), 5);
    for (const QVariant& value : rows) {
      const QVariantMap row = value.toMap();
      QCOMPARE(row.value("path").toString(), QString("/media/al/A"));
      // Goes back to the overview before each row. Otherwise the folder page left by the previous
      // row would let the check below pass.
      library_->showAll();
      // A row without a query passes an invalid QVariant, which opens the folder with no search.
      screen.open(row.value("path").toString(), row.value("query"));
      QCOMPARE(screen.page(), QString("folder"));
      QVERIFY(screen.folderModel());
    }
  }

  void theSearchTrimsItsTextAndKindsOpenOrSearch() {
    shelve("/media/al/A", {collectionOf("drone", "Drone", {"1.mp4", "2.mp4"}),
                           collectionOf("food", "Food", {"f.jpg"})});
    // Spelled in lower case, yet it must join the "Drone" of the first folder as one kind.
    shelve("/media/al/B", {collectionOf("drone", "drone", {"3.mp4"})});
    makeLibrary({sortOf({"/media/al/A"}, {"A"}, "Summer"), sortOf({"/media/al/B"}, {"B"}, "Winter"),
                 sortOf({"/media/al/C"}, {"C"}, "Lisbon")});
    LibraryScreen screen;
    screen.setLibraryObject(library_.get());
    screen.recorder = [this](const QString& line) { calls_ << line; };

    const QVariantList kinds = screen.kinds();
    QCOMPARE(texts(kinds, "name"), QStringList({"Drone", "Food"}));
    // A kind found in several folders shows their number, and a kind found in one shows that
    // sort's title.
    QCOMPARE(texts(kinds, "folders"), QStringList({"2 folders", "Summer"}));
    // Drone lies in two folders and cannot open just one of them, so it does not open. Food can.
    QCOMPARE(texts(kinds, "opens"), QStringList({"false", "true"}));
    // The last 3 is the number of files: two in Summer and one in Winter.
    QCOMPARE(texts(kinds, "label").first(), QString("Drone, 2 folders, 3"));
    // C was never shelved, so the sort titled Lisbon is away, and the note names its drive.
    QCOMPARE(screen.closingNote(),
             QString("Lisbon isn't in the shelves above until C is plugged in."));

    screen.setQuery("   ");
    // Spaces alone are no search, so the covers stay: one for each sort, the away one included.
    QVERIFY(!screen.searching());
    QCOMPARE(screen.covers().size(), 3);

    screen.setQuery("  dro ");
    QVERIFY(screen.searching());
    QVERIFY(screen.covers().isEmpty());
    // The text is trimmed in the message and matched without regard to case, so both "Drone" and
    // "drone" are found.
    QCOMPARE(screen.summary(),
             QString("2 collections match “dro” in 2 folders. Lisbon can't be searched until C is "
                     "plugged in."));
    QCOMPARE(texts(screen.hits(), "detail"), QStringList({"2 items · Summer", "1 item · Winter"}));
    screen.setQuery("zzz ");
    QVERIFY(screen.summary().startsWith("No collection matches “zzz”."));
    // The recorder gets the text as it was typed, spaces included. Reading kinds, covers or hits
    // adds no line.
    QCOMPARE(calls_, QStringList({"call: setQuery(\"   \")", "call: setQuery(\"  dro \")",
                                  "call: setQuery(\"zzz \")"}));
    screen.open("/media/al/A", "Food");
    QCOMPARE(calls_.last(), QString("call: open(\"/media/al/A\", \"Food\")"));
    // The second argument of open() became the query of that folder's model.
    QCOMPARE(library_->model(library_->sorts().front()).query(), std::string("Food"));
  }

  void keysWorkOnlyWhereTheyBelongAndOnlyTilesInViewAskForPictures() {
    std::vector<RecentSort> sorts;
    for (int i = 0; i < 200; ++i) {
      const fs::path root = "/media/al/S" + std::to_string(i);
      // Fifty names over 200 folders, so each kind lies in four of them: Kind 3 is in S3, S53,
      // S103 and S153. This makes the overview far taller than the window.
      shelve(root, {collectionOf("c", "Kind " + std::to_string(i % 50), {"p.jpg"})});
      sorts.push_back(sortOf({root}, {"S"}, "Sort " + std::to_string(i)));
    }
    makeLibrary(sorts);
    int generated = 0;
    Thumbnails::Services ts;
    // A fixed scale keeps the result independent of the screen the test runs on.
    ts.scale = [] { return 1.0; };
    ts.cacheHome = folders_->path("cache");
    ts.generate = [&generated](const fs::path&, QSize size) -> std::optional<QImage> {
      ++generated;
      QImage image(size, QImage::Format_ARGB32);
      image.fill(Qt::red);
      return image;
    };
    // Declared before the shown view, so it outlives the engine whose providers use it.
    Thumbnails thumbnails(std::move(ts));

    auto shown =
        showView({1240, 800}, [&](QQmlEngine& e) { addThumbnailProviders(e, thumbnails); });
    if (!shown) return;
    QQuickWindow& window = shown->window;
    auto* screen = shown->screen();

    // Only the tiles in view (and the list's small margin) ask for a picture.
    QTRY_VERIFY_WITH_TIMEOUT(generated > 0, test::eventWaitMs);
    // The limit is far below the 200 sorts, so loading every tile's picture at once would break
    // it. The count is printed on failure.
    QVERIFY2(generated < 60, qPrintable(QString::number(generated)));

    // Ctrl+F goes into the search field on the overview.
    QTest::keySequence(&window, QKeySequence("Ctrl+F"));
    auto* focused = window.activeFocusItem();
    // A type defined in QML gets a generated class name with a suffix, so only a part of the name
    // is compared.
    QVERIFY(focused && QByteArray(focused->metaObject()->className()).contains("TextField"));
    // Ctrl+[ does nothing on the overview...
    library_->setQuery("");
    QTest::keySequence(&window, QKeySequence("Ctrl+["));
    QVERIFY(!library_->folder());
    // ...and goes back from a folder page and from an away page.
    for (const bool reachable : {true, false}) {
      // On the second pass the same sort has lost its root, and refresh() makes the library notice
      // before the sort is opened again.
      if (!reachable) present_.erase("/media/al/S3");
      library_->refresh();
      library_->open("/media/al/S3");
      QCOMPARE(screen->page(), QString(reachable ? "folder" : "away"));
      QTest::keySequence(&window, QKeySequence("Ctrl+["));
      QVERIFY(!library_->folder());
    }
  }

  void tabFromTheOverviewsSearchReachesItsClearButton() {
    shelve("/media/al/A", {collectionOf("drone", "Drone", {"d1.mp4"})});
    makeLibrary({sortOf({"/media/al/A"}, {"A"}, "Summer")});
    auto shown = showView({1000, 700});
    if (!shown) return;
    QQuickWindow& window = shown->window;
    // Typed keys go to the item with focus, and there is none to rely on until the window is
    // active.
    QVERIFY(QTest::qWaitForWindowActive(&window, test::eventWaitMs));
    QTest::keySequence(&window, QKeySequence("Ctrl+F"));
    // Sent as key events and not set on the library, so the path from the field to the library's
    // query is tested too.
    for (const char c : {'d', 'r', 'o'}) QTest::keyClick(&window, c);
    QCOMPARE(library_->query(), std::string("dro"));
    QTest::keyClick(&window, Qt::Key_Tab);
    QVERIFY(window.activeFocusItem());
    QCOMPARE(window.activeFocusItem()->objectName(), QString("clearSearch"));
    // Space presses the focused button, which proves that Tab reached something that works from
    // the keyboard.
    QTest::keyClick(&window, Qt::Key_Space);
    QCOMPARE(library_->query(), std::string());
  }

  // The page is bound to a model that the library owns and deletes. The test looks at the screen
  // at the very moment of deletion, when a page still bound to the model would be left with a dead
  // object.
  void unpluggingTheDriveOfTheOpenFolderPageTurnsItIntoTheAwayPage() {
    shelve("/media/al/A", {collectionOf("drone", "Drone", {"d1.mp4", "d2.mp4"}),
                           collectionOf("food", "Food", {"f.jpg"})});
    makeLibrary({sortOf({"/media/al/A"}, {"A"}, "Summer")});
    auto shown = showView({1000, 700});
    if (!shown) return;
    QQuickWindow& window = shown->window;
    auto* screen = shown->screen();
    library_->open("/media/al/A");
    QCOMPARE(screen->page(), QString("folder"));
    QVERIFY(screen->folderModel());
    // Some files checked and a search typed: the page's model is in use when it goes.
    screen->folderModel()->setProperty("query", "dr");
    (void)window.grabWindow();

    // The library drops the model the page is bound to, once the page has let go of it.
    QObject* gone = screen->folderModel();
    QString pageWhenGone;
    // Starts as the old model, so the null check below fails if the handler never ran.
    QObject* boundWhenGone = gone;
    // The handler asks the screen and does not touch the model, which is already being destroyed
    // when this signal comes.
    connect(gone, &QObject::destroyed, this, [&] {
      pageWhenGone = screen->page();
      boundWhenGone = screen->folderModel();
    });
    present_.erase("/media/al/A");
    library_->volumesChanged();
    // No events have run since volumesChanged(), so the model must be deleted within that call,
    // after the page has changed.
    QCOMPARE(pageWhenGone, QString("away"));
    QCOMPARE(boundWhenGone, nullptr);
    QCOMPARE(screen->page(), QString("away"));
    QVERIFY(!screen->folderModel());
    QCoreApplication::processEvents();
    // processEvents() does not deliver deferred deletes, so they are sent explicitly. The grab
    // that follows then draws the scene without the old page's items.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    (void)window.grabWindow();

    // Back again: a new model, the page whole.
    present_.insert("/media/al/A");
    library_->volumesChanged();
    QCOMPARE(screen->page(), QString("folder"));
    QVERIFY(screen->folderModel());
    (void)window.grabWindow();
  }

  void awayPicturesAreGreyAndTheCacheAnswersAtOnce() {
    QImage colour(4, 2, QImage::Format_ARGB32);
    // Half transparent on purpose: greying must even out the three colours and leave the alpha at
    // 128.
    colour.fill(QColor(200, 40, 40, 128));
    const QImage grey = ThumbnailProvider::greyed(colour);
    const QRgb pixel = grey.pixel(1, 1);
    QCOMPARE(qRed(pixel), qGreen(pixel));
    QCOMPARE(qGreen(pixel), qBlue(pixel));
    QCOMPARE(qAlpha(pixel), 128);

    Thumbnails::Services ts;
    ts.scale = [] { return 1.0; };
    ts.cacheHome = folders_->path("cache");
    ts.generate = [](const fs::path& file, QSize size) -> std::optional<QImage> {
      if (file != "/a.jpg") return std::nullopt;
      QImage image(size, QImage::Format_ARGB32);
      image.fill(Qt::blue);
      return image;
    };
    Thumbnails thumbnails(std::move(ts));
    ThumbnailCacheProvider cache(thumbnails);
    // The engine gives a provider only the part of the source after its name, so the prefix is cut
    // off here to call the provider directly.
    const auto idOf = [](const char* file, bool away) {
      return LibraryScreen::thumbnailSource(fs::path(file), away)
          .mid(QString("image://vessik-thumbnails/").size());
    };
    QSize size;
    // Nothing is cached yet, so the provider answers at once with a single-pixel image and does
    // not wait for the real one.
    QCOMPARE(cache.requestImage(idOf("/a.jpg", false), &size, {}).size(), QSize(1, 1));
    bool done = false;
    thumbnails.image("/a.jpg", [&done](std::optional<QImage>) { done = true; });
    // The picture arrives through a callback. Once that has run, the same id finds it in the
    // cache.
    QTRY_VERIFY_WITH_TIMEOUT(done, test::eventWaitMs);
    QCOMPARE(cache.requestImage(idOf("/a.jpg", false), &size, {}).pixelColor(0, 0),
             QColor(Qt::blue));
    // The source's away flag alone selects the grey version of the same cached picture. Pure blue
    // would have red 0 and blue 255, so equal values show that it was greyed.
    const QColor away = cache.requestImage(idOf("/a.jpg", true), &size, {}).pixelColor(0, 0);
    QCOMPARE(away.red(), away.blue());
    QCOMPARE(LibraryScreen::thumbnailSource(std::nullopt, false), QString());
  }
};

}  // namespace vessik::app

QTEST_MAIN(vessik::app::LibraryViewsTest)
#include "library_views_test.moc"
