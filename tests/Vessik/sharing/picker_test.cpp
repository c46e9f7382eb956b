// The share menu: when it opens, what it offers, what its entries do, and the save step.

#include <QtQml/qqmlextensionplugin.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>

#include "app_test.hpp"
#include "look/fonts.hpp"
#include "share_picker_coordinator.hpp"
#include "share_save.hpp"
#include "share_services.hpp"
#include "support/program_path.hpp"
#include "tests/Vessik/script_error_failures.hpp"
#include "tests/Vessik/test_batch.hpp"

// Checks the share menu on three levels: the SharePicker item in a real QML window,
// SharePickerCoordinator alone, and the real clipboard and file saving code. The two plugin macros
// link the QML modules into the program, which the `import Vessik.Sharing` lines in the tests rely
// on. Tests that need no real desktop work install a FakeShareServices first, through the static
// useServices or the coordinator's constructor, and then read its recorded calls. The main
// function at the end points settings and the session bus away from the user before it creates the
// application.
Q_IMPORT_QML_PLUGIN(Vessik_LookPlugin)
Q_IMPORT_QML_PLUGIN(Vessik_SharingPlugin)

using namespace vessik;
using namespace vessik::app;
namespace fs = std::filesystem;

namespace {

// Turns each call into one line of text, such as "reveal /c/a.png", so a test can compare what was
// asked and in which order. With `portal` left false, the menu offers no entries that depend on
// the portal.
class FakeShareServices : public ShareServices {
 public:
  void copy(const std::vector<fs::path>& files) override { calls.push_back("copy " + join(files)); }
  void reveal(const std::vector<fs::path>& files) override {
    calls.push_back("reveal " + join(files));
  }
  bool portalAnswers() override { return portal; }
  void openWith(const fs::path& file) override { calls.push_back("openWith " + file.string()); }
  void email(const std::vector<fs::path>& files) override {
    calls.push_back("email " + join(files));
  }
  // The comma goes in only once `out` holds something: one file gives "/c/a.png", two give
  // "/c/a.png,/c/b.png". An empty list gives an empty string, which leaves "copy " with its
  // trailing space.
  static std::string join(const std::vector<fs::path>& files) {
    std::string out;
    for (const auto& f : files) out += (out.empty() ? "" : ",") + f.string();
    return out;
  }
  bool portal = false;
  std::vector<std::string> calls;
};

// Builds a save in the form the QML side uses: a map with these four keys, the file held as a
// plain path string and not as a URL.
QVariantMap save(const QString& title, const QString& symbol, const fs::path& file,
                 const QString& folder) {
  return {{"title", title},
          {"symbol", symbol},
          {"file", QString::fromStdString(file.string())},
          {"folder", folder}};
}

// An entry without a title adds an empty string instead of being skipped, so the positions still
// match the menu.
QStringList titles(const QVariantList& entries) {
  QStringList out;
  for (const QVariant& e : entries) out << e.toMap().value("title").toString();
  return out;
}

// Replaces what the file held. The unnamed stream closes at the end of the statement, so the text
// is on disk before the next line runs. The parent folder must exist already.
void writeText(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

}  // namespace

class PickerTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Qt Test runs this once before the other slots, so the fonts are registered before any menu is
  // measured.
  void initTestCase() {
    vessik::app::test::failOnScriptErrors();
    registerFonts(vessik::build_tree::besideProgram(VESSIK_FONTS_DIR));
  }

  // Follows one picker through a series of requests. Its `openings` counter has to go up once for
  // a changed request and stay put for everything else.
  void aNewRequestOpensTheMenuOnce() {
    auto services = std::make_shared<FakeShareServices>();
    SharePickerCoordinator::useServices(services);
    QQmlEngine engine;
    engine.addImportPath("qrc:/qt/qml");
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick
        import Vessik.Sharing
        Window {
            width: 300; height: 300; visible: true
            property alias picker: picker
            SharePicker { id: picker; request: 0; items: ["/tmp/a.png"] }
        })",
                      QUrl("qrc:/picker_test.qml"));
    // Declared after the engine and the component, so it is destroyed before them. create()
    // returns null when the QML does not load, and the check below then prints the component's
    // errors.
    std::unique_ptr<QObject> window(component.create());
    QVERIFY2(window, qPrintable(component.errorString()));
    QObject* picker = window->property("picker").value<QObject*>();
    // Reads the counter only after two rounds of events, so that work posted during the first
    // round also gets its turn.
    auto openings = [&] {
      QCoreApplication::processEvents();
      QCoreApplication::processEvents();
      return picker->property("openings").toInt();
    };
    QCOMPARE(openings(), 0);  // placed: nothing opens
    picker->setProperty("request", 1);
    QCOMPARE(openings(), 1);
    // Only the saves change here and the request stays at 1. The menu must not open again, yet the
    // coordinator has to hold the new list.
    picker->setProperty("saves", QVariantList{save("Save Video…", "film", "/tmp/a.mp4", "movies")});
    QCOMPARE(openings(), 1);  // new saves with the same request
    QCOMPARE(picker->property("coordinator").value<QObject*>()->property("saves").toList().size(),
             1);
    // Going from 1 down to 0 opens the menu too: a request counts when it differs from the last
    // one, not when it is larger.
    picker->setProperty("request", 0);  // back to an earlier value
    QCOMPARE(openings(), 2);

    // Without a window the request is spent.
    qobject_cast<QQuickItem*>(picker)->setParentItem(nullptr);
    // Clearing the parent item takes the picker out of the window's scene but does not delete it,
    // so the pointer stays valid. The coordinator's `shown` moves to 5 although the counter stays
    // at 2.
    picker->setProperty("request", 5);
    QCOMPARE(openings(), 2);
    QCOMPARE(picker->property("coordinator").value<QObject*>()->property("shown").toInt(), 5);
  }

  // Every entry is read whole: the menu is as wide as its widest entry.
  void theMenuFitsItsWidestEntry() {
    SharePickerCoordinator::useServices(std::make_shared<FakeShareServices>());
    QQmlEngine engine;
    engine.addImportPath("qrc:/qt/qml");
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick
        import Vessik.Sharing
        Window {
            width: 600; height: 400; visible: true
            property alias picker: picker
            SharePicker { id: picker; request: 0; items: ["/tmp/Vessik-run-0001.mp4"] }
        })",
                      QUrl("qrc:/picker_width.qml"));
    std::unique_ptr<QObject> window(component.create());
    QVERIFY2(window, qPrintable(component.errorString()));
    QObject* picker = window->property("picker").value<QObject*>();
    picker->setProperty("request", 1);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QObject* menu = picker->property("menu").value<QObject*>();
    QVERIFY(menu->property("visible").toBool());
    const int count = menu->property("count").toInt();
    // The fake has no portal, so one shared file and no saves leave just Copy and Show in the file
    // manager.
    QCOMPARE(count, 2);
    // The room left for an entry once both paddings are taken off: a menu 200 wide with 8 on each
    // side leaves 184.
    const qreal inside = menu->property("width").toReal() - menu->property("leftPadding").toReal() -
                         menu->property("rightPadding").toReal();
    for (int i = 0; i < count; ++i) {
      QQuickItem* entry = nullptr;
      // The menu is known here only as a QObject, so its itemAt is called by name through the
      // meta-object system. Keeping `i` below `count` asks only for entries that exist.
      QVERIFY(QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, entry),
                                        Q_ARG(int, i)));
      // The implicit width is what the entry needs for its whole text. Its actual width would
      // prove nothing, since that is what the menu has granted it.
      QVERIFY2(entry->implicitWidth() <= inside,
               qPrintable(entry->property("text").toString() + " is cut"));
    }
  }

  // A picker placed with a request or saves already set opens nothing until its request changes.
  void placingOpensNothing_data() {
    // Each row is a piece of QML source that is put between the braces of the SharePicker, so the
    // values are already set while the item is being created.
    QTest::addColumn<QString>("setting");
    QTest::newRow("first request") << "request: 0";
    QTest::newRow("later request") << "request: 3";
    QTest::newRow("request and saves")
        << "request: 3; saves: [{ title: 'Save Video…', symbol: 'film', file: '/tmp/a.mp4', "
           "folder: 'movies' }]";
  }
  void placingOpensNothing() {
    QFETCH(QString, setting);
    SharePickerCoordinator::useServices(std::make_shared<FakeShareServices>());
    QQmlEngine engine;
    engine.addImportPath("qrc:/qt/qml");
    QQmlComponent component(&engine);
    component.setData(QString(R"(
        import QtQuick
        import Vessik.Sharing
        Window {
            width: 300; height: 300; visible: true
            property alias picker: picker
            SharePicker { id: picker; items: ["/tmp/a.png"]; %1 }
        })")
                          .arg(setting)
                          .toUtf8(),
                      QUrl("qrc:/picker_placed.qml"));
    std::unique_ptr<QObject> window(component.create());
    QVERIFY2(window, qPrintable(component.errorString()));
    QObject* picker = window->property("picker").value<QObject*>();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCOMPARE(picker->property("openings").toInt(), 0);
    // Adding one to the current value makes a real change in every row, 0 to 1 or 3 to 4. A fixed
    // number could equal the value already set, and then nothing would change.
    picker->setProperty("request", picker->property("request").toInt() + 1);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCOMPARE(picker->property("openings").toInt(), 1);
  }

  // In these rows the portal adds Open With… for a single file only, and Email… for one or two
  // files. With no files every service entry goes away, portal or not, and the saves remain.
  void theSavesComeAboveTheServices_data() {
    QTest::addColumn<bool>("portal");
    QTest::addColumn<int>("files");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("no portal") << false << 1
                               << QStringList{"Save Video…", "Save Picture…", "Copy",
                                              "Show in the file manager"};
    QTest::newRow("portal") << true << 1 << QStringList{"Save Video…", "Save Picture…",
                                                        "Copy",        "Show in the file manager",
                                                        "Open With…",  "Email…"};
    QTest::newRow("portal, two files") << true << 2
                                       << QStringList{"Save Video…", "Save Picture…", "Copy",
                                                      "Show in the file manager", "Email…"};
    QTest::newRow("nothing to share") << true << 0 << QStringList{"Save Video…", "Save Picture…"};
  }
  void theSavesComeAboveTheServices() {
    QFETCH(bool, portal);
    QFETCH(int, files);
    QFETCH(QStringList, expected);
    auto services = std::make_shared<FakeShareServices>();
    services->portal = portal;
    // The coordinator gets the fake directly, so this test needs no QML engine or window.
    SharePickerCoordinator coordinator(services);
    // The second symbol name is one that does not exist, to check that the entry keeps its place
    // and title and gets an empty symbol.
    coordinator.update(1, {save("Save Video…", "film", "/c/a.mp4", "movies"),
                           save("Save Picture…", "no.such.symbol", "/c/a.png", "pictures")});
    QVariantList items;
    for (int i = 0; i < files; ++i) items << QString("/c/file%1.png").arg(i);
    const QVariantList entries = coordinator.entries(items);
    QCOMPARE(titles(entries), expected);
    QCOMPARE(entries.at(0).toMap().value("symbol").toString(), "film");
    QCOMPARE(entries.at(1).toMap().value("symbol").toString(), "");  // the kit lacks it

    // Each service entry hands the shared files to its service.
    for (const QVariant& e : entries)
      if (e.toMap().value("action") != "save") coordinator.choose(e.toMap(), items);
    // The two saves are skipped in the loop, so every other entry must lead to exactly one call:
    // six entries with the portal and one file give four calls, and the two of the last row give
    // none.
    QCOMPARE(services->calls.size(), static_cast<std::size_t>(entries.size() - 2));
  }

  void theSaveCopiesRevealsAndMendsTheReplace_data() {
    QTest::addColumn<QString>("answer");  // "new", "existing", "itself", "cancel"
    QTest::newRow("a new file") << "new";
    QTest::newRow("over an existing file") << "existing";
    QTest::newRow("the share file itself") << "itself";
    QTest::newRow("cancel") << "cancel";
  }
  // Walks the whole save: choosing the entry emits saveAsked with a suggested name and a filter,
  // the dialog's answer comes back through saveChosen or saveCancelled, and a finished save emits
  // saveFinished and reveals the file.
  void theSaveCopiesRevealsAndMendsTheReplace() {
    QFETCH(QString, answer);
    test::TestFolders folders;
    test::LogCatcher log;
    fs::create_directories(folders.path("cache"));
    fs::create_directories(folders.path("picked"));
    const fs::path source = folders.path("cache/Vessik-ticket-0001-story.png");
    writeText(source, "the picture");
    // For "itself" the source and the target are one path. A copy that emptied its target first
    // would lose the picture, which the later check of the source's text would catch.
    const fs::path target = answer == "itself" ? source : folders.path("picked/mine.png");
    if (answer == "existing") writeText(target, "an older picture");

    auto services = std::make_shared<FakeShareServices>();
    SharePickerCoordinator coordinator(services);
    coordinator.update(1, {save("Save Picture…", "photo", source, "pictures")});
    // Both spies must be listening before choose() is called, because saveAsked is expected to
    // have arrived by the time that call returns.
    QSignalSpy asked(&coordinator, &SharePickerCoordinator::saveAsked);
    QSignalSpy finished(&coordinator, &SharePickerCoordinator::saveFinished);
    // Without shared files the menu holds only the save, so it is entry 0.
    coordinator.choose(coordinator.entries({}).at(0).toMap(), {});
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).at(0).toString(), "Vessik-ticket-0001-story.png");
    // The filter for a quite different name with the same ending must be equal, so the rest of the
    // name plays no part in it.
    QCOMPARE(asked.at(0).at(2).toStringList(), QStringList{saveFilterFor("a.png")});
    QVERIFY(asked.at(0).at(2).toStringList().at(0).contains("*.png"));

    if (answer == "cancel") {
      coordinator.saveCancelled();
      QCOMPARE(finished.size(), 0);
      QVERIFY(!fs::exists(target));
      QVERIFY(services->calls.empty());
    } else {
      coordinator.saveChosen(QUrl::fromLocalFile(QString::fromStdString(target.string())));
      QCOMPARE(finished.size(), 1);
      QCOMPARE(finished.at(0).at(0).toString(), QString::fromStdString(target.string()));
      QCOMPARE(test::fileText(target), "the picture");
      QCOMPARE(services->calls, std::vector<std::string>{"reveal " + target.string()});
    }
    QCOMPARE(test::fileText(source), "the picture");
    // Counts what lies in the picked folder. A new or replaced file gives 1, and a temporary file
    // left behind would make it 2. For "itself" and "cancel" nothing is written there.
    QCOMPARE(std::distance(fs::directory_iterator(folders.path("picked")), {}),
             answer == "new" || answer == "existing" ? 1 : 0);
    QCOMPARE(log.lines.size(), 0u);
  }

  // Copies 256 KiB onto a 64 KiB disk and expects the old file whole, no partial copy beside it
  // and the reason in the log.
  void aFailedCopyKeepsTheOldFileAndLogs() {
    // A full disk, made in a child of its own mount namespace (tests run as root).
    test::TestFolders folders;
    const fs::path source = folders.path("clip.mp4");
    writeText(source, std::string(256 * 1024, 'x'));
    const fs::path place = folders.path("small");
    // The folder has to exist before the fork, since a mount needs a place to go. The small disk
    // is seen only in the child's namespace and vanishes with it, so the parent has nothing to
    // unmount.
    fs::create_directories(place);
    // After the fork the child works on its own copy of memory, so its findings reach the parent's
    // checks as text through this pipe.
    int pipeFds[2];
    QVERIFY(::pipe(pipeFds) == 0);
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(pipeFds[0]);
      std::string report;
      // The order matters: first a namespace of its own, then every mount in it made private so
      // that nothing spreads back to the system, and only then the small disk. The first step that
      // fails ends the chain, and the test is skipped.
      if (::unshare(CLONE_NEWNS) != 0 ||
          ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
          ::mount("tmpfs", place.c_str(), "tmpfs", 0, "size=64k") != 0) {
        report = "skip";
      } else {
        writeText(place / "clip.mp4", "the old clip");
        std::vector<std::string> lines;
        // Set in the child only, so the parent's log sink is left as it was.
        setLogSink([&](std::string_view line) { lines.emplace_back(line); });
        const bool saved = saveShareFile(source, place / "clip.mp4").has_value();
        // The old clip is counted as well, so 1 means that the failed copy left nothing behind.
        int leftovers = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(place)) ++leftovers;
        // Four parts split by bars: the outcome, the text now in the file, the number of files and
        // the first log line.
        report = std::string(saved ? "saved" : "refused") + "|" +
                 readWholeFile(place / "clip.mp4").value_or("") + "|" + std::to_string(leftovers) +
                 "|" + (lines.empty() ? "" : lines.front());
      }
      // _exit ends the child without running destructors, so the child does not delete the test
      // folders that the parent still uses.
      [[maybe_unused]] const ssize_t n = ::write(pipeFds[1], report.data(), report.size());
      ::_exit(0);
    }
    ::close(pipeFds[1]);
    std::string report;
    char buffer[512];
    // The read returns 0 only when no write end is open any more. That is why the parent closed
    // its own copy above; with it open, this loop would wait forever.
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) report.append(buffer, n);
    ::close(pipeFds[0]);
    ::waitpid(child, nullptr, 0);
    if (report == "skip") QSKIP("no private mount namespace here");
    QCOMPARE(QString::fromStdString(report),
             "refused|the old clip|1|could not save clip.mp4: No space left on device");
  }

  void copyPutsTheFilesOnTheClipboard() {
    test::TestFolders folders;
    const fs::path picture = folders.path("ticket.png");
    // A real picture is needed because copying one image also offers its pixels. A new QImage
    // holds undefined pixels until it is filled.
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::green);
    QVERIFY(image.save(QString::fromStdString(picture.string())));
    const auto services = ShareServices::ofThisComputer(nullptr);
    // The second round copies two files over the first round's clipboard. clip.mp4 is never
    // created; only its path takes part.
    for (const std::vector<fs::path>& files :
         {std::vector{picture}, std::vector{picture, folders.path("clip.mp4")}}) {
      services->copy(files);
      const QMimeData* data = QGuiApplication::clipboard()->mimeData();
      QVERIFY(data);
      QCOMPARE(data->urls().size(), static_cast<qsizetype>(files.size()));
      QCOMPARE(data->urls().front().toLocalFile(), QString::fromStdString(picture.string()));
      // The format GNOME's file manager reads: the word "copy" on the first line, then the file
      // URLs.
      QVERIFY(data->data("x-special/gnome-copied-files").startsWith("copy\nfile://"));
      // Image data is offered for the single picture only, so the second copy must also have
      // dropped the image of the first.
      QCOMPARE(data->hasImage(), files.size() == 1);
    }
  }
};

// The variables are set before the application exists, so that nothing reads the user's own
// folders first. `home` is declared first and so is removed last, after the test and the
// application are gone.
VESSIK_TEST_MAIN(int argc, char** argv) {
  QTemporaryDir home;
  qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
  qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
  // No session bus: nothing here may reach the user's desktop.
  qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
  QGuiApplication app(argc, argv);
  PickerTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "picker_test.moc"
