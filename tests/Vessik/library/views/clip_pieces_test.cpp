// The mouse layer, the tile and the tray over a real sorted folder: clicks, double-clicks and
// drags through the layer, what a drag carries, its accessible actions, the tile's badges
// and box, a folder whose drive is away, the tray's fan, drag and Escape.

#include <QtQml/qqmlextensionplugin.h>

#include <QAccessible>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <deque>

#include "Vessik/library/drag_starter.hpp"
#include "Vessik/library/qml/clip_mouse.hpp"
#include "Vessik/library/qml/own_drop_filter.hpp"
#include "Vessik/library/qml/tile_picture.hpp"
#include "Vessik/library/sorted_shoot_model.hpp"
#include "Vessik/library/thumbnails.hpp"
#include "app_test.hpp"
#include "engine/collections/shoot_collections.hpp"
#include "engine/notes/catalog.hpp"
#include "tests/Vessik/script_error_failures.hpp"
#include "view_plugins.hpp"

namespace vessik::app {

using namespace test;
namespace fs = std::filesystem;

namespace {

// Takes the place of a real drag: start() only notes its arguments and returns at once, so a test
// can send the release and then read what was carried. Entry i of sources belongs to entry i of
// payloads; the source pointers are not owned, and init() empties both vectors before each test.
class RecordingStarter : public DragStarter {
 public:
  void start(QObject* source, const DragPayload& payload) override {
    sources.push_back(source);
    payloads.push_back(payload);
  }
  std::vector<QObject*> sources;
  std::vector<DragPayload> payloads;
};

// A desktop on which nothing happens: notices and opened files go nowhere, eject returns no value,
// and the app counts as active at all times.
class QuietDesktop : public Desktop {
 public:
  void notify(const std::string&, const std::string&) override {}
  void reveal(const std::vector<fs::path>& items) override { revealed.push_back(items); }
  void open(const fs::path&) override {}
  std::optional<std::string> eject(const fs::path&) override { return std::nullopt; }
  bool appActive() const override { return true; }
  std::vector<std::vector<fs::path>> revealed;
};

// Fixes the arguments no test here varies. The paths are relative to the sorted folder's root, as
// the drag tests show by joining them to it.
FootageCollection collectionOf(std::string id, std::string name, std::vector<std::string> paths) {
  return FootageCollection(std::move(id), std::move(name), "ABC", FootageCollection::Source::files,
                           std::move(paths));
}

}  // namespace

// The engine, the starter and the thumbnails live through the whole run, while init() makes
// folders and desktop anew for each test. Member order matters: destruction runs backwards, so the
// environment object goes before its engine, and the thumbnails go before queue_ and asked_, which
// their services write to.
class ClipPiecesTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TestFolders> folders_;
  std::shared_ptr<QuietDesktop> desktop_;
  RecordingStarter starter_;
  // Decoding work waits here until settle() runs it, so a test can look at a tile or the tray
  // while a picture is still missing.
  std::deque<std::function<void()>> queue_;
  // The files generate() was called for, in order and with repeats. A request that is answered
  // without decoding leaves no entry, so this can be shorter than the count of requests.
  std::vector<fs::path> asked_;
  std::unique_ptr<Thumbnails> thumbnails_;
  QQmlEngine engine_;
  std::unique_ptr<QObject> environment_;
  int shownCount_ = 0;

  /// A sorted folder: "trip-1" Lisbon holds a.jpg and b.mov, "beach" and "dogs" hold a.jpg too.
  std::unique_ptr<SortedShootModel> folder(bool present = true) {
    const fs::path root = folders_->path("Card");
    fs::create_directories(root);
    // The services below read the collections and the catalog back from root, so both are written
    // before the model is made. The photos and clips themselves are not created: generate() paints
    // a picture without opening the file.
    ShootCollections::save(
        ShootCollections{"",
                         {collectionOf("trip-1", "Lisbon, Mar 12–16", {"a.jpg", "b.mov"}),
                          collectionOf("beach", "Beach", {"a.jpg"}),
                          collectionOf("dogs", "Dogs", {"a.jpg", "c d#%.jpg"})},
                         Date{1.74e9}},
        root);
    // These notes feed the tile's texts: 75 seconds becomes the badge "1:15", and the label "sea"
    // becomes "~ sea". "c d#%.jpg" gets no note, and its name has characters that a URL must
    // escape.
    FileNote clip("b.mov", FileNote::Kind::clip, 10, Date{1.74e9});
    clip.seconds = 75;
    FileNote photo("a.jpg", FileNote::Kind::photo, 10, Date{1.74e9});
    photo.labels = {{"sea", 0.9}};
    LibraryNotes::writeCatalog(root, {photo, clip});
    LibraryServices s;
    // Presence is whatever the caller says, so folder(false) acts as a drive that is away although
    // root still exists on disk.
    s.isPresent = [present](const fs::path&) { return present; };
    s.loadCollections = [](const fs::path& r, const std::optional<fs::path>& notes) {
      return ShootCollections::load(r, notes);
    };
    s.readCatalog = [](const fs::path& r, const std::optional<fs::path>& notes) {
      return LibraryNotes::readCatalog(r, notes);
    };
    // Saving does nothing, so a rename made by a test lives in the model alone and the file on
    // disk keeps the first names.
    s.saveCollections = [](const ShootCollections&, const fs::path&,
                           const std::optional<fs::path>&) {};
    s.desktop = desktop_;
    s.exportsFolder = folders_->path("exports");
    s.editor = [] { return std::optional<fs::path>(); };
    s.launch = [](const Command&) { return true; };
    return std::make_unique<SortedShootModel>(
        SortedShootRef{{root}, {"Card"}, "", std::nullopt, "Trip"}, std::move(s));
  }

  /// A sorted folder of the given collections, without notes.
  std::unique_ptr<SortedShootModel> folderOf(std::vector<FootageCollection> collections) {
    const fs::path root = folders_->path("Big");
    fs::create_directories(root);
    ShootCollections::save(ShootCollections{"", std::move(collections), Date{1.74e9}}, root);
    LibraryServices s;
    s.isPresent = [](const fs::path&) { return true; };
    s.loadCollections = [](const fs::path& r, const std::optional<fs::path>& notes) {
      return ShootCollections::load(r, notes);
    };
    // An empty catalog: tiles of this folder have neither a length nor labels to show.
    s.readCatalog = [](const fs::path&, const std::optional<fs::path>&) {
      return std::vector<FileNote>{};
    };
    s.saveCollections = [](const ShootCollections&, const fs::path&,
                           const std::optional<fs::path>&) {};
    s.desktop = desktop_;
    s.exportsFolder = folders_->path("exports");
    s.editor = [] { return std::optional<fs::path>(); };
    s.launch = [](const Command&) { return true; };
    return std::make_unique<SortedShootModel>(
        SortedShootRef{{root}, {"Big"}, "", std::nullopt, "Big"}, std::move(s));
  }

  /// Shows qml (importing the kit, the run window and the library) in a window of its own.
  struct Shown {
    // The window owns the item: root is its QObject child, so dropping a Shown ends both, and root
    // must not be deleted by hand or used after the window has gone.
    std::unique_ptr<QQuickWindow> window;
    QQuickItem* root = nullptr;
    template <class T = QQuickItem>
    T* find(const char* name) const {
      // Searches root's descendants by objectName, not root itself, and gives null when there is
      // no match of type T.
      return root->findChild<T*>(name);
    }
  };
  Shown show(const QByteArray& qml, const QVariantMap& properties, QSize size = {400, 300}) {
    QQmlComponent component(&engine_);
    // The imports are put in front here, so callers pass only the root object. The counter gives
    // each call its own URL, which tells in an error message which piece of QML it came from.
    component.setData("import QtQuick\nimport Vessik.Library\nimport Vessik.RunWindow\n" + qml,
                      QUrl(QString("qrc:/test%1.qml").arg(++shownCount_)));
    Shown shown;
    if (!component.isReady()) qFatal("%s", qPrintable(component.errorString()));
    // The properties are set as part of creation, so bindings on the model see it from the start
    // instead of first running against null.
    QObject* object = component.createWithInitialProperties(properties);
    // QVERIFY2 fails with a bare return, which a function returning Shown can't hold, so it sits
    // in a lambda. That return leaves only the lambda, hence the separate null check below; the
    // wait for the window is wrapped for the same reason.
    [&] { QVERIFY2(object, qPrintable(component.errorString())); }();
    if (!object) return shown;
    // With C++ ownership set outright, the JavaScript garbage collector can't delete the item
    // while the window still holds it.
    QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
    shown.window = std::make_unique<QQuickWindow>();
    shown.window->resize(size);
    shown.root = qobject_cast<QQuickItem*>(object);
    // Two different parents: the parent item puts root into the scene, where it is drawn and gets
    // events, and the QObject parent makes the window delete it.
    shown.root->setParentItem(shown.window->contentItem());
    shown.root->setParent(shown.window.get());
    shown.window->show();
    shown.window->requestActivate();
    // Key events need an active window, so the tray's Escape would go astray without this wait.
    [&] { QVERIFY(QTest::qWaitForWindowActive(shown.window.get(), test::eventWaitMs)); }();
    return shown;
  }

  // DeskEnvironment is reached through QML, so a small object with a setter is made on first use
  // and kept. The engine is shared by all tests, so a test that sets true has to set false again
  // before it ends.
  void setDrawsScrollContent(bool plain) {
    if (!environment_) {
      QQmlComponent component(&engine_);
      component.setData(
          "import QtQml\nimport Vessik.RunWindow\nQtObject { function set(v) {"
          " DeskEnvironment.drawsScrollContent = v } }",
          QUrl("qrc:/environment.qml"));
      environment_.reset(component.create());
      QVERIFY2(environment_, qPrintable(component.errorString()));
    }
    // A QML function with untyped parameters is seen from C++ as taking QVariant, so the bool has
    // to be passed as one for the call to match.
    QMetaObject::invokeMethod(environment_.get(), "set", Q_ARG(QVariant, plain));
  }

  // Each piece of work is taken off the queue before it runs, so work may queue more and the loop
  // picks that up too. Answers are posted back as events, so a tile has its picture only after
  // processEvents().
  void settle() {
    while (!queue_.empty()) {
      auto work = std::move(queue_.front());
      queue_.pop_front();
      work();
    }
    QCoreApplication::processEvents();
  }

  // Scene coordinates are also the window's, which is what QTest's mouse calls expect. Mapping the
  // middle, rather than adding to x and y, stays right for nested or turned items.
  static QPoint centreOf(QQuickItem* item) {
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
  }

 private Q_SLOTS:
  void initTestCase() {
    vessik::app::test::failOnScriptErrors();
    engine_.addImportPath("qrc:/qt/qml");
    // Drags and tile pictures find their helpers through these static setters, not through the
    // QML, so both must be set before the first show().
    DragStarter::setCurrent(&starter_);
    Thumbnails::Services s;
    s.background = [this](std::function<void()> work) { queue_.push_back(std::move(work)); };
    s.scale = [] { return 1.0; };
    s.generate = [this](const fs::path& file, QSize size) -> std::optional<QImage> {
      // Noted before the check for "broken.jpg", so failed attempts count in asked_ as well.
      asked_.push_back(file);
      if (file.filename() == "broken.jpg") return std::nullopt;
      QImage image(size, QImage::Format_RGB32);
      image.fill(Qt::red);
      return image;
    };
    thumbnails_ = std::make_unique<Thumbnails>(std::move(s));
    TilePicture::setThumbnails(thumbnails_.get());
  }
  // Both setters were given pointers into this object, so they are cleared before it goes.
  void cleanupTestCase() {
    DragStarter::setCurrent(nullptr);
    TilePicture::setThumbnails(nullptr);
  }
  // Clearing queue_ throws away work an earlier test left unrun. The thumbnails are not remade, so
  // requested() keeps growing from test to test and has to be compared with a count taken
  // beforehand.
  void init() {
    folders_ = std::make_unique<TestFolders>();
    desktop_ = std::make_shared<QuietDesktop>();
    starter_.sources.clear();
    starter_.payloads.clear();
    queue_.clear();
    asked_.clear();
  }

  void theLayerClicksDoublesAndDragsWhatItIsGiven() {
    const Shown shown = show(R"(
ClipMouse {
    width: 200; height: 100
    property var carried: []
    property var events: []
    urls: function() { return carried }
    onClicked: (shift) => events.push(shift ? "click shift" : "click")
    onDoubleClicked: events.push("double")
})",
                             {});
    auto* mouse = qobject_cast<ClipMouse*>(shown.root);
    QVERIFY(mouse);
    QQuickWindow* window = shown.window.get();
    auto events = [&] { return mouse->property("events").toStringList(); };

    // Shift is held at the press and released before the button, yet "click shift" is expected:
    // the modifier that counts is the one at the press.
    QTest::mousePress(window, Qt::LeftButton, Qt::ShiftModifier, {20, 20});
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, {20, 20});
    QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier, {60, 20});
    // The double-click gives one "click" for its first press and "double" for its second, with no
    // further "click" at the last release.
    QCOMPARE(events(), (QStringList{"click shift", "click", "double"}));

    // Nothing to carry: no drag, and the click is gone too.
    mouse->setProperty("events", QVariantList());
    // The delay of 2000 ms sets this press well apart from the one before, so the two can't be
    // taken for a double-click.
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, {100, 50}, 2000);
    QTest::mouseMove(window, {110, 50});
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, {110, 50});
    QVERIFY(starter_.payloads.empty());
    QCOMPARE(events(), QStringList());

    QStringList ten;
    for (int i = 0; i < 10; ++i) ten << QString("/media/card/%1.jpg").arg(i);
    mouse->setProperty("carried", ten);
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, {100, 50}, 2000);
    QTest::mouseMove(window, {103, 52});
    QVERIFY(starter_.payloads.empty());  // 3.6 points: not yet
    // Five points straight down from the press at (100, 50), which is enough to start the drag.
    // The way is measured from the press: from the last position, (103, 52), it would be only
    // about 4.2.
    QTest::mouseMove(window, {100, 55});
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, {100, 55});
    QCOMPARE(starter_.payloads.size(), 1u);
    QCOMPARE(starter_.sources.front(), mouse);
    const DragPayload& payload = starter_.payloads.front();
    QCOMPARE(payload.urls.size(), 10);
    for (int i = 0; i < 10; ++i) QCOMPARE(payload.urls[i].toLocalFile(), ten[i]);
    // The size doesn't grow with ten files: four pictures are drawn, each 4 points on from the
    // last, so three steps add 12 to a single picture of 120 by 75.
    QCOMPARE(payload.picture.size(), QSize(132, 87));
    QCOMPARE(events(), QStringList());
  }

  void aTileShowsItsBadgesAndBoxAndChecksByClick() {
    auto model = folder();
    const int requestedBefore = thumbnails_->requested();
    const Shown shown = show(R"(
Column {
    property var folder
    spacing: 20
    ClipTile { objectName: "a"; model: parent.folder; path: "a.jpg"; rowID: "trip-1" }
    ClipTile { objectName: "b"; model: parent.folder; path: "b.mov"; rowID: "trip-1" }
})",
                             {{"folder", QVariant::fromValue<QObject*>(model.get())}}, {400, 400});
    QQuickItem* a = shown.find("a");
    QQuickItem* b = shown.find("b");
    QVERIFY(a && b);
    QTest::mouseMove(shown.window.get(), {390, 390});  // the pointer away from the tiles
    // One request per tile, for its own file.
    QCOMPARE(thumbnails_->requested() - requestedBefore, 2);
    settle();
    QCOMPARE(asked_.size(), 2u);

    // The tile's own row, "trip-1", is left out of the phrase, so b.mov, which is in no other
    // collection, has an empty one.
    QCOMPARE(a->property("alsoIn").toMap()["short"].toString(), QString("Beach and Dogs"));
    QCOMPARE(b->property("alsoIn").toMap()["short"].toString(), QString());
    // The badge follows a rename of another collection.
    model->renameCollection("beach", "Sand");
    QCOMPARE(a->property("alsoIn").toMap()["short"].toString(), QString("Sand and Dogs"));
    model->renameCollection("beach", "Beach");
    QCOMPARE(a->property("lengthText").toString(), QString());
    QCOMPARE(b->property("lengthText").toString(), QString("1:15"));
    // The file's name, a comma and the line of labels. b.mov has no label, so its name ends after
    // the comma and space.
    QCOMPARE(a->findChild<ClipMouse*>()->accessibleName(), QString("a.jpg, ~ sea"));
    QCOMPARE(b->findChild<ClipMouse*>()->accessibleName(), QString("b.mov, "));

    // isVisible() is also false when a parent is hidden, so this tells whether the box can really
    // be seen. It shows under the pointer, or on each tile once something is checked.
    auto boxShown = [](QQuickItem* tile) {
      return tile->findChild<QQuickItem*>("box")->isVisible();
    };
    QVERIFY(!boxShown(a) && !boxShown(b));
    QTest::mouseMove(shown.window.get(), centreOf(a->findChild<ClipMouse*>()));
    QVERIFY(boxShown(a) && !boxShown(b));
    QCOMPARE(model->hovered(), std::optional<std::string>("a.jpg"));

    // The name under the picture takes no click.
    QTest::mouseClick(shown.window.get(), Qt::LeftButton, Qt::NoModifier,
                      a->mapToScene(QPointF(20, 112)).toPoint());
    // The click was at y 112, which is 7 points below the picture's height of 105.
    QCOMPARE(model->checkedCount(), 0);
    QTest::mouseClick(shown.window.get(), Qt::LeftButton, Qt::NoModifier,
                      centreOf(a->findChild<ClipMouse*>()), 1000);
    QCOMPARE(model->checked(), (std::set<std::string>{"a.jpg"}));
    QVERIFY(boxShown(a) && boxShown(b));  // something is checked: every box shows
    QVERIFY(a->property("checked").toBool());

    // A double-click toggles twice and opens the preview.
    QTest::mouseDClick(shown.window.get(), Qt::LeftButton, Qt::NoModifier,
                       centreOf(b->findChild<ClipMouse*>()), 3000);
    // The first click checked b.mov and the double-click unchecked it again, so only a.jpg is
    // left.
    QCOMPARE(model->checked(), (std::set<std::string>{"a.jpg"}));
    QCOMPARE(model->preview(), std::optional(folders_->path("Card") / "b.mov"));
    QCOMPARE(model->hovered(), std::optional<std::string>("b.mov"));

    // A checked tile drags every checked file; an unchecked one only its own.
    QTest::mouseClick(shown.window.get(), Qt::LeftButton, Qt::ShiftModifier,
                      centreOf(b->findChild<ClipMouse*>()), 6000);
    QCOMPARE(model->checked(), (std::set<std::string>{"a.jpg", "b.mov"}));
    const QPoint from = centreOf(a->findChild<ClipMouse*>());
    QTest::mousePress(shown.window.get(), Qt::LeftButton, Qt::NoModifier, from, 9000);
    QTest::mouseMove(shown.window.get(), from + QPoint(0, 6));
    QTest::mouseRelease(shown.window.get(), Qt::LeftButton, Qt::NoModifier, from + QPoint(0, 6));
    QCOMPARE(starter_.payloads.size(), 1u);
    QCOMPARE(starter_.payloads[0].urls,
             (QList<QUrl>{QUrl::fromLocalFile(
                              QString::fromStdString((folders_->path("Card") / "a.jpg").string())),
                          QUrl::fromLocalFile(QString::fromStdString(
                              (folders_->path("Card") / "b.mov").string()))}));
  }

  void aTileOfAFolderAwayAsksNothingAndDragsNothing() {
    auto model = folder(false);
    const int requestedBefore = thumbnails_->requested();
    const Shown shown = show("ClipTile { path: \"a.jpg\"; rowID: \"trip-1\" }",
                             {{"model", QVariant::fromValue<QObject*>(model.get())}});
    auto* mouse = shown.root->findChild<ClipMouse*>();
    QVERIFY(mouse);
    // Run before the counts are read, so that any decoding a tile had queued would show up in
    // asked_.
    settle();
    QCOMPARE(thumbnails_->requested(), requestedBefore);
    QVERIFY(asked_.empty());
    const QPoint at = centreOf(mouse);
    QTest::mousePress(shown.window.get(), Qt::LeftButton, Qt::NoModifier, at, 1000);
    QTest::mouseMove(shown.window.get(), at + QPoint(8, 0));
    QTest::mouseRelease(shown.window.get(), Qt::LeftButton, Qt::NoModifier, at + QPoint(8, 0));
    QVERIFY(starter_.payloads.empty());
    QTest::mouseDClick(shown.window.get(), Qt::LeftButton, Qt::NoModifier, at, 4000);
    QVERIFY(!model->preview());
  }

  void theTrayFansTheCheckedFilesDragsThemAllAndClearsOnEscape() {
    auto model = folder();
    const Shown shown = show("SortTray { width: 900 }",
                             {{"model", QVariant::fromValue<QObject*>(model.get())}}, {900, 120});
    // A QML type's class name carries a generated suffix, so only its start is compared. The walk
    // goes depth first through the visual children and is repeated at each call, because the
    // thumbs change as files are checked.
    auto thumbs = [&] {
      QList<QQuickItem*> out;
      std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        if (QByteArray(item->metaObject()->className()).startsWith("TrayThumb") &&
            item->isVisible())
          out << item;
        for (QQuickItem* child : item->childItems()) walk(child);
      };
      walk(shown.root);
      return out;
    };
    QVERIFY(thumbs().isEmpty());
    model->clickPath("b.mov", false);
    QCOMPARE(thumbs().size(), 1);
    QCOMPARE(thumbs()[0]->rotation(), 0.0);
    QCOMPARE(thumbs()[0]->y(), 8.0);
    settle();  // b's picture made and kept

    // Position 0 now shows a.jpg: it keeps b's picture until a's answers.
    model->clickPath("a.jpg", false);
    model->clickPath("c d#%.jpg", false);
    QCOMPARE(thumbs().size(), 3);
    // With three files the last one stands upright and the first leans 8 degrees anticlockwise; a
    // single file, as above, isn't turned at all.
    QCOMPARE(thumbs()[0]->rotation(), -8.0);
    QCOMPARE(thumbs()[2]->rotation(), 0.0);
    QVERIFY(thumbs()[0]->findChild<TilePicture*>()->hasPicture());
    // The third place is new and has no earlier picture to keep, so it stays empty until settle()
    // delivers one.
    QVERIFY(!thumbs()[2]->findChild<TilePicture*>()->hasPicture());
    settle();
    QVERIFY(thumbs()[2]->findChild<TilePicture*>()->hasPicture());

    auto* stack = shown.root->findChild<ClipMouse*>();
    QVERIFY(stack);
    const QPoint at = centreOf(stack);
    QTest::mousePress(shown.window.get(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseMove(shown.window.get(), at + QPoint(5, 5));
    QTest::mouseRelease(shown.window.get(), Qt::LeftButton, Qt::NoModifier, at + QPoint(5, 5));
    QCOMPARE(starter_.payloads.size(), 1u);
    QCOMPARE(starter_.payloads[0].urls.size(), 3);
    QCOMPARE(model->checkedCount(), 3);  // the stack's clicks do nothing

    QTest::keyClick(shown.window.get(), Qt::Key_Escape);
    QCOMPARE(model->checkedCount(), 0);

    setDrawsScrollContent(true);
    // An item let go with deleteLater() stays findable until its deferred delete is delivered, and
    // processEvents() would not do that here, so such events are sent by name.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!shown.root->findChild<ClipMouse*>());
    setDrawsScrollContent(false);
  }

  // No real drag runs offscreen, so the filter is told the drag's source directly; a drag from
  // anything else must still reach the drop area, or the refusal would prove nothing.
  void ourDropAreasRefuseADragFromTheMouseLayer() {
    const Shown shown = show(R"(
Item {
    width: 400; height: 300
    property int entered: 0
    property int dropped: 0
    ClipMouse { objectName: "layer"; width: 10; height: 10 }
    DropArea {
        anchors.fill: parent
        onEntered: parent.entered++
        onDropped: (drop) => { parent.dropped++; drop.accept() }
    }
})",
                             {});
    QObject* layer = shown.find<QObject>("layer");
    QVERIFY(layer);
    QObject other;
    QObject* source = nullptr;
    // The callback reads source by reference, so the loop below can change whose drag it is
    // without installing another filter.
    OwnDropFilter filter([&source](const QDropEvent&) { return source; });
    // Installed on the application, the filter sees each event before the window does and can keep
    // it from the drop area.
    QCoreApplication::instance()->installEventFilter(&filter);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile("/media/card/a b#%.jpg")});
    struct Case {
      QObject* source;
      int entered;
      int dropped;
    };
    for (const Case& c : {Case{&other, 1, 1}, Case{layer, 0, 0}}) {
      source = c.source;
      shown.root->setProperty("entered", 0);
      shown.root->setProperty("dropped", 0);
      const QPoint at(200, 150);
      QDragEnterEvent enter(at, Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton,
                            Qt::NoModifier);
      QCoreApplication::sendEvent(shown.window.get(), &enter);
      QDragMoveEvent move(at + QPoint(5, 5), Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton,
                          Qt::NoModifier);
      QCoreApplication::sendEvent(shown.window.get(), &move);
      QDropEvent drop(at + QPoint(5, 5), Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton,
                      Qt::NoModifier);
      QCoreApplication::sendEvent(shown.window.get(), &drop);
      QCOMPARE(shown.root->property("entered").toInt(), c.entered);
      QCOMPARE(shown.root->property("dropped").toInt(), c.dropped);
      // A refused drag must also leave the drop unaccepted, since that is how its sender learns
      // that nobody took it.
      QCOMPARE(drop.isAccepted(), c.dropped > 0);
    }
    QCoreApplication::instance()->removeEventFilter(&filter);
  }

  void aBrokenFileKeepsThePlaceholderAndIsAskedAgainByTheNextTile() {
    auto model = folderOf({collectionOf("trip-1", "Lisbon", {"broken.jpg"})});
    const QByteArray tile = "ClipTile { path: \"broken.jpg\"; rowID: \"trip-1\" }";
    const QVariantMap properties{{"model", QVariant::fromValue<QObject*>(model.get())}};
    {
      // The inner scope ends this tile and its window before the next is made, so the second
      // request can only come from the new tile.
      const Shown first = show(tile, properties);
      settle();
      QVERIFY(!first.root->findChild<TilePicture*>()->hasPicture());
      // No notes: no length badge, no line under the name.
      QCOMPARE(first.root->property("subtitle").toString(), QString());
      QCOMPARE(first.root->property("lengthText").toString(), QString());
    }
    const Shown second = show(tile, properties);
    settle();
    QVERIFY(!second.root->findChild<TilePicture*>()->hasPicture());
    QCOMPARE(asked_.size(), 2u);  // nothing was kept of the failure
    QCOMPARE(asked_[1].filename(), fs::path("broken.jpg"));
  }

  void tenThousandCheckedFilesAreAllCarriedAndFourPictured() {
    std::vector<std::string> paths;
    // Padding to five digits makes the order of the text the order of the numbers, so f00000 comes
    // first and f09999 last even after the names have been through a sorted set.
    for (int i = 0; i < 10'000; ++i)
      paths.push_back(QString("f%1.jpg").arg(i, 5, 10, QChar('0')).toStdString());
    auto model = folderOf({collectionOf("trip-1", "Lisbon", paths)});
    model->setChecked(std::set<std::string>(paths.begin(), paths.end()));
    const Shown shown = show("SortTray { width: 900 }",
                             {{"model", QVariant::fromValue<QObject*>(model.get())}}, {900, 120});
    settle();
    auto* stack = shown.root->findChild<ClipMouse*>();
    QVERIFY(stack);
    const QPoint at = centreOf(stack);
    QTest::mousePress(shown.window.get(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseMove(shown.window.get(), at + QPoint(5, 5));
    QTest::mouseRelease(shown.window.get(), Qt::LeftButton, Qt::NoModifier, at + QPoint(5, 5));
    QCOMPARE(starter_.payloads.size(), 1u);
    const DragPayload& payload = starter_.payloads.front();
    QCOMPARE(payload.urls.size(), 10'000);
    QCOMPARE(payload.urls.front().fileName(), QString("f00000.jpg"));
    QCOMPARE(payload.urls.back().fileName(), QString("f09999.jpg"));
    QCOMPARE(payload.picture.size(), QSize(132, 87));  // four pictures, 4 points apart
  }

  void aFileInTwoHundredOtherCollectionsKeepsItsBadgeOnThePicture() {
    std::vector<FootageCollection> collections{collectionOf("own", "Own", {"a.jpg"})};
    for (int i = 0; i < 200; ++i)
      collections.push_back(
          collectionOf("c" + std::to_string(i), "Place " + std::to_string(i), {"a.jpg"}));
    auto model = folderOf(std::move(collections));
    const Shown shown = show("ClipTile { path: \"a.jpg\"; rowID: \"own\" }",
                             {{"model", QVariant::fromValue<QObject*>(model.get())}});
    const QString phrase = shown.root->property("alsoIn").toMap()["short"].toString();
    // The first and the last of the 200 names are both in the phrase, so it isn't shortened in the
    // text; the badge has to deal with the length when it is drawn.
    QVERIFY(phrase.contains("Place 0") && phrase.contains("Place 199"));
    QVERIFY(!phrase.contains("Own"));
    QQuickItem* badge = nullptr;
    for (auto* item : shown.root->findChildren<QQuickItem*>())
      if (QByteArray(item->metaObject()->className()).startsWith("TileBadge") && item->isVisible())
        badge = item;
    QVERIFY(badge);
    const QRectF picture(0, 0, 168, 105);
    // The badge's own rectangle is brought into its parent's coordinates, so position and any
    // scaling count. Touching the picture's edge still passes, as QRectF::contains() includes it.
    const QRectF drawn = badge->mapRectToItem(badge->parentItem(), badge->boundingRect());
    QVERIFY2(picture.contains(drawn), qPrintable(QString("badge %1,%2 %3x%4")
                                                     .arg(drawn.x())
                                                     .arg(drawn.y())
                                                     .arg(drawn.width())
                                                     .arg(drawn.height())));
  }

  void theLayerSpeaksWithPressAndQuickLook() {
    const Shown shown = show(R"(
ClipMouse { width: 20; height: 20; accessibleName: "a.jpg, 2:15 PM"; selected: true })",
                             {});
    auto* mouse = qobject_cast<ClipMouse*>(shown.root);
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(mouse);
    QVERIFY(face);
    QCOMPARE(face->role(), QAccessible::Button);
    QCOMPARE(face->text(QAccessible::Name), QString("a.jpg, 2:15 PM"));
    QVERIFY(face->state().selected);
    QAccessibleActionInterface* actions = face->actionInterface();
    QVERIFY(actions);
    QCOMPARE(actions->actionNames(),
             (QStringList{QAccessibleActionInterface::pressAction(), "Quick Look"}));
    // The spies have to exist before the actions are run. One signal on each shows that the two
    // names don't reach the same handler.
    QSignalSpy press(mouse, &ClipMouse::pressAction), look(mouse, &ClipMouse::quickLookAction);
    actions->doAction("Quick Look");
    actions->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(look.size(), 1);
    QCOMPARE(press.size(), 1);
  }
};

}  // namespace vessik::app

VESSIK_APP_TEST_MAIN_ON(QGuiApplication, vessik::app::ClipPiecesTest)
#include "clip_pieces_test.moc"
