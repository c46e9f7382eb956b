// The run's words through the model: read-only properties announced together by wordsChanged.
#include <QSignalSpy>

#include "Vessik/run/run_model.hpp"
#include "app_test.hpp"

using namespace vessik;
using namespace vessik::app;

// Reads a real RunModel's words by property name and checks them before and after a plan report
// arrives. makePlan supplies a clock, one target and the plan stage; the test then sets state
// fields directly. The change notice comes from the event loop, so several changes made in one
// turn are announced once.
class WordsTest : public QObject {
  Q_OBJECT

  std::unique_ptr<ManualClock> clock;
  // Declared after the clock so that it is destroyed first: its services hold a plain pointer to
  // that clock.
  std::unique_ptr<RunModel> model;

  void makePlan() {
    // The value is seconds since 1970, here 10:00 UTC, so the local date is 15 August from UTC-10
    // to UTC+13.
    clock = std::make_unique<ManualClock>(Date{1'723'716'000.0});  // 2024-08-15
    RunModel::Services services;
    services.clock = clock.get();
    model = std::make_unique<RunModel>(services);
    model->set(RunModel::Field::targets, &RunState::targets,
               std::vector<CopyTarget>{{"Red", "/srv/backup/red"}});
    model->setStage(Stage::plan);
  }

 private Q_SLOTS:
  void propertiesFollowTheState() {
    makePlan();
    QCOMPARE(model->property("planSummary").toString(), QString("Reading the card."));
    QVERIFY(!model->property("currentQuestion").isValid());
    QSignalSpy words(model.get(), &RunModel::wordsChanged);
    PlanReport report;
    report.media = 3;
    report.wouldCopy = 3;
    model->set(RunModel::Field::report, &RunState::report, std::optional<PlanReport>{report});
    model->set(RunModel::Field::cameraName, &RunState::cameraName, std::string("Hero"));
    // Both changes are in the state, but the notice is still queued; wait then runs the event loop
    // until it arrives.
    QCOMPARE(words.count(), 0);
    QVERIFY(words.wait(test::eventWaitMs));
    QCOMPARE(words.count(), 1);
    QCOMPARE(model->property("planSummary").toString(),
             QString("3 clips from Hero go to Red, filed by month."));
    const QVariantMap question = model->property("currentQuestion").toMap();
    QCOMPARE(question["kind"].toString(), QString("go"));
    QCOMPARE(question["question"].toString(),
             QString("Ready to carry 3 clips, 0 bytes, to Red, filed by month?"));
    const QVariantList options = question["options"].toList();
    // This computer is always among the places, so the go question offers it as a second copy.
    QCOMPARE(options.size(), 2);
    QCOMPARE(options[0].toMap()["label"].toString(), QString("Carry 3 clips"));
    QCOMPARE(options[0].toMap()["action"].toString(), QString("carry"));
    QCOMPARE(options[1].toMap()["label"].toString(),
             QString("Add This computer as a second copy, then carry"));
    QCOMPARE(model->filedExample("day"), QString("2024/2024-08-15"));
    // An unknown style name gives an empty string, not a default style.
    QCOMPARE(model->filedExample("nonsense"), QString());
    QCOMPARE(model->countText(1), QString("1 clip"));
    QCOMPARE(model->columnPhase(0), QString("done"));
    QCOMPARE(model->columnPhase(1), QString("live"));
    QCOMPARE(model->property("planStatus").toString(), QString("Ready when you are."));
    const QVariantMap tile = model->copyTile(1);
    QCOMPARE(tile["note"].toString(), QString("Ready"));
    QCOMPARE(tile["tone"].toString(), QString("ready"));
    // Copies are numbered from 1, so with one target copy 2 has no tile and the map is empty.
    QVERIFY(model->copyTile(2).isEmpty());
  }
};

VESSIK_APP_TEST_MAIN(WordsTest)
#include "words_test.moc"
