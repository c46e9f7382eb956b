// Names from outside the program show as typed in every screen that shows them, however much
// they look like markup: the layout sweep's screens with such names, the library's screens with
// its collections, shoots and labels, and the first run with the name the user typed. A screen
// showing a name with an image in it asks nothing of the network.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include "../snapshot_run.hpp"
#include "sweep_cases.hpp"

namespace {

using namespace vessik::app::test;

// Each name holds a word no fixture holds otherwise: wherever the word shows, the whole name
// shows with it, as typed.
struct Named {
  // The word has to survive both ways of showing a name. If a screen took the drive's name as
  // markup, it would read "Quokka & Red": the word is still found, the whole name is not, and the
  // screen is reported. So the word must stand unbroken inside the name, with no tag or entity
  // splitting it. The kind labels messages and is the key by which the test remembers what was
  // seen, so two entries must not share one.
  QString kind, word, name;
};
// Tags left open and entities such as &amp; test two separate things: a renderer may drop the
// tags, or it may turn the entity into a plain ampersand. Either change breaks the match with the
// typed name.
const Named drive{"drive", "Quokka", "<b>Quokka &amp; <i>Red"};
const Named otherDrive{"other drive", "Wombat", "<s>Wombat <font color=red>archive"};
const Named camera{"camera", "Ibex", "<i>Ibex <u>cam &lt;7&gt;"};
const Named folder{"folder and file", "Narwhal", "<u>Narwhal &amp; <b>trip"};
const Named label{"note label", "Pangolin", "<b>Pangolin"};
const Named words{"assistant's words", "Okapi", "The <b>Okapi</b> drive lacks <i>14 photos</i>."};
const Named escalation{"assistant's escalation", "Axolotl",
                       "<u>Axolotl</u> photos have no <b>date</b>."};
const Named collection{"collection", "Tapir", "<img src=\"tapir.png\">Tapir &amp; <b>beach</b>"};
const Named shoot{"shoot", "Gecko", "<h1>Gecko</h1> \"summer\""};
const Named driveLabel{"drive label", "Marmot", "<i>Marmot"};
const Named typed{"typed name", "Quetzal", "<b>Quetzal</b> & co"};
// The checks walk this array, so a name added above but left out here is neither compared nor
// required to show. It copies the constants and must stay below them, since they are set up in the
// order they are written.
const Named all[] = {drive,      otherDrive, camera, folder,     label, words,
                     escalation, collection, shoot,  driveLabel, typed};

// Going through QJsonDocument escapes the quotes in names such as the shoot's; pasting such a name
// into a JSON string by hand would break the fixture.
QString compact(const QJsonObject& object) {
  return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// A sort of one drive whose collection, shoot, drive label and note label are given.
QJsonObject library(const QString& collectionName, const QString& shootName,
                    const QString& labelOfDrive, const QString& noteLabel) {
  const QString root = "/media/al/A";
  return QJsonObject{
      {"sorts", QJsonArray{QJsonObject{{"collections", 1},
                                       {"date", "2026-03-04T10:00:00Z"},
                                       {"items", 2},
                                       {"ref", QJsonObject{{"folder", ""},
                                                           {"labels", QJsonArray{labelOfDrive}},
                                                           {"roots", QJsonArray{"file://" + root}},
                                                           {"title", shootName}}}}}},
      {"present", QJsonArray{root}},
      {"collections",
       QJsonObject{{root, QJsonObject{{"folder", ""},
                                      {"made", "2026-03-04T10:00:00Z"},
                                      {"collections",
                                       QJsonArray{QJsonObject{{"id", "c1"},
                                                              {"name", collectionName},
                                                              {"code", "TAP"},
                                                              {"source", "user"},
                                                              {"paths", QJsonArray{"a.jpg"}}}}}}}}},
      {"notes",
       QJsonObject{
           {root, QJsonArray{QJsonObject{
                      {"path", "a.jpg"},
                      {"kind", "photo"},
                      {"size", 10},
                      {"modified", "2026-03-04T10:00:00Z"},
                      {"labels", QJsonArray{QJsonObject{{"name", noteLabel}, {"score", 0.9}}}}}}}}},
      {"place", "all"},
      {"query", ""}};
}

// The library's screens over that sort, each as a scene and its fixture.
std::vector<std::pair<QString, QString>> libraryScenes(const QJsonObject& sort,
                                                       const QString& collectionName) {
  // The kind-tile scene is given the collection's name apart from the sort, so the caller must
  // pass the same name that it put into the sort.
  return {{"sorted-window", compact({{"library", sort}})},
          {"overview", compact({{"library", sort}, {"width", 800}})},
          {"sidebar", compact({{"library", sort}, {"height", 400}})},
          {"kind-tile", compact({{"library", sort}, {"name", collectionName}, {"width", 260}})},
          {"sorted-folder", compact({{"library", sort}, {"open", "/media/al/A"}})}};
}

}  // namespace

// Both tests write fixtures and pictures into one temporary folder, under the screen's name. The
// prefixes "library-", "onboarding-" and "beacon-" keep those names apart; two screens of one name
// would overwrite each other's files.
class OutsideTextTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir;

  SnapshotRun draw(const QString& name, const QString& scene, const QString& fixture,
                   const QString& size = {}) {
    const QString path = dir.filePath(name + ".json");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return {};
    file.write(fixture.toUtf8());
    // The snapshot is drawn by another process, so the text must have left this process's buffer
    // before the run starts.
    file.close();
    QStringList arguments{"--scene",      scene,   "--fixture", path,
                          "--appearance", "light", "--out",     dir.filePath(name + ".png"),
                          "--texts"};
    // Library screens come with no size; then the option is left out altogether, rather than
    // passed with an empty value.
    if (!size.isEmpty()) arguments << "--size" << size;
    return runSnapshotOk(arguments, 300'000);
  }

 private Q_SLOTS:
  void namesThatLookLikeMarkupShowAsTyped() {
    SweepNames given;
    given.drive = drive.name;
    given.otherDrive = otherDrive.name;
    given.camera = camera.name;
    given.folder = folder.name;
    given.label = label.name;
    given.words = words.name;
    given.escalation = escalation.name;
    struct Drawn {
      QString name, scene, fixture, size;
    };
    // The sweep's cases, the library's scenes and the two onboarding steps are gathered in one
    // form, so a single loop draws and checks them alike.
    std::vector<Drawn> screens;
    for (const SweepCase& c : Sweep(given).cases())
      screens.push_back({c.name, c.scene, c.fixture, c.window.min});
    // The note label given to the sweep is used here again, so it is checked on both sets of
    // screens; the collection, shoot and drive label come from this sort.
    const QJsonObject sort = library(collection.name, shoot.name, driveLabel.name, label.name);
    for (const auto& [scene, fixture] : libraryScenes(sort, collection.name))
      screens.push_back({"library-" + scene, scene, fixture, {}});
    for (const char* step : {"suitUp", "meet"}) {
      screens.push_back({QString("onboarding-") + step, "onboarding",
                         compact({{"step", step}, {"setup", QJsonObject{{"name", typed.name}}}}),
                         "1100x760"});
    }

    QSet<QString> seen;
    QStringList wrong;
    for (const Drawn& screen : screens) {
      // A run that fails ends the test at once, while wrong names are gathered over the whole list
      // and reported together.
      const SnapshotRun run = draw(screen.name, screen.scene, screen.fixture, screen.size);
      QVERIFY2(run.exitCode == 0, qPrintable(screen.name + ": " + run.err));
      for (const QString& text : run.texts()) {
        for (const Named& n : all) {
          // A text without the word says nothing about this name and is passed over. A name that
          // vanished wholly would slip through here, which is why the kinds seen are counted at
          // the end.
          if (!text.contains(n.word)) continue;
          seen << n.kind;
          if (!text.contains(n.name))
            wrong << screen.name + ": " + n.kind + " shows as \"" + text + "\"";
        }
      }
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join('\n')));
    // One screen showing the name is enough for its kind; this does not ask that a particular
    // screen shows it.
    for (const Named& n : all) QVERIFY2(seen.contains(n.kind), qPrintable(n.kind + " never shown"));
  }

  void aNameWithAnImageReachesNoHost() {
    // Port 0 lets the system pick a free port, so the address in the name can be written only
    // after listen() has succeeded.
    QTcpServer listener;
    QVERIFY(listener.listen(QHostAddress::LocalHost, 0));
    const QString beacon =
        QString("<img src=\"http://127.0.0.1:%1/beacon.png\">Beach").arg(listener.serverPort());
    for (const auto& [scene, fixture] :
         libraryScenes(library(beacon, beacon, beacon, beacon), beacon)) {
      const SnapshotRun run = draw("beacon-" + scene, scene, fixture);
      QVERIFY2(run.exitCode == 0, qPrintable(scene + ": " + run.err));
      // The name must be on the screen for the silence of the listener to mean anything: a screen
      // that left it out would ask for no image either.
      QVERIFY2(run.texts().join('\n').contains(beacon), qPrintable(scene + ":\n" + run.out));
    }
    // The kernel takes a connection into the backlog even unaccepted: none is there.
    QVERIFY(!listener.waitForNewConnection(0));
  }
};

// No GUI application is needed here, as the drawing happens in the snapshot process.
QTEST_GUILESS_MAIN(OutsideTextTest)
#include "outside_text_test.moc"
