// The fake desk and screen against the models' names, the rules' QML forms over real folders,
// and the desk's snapshot scenes through vessik-snapshot.

#include <QtQml/qqmlextensionplugin.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QMetaMethod>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <functional>

#include "../snapshot_run.hpp"
#include "Vessik/frontdesk/desk_screen.hpp"
#include "Vessik/frontdesk/front_desk_model.hpp"
#include "Vessik/frontdesk/guest_list.hpp"
#include "clock.hpp"
#include "desk_screen_rules.hpp"
#include "tests/Vessik/script_error_failures.hpp"

// A static QML plugin is linked in only when something refers to it; without these lines the
// imports in the QML text below would not resolve.
Q_IMPORT_QML_PLUGIN(Vessik_LookPlugin)
Q_IMPORT_QML_PLUGIN(Vessik_MirrorPlugin)
Q_IMPORT_QML_PLUGIN(Vessik_FrontDeskPlugin)
Q_IMPORT_QML_PLUGIN(Vessik_DeskFakePlugin)

using vessik::app::DeskScreenRulesSingleton;

namespace {

// The names a fake offers that the model lacks (properties and functions), and how many it has.
QStringList missingNames(QObject* fake, const QMetaObject& model, const QStringList& own,
                         int& checked) {
  const QMetaObject* meta = fake->metaObject();
  QStringList missing;
  // Meta-object indices start with the inherited entries, so beginning at QObject's own count
  // skips objectName and leaves what the fake adds.
  for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
    const QString name = QString::fromLatin1(meta->property(i).name());
    if (own.contains(name)) continue;
    ++checked;
    if (model.indexOfProperty(meta->property(i).name()) < 0) missing << name;
  }
  for (int i = QObject::staticMetaObject.methodCount(); i < meta->methodCount(); ++i) {
    const QMetaMethod method = meta->method(i);
    const QString name = QString::fromLatin1(method.name());
    if (own.contains(name) || method.access() == QMetaMethod::Private) continue;
    // A property brings its change signal along, and the loop above has already compared the
    // property itself.
    if (method.methodType() == QMetaMethod::Signal && name.endsWith("Changed")) continue;
    ++checked;
    bool found = false;
    // Names are compared without parameters, because a function declared in QML has a different
    // signature from its C++ counterpart. A function whose arguments differ therefore still counts
    // as found.
    for (int j = 0; j < model.methodCount(); ++j)
      found = found || QString::fromLatin1(model.method(j).name()) == name;
    if (!found) missing << name + "()";
  }
  return missing;
}

using vessik::app::test::runSnapshot;
using vessik::app::test::SnapshotRun;

SnapshotRun scene(const QString& name, const QString& fixture, const QString& appearance,
                  const QString& out) {
  // The fixture goes through as given: callers pass either the path of a JSON file or the JSON
  // text itself.
  return runSnapshot({"--scene", name, "--fixture", fixture, "--appearance", appearance, "--out",
                      out, "--check-layout", "--texts"},
                     120'000);
}

}  // namespace

// Qt Test runs initTestCase first and then the other private slots in the order they are declared.
// Each test builds its own engine or temporary folder, but the clock singleton is shared by the
// process.
class FrontDeskViewsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { vessik::app::test::failOnScriptErrors(); }

  void everyNameOfTheFakesIsTheModels() {
    QQuickItem keepsQuick;
    QQmlEngine engine;
    engine.addImportPath("qrc:/qt/qml");
    struct Case {
      const char* type;
      const QMetaObject* model;
    };
    // Each fake is paired with the meta-object of the C++ class it stands in for, so no instance
    // of the model is needed.
    for (const Case& c : {Case{"FakeDeskModel", &vessik::app::FrontDeskModel::staticMetaObject},
                          Case{"FakeDeskScreen", &vessik::app::DeskScreen::staticMetaObject}}) {
      QQmlComponent component(&engine);
      component.setData(QByteArray("import Vessik.DeskFake\n") + c.type + " {}", QUrl());
      // create() returns null when the text does not compile or an import is missing;
      // errorString() then says which.
      std::unique_ptr<QObject> fake(component.create());
      QVERIFY2(fake, qPrintable(component.errorString()));
      int checked = 0;
      // The names calls and call belong to the fake alone, so they are neither compared nor
      // counted.
      const QStringList missing = missingNames(fake.get(), *c.model, {"calls", "call"}, checked);
      // An empty list of missing names would also result from comparing nothing, so at least 11
      // names must have been looked at.
      QVERIFY(checked > 10);
      QVERIFY2(missing.isEmpty(), qPrintable(QString(c.type) + ": " + missing.join(", ")));
    }
  }

  void aDropTakesOnlyALocalFolderAndTheFirstItemDecides() {
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("Trip");
    QFile file(dir.filePath("a.jpg"));
    // Opening for writing creates an empty a.jpg, so the photo cases are refused for being a file
    // and not for being absent.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    const QUrl folder = QUrl::fromLocalFile(dir.filePath("Trip"));
    const QUrl photo = QUrl::fromLocalFile(dir.filePath("a.jpg"));
    const QUrl remote("https://example.org/Trip");
    DeskScreenRulesSingleton rules;
    struct Case {
      QVariantList urls;
      QString folder;
    };
    // An empty folder means the drop is refused. The folder followed by the photo gives Trip,
    // while the same two in reverse order give nothing.
    const Case cases[] = {
        {{}, ""},
        {{folder}, dir.filePath("Trip")},
        {{folder, photo}, dir.filePath("Trip")},
        {{photo, folder}, ""},  // a file first refuses the drop
        {{remote}, ""},
        {{QUrl::fromLocalFile(dir.filePath("gone"))}, ""},
        {{folder.toString()}, dir.filePath("Trip")},  // as text from the uri list
    };
    for (const Case& c : cases) QCOMPARE(rules.droppedFolder(c.urls), c.folder);
  }

  void recentRowsAskTheFileSystemWhetherTheirFolderIsHere() {
    QTemporaryDir dir;
    // Only "second" is created; "gone" and "moved" stay paths without a folder behind them.
    QDir(dir.path()).mkdir("second");
    DeskScreenRulesSingleton rules;
    const QVariantList sorts = {QVariantMap{
        {"ref", QVariantMap{{"roots", QVariantList{"file://" + dir.filePath("gone"),
                                                   "file://" + dir.filePath("second")}}}},
        {"items", 1204},
        {"collections", 7},
        {"date", "2026-03-04T10:00:00Z"}}};
    const QVariantList rootless = {QVariantMap{{"ref", QVariantMap{{"roots", QVariantList{}}}},
                                               {"date", "2026-03-01T10:00:00Z"}}};
    const QVariantList tidies = {QVariantMap{{"target", dir.filePath("moved")},
                                             {"files", 3},
                                             {"folders", 1},
                                             {"date", "2026-03-05T10:00:00Z"},
                                             {"undone", false}}};
    // Rows are expected newest first: the tidy of 5 March, the sort of 4 March, then the rootless
    // one of 1 March, although the sorts are passed first.
    const QVariantList rows = rules.recentRows(sorts + rootless, tidies);
    QCOMPARE(rows.size(), 3);
    const QVariantMap tidy = rows[0].toMap(), sort = rows[1].toMap(), bare = rows[2].toMap();
    QCOMPARE(tidy.value("title").toString(), QString("moved"));
    QVERIFY(!tidy.value("reachable").toBool());
    // The title comes from the first root even when that folder is gone, whereas one existing root
    // is enough to make the row reachable.
    QCOMPARE(sort.value("title").toString(), QString("gone"));
    QVERIFY(sort.value("reachable").toBool());  // the second root is here
    // A record without roots still gets a row; its id is the bare "s" and it can't be reached.
    QCOMPARE(bare.value("id").toString(), QString("s"));
    QVERIFY(!bare.value("reachable").toBool());
  }

  // The guest panel over the desk's own list model: a card that leaves keeps its tile while it
  // fades away on the clock, the others keep theirs.
  void aCardLeavingTheModelFadesBeforeItsTileGoes() {
    QQuickItem keepsQuick;
    QQmlEngine engine;
    engine.addImportPath("qrc:/qt/qml");
    auto* clock = vessik::app::ClockSingleton::instance();
    // The clock is a singleton, so it is set to a known time before the fade is stepped by hand.
    clock->setNow(0);
    const auto guest = [](const char* path) {
      vessik::app::DeskGuest g;
      g.volume.url = path;
      g.volume.name = "CARD";
      g.title = path;
      g.make = "Sony";
      return g;
    };
    // Declared before the panel so that it is destroyed after it; the panel holds a plain pointer
    // to this list.
    vessik::app::GuestList list;
    list.sync({guest("/media/me/A"), guest("/media/me/B")});
    QQmlComponent component(&engine);
    component.setData(R"(import QtQuick
import Vessik.FrontDesk
GuestPanel {
    width: 560
    desk: QtObject {
        property QtObject guests
        property bool copiesVisible: false
    }
})",
                      QUrl());
    // Creation is split in two because the C++ list can't be written into the QML text: guests is
    // set between beginCreate and completeCreate, so the panel completes with its list in place.
    QObject* made = component.beginCreate(engine.rootContext());
    QVERIFY2(made, qPrintable(component.errorString()));
    std::unique_ptr<QObject> panel(made);
    QObject* desk = panel->property("desk").value<QObject*>();
    desk->setProperty("guests", QVariant::fromValue<QObject*>(&list));
    component.completeCreate();
    // Tiles are the panel's by their items, not by their objects.
    const std::function<QQuickItem*(QQuickItem*, const QString&)> find =
        [&](QQuickItem* item, const QString& name) -> QQuickItem* {
      if (item->objectName() == name) return item;
      for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = find(child, name)) return found;
      return nullptr;
    };
    // Looked up afresh on each call, since a tile may have been deleted in the meantime.
    const auto row = [&](const char* path) {
      return find(qobject_cast<QQuickItem*>(panel.get()), QString("guestRow:") + path);
    };
    // Kept to compare at the end: B must still be the same item, not a new one with the same name.
    QQuickItem* b = row("/media/me/B");
    QVERIFY(row("/media/me/A") && b);
    list.sync({guest("/media/me/B")});
    // The property still holds the same list pointer, so changing the list's content does not emit
    // the signal; it is raised by hand.
    QVERIFY(QMetaObject::invokeMethod(desk, "guestsChanged"));
    QVERIFY(row("/media/me/A"));
    QCOMPARE(row("/media/me/A")->property("leaving").toBool(), true);
    // Part way through the fade: the tile is still there but no longer opaque. The next step
    // brings the clock to 1.2, past its end.
    clock->advance(0.2);
    QVERIFY(row("/media/me/A")->opacity() < 1);
    clock->advance(1);
    QCoreApplication::processEvents();
    // Outside a running event loop processEvents leaves deleteLater requests pending, so they are
    // delivered explicitly before the tile is looked for.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!row("/media/me/A"));
    QCOMPARE(row("/media/me/B"), b);
  }

  void theDesksScenesRender() {
    QTemporaryDir dir;
    const QString full = QFINDTESTDATA("fixtures/front-desk.json");
    // QFINDTESTDATA gives an empty string when the file isn't found; stopping here is clearer than
    // a failed scene.
    QVERIFY(!full.isEmpty());
    const QStringList scenes = {"front-desk", "guest-panel", "folder-panel"};
    // Three scenes in two appearances make six runs, each with its own image, such as
    // front-desk-light.png.
    for (const QString& name : scenes)
      for (const char* appearance : {"light", "dark"}) {
        const SnapshotRun run =
            scene(name, full, appearance, dir.filePath(name + "-" + appearance + ".png"));
        QVERIFY2(run.exitCode == 0, qPrintable(name + ": " + run.err));
        // The scene drew its fixture, not an empty frame.
        QVERIFY2(!run.texts().isEmpty(), qPrintable(name));
        // The list must contain each text as a whole entry; part of a longer line does not match.
        // On failure the message prints all texts drawn.
        if (name == "front-desk")
          for (const char* text : {"Good afternoon. Two cards and an iPhone.", "Blue cam",
                                   "Mar 4, 2026 · Blue cam · 212 clips · 2 copies"})
            QVERIFY2(run.texts().contains(text),
                     qPrintable(text + ("\n" + run.texts().join('\n'))));
      }
    const QString pieces = QFINDTESTDATA("fixtures/pieces.json");
    QFile file(pieces);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QVariantMap each = QJsonDocument::fromJson(file.readAll()).toVariant().toMap();
    // Each top-level key names a scene and its value is that scene's fixture, so a new entry in
    // pieces.json is tested without a change here.
    for (auto it = each.begin(); it != each.end(); ++it) {
      const QString path = dir.filePath(it.key() + ".json");
      QFile out(path);
      QVERIFY(out.open(QIODevice::WriteOnly));
      out.write(QJsonDocument::fromVariant(it.value()).toJson());
      // Closed before the run so that the buffered JSON is on disk when it is read.
      out.close();
      const SnapshotRun run = scene(it.key(), path, "light", dir.filePath(it.key() + ".png"));
      QVERIFY2(run.exitCode == 0, qPrintable(it.key() + ": " + run.err));
      QVERIFY2(!run.texts().isEmpty(), qPrintable(it.key() + " shows nothing"));
    }
    // A desk field the model does not have is the fixture's fault.
    const SnapshotRun wrong =
        scene("front-desk", R"({"desk": {"lines": "x"}})", "light", dir.filePath("wrong.png"));
    QCOMPARE(wrong.exitCode, 2);
    // The message has to name the unknown field, not just report a failure.
    QVERIFY(wrong.err.contains("lines"));
    // So is a run record the app's decoder refuses: it would draw as nothing.
    const SnapshotRun refused =
        scene("front-desk",
              R"({"desk": {"runs": [{"jobId": "j", "date": "2026-03-04T10:15:00Z", "camera": "A",
            "media": 1, "copied": 1, "alreadyPresent": 0, "bytes": 1,
            "verdict": {"clearCard": 2}, "copies": []}]}})",
              "light", dir.filePath("refused.png"));
    QCOMPARE(refused.exitCode, 2);
    // The index tells which record of the list was refused, here the first.
    QVERIFY2(refused.err.contains("desk.runs[0]"), qPrintable(refused.err));
  }
};

// Supplies main with the application object that Qt Quick items and the event calls above need.
QTEST_MAIN(FrontDeskViewsTest)
#include "frontdesk_views.moc"
