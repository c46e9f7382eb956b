// The flow's frame and its first steps as the snapshot tool draws them over the real model:
// keys and clicks, the forward control's two forms, the progress, the toast, reduce motion.

#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include "../snapshot_run.hpp"
#include "app_test.hpp"

namespace vessik::app::test {
namespace {

// What one run of the snapshot tool left behind. A run that printed no state line leaves state
// empty, and its fields then read as "", 0 or false.
struct ViewShot {
  QString out;
  QString png;
  QStringList lines;
  QJsonObject state;

  // Matches a whole output line; the tests use out.contains instead to find or rule out text
  // anywhere within a line.
  bool has(const QString& line) const { return lines.contains(line); }
  // Loads the picture from disk at each call. Both sides of a comparison get the same pixel
  // format, and a file that can't be read gives a null image.
  QImage image() const { return QImage(png).convertToFormat(QImage::Format_ARGB32); }
};

// Draws the onboarding scene from a JSON fixture, with the input and motion switches of extra
// placed after the common arguments. The run itself has to succeed, within 120 seconds.
ViewShot viewSnapshot(const QString& fixture, const QStringList& extra = {},
                      const QString& appearance = "light") {
  // Static, so the pictures outlive the call that made them and image() can still read them; the
  // counter gives each shot its own file name.
  static QTemporaryDir dir;
  static int shots = 0;
  const QString png = dir.filePath(QString("onboarding-%1.png").arg(++shots));
  const SnapshotRun run = runSnapshotOk(
      QStringList{"--scene", "onboarding", "--fixture", fixture, "--appearance", appearance,
                  "--out", png, "--state", "--accessible", "--check-layout"} +
          extra,
      120'000);
  ViewShot shot;
  shot.png = png;
  shot.out = run.out + run.err;  // both streams, as the checks read them
  shot.lines = shot.out.split('\n');
  // The prefix "state: " is seven characters long, so mid(7) leaves the bare JSON. If several such
  // lines are printed, the last one counts.
  for (const QString& line : shot.lines)
    if (line.startsWith("state: "))
      shot.state = QJsonDocument::fromJson(line.mid(7).toUtf8()).object();
  return shot;
}

}  // namespace

class OnboardingViewsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // The first Return rings and stays on welcome, the second moves on to access. That jumpTrigger
  // is still 1 afterwards shows that the second press did not ring again.
  void returnOnWelcomeRingsThenGoesOn() {
    const ViewShot once = viewSnapshot("{}", {"--key", "Return"});
    QVERIFY2(once.state["rung"].toBool(), qPrintable(once.out));
    QCOMPARE(once.state["step"].toString(), QString("welcome"));
    QCOMPARE(once.state["jumpTrigger"].toInt(), 1);
    QVERIFY(once.has("a11y: Let's get started"));
    const ViewShot twice = viewSnapshot("{}", {"--key", "Return", "--key", "Return"});
    QCOMPARE(twice.state["step"].toString(), QString("access"));
    QCOMPARE(twice.state["jumpTrigger"].toInt(), 1);
    const ViewShot asleep = viewSnapshot("{}");
    QVERIFY(asleep.has("a11y: Ring the bell"));
    QVERIFY(asleep.has("a11y: He's on a break."));
    QVERIFY(asleep.has("a11y: Skip setup"));
    // A search of the whole output, since the progress label is followed by its value on lines
    // that list values.
    QVERIFY(!asleep.out.contains("Setup progress"));
    QVERIFY(!asleep.has("a11y: Back"));
  }

  // Qt Test calls this before the test of the same name and runs that test once per row; the
  // column names must match its QFETCH names.
  void theForwardControlOnAccessWaitsForCardsAndDrives_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QStringList>("input");
    QTest::addColumn<QString>("step");
    // This row and the next differ just in the input: with access still unknown the key is
    // ignored, while a click on Continue moves on to brain.
    QTest::newRow("unknown: Return does nothing")
        << R"({"step":"access"})" << QStringList{"--key", "Return"} << "access";
    QTest::newRow("unknown: a click still goes on")
        << R"({"step":"access"})" << QStringList{"--press", "Continue"} << "brain";
    QTest::newRow("on first card: Return goes on")
        << R"({"step":"access","volumeAccess":"onFirstCard"})" << QStringList{"--key", "Return"}
        << "brain";
    QTest::newRow("Ctrl+[ goes back")
        << R"({"step":"access"})" << QStringList{"--key", "Ctrl+["} << "welcome";
    QTest::newRow("Skip setup goes to meet")
        << R"({"step":"access"})" << QStringList{"--press", "Skip setup"} << "meet";
    QTest::newRow("On first card cannot be pressed")
        << R"({"step":"access","volumeAccess":"onFirstCard"})"
        << QStringList{"--press", "On first card"} << "access";
    // The step stays meet whether or not the press worked, so the test also checks onboarded for
    // this row.
    QTest::newRow("Open Vessik finishes")
        << R"({"step":"meet"})" << QStringList{"--press", "Open Vessik"} << "meet";
  }
  void theForwardControlOnAccessWaitsForCardsAndDrives() {
    QFETCH(QString, fixture);
    QFETCH(QStringList, input);
    QFETCH(QString, step);
    const ViewShot shot = viewSnapshot(fixture, input);
    // Looked at first so that a run without a state fails with the tool's output, not with a bare
    // mismatch against an empty step.
    QVERIFY2(shot.state.contains("step"), qPrintable(shot.out));
    QCOMPARE(shot.state["step"].toString(), step);
    if (input.contains("Open Vessik"))
      QVERIFY(shot.state["setup"].toObject()["onboarded"].toBool());
  }

  void theAccessStepShowsEachPermissionByItsState() {
    const ViewShot unknown = viewSnapshot(R"({"step":"access"})", {"--accessible-values"});
    QVERIFY2(unknown.has("a11y: Allow cards and drives first"), qPrintable(unknown.out));
    QVERIFY(unknown.has("a11y-value: Setup progress = Step 1 of 4"));
    // The line break keeps "Allow cards and drives first" and "Allowed" out of the count, leaving
    // one plain button for each of the two permissions.
    QCOMPARE(unknown.out.count("a11y: Allow\n"), 2);
    // A denial counts as an answer too: the button turns into Open Settings and the forward
    // control stops asking for cards and drives.
    const ViewShot set =
        viewSnapshot(R"({"step":"access","volumeAccess":"denied","notifications":"allowed"})");
    QVERIFY(set.has("a11y: Open Settings"));
    QVERIFY(set.has("a11y: Allowed"));
    QVERIFY(!set.out.contains("Allow cards and drives first"));
    // The progress runs from access as step 1 to suitUp as step 4; welcome and meet lie outside it
    // and show none.
    const ViewShot suit =
        viewSnapshot(R"({"step":"suitUp","setup":{"name":"Jo"}})", {"--accessible-values"});
    QVERIFY(suit.has("a11y-value: Setup progress = Step 4 of 4"));
    QVERIFY(suit.has("a11y: Meet Jo"));
    const ViewShot meet = viewSnapshot(R"({"step":"meet"})");
    QVERIFY(!meet.out.contains("Skip setup"));
    QVERIFY(!meet.out.contains("Setup progress"));
    QVERIFY(meet.has("a11y: FRONT DESK, VESSIK"));
  }

  void aToastMovesNoLayoutAndReduceMotionShowsNoInBetweenFrame() {
    // Everything above the toast is drawn as it is without it.
    const QImage plain = viewSnapshot(R"({"step":"access"})").image();
    const ViewShot toastShot =
        viewSnapshot(R"({"step":"access","toast":"Nothing's plugged in yet."})");
    const QImage toast = toastShot.image();
    // Two null images would compare equal, so the pictures must have loaded before their pixels
    // mean anything.
    QVERIFY(!plain.isNull() && plain.size() == toast.size());
    QCOMPARE(toast.copy(0, 0, 1100, 640), plain.copy(0, 0, 1100, 640));
    // Proves that the toast was drawn at all; without this the comparison above would also pass
    // for a toast that is missing.
    QVERIFY(toast != plain);
    // A view made while the toast is up shows its words, not an empty pill.
    QVERIFY2(toastShot.has("a11y: Nothing\x27s plugged in yet."), qPrintable(toastShot.out));

    // Right after a step change (the kit's clock held), reduce motion shows the settled frame.
    const QStringList toAccess{"--key", "Return", "--key", "Return"};
    const QImage settled = viewSnapshot("{}", toAccess + QStringList{"--reduce-motion"}).image();
    const QImage at =
        viewSnapshot("{}", toAccess + QStringList{"--reduce-motion", "--hold"}).image();
    // The control case: held without reduce motion, the frame must differ from the settled one,
    // which shows that --hold really catches the change midway.
    const QImage moving = viewSnapshot("{}", toAccess + QStringList{"--hold"}).image();
    QCOMPARE(at, settled);
    QVERIFY(moving != settled);
  }

  void theDeskFadesOutForTheSuitUpStep() {
    // Right after the change (the kit's clock held) the desk is still there, leaving; settled it
    // is gone; with reduce motion it is gone at once.
    const QStringList toSuitUp{"--press", "Continue"};
    const QString cameras = R"({"step":"cameras"})";
    const ViewShot leaving = viewSnapshot(cameras, toSuitUp + QStringList{"--hold"});
    // The model is already on suitUp while the desk is still drawn, so what lingers is the view's
    // fade and not the step.
    QCOMPARE(leaving.state["step"].toString(), QString("suitUp"));
    QVERIFY2(leaving.has("a11y: FRONT DESK"), qPrintable(leaving.out));
    const ViewShot gone = viewSnapshot(cameras, toSuitUp);
    // As a substring this also rules out longer labels that begin with FRONT DESK, where the check
    // above wants that exact line.
    QVERIFY(!gone.out.contains("a11y: FRONT DESK"));
    const ViewShot reduced =
        viewSnapshot(cameras, toSuitUp + QStringList{"--reduce-motion", "--hold"});
    QVERIFY(!reduced.out.contains("a11y: FRONT DESK"));
    // Compares the whole picture, so no other part of the scene may be caught in between either.
    QCOMPARE(reduced.image(),
             viewSnapshot(cameras, toSuitUp + QStringList{"--reduce-motion"}).image());
  }
};

}  // namespace vessik::app::test

VESSIK_APP_TEST_MAIN(vessik::app::test::OnboardingViewsTest)
#include "onboarding_views_test.moc"
