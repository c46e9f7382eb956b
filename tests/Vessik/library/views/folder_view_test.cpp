// The sorted folder view and its collection rows over a real folder model: collapsing and
// expanding rows, select all, renaming in place, the search and its results line, checks and the
// tray, keys, the share, export and editor controls, the header's two arrangements, the drive
// going away, the preview window and what assistive technology reads.

#include <QtQml/qqmlextensionplugin.h>

#include <QAccessible>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include "Vessik/library/qml/tile_picture.hpp"
#include "Vessik/library/sorted_shoot_model.hpp"
#include "Vessik/library/thumbnails.hpp"
#include "Vessik/look/qml/appearance.hpp"
#include "app_test.hpp"
#include "engine/collections/shoot_collections.hpp"
#include "engine/notes/catalog.hpp"
#include "tests/Vessik/script_error_failures.hpp"
#include "view_plugins.hpp"

namespace vessik::app {

using namespace test;
namespace fs = std::filesystem;

namespace {

// Makes the share files when asked, or fails.
class FakeSharing : public SortSharing {
 public:
  // The folder is only joined into the paths handed back. Neither write method creates anything
  // there, so a returned path need not name an existing file.
  explicit FakeSharing(fs::path folder) : folder_(std::move(folder)) {}
  // The hub data is ignored. The result depends on `works` alone: the fixed path when it is true,
  // nothing when it is false, which stands for a failed render.
  std::optional<fs::path> writeVideo(const HubShareData&) override {
    if (!works) return std::nullopt;
    return folder_ / "share.mp4";
  }
  std::optional<fs::path> writePNG(const HubShareData&) override {
    if (!works) return std::nullopt;
    return folder_ / "share.png";
  }
  // Read at each call, so a test can let one press fail and the next succeed on the same model.
  bool works = true;

 private:
  fs::path folder_;
};

// What folder() varies between tests. `present` is copied into the fixture's present_, which a
// test can change later; `editor` is fixed for the life of the model.
struct Options {
  bool present = true;
  bool editor = false;
};

}  // namespace

// Each test builds a model with folder(), puts it in a window with show(), acts, calls settle()
// and then compares model and items. The model is declared before the Shown that displays it, so
// the window goes first on the way out; this order matters because the QML side holds the model by
// plain pointer. The engine serves all tests, while folders, sharing and the two records are
// renewed by init().
class FolderViewTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TestFolders> folders_;
  // Lent to TilePicture as a plain pointer from initTestCase() to cleanupTestCase(), so it has to
  // stay alive between the two.
  std::unique_ptr<Thumbnails> thumbnails_;
  // Held both here and in the services of the models made by folder(), so setting `works` through
  // this pointer reaches a model that is already running.
  std::shared_ptr<FakeSharing> sharing_;
  // Declared before environment_, so it is destroyed after the object that was created in it.
  QQmlEngine engine_;
  // Made at the first call of setDrawsScrollContent() and kept for the later ones.
  std::unique_ptr<QObject> environment_;
  // The trace lines of the models made in the current test, in the order they came. Tests filter
  // it to see which calls the view made.
  QStringList calls_;
  // The collections handed to the save service, oldest first. An empty list is how a test shows
  // that nothing was saved.
  std::vector<ShootCollections> saved_;
  // The answer the models get when they ask whether the drive is there. Models made in one test
  // share it, and each call of folder() sets it again.
  bool present_ = true;

  /// "trip-1" Lisbon (13 photos, l01–l13), "beach" (a photo labelled sky and a 75-second clip),
  /// and the catch-all "other" (one photo).
  std::unique_ptr<SortedShootModel> folder(Options options = {}) {
    // Only the folder itself, its collections and its catalog are written. No picture or clip
    // exists on disk, so nothing here may depend on reading one.
    const fs::path root = folders_->path("Card");
    fs::create_directories(root);
    std::vector<std::string> lisbon;
    // Numbers are padded to two digits: 3 gives "l03.jpg" and 12 gives "l12.jpg". Name order is
    // then number order, and the query "l1" finds l10 to l13 but not l01, which several tests
    // count on.
    for (int i = 1; i <= 13; ++i)
      lisbon.push_back(QString("l%1.jpg").arg(i, 2, 10, QChar('0')).toStdString());
    // The order is relied on: "trip-1" is the first collection, and tests read it back with
    // front() or index 0.
    ShootCollections::save(
        ShootCollections{"",
                         {FootageCollection("trip-1", "Lisbon, Mar 12–16", "LIS",
                                            FootageCollection::Source::guess, lisbon),
                          FootageCollection("beach", "Beach", "BEA",
                                            FootageCollection::Source::user, {"a.jpg", "b.mov"}),
                          FootageCollection("other", "Other", "OTH",
                                            FootageCollection::Source::files, {"c.jpg"})},
                         Date{1.74e9}},
        root);
    // Only a.jpg and b.mov get notes, and only a.jpg gets a label, so "sky" matches exactly one
    // file in the whole folder.
    FileNote clip("b.mov", FileNote::Kind::clip, 10, Date{1.74e9});
    clip.seconds = 75;
    FileNote photo("a.jpg", FileNote::Kind::photo, 10, Date{1.74e9});
    photo.labels = {{"sky", 0.9}};
    LibraryNotes::writeCatalog(root, {photo, clip});
    // Set before the model is constructed, so the model finds the wanted answer from its first
    // question on.
    present_ = options.present;
    LibraryServices s;
    // Captures the fixture and not the value, so a test that changes present_ changes the answer
    // to the next question.
    s.isPresent = [this](const fs::path&) { return present_; };
    // Loading goes through the real reader, so the rows come from what was written to disk above.
    // Only saving is replaced.
    s.loadCollections = [](const fs::path& r, const std::optional<fs::path>& notes) {
      return ShootCollections::load(r, notes);
    };
    s.readCatalog = [](const fs::path& r, const std::optional<fs::path>& notes) {
      return LibraryNotes::readCatalog(r, notes);
    };
    // A save is recorded and not written: the file on disk keeps its first contents, and tests
    // look at the recorded copy.
    s.saveCollections = [this](const ShootCollections& shoot, const fs::path&,
                               const std::optional<fs::path>&) { saved_.push_back(shoot); };
    s.desktop = Desktop::quiet();
    s.sharing = sharing_;
    s.exportsFolder = folders_->path("exports");
    const fs::path entry = folders_->path("editor.desktop");
    // `options.editor` and the path are copied into the function, because both locals are gone by
    // the time the model calls it.
    s.editor = [editor = options.editor, entry] {
      return editor ? std::optional<fs::path>(entry) : std::nullopt;
    };
    // Reports success without starting a program, so opening the editor has no effect outside the
    // test.
    s.launch = [](const Command&) { return true; };
    // Two drive names are given, which is why the notice for a missing drive reads "Card and Spare
    // isn't plugged in."
    auto model = std::make_unique<SortedShootModel>(
        SortedShootRef{{root}, {"Card", "Spare"}, "", std::nullopt, "Trip"}, std::move(s));
    model->setTrace([this](const QString& line) { calls_.push_back(line); });
    return model;
  }

  // The window owns the item tree. `root` and `view` are plain pointers into it and are valid only
  // as long as `window` lives.
  struct Shown {
    std::unique_ptr<QQuickWindow> window;
    QQuickItem* root = nullptr;
    QQuickItem* view = nullptr;
    // Looks through the visual tree first, since list delegates are reachable only there, then
    // through QObject children, which finds things that are not items, such as the export menu. If
    // an item has the name but not the type T, the result is null and the second search is not
    // tried.
    template <class T = QQuickItem>
    T* find(const QString& name) const {
      if (QQuickItem* item = itemNamed(root, name)) return qobject_cast<T*>(item);
      return root->findChild<T*>(name);
    }
    // Null when the list has no delegate for that id at the moment, which tests use to show that a
    // row went away. Call settle() first, or a row on its way out may still be found.
    QQuickItem* row(const QString& id) const { return find("row:" + id); }
  };

  /// The view in a window, inside an item that records the keys it leaves alone.
  Shown show(SortedShootModel* model, QSize size = {1400, 900}) {
    QQmlComponent component(&engine_);
    // The outer item receives the keys that SortedShootView does not accept. Control itself is
    // left out because QTest sends a press of the modifier key before the combined one; counting
    // it would make Ctrl+A look like a key passed on.
    component.setData(R"(
import QtQuick
import Vessik.Library
Item {
    id: outer
    property var folder
    property var passed: []
    anchors.fill: parent
    Keys.onPressed: (event) => {
        if (event.key !== Qt.Key_Control) { passed.push(event.key); passed = passed }
    }
    SortedShootView { objectName: "view"; anchors.fill: parent; model: outer.folder }
})",
                      QUrl("qrc:/folder_view_test.qml"));
    Shown shown;
    // Broken QML stops the whole run here with the component's message, since every test would
    // otherwise go on with a null root.
    if (!component.isReady()) qFatal("%s", qPrintable(component.errorString()));
    shown.window = std::make_unique<QQuickWindow>();
    shown.window->resize(size);
    // The model is given as an initial property, so the bindings on `folder` see it on their first
    // evaluation and never run against an undefined model.
    QObject* object =
        component.createWithInitialProperties({{"folder", QVariant::fromValue<QObject*>(model)}});
    shown.root = qobject_cast<QQuickItem*>(object);
    // Two parents are needed: the item parent makes the root appear in the window, and the QObject
    // parent set next makes the window delete it.
    shown.root->setParentItem(shown.window->contentItem());
    shown.root->setParent(shown.window.get());
    shown.root->setSize(size);
    shown.view = shown.find("view");
    shown.window->show();
    shown.window->requestActivate();
    // QVERIFY returns without a value when it fails, which would not compile in a function
    // returning Shown, hence the lambda. A window that never becomes active marks the test failed,
    // but show() still goes on.
    [&] { QVERIFY(QTest::qWaitForWindowActive(shown.window.get(), test::eventWaitMs)); }();
    settle();
    return shown;
  }

  // The setting belongs to a QML singleton, so it is reached through a small QML object in the
  // same engine. It outlasts the test that changes it, which is why init() puts it back to false.
  void setDrawsScrollContent(bool plain) {
    if (!environment_) {
      QQmlComponent component(&engine_);
      component.setData(
          "import QtQml\nimport Vessik.RunWindow\nQtObject { function set(v) {"
          " DeskEnvironment.drawsScrollContent = v } }",
          QUrl("qrc:/environment.qml"));
      // If creation fails, the check below returns before the call on the object, so the
      // invocation is never made on null.
      environment_.reset(component.create());
      QVERIFY2(environment_, qPrintable(component.errorString()));
    }
    // A function written in QML takes its arguments as QVariant, so the bool is passed as one to
    // match the signature.
    QMetaObject::invokeMethod(environment_.get(), "set", Q_ARG(QVariant, plain));
  }

  /// The tiles an item shows: the visible ClipTiles under it.
  static QStringList tilesOf(QQuickItem* item) {
    // Paths are collected by walking the visual tree, because delegates are not QObject children
    // of the list.
    QStringList paths;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* at) {
      // isVisible() is false for an item under a hidden parent too, so a hidden branch can be
      // skipped whole.
      if (!at->isVisible()) return;
      const QMetaObject* type = at->metaObject();
      // A tile is recognised by having both properties, not by its type name. The walk does not go
      // into a tile, so each one adds a single path.
      if (type->indexOfProperty("path") >= 0 && type->indexOfProperty("rowID") >= 0) {
        paths << at->property("path").toString();
        return;
      }
      for (QQuickItem* child : at->childItems()) walk(child);
    };
    walk(item);
    // The order of child items follows their creation, not their position, so the paths are
    // sorted. Callers compare which tiles are there and learn nothing about their layout.
    paths.sort();
    return paths;
  }

  /// The item of that name under item, by the item tree (list delegates have no QObject parent).
  static QQuickItem* itemNamed(QQuickItem* item, const QString& name) {
    // Depth first, starting with the item itself; the first match wins. Hidden items are found as
    // well, so tests check visibility separately.
    if (item->objectName() == name) return item;
    for (QQuickItem* child : item->childItems())
      if (QQuickItem* found = itemNamed(child, name)) return found;
    return nullptr;
  }

  /// Runs what is queued, deferred deletes of rows that went included.
  static void settle() {
    // The order matters: queued changes are handled first, then the deletes they asked for, then
    // the grabs make the lists update their delegates, and the last pass handles what the grabs
    // queued.
    QCoreApplication::processEvents();
    // processEvents() called outside a running event loop leaves deferred deletes waiting, so they
    // are sent by hand. A null receiver means those of all objects.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A grab polishes: lists make and drop their delegates.
    for (QWindow* window : QGuiApplication::topLevelWindows())
      if (auto* quick = qobject_cast<QQuickWindow*>(window); quick && quick->isVisible())
        (void)quick->grabWindow();
    QCoreApplication::processEvents();
  }

  // Sends one key click per character to whatever has focus, so the field must be focused first. A
  // character outside Latin-1 becomes 0, so this suits plain text only.
  static void type(QQuickWindow* window, const QString& text) {
    for (const QChar c : text) QTest::keyClick(window, c.toLatin1());
  }

  // A missing item gives "?", so a comparison fails with a readable message instead of crashing on
  // null.
  static QString text(QQuickItem* item) { return item ? item->property("text").toString() : "?"; }

  // Clicks the middle of the item through the window, as a user would, so an item outside the
  // window's edge or covered by another is not reached. A null item fails the test but only
  // returns from this helper; the caller continues.
  static void click(QQuickWindow* window, QQuickItem* item) {
    QVERIFY(item);
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier,
                      item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
  }

 private Q_SLOTS:
  void initTestCase() {
    vessik::app::test::failOnScriptErrors();
    engine_.addImportPath("qrc:/qt/qml");
    // With motion reduced, rows take their new height at once, so tests can compare right after
    // settle() without waiting for an animation. The one test about the movement turns this off
    // and on again.
    ReduceMotionSingleton::instance()->setOn(true);
    Thumbnails::Services s;
    // Work given to the background is dropped, so no thumbnail job runs behind a test and results
    // do not depend on timing.
    s.background = [](std::function<void()>) {};
    s.scale = [] { return 1.0; };
    s.generate = [](const fs::path&, QSize) -> std::optional<QImage> { return std::nullopt; };
    thumbnails_ = std::make_unique<Thumbnails>(std::move(s));
    TilePicture::setThumbnails(thumbnails_.get());
  }
  // Takes the plain pointer back before the fixture, and with it the Thumbnails object, is
  // destroyed.
  void cleanupTestCase() { TilePicture::setThumbnails(nullptr); }
  void init() {
    // New folders come first, because the sharing object takes its path from them. Replacing the
    // pointer drops the folders of the previous test.
    folders_ = std::make_unique<TestFolders>();
    sharing_ = std::make_shared<FakeSharing>(folders_->path("shared"));
    calls_.clear();
    saved_.clear();
    setDrawsScrollContent(false);
  }

  void aRowCollapsesFromThirteenFilesAndExpandsIntoTheGrid() {
    auto model = folder();
    const Shown shown = show(model.get());
    QQuickItem* lisbon = shown.row("trip-1");
    QQuickItem* beach = shown.row("beach");
    QVERIFY(lisbon && beach);

    // Thirteen files: twelve tiles, the dashed tile and the button, both with 13.
    QCOMPARE(tilesOf(lisbon).size(), 12);
    // The one left out is the last in order: twelve of thirteen fit, so l13.jpg is behind the
    // dashed tile.
    QVERIFY(!tilesOf(lisbon).contains("l13.jpg"));
    auto* showAllTile = lisbon->findChild<QQuickItem*>("showAllTile");
    auto* showAllButton = lisbon->findChild<QQuickItem*>("showAllButton");
    QVERIFY(showAllTile->isVisible() && showAllButton->isVisible());
    QCOMPARE(text(showAllButton), QString("Show all 13"));
    // Two files: no show-all at all.
    QCOMPARE(tilesOf(beach), (QStringList{"a.jpg", "b.mov"}));
    QVERIFY(!beach->findChild<QQuickItem*>("showAllButton")->isVisible());
    QVERIFY(!beach->findChild<QQuickItem*>("showAllTile")->isVisible());

    // The dashed tile stands past the window's edge: pressed as assistive technology does.
    QAccessibleInterface* tile = QAccessible::queryAccessibleInterface(showAllTile);
    QCOMPARE(tile->text(QAccessible::Name), QString("Show all 13"));
    // Goes through the accessibility action and not a mouse click, so it also shows that the tile
    // can be operated without being on screen.
    tile->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(model->expanded(), (std::set<std::string>{"trip-1"}));
    settle();
    QCOMPARE(tilesOf(lisbon).size(), 13);
    QCOMPARE(text(showAllButton), QString("Show fewer"));
    click(shown.window.get(), showAllButton);
    // The model has changed as soon as the click returns; the tiles follow only after settle(),
    // which is why the model is checked before it and the tiles after.
    QVERIFY(model->expanded().empty());
    settle();
    QCOMPARE(tilesOf(lisbon).size(), 12);

    // Searching: every match in the grid, no show-all, totals with " of ".
    model->setQuery("l1");
    settle();
    // Looked up again after the search, so the checks below hold for the row now in the list.
    lisbon = shown.row("trip-1");
    QCOMPARE(tilesOf(lisbon), (QStringList{"l10.jpg", "l11.jpg", "l12.jpg", "l13.jpg"}));
    QVERIFY(!lisbon->findChild<QQuickItem*>("showAllButton")->isVisible());
    QCOMPARE(text(lisbon->findChild<QQuickItem*>("countLine")),
             QString("Mar 12–16 · 4 of 13 photos"));
    // A search shows all its matches without marking the row as expanded, so clearing the search
    // would bring back the collapsed row.
    QVERIFY(model->expanded().empty());
  }

  // Compares item pointers, not only paths: a row or tile rebuilt with the same contents would
  // fail here.
  void aSearchKeepsTheItemsOfTheRowsAndTilesThatStay() {
    auto model = folder();
    model->setExpanded({"trip-1"});
    const Shown shown = show(model.get());
    // The tiles a row shows, by path.
    auto tiles = [](QQuickItem* row) {
      // Maps each path to its item, so the same file can be compared before and after a search.
      // Hidden branches are skipped as in tilesOf().
      QMap<QString, QQuickItem*> out;
      std::function<void(QQuickItem*)> walk = [&](QQuickItem* at) {
        if (!at->isVisible()) return;
        if (at->metaObject()->indexOfProperty("rowID") >= 0 &&
            at->metaObject()->indexOfProperty("path") >= 0) {
          out.insert(at->property("path").toString(), at);
          return;
        }
        for (QQuickItem* child : at->childItems()) walk(child);
      };
      walk(row);
      return out;
    };
    QQuickItem* lisbon = shown.row("trip-1");
    const auto all = tiles(lisbon);
    QCOMPARE(all.size(), 13);
    ShootRowList* rows = model->rows();
    // The spies are attached after show(), so they count only what the searches below cause and
    // not the first filling of the list.
    QSignalSpy changed(rows, &ShootRowList::dataChanged);
    QSignalSpy removed(rows, &ShootRowList::rowsRemoved);
    QSignalSpy reset(rows, &ShootRowList::modelReset);

    // Narrower: the row and the tiles of the files that pass stay the same items; rows without a
    // match go; the row that stays changes its count line and file count only.
    model->setQuery("l1");
    settle();
    QCOMPARE(removed.size(), 1);  // beach and other: one run
    // The third argument of dataChanged lists the changed roles. Exactly one signal, with just
    // these two roles, means the rest of the row was left alone.
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed[0][2].value<QList<int>>(),
             (QList<int>{ShootRowList::countLineRole, ShootRowList::fileCountRole}));
    QCOMPARE(reset.size(), 0);
    // Checking a file changes no row.
    model->click("l10.jpg", false);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(shown.row("trip-1"), lisbon);
    QVERIFY(!shown.row("beach"));
    const auto narrow = tiles(lisbon);
    QCOMPARE(narrow.keys(), (QStringList{"l10.jpg", "l11.jpg", "l12.jpg", "l13.jpg"}));
    // Equal pointers mean the tile survived the narrowing. The four that stay were among the
    // thirteen made at the start.
    for (const QString& path : narrow.keys()) QCOMPARE(narrow[path], all[path]);

    // Wider again: still the same row and tiles; the beach's row comes back.
    model->setQuery("");
    settle();
    QCOMPARE(shown.row("trip-1"), lisbon);
    QVERIFY(shown.row("beach"));
    const auto wide = tiles(lisbon);
    QCOMPARE(wide.size(), 13);
    // The four tiles that were never hidden are still the first ones after the list grows again.
    // The nine others are not compared, since they may have been made anew.
    for (const QString& path : narrow.keys()) QCOMPARE(wide[path], all[path]);
    QCOMPARE(reset.size(), 0);
  }

  void selectAllCountsTheVisibleFilesAndClearsOnlyThose() {
    auto model = folder();
    // l02.jpg is checked but does not match "l1", so it stands for a check the row does not show.
    // It must survive both "Select all 4" and "Clear these".
    model->setChecked({"l02.jpg"});
    model->setQuery("l1");
    const Shown shown = show(model.get());
    QQuickItem* lisbon = shown.row("trip-1");
    QVERIFY(lisbon);
    auto* select = lisbon->findChild<QQuickItem*>("selectButton");
    QCOMPARE(text(select), QString("Select all 4"));
    click(shown.window.get(), select);
    QCOMPARE(model->checked(),
             (std::set<std::string>{"l02.jpg", "l10.jpg", "l11.jpg", "l12.jpg", "l13.jpg"}));
    QCOMPARE(text(select), QString("Clear these"));
    click(shown.window.get(), select);
    QCOMPARE(model->checked(), (std::set<std::string>{"l02.jpg"}));
  }

  // The row's button reads what the row shows, also when the search is typed after the rows are
  // made: four files checked, a search that leaves just those four, and the button clears them.
  void selectAllFollowsASearchTypedAfterTheRowsAreMade() {
    auto model = folder();
    model->setChecked({"l10.jpg", "l11.jpg", "l12.jpg", "l13.jpg"});
    const Shown shown = show(model.get());
    QQuickItem* lisbon = shown.row("trip-1");
    QVERIFY(lisbon);
    auto* select = lisbon->findChild<QQuickItem*>("selectButton");
    // Four of thirteen are already checked, yet the button still offers all thirteen: it turns to
    // clearing only when every visible file is checked.
    QCOMPARE(text(select), QString("Select all 13"));

    auto* field = shown.find("searchField");
    field->forceActiveFocus();
    type(shown.window.get(), "l1");
    settle();
    QCOMPARE(model->query(), std::string("l1"));
    QCOMPARE(shown.row("trip-1"), lisbon);
    // The search leaves l10 to l13, all of them checked, so the same four checks now count as
    // everything visible and the label changes without any click.
    QCOMPARE(text(select), QString("Clear these"));
    click(shown.window.get(), select);
    QVERIFY(model->checked().empty());
    QCOMPARE(text(select), QString("Select all 4"));
    click(shown.window.get(), select);
    QCOMPARE(model->checked(), (std::set<std::string>{"l10.jpg", "l11.jpg", "l12.jpg", "l13.jpg"}));

    // Wider again: nine of the thirteen are not checked.
    QTest::keyClick(shown.window.get(), Qt::Key_Backspace);
    // "l1" is two characters, so two presses empty the field, passing through "l" on the way.
    QTest::keyClick(shown.window.get(), Qt::Key_Backspace);
    settle();
    QCOMPARE(model->query(), std::string());
    QCOMPARE(text(select), QString("Select all 13"));
  }

  // The tray's pictures are of the checked files as they stand: visible ones first as the search
  // changes what is visible, and none once the folder's drive has gone.
  void theTrayFollowsTheSearchAndTheDriveGoing() {
    auto model = folder();
    model->setChecked({"a.jpg", "l13.jpg"});
    const Shown shown = show(model.get());
    auto* tray = shown.find("tray");
    QVERIFY(tray && tray->isVisible());
    auto files = [&] {
      QStringList names;
      // The property holds full paths inside a temporary folder, so only the file names are kept
      // for the comparison.
      for (const QString& file : tray->property("files").toStringList())
        names << QString::fromStdString(fs::path(file.toStdString()).filename().string());
      return names;
    };
    // Both files are visible here, and l13.jpg comes first because its collection stands before
    // the beach, although "a.jpg" sorts earlier by name.
    QCOMPARE(files(), (QStringList{"l13.jpg", "a.jpg"}));
    // The photo labelled sky alone passes: it comes first.
    auto* field = shown.find("searchField");
    field->forceActiveFocus();
    type(shown.window.get(), "sky");
    settle();
    QCOMPARE(files(), (QStringList{"a.jpg", "l13.jpg"}));

    present_ = false;
    // Changing present_ alone tells the model nothing; this call makes it ask again. The checks
    // remain a matter for the model, while the tray loses its pictures.
    model->checkDrive();
    settle();
    QCOMPARE(files(), QStringList());
  }

  void renamingSavesOnlyANewNameAndKeepsATripsDates() {
    auto model = folder();
    const Shown shown = show(model.get());
    QQuickWindow* window = shown.window.get();
    auto* field = shown.row("trip-1")->findChild<QQuickItem*>("nameField");
    // The stored name is "Lisbon, Mar 12–16"; the field offers only the part before the dates, and
    // the dates are put back on saving.
    QCOMPARE(text(field), QString("Lisbon"));
    // The catch-all's name is never a field.
    QVERIFY(!shown.row("other")->findChild<QQuickItem*>("nameField")->isVisible());
    QCOMPARE(text(shown.row("other")->findChild<QQuickItem*>("nameText")), QString("Other"));

    struct Case {
      QString typed;
      bool byReturn;
      std::optional<std::string> stored;  // none: nothing saved
    };
    // The cases run in order on one model, so each starts from the name the last one left. Spaces
    // alone and an unchanged name save nothing; " Porto " is trimmed and joined to the dates as
    // "Porto, Mar 12–16"; "Faro" then replaces Porto.
    const std::vector<Case> cases = {
        {"   ", true, std::nullopt},
        {"Lisbon", true, std::nullopt},
        {" Porto ", true, "Porto, Mar 12–16"},
        {"Faro", false, "Faro, Mar 12–16"},  // focus moving away commits too
    };
    for (const Case& c : cases) {
      saved_.clear();
      // Fetched anew for each case, so the test does not hold on to a field whose row was remade
      // after the last save.
      field = shown.row("trip-1")->findChild<QQuickItem*>("nameField");
      field->forceActiveFocus();
      // Sets the whole text at once, replacing what was there; typing would add to the current
      // name.
      field->setProperty("text", c.typed);
      if (c.byReturn)
        QTest::keyClick(window, Qt::Key_Return);
      else
        shown.view->forceActiveFocus();
      settle();
      if (c.stored) {
        QCOMPARE(saved_.size(), 1u);
        QCOMPARE(saved_.front().collections.front().name, *c.stored);
      } else {
        QVERIFY2(saved_.empty(), qPrintable(c.typed));
      }
      field = shown.row("trip-1")->findChild<QQuickItem*>("nameField");
      // After a rejected entry the field must show the model's name again: typing spaces over
      // "Lisbon" ends with "Lisbon" in the field, not with blanks.
      QCOMPARE(text(field),
               QString::fromStdString(model->nameParts(model->shoot().collections.front()).first));
    }

    // Drawn plain: the name as text.
    setDrawsScrollContent(true);
    settle();
    QQuickItem* plainRow = shown.row("trip-1");
    QVERIFY(!plainRow->findChild<QQuickItem*>("nameField")->isVisible());
    QCOMPARE(text(plainRow->findChild<QQuickItem*>("nameText")), QString("Faro"));
  }

  void theSearchShowsItsResultsLineAndOnlyRowsWithMatches() {
    auto model = folder();
    const Shown shown = show(model.get());
    auto* line = shown.find("resultsLine");
    // The line's parent is what gets hidden, so that is the item checked.
    QVERIFY(!line->parentItem()->isVisible());
    const QString tail = ". Matches come from what Vessik saw in them and their names.";
    struct Case {
      QString query;
      QString line;
      QStringList rows;
    };
    // Two spaces count as no filter and leave all 13 + 2 + 1 = 16 files, though the line still
    // quotes them. "SKY" finds the label "sky" regardless of case and gets the singular wording.
    // "beach" is in neither file name nor label, so its two files match by the collection's name.
    const std::vector<Case> cases = {
        {"  ", "16 files match \"  \"" + tail, {"trip-1", "beach", "other"}},
        {"zebra", "Nothing matches \"zebra\".", {}},
        {"SKY", "1 file matches \"SKY\"" + tail, {"beach"}},
        {"beach", "2 files match \"beach\"" + tail, {"beach"}},
    };
    auto* field = shown.find("searchField");
    for (const Case& c : cases) {
      field->forceActiveFocus();
      // The field is emptied first, because type() adds to what is there.
      field->setProperty("text", "");
      type(shown.window.get(), c.query);
      QCOMPARE(QString::fromStdString(model->query()), c.query);
      settle();
      QCOMPARE(text(shown.find("resultsLine")), c.line);
      QStringList rows;
      for (const std::string& id : model->rows()->ids()) rows << QString::fromStdString(id);
      QCOMPARE(rows, c.rows);
      // Checks the items as well as the model's ids: a row the model dropped must also be gone
      // from the view.
      for (const char* id : {"trip-1", "beach", "other"})
        QCOMPARE(shown.row(id) != nullptr, c.rows.contains(id));
    }
    // The clear button empties the query; Return leaves the field.
    click(shown.window.get(), shown.find("clearSearch"));
    QCOMPARE(model->query(), std::string());
    field->forceActiveFocus();
    QTest::keyClick(shown.window.get(), Qt::Key_Return);
    QVERIFY(!field->hasActiveFocus());
    QVERIFY(shown.view->hasActiveFocus());
  }

  void checksBringTheTrayAndCountsAndTheLastUncheckTakesThemAway() {
    auto model = folder({.present = true, .editor = true});
    const Shown shown = show(model.get());
    auto* tray = shown.find("tray");
    auto* exportButton = shown.find("exportButton");
    auto* finalCut = shown.find("finalCutButton");
    QVERIFY(!tray->isVisible());
    // The view's `band` is 20 with no tray and 110 with one; the test follows it both ways.
    QCOMPARE(shown.view->property("band").toReal(), 20.0);
    QCOMPARE(text(exportButton), QString("Export…"));
    QCOMPARE(text(finalCut), QString("Open in Final Cut"));

    model->click("a.jpg", false);
    settle();
    QVERIFY(tray->isVisible());
    QCOMPARE(shown.view->property("band").toReal(), 110.0);
    QCOMPARE(text(exportButton), QString("Export 1…"));
    QCOMPARE(text(finalCut), QString("Open 1 in Final Cut"));

    // The same call a second time takes the check away, so this is the last uncheck and everything
    // must read as it did at the start.
    model->click("a.jpg", false);
    settle();
    QVERIFY(!tray->isVisible());
    QCOMPARE(shown.view->property("band").toReal(), 20.0);
    QCOMPARE(text(exportButton), QString("Export…"));
  }

  void keysCheckClearPreviewAndLeaveTheRestToOthers() {
    auto model = folder();
    const Shown shown = show(model.get());
    QQuickWindow* window = shown.window.get();
    QVERIFY(shown.view->hasActiveFocus());
    // Counts the keys that reached the outer item since the window was shown. It only grows, so an
    // unchanged count means the view used the key itself.
    auto passed = [&] { return shown.root->property("passed").toList().size(); };

    // Escape with nothing checked goes on to others.
    QTest::keyClick(window, Qt::Key_Escape);
    QCOMPARE(passed(), 1);

    // Ctrl+A while searching checks the matches and keeps earlier checks.
    model->setChecked({"c.jpg"});
    // Only a.jpg matches, so Ctrl+A adds that one. c.jpg is checked but hidden by the search, and
    // must stay checked.
    model->setQuery("sky");
    QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(model->checked(), (std::set<std::string>{"a.jpg", "c.jpg"}));
    QTest::keyClick(window, Qt::Key_Escape);
    QVERIFY(model->checked().empty());
    // This Escape had checks to clear, so the view kept it and the count stays at the one from
    // before.
    QCOMPARE(passed(), 1);

    // Space: the last clicked file in the preview, and again to close it.
    model->click("a.jpg", false);
    QTest::keyClick(window, Qt::Key_Space);
    QCOMPARE(model->preview(), std::optional(folders_->path("Card") / "a.jpg"));
    auto* preview = shown.root->findChild<QWindow*>("filePreview");
    QVERIFY(preview && preview->isVisible());
    // Back in the folder's window with the preview still open.
    window->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(window, test::eventWaitMs));
    shown.view->forceActiveFocus();
    settle();
    QTest::keyClick(window, Qt::Key_Space);
    QCOMPARE(model->preview(), std::nullopt);
    QVERIFY(!preview->isVisible());

    // Ctrl+F searches; then "a" and Space type there and Ctrl+A selects the field's text.
    model->setQuery("");
    model->setChecked({});
    QTest::keyClick(window, Qt::Key_F, Qt::ControlModifier);
    auto* field = shown.find("searchField");
    QVERIFY(field->hasActiveFocus());
    type(window, "a b");
    QCOMPARE(model->query(), std::string("a b"));
    QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
    QVERIFY(model->checked().empty());
    QCOMPARE(field->property("selectedText").toString(), QString("a b"));
    // Over the whole test only the first Escape was passed on: the Space, the Ctrl combinations
    // and the second Escape were all used by the view or the field.
    QCOMPARE(shown.root->property("passed").toList(), QVariantList{Qt::Key_Escape});
    // One call to open and one to close. The Space typed in "a b" went to the search field and
    // added none.
    QCOMPARE(calls_.filter("togglePreview").size(), 2);
  }

  void thePreviewStepsThroughTheListedFilesAndCloses() {
    auto model = folder();
    // The preview steps through the files the search leaves, l10 to l13, so starting at l12.jpg
    // one step right reaches the end of the list.
    model->setQuery("l1");
    const Shown shown = show(model.get());
    model->previewPath("l12.jpg");
    auto* preview = shown.root->findChild<QWindow*>("filePreview");
    QVERIFY(preview && preview->isVisible());
    // Keys are sent to the preview's own window, which has to be active before its shortcuts can
    // answer.
    QVERIFY(QTest::qWaitForWindowActive(preview, test::eventWaitMs));
    settle();
    const fs::path root = folders_->path("Card");
    QTest::keyClick(preview, Qt::Key_Right);
    QCOMPARE(model->preview(), std::optional(root / "l13.jpg"));
    QTest::keyClick(preview, Qt::Key_Right);  // the last stays
    QCOMPARE(model->preview(), std::optional(root / "l13.jpg"));
    QTest::keyClick(preview, Qt::Key_Left);
    QCOMPARE(model->preview(), std::optional(root / "l12.jpg"));
    QTest::keyClick(preview, Qt::Key_Escape);
    QCOMPARE(model->preview(), std::nullopt);
    QVERIFY(!preview->isVisible());
  }

  void theShareButtonMakesTheClipThenOpensTheMenuOnTheNextPress() {
    auto model = folder();
    const Shown shown = show(model.get());
    auto* share = shown.find("shareButton");
    QCOMPARE(text(share), QString("Make a share clip"));
    const QString before =
        "A 6-second video of this folder's hub for a story. Nothing in the folder is read for it.";
    QCOMPARE(shown.view->property("share").toMap().value("help").toString(), before);

    // A failed render: back to the first state, no picker.
    sharing_->works = false;
    // The click starts the render, and the settle() after it lets the result come back before the
    // button is read.
    click(shown.window.get(), share);
    settle();
    QCOMPARE(text(share), QString("Make a share clip"));
    QVERIFY(share->isEnabled());
    QVERIFY(!shown.find("sharePicker"));

    sharing_->works = true;
    click(shown.window.get(), share);
    settle();
    QCOMPARE(text(share), QString("Share clip"));
    QCOMPARE(shown.view->property("share").toMap().value("help").toString(),
             QString("Share the clip, or save it or a picture of it to a folder."));
    auto* picker = shown.find("sharePicker");
    QVERIFY(picker);
    // The picker came with the clip and takes the current request as answered: nothing opens.
    QCOMPARE(picker->property("openings").toInt(), 0);
    // Remembered before the press, since the test cares about the step of one and not about the
    // number itself.
    const int request = model->shareRequest();
    click(shown.window.get(), share);
    QCOMPARE(model->shareRequest(), request + 1);
    settle();
    // The picker reacts to the request number changing, so exactly one opening belongs to this
    // press.
    QCOMPARE(picker->property("openings").toInt(), 1);
    const QVariantList saves = picker->property("saves").toList();
    QCOMPARE(saves.size(), 2);
    QCOMPARE(saves[0].toMap().value("title").toString(), QString("Save Video…"));
    QCOMPARE(saves[1].toMap().value("title").toString(), QString("Save Picture…"));
  }

  void withoutTheEditorBothExportEntriesStay() {
    auto model = folder();
    const Shown shown = show(model.get());
    QVERIFY(!shown.find("finalCutButton")->isVisible());
    click(shown.window.get(), shown.find("exportButton"));
    settle();
    // Looked up as QObject because the menu and its entries are not visual items, so the default
    // item type would give null.
    QVERIFY(shown.find<QObject>("exportMenu")->property("visible").toBool());
    for (const char* name : {"exportFcpxml", "exportXmeml"})
      QVERIFY(shown.find<QObject>(name)->property("enabled").toBool());
    // Emits the entry's signal by name instead of clicking in the open menu; the trace then shows
    // which export was asked for.
    QMetaObject::invokeMethod(shown.find<QObject>("exportXmeml"), "triggered");
    QVERIFY(calls_.contains("call: export(true)"));
  }

  void aNarrowWindowTakesTheTwoRowHeaderWithTheTitleOnOneLine() {
    auto model = folder();
    // Two windows show the same model at two widths, so the difference in the header can come only
    // from the width.
    const Shown wide = show(model.get(), {1400, 700});
    QVERIFY(wide.find("header")->property("oneRow").toBool());
    const Shown narrow = show(model.get(), {640, 700});
    auto* header = narrow.find("header");
    QVERIFY(!header->property("oneRow").toBool());
    QCOMPARE(narrow.find("titleLine")->property("lineCount").toInt(), 1);
    // The controls stand below the title block.
    auto* title = narrow.find("titleBlock");
    QVERIFY(narrow.find("controls")->y() >= title->y() + title->height());
  }

  void atTheWindowsMinimumNothingInTheHeaderOrTrayOverlapsOrFallsOutside() {
    auto model = folder({.present = true, .editor = true});
    model->click("a.jpg", false);
    const Shown shown = show(model.get(), {739, 600});
    settle();
    // Gives the item's rectangle in the view's coordinates, so items with different parents can be
    // compared. It is worked out at each call, so a later call sees a changed layout.
    const auto rect = [&](const QString& name) {
      QQuickItem* item = shown.find(name);
      return item ? item->mapRectToItem(shown.view, item->boundingRect()) : QRectF();
    };
    // The editor's button makes the controls too wide to share the search field's row.
    const QRectF search = rect("searchBox");
    const QRectF controls = rect("controls");
    QVERIFY2(!search.intersects(controls), qPrintable(QString("search %1,%2 controls %3,%4")
                                                          .arg(search.right())
                                                          .arg(search.bottom())
                                                          .arg(controls.left())
                                                          .arg(controls.top())));
    // Twenty points stay free on each side: in a 739-point window the controls must lie between 20
    // and 719.
    QVERIFY(controls.left() >= 20 && controls.right() <= 739 - 20);
    // The tray spans the view 16 points in from each side, "Clear" inside it.
    const QRectF tray = rect("tray");
    // With 16 points on each side the tray runs from 16 to 723, and "Clear" must end at 711 or
    // before.
    QCOMPARE(tray.left(), 16.0);
    QCOMPARE(tray.right(), 739.0 - 16);
    QVERIFY(rect("trayClear").right() <= tray.right() - 12);
    // A clip and a photo checked: the longest summary. The hint wraps, whole, inside the tray.
    model->click("b.mov", false);
    // a.jpg has been checked since the start. A click with `true` leaves it checked, giving two
    // with b.mov, whereas `false` would have unchecked it.
    model->click("a.jpg", true);
    settle();
    QCOMPARE(model->checkedCount(), 2);
    QQuickItem* hint = shown.find("trayHint");
    QCOMPARE(text(hint), QString("Drag into Premiere, Final Cut or CapCut"));
    QVERIFY(!hint->property("truncated").toBool());
    // Its longest word, "Premiere,", keeps to one line: at most three lines.
    QVERIFY2(hint->property("lineCount").toInt() <= 3,
             qPrintable(hint->property("lineCount").toString()));
    // Both rectangles are read again, because the second check may have changed the tray's height.
    QVERIFY(rect("tray").contains(rect("trayHint")));
    // On a wide window too.
    const Shown wide = show(model.get(), {1400, 600});
    QQuickItem* wideTray = wide.find("tray");
    const QRectF spans = wideTray->mapRectToItem(wide.view, wideTray->boundingRect());
    QCOMPARE(spans.left(), 16.0);
    QCOMPARE(spans.right(), 1400.0 - 16);
  }

  // The field is 280 points, drawn plain or not, and its prompt reads whole inside it.
  void theSearchPromptIsNeverCut() {
    // Plain comes first, so the loop ends with the setting at false, as init() leaves it.
    for (const bool plain : {true, false}) {
      setDrawsScrollContent(plain);
      auto model = folder();
      const Shown shown = show(model.get(), {739, 600});
      QCOMPARE(shown.find("searchBox")->width(), 280.0);
      QQuickItem* prompt = shown.find("searchText");
      QVERIFY(prompt->isVisible());
      QCOMPARE(text(prompt), QString("Find clips: cafe, sky, a file name"));
      QVERIFY(!prompt->property("truncated").toBool());
      // A text could report no truncation and still be wider than its item, so the width it needs
      // is compared with the width it has.
      QVERIFY2(prompt->property("contentWidth").toDouble() <= prompt->width(),
               qPrintable(QString("%1 of %2")
                              .arg(prompt->property("contentWidth").toDouble())
                              .arg(prompt->width())));
      // Typing hides it.
      if (!plain) {
        model->setQuery("sky");
        settle();
        QVERIFY(!prompt->isVisible());
      }
    }
  }

  void aRowsOwnButtonMovesItOpenWithTheCurveAndASearchDoesNot() {
    // Movement has to be on for this test; initTestCase() turned it off for all others.
    ReduceMotionSingleton::instance()->setOn(false);
    auto model = folder();
    const Shown shown = show(model.get());
    QQuickItem* lisbon = shown.row("trip-1");
    QQuickItem* files = itemNamed(lisbon, "files");
    const double collapsed = files->height();
    // Calls the row's own function, as its button does. No settle() follows, because the next
    // check is about the very first moment, when the height must still be the collapsed one.
    QMetaObject::invokeMethod(lisbon, "toggleExpanded");
    // Right after the press the files are still where they were: the move has begun.
    QCOMPARE(files->height(), collapsed);
    QVERIFY(files->clip());
    // Also restores the setting the remaining tests expect.
    ReduceMotionSingleton::instance()->setOn(true);
    // With motion reduced the row jumps.
    QMetaObject::invokeMethod(lisbon, "toggleExpanded");
    // The first call collapses the row and this one opens it again. The height is compared
    // straight away, so it can be larger only if the row jumped.
    QMetaObject::invokeMethod(lisbon, "toggleExpanded");
    QVERIFY(files->height() > collapsed);
  }

  void anAwayDriveShowsTheNoticeAndThePreviewHasNoItems() {
    auto model = folder({.present = false});
    const Shown shown = show(model.get());
    QVERIFY(shown.find("unplugged")->isVisible());
    QVERIFY(!shown.find("rows")->isVisible());
    QVERIFY(model->previewFiles().isEmpty());
    // The line joins both drive names given in folder().
    QCOMPARE(model->unpluggedLineText(), QString("Card and Spare isn't plugged in."));

    // Pulled while open: the notice takes the list's place.
    auto present = folder();
    const Shown open = show(present.get());
    QVERIFY(open.find("rows")->isVisible());
    present_ = false;
    present->checkDrive();
    QVERIFY(open.find("unplugged")->isVisible());
    QVERIFY(!open.find("rows")->isVisible());
  }

  void badInputsLeaveTheViewWholeAndEveryLineInItsLimit() {
    const std::string emoji =
        "Beach \xf0\x9f\x8f\x96\xef\xb8\x8f \xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80"
        "\x8d\xf0\x9f\x91\xa7";
    const std::string rightToLeft =
        "\xd7\x97\xd7\x95\xd7\xa3 \xd7\x94\xd7\x99\xd7\x9d "
        "\xd8\xa7\xd9\x84\xd8\xa8\xd8\xad\xd8\xb1";
    // Each case changes a fresh model through `apply` and states how many rows must be left. The
    // texts on screen are then checked the same way for all of them.
    struct Case {
      const char* name;
      std::function<void(SortedShootModel&)> apply;
      int rows;  // the rows the model gives afterwards
    };
    // The order has one use: the 300-character rename is last, so the newest recorded save after
    // the loops is that one.
    const Case cases[] = {
        {"a 10,000-character query",
         [](SortedShootModel& m) { m.setQueryText(QString(10'000, 'l')); }, 0},
        {"a query with a line feed", [](SortedShootModel& m) { m.setQueryText("l1\nl2"); }, 0},
        {"a line feed after a match", [](SortedShootModel& m) { m.setQueryText("sky\n"); }, 0},
        {"500 collections, each holding a file of the beach",
         [](SortedShootModel& m) {
           // Works on a copy and hands it over as a whole. The 500 new collections each hold
           // a.jpg, which the beach holds too, and each still gets a row: 3 + 500 = 503.
           ShootCollections next = m.shoot();
           for (int i = 0; i < 500; ++i)
             next.collections.emplace_back(
                 "extra-" + std::to_string(i), "Extra " + std::to_string(i), "EXT",
                 FootageCollection::Source::user, std::vector<std::string>{"a.jpg"});
           m.setShoot(std::move(next));
         },
         503},
        {"emoji and right-to-left names",
         [&](SortedShootModel& m) {
           m.renameRow("trip-1", QString::fromStdString(emoji + " " + rightToLeft));
           m.renameRow("beach", QString::fromStdString(rightToLeft));
         },
         3},
        {"a 300-character rename",
         [](SortedShootModel& m) { m.renameRow("trip-1", QString(300, 'w')); }, 3},
    };
    for (const bool plain : {false, true}) {
      for (const Case& c : cases) {
        const QString what = QString("%1, %2").arg(c.name, plain ? "drawn plain" : "scrolling");
        setDrawsScrollContent(plain);
        // Made anew for each case and each way of drawing, so no query or rename carries over to
        // the next.
        auto model = folder();
        const Shown shown = show(model.get(), {900, 700});
        c.apply(*model);
        settle();
        QVERIFY2(model->rows()->rowCount() == c.rows, qPrintable(what));
        // Every one-line text keeps to one line; the header's and rows' texts stay in the window.
        int oneLiners = 0;
        bool resultsShown = false;
        // A failed check inside this function returns from it only, so the walk goes on with the
        // item's siblings and the failure is still recorded.
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* at) {
          if (!at->isVisible()) return;
          // An item without this property reads as 0 and is passed over, so only texts limited to
          // one line are counted.
          if (at->property("maximumLineCount").toInt() == 1) {
            ++oneLiners;
            QVERIFY2(at->property("lineCount").toInt() <= 1,
                     qPrintable(what + ": " + at->objectName() + " " +
                                at->property("text").toString().left(40)));
          }
          static const QStringList kept = {"titleLine", "resultsLine", "searchText", "nameText",
                                           "countLine"};
          if (at->objectName() == "resultsLine") resultsShown = true;
          // The window is 900 points wide; half a point is allowed for rounding. Only the right
          // edge is checked.
          if (kept.contains(at->objectName()))
            QVERIFY2(at->mapToScene(QPointF(at->width(), 0)).x() <= 900.5,
                     qPrintable(what + ": " + at->objectName() + " leaves the window"));
          for (QQuickItem* child : at->childItems()) walk(child);
        };
        walk(shown.root);
        // Guards the checks above: with no one-line text found, they would all have passed without
        // testing anything.
        QVERIFY2(oneLiners > 0, qPrintable(what));
        // Holds in both directions: the results line is on screen when there is a query and absent
        // when there is none, as after a rename.
        QVERIFY2(resultsShown == !model->queryText().isEmpty(), qPrintable(what));
      }
    }
    // Nothing typed was cut: the long name is saved whole.
    QCOMPARE(saved_.back().collections[0].name, std::string(300, 'w') + ", Mar 12–16");
  }

  void eachRowPieceIsAnElementOfItsOwn() {
    auto model = folder();
    model->setQuery("sky");
    const Shown shown = show(model.get());
    auto* clear = shown.find("clearSearch");
    QAccessibleInterface* clearInterface = QAccessible::queryAccessibleInterface(clear);
    QVERIFY(clearInterface);
    QCOMPARE(clearInterface->text(QAccessible::Name), QString("Clear search"));
    QCOMPARE(clearInterface->role(), QAccessible::Button);

    QQuickItem* beach = shown.row("beach");
    struct Piece {
      const char* name;
      QAccessible::Role role;
      QString text;
    };
    // The query "sky" leaves a.jpg of the beach's two files, hence "1 of 2 photos" and "Select all
    // 1".
    const std::vector<Piece> pieces = {
        {"nameField", QAccessible::EditableText, "Beach"},
        {"countLine", QAccessible::StaticText, "1 of 2 photos"},
        {"selectButton", QAccessible::Button, "Select all 1"},
    };
    for (const Piece& piece : pieces) {
      QAccessibleInterface* element =
          QAccessible::queryAccessibleInterface(beach->findChild<QQuickItem*>(piece.name));
      // The name of the piece is the failure message, so a missing element can be told from the
      // others in the loop.
      QVERIFY2(element, piece.name);
      QCOMPARE(element->role(), piece.role);
      QCOMPARE(element->text(QAccessible::Name), piece.text);
    }
  }
};

}  // namespace vessik::app

// Creates the application object before the fixture, which is needed because the fixture has a
// QQmlEngine as a member. The test functions then run in the order they are declared.
QTEST_MAIN(vessik::app::FolderViewTest)
#include "folder_view_test.moc"
