// The brain, cameras, suit-up and meet steps over the real model (the snapshot tool drawing the
// flow with the model set-up held at fixture states), the brain card's words as a table, and the
// meet card.

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include "../snapshot_run.hpp"
#include "Vessik/onboarding/brain_step_words.hpp"
#include "Vessik/onboarding/camera_choices.hpp"
#include "app_test.hpp"

using State = vessik::agent::brain_setup::State;
using Kind = State::Kind;

namespace vessik::app::test {
namespace {

// Apart from the table of brain card words, each test describes a situation as a JSON fixture, has
// the snapshot tool draw it, optionally with presses and keys, and checks what the run printed.
// step adds the options for the onboarding flow and calls snapshot, which runs the tool and sorts
// its output into a Shot. Lines such as "a11y: ", "opened: " and "call: " are looked up as text,
// while the "state: " line is parsed as JSON. Each run starts from its own fixture, so comparing
// two situations takes two runs.
struct Shot {
  QString out;
  QString png;
  QStringList lines;
  QJsonObject state;
  // Matches a whole line, not a part of one. A check that "a11y: Download" is absent is therefore
  // not upset by a longer line that begins the same way.
  bool has(const QString& line) const { return lines.contains(line); }
  QJsonObject setup() const { return state["setup"].toObject(); }
};

Shot snapshot(const QString& scene, const QString& fixture, const QStringList& extra = {},
              const QString& appearance = "light") {
  // Shared by all runs until the program ends, and the counter gives each picture its own name.
  // The meet card test needs this, as it opens two pictures after both runs are done.
  static QTemporaryDir dir;
  static int shots = 0;
  const QString png = dir.filePath(QString("step-%1.png").arg(++shots));
  const SnapshotRun run =
      runSnapshotOk(QStringList{"--scene", scene, "--fixture", fixture, "--appearance", appearance,
                                "--out", png, "--check-layout"} +
                        extra,
                    120'000);
  Shot shot;
  shot.png = png;
  shot.out = run.out + run.err;  // both streams, as the checks read them
  shot.lines = shot.out.split('\n');
  // 7 is the length of "state: ". If several such lines were printed the last one counts; if there
  // were none, state stays empty and lookups in it give empty values.
  for (const QString& line : shot.lines)
    if (line.startsWith("state: "))
      shot.state = QJsonDocument::fromJson(line.mid(7).toUtf8()).object();
  return shot;
}

// The state and a11y checks need these two options, so flow tests go through here. The meet card
// is a different scene and calls snapshot itself.
Shot step(const QString& fixture, const QStringList& extra = {}) {
  return snapshot("onboarding", fixture, QStringList{"--state", "--accessible"} + extra);
}

}  // namespace

class OnboardingStepsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void theBrainCardByState() {
    struct Case {
      State state;
      std::string status;
      BrainControl control;
      // Empty means that no progress is shown at all, unlike a progress of 0.
      std::optional<DownloadProgress> progress;
    };
    const std::string keeps = " GB · keeps going while you finish setup";
    // The fraction is completed over total, with sizes in units of 1,000,000,000 bytes:
    // 500,000,000 of 2,000,000,000 gives 0.25 and "0.5 of 2.0". A total of 0 or -1 is not divided
    // by; the fraction is 0 and the words say the download is starting. With 3.0 of 2.0 the
    // fraction stops at 1 while the text keeps the real figures. Retrying keeps the fraction, 0.5
    // here, but replaces the figures with words.
    const std::vector<Case> cases{
        {State::of(Kind::checking), "Looking for a model on this computer", BrainControl::spinner,
         std::nullopt},
        {State::of(Kind::appleReady), "Built into this computer · nothing to download",
         BrainControl::ready, std::nullopt},
        {State::of(Kind::ollamaReady), "Downloaded · works offline", BrainControl::ready,
         std::nullopt},
        {State::of(Kind::needsDownload), "About 2 GB · works offline after this",
         BrainControl::download, std::nullopt},
        {State::missing(false), "About 2 GB · runs in Ollama, a free app", BrainControl::getOllama,
         std::nullopt},
        {State::missing(true), "Ollama is installed but not running", BrainControl::openOllama,
         std::nullopt},
        {State::downloading(0, 0), "About 2 GB · works offline after this", BrainControl::none,
         DownloadProgress{0, "Starting download · keeps going while you finish setup"}},
        {State::downloading(500'000'000, 2'000'000'000), "About 2 GB · works offline after this",
         BrainControl::none, DownloadProgress{0.25, "0.5 of 2.0" + keeps}},
        {State::downloading(5, -1), "About 2 GB · works offline after this", BrainControl::none,
         DownloadProgress{0, "Starting download · keeps going while you finish setup"}},
        {State::downloading(3'000'000'000, 2'000'000'000), "About 2 GB · works offline after this",
         BrainControl::none, DownloadProgress{1, "3.0 of 2.0" + keeps}},
        {State::retrying(1'000'000'000, 2'000'000'000), "About 2 GB · works offline after this",
         BrainControl::none,
         DownloadProgress{0.5, "Connection dropped · picking up where it left off"}},
        {State::retrying(0, 0), "About 2 GB · works offline after this", BrainControl::none,
         DownloadProgress{0, "Connection dropped · picking up where it left off"}},
    };
    for (const Case& c : cases) {
      // The state as JSON, so that a failing check says which row it was.
      const std::string what = toJson(c.state).dump();
      QVERIFY2(brainStatusLine(c.state) == c.status, what.c_str());
      QVERIFY2(brainControl(c.state) == c.control, what.c_str());
      QVERIFY2(downloadProgress(c.state) == c.progress, what.c_str());
    }
  }

  void theBrainStepShowsTheSetUpAndStoresTheRules() {
    // The installed flag alone decides between offering the download page and offering to open the
    // app; the next run covers the other value.
    const Shot missing =
        step(R"({"step":"brain","brain":{"state":{"ollamaMissing":{"installed":false}}}})",
             {"--press", "Get Ollama"});
    QVERIFY2(missing.has("a11y: About 2 GB · runs in Ollama, a free app"), qPrintable(missing.out));
    QVERIFY(missing.has("a11y: Get Ollama"));
    QVERIFY(missing.has("opened: https://ollama.com/download"));
    QVERIFY(missing.has("a11y: Your own API key"));
    const Shot installed =
        step(R"({"step":"brain","brain":{"state":{"ollamaMissing":{"installed":true}}}})");
    QVERIFY(installed.has("a11y: Open Ollama"));
    QVERIFY(!installed.has("a11y: Get Ollama"));
    // The press leaves the brain step at once, so this run can only show where it led and what it
    // stored. What the card says while a download starts takes the run after it, with no press.
    const Shot down =
        step(R"({"step":"brain","brain":{"state":{"downloading":{"completed":0,"total":0}}}})",
             {"--press", "Use simple rules for now"});
    QCOMPARE(down.state["step"].toString(), QString("cameras"));
    QCOMPARE(down.setup()["brain"].toString(), QString("rules"));
    const Shot starting =
        step(R"({"step":"brain","brain":{"state":{"downloading":{"completed":0,"total":0}}}})");
    QVERIFY(starting.has("a11y: Starting download · keeps going while you finish setup"));
    QVERIFY(!starting.has("a11y: Download"));
    // Continuing with a ready model stores it, without a separate choice on the card.
    const Shot ready =
        step(R"({"step":"brain","brain":{"state":"ollamaReady","ollamaModel":"llama3.2:3b"}})",
             {"--press", "Continue"});
    QCOMPARE(ready.setup()["brain"].toString(), QString("ollama"));
  }

  void camerasToggleInPickingOrder() {
    // The fixture names no cameras, and the result shows that gopro is on from the start: Sony is
    // added behind it, the GoPro press takes it off, and Other goes to the end, which leaves sony,
    // other.
    const Shot first = step(R"({"step":"cameras"})", {"--press", "Sony", "--press", "GoPro",
                                                      "--press", "Other card camera"});
    QCOMPARE(first.setup()["cameras"].toArray(), (QJsonArray{"sony", "other"}));
    // Pressing DJI twice adds and removes it, and an id that no card stands for comes through
    // untouched.
    const Shot unknown = step(R"({"step":"cameras","setup":{"cameras":["zoom-h6"]}})",
                              {"--press", "DJI", "--press", "DJI", "--press", "Continue"});
    QCOMPARE(unknown.setup()["cameras"].toArray(), QJsonArray{"zoom-h6"});
    QCOMPARE(unknown.state["step"].toString(), QString("suitUp"));
    QCOMPARE(cameraChoices().size(), 7u);
    // The order matters beyond looks: the keyboard test below counts its Tab presses by it.
    QCOMPARE(cameraChoices().front().id, std::string("gopro"));
    QCOMPARE(cameraChoices().back().id, std::string("other"));
  }

  void tabReachesTheCameraCardsAndSpacePicksThem() {
    // Starts with an empty list, so that Space adds a camera. With the usual starting set the
    // first card would be switched off instead.
    const QString none = R"({"step":"cameras","setup":{"cameras":[]}})";
    // The second Tab lands on the first card, and a third, in the next run, on the second.
    const Shot first = step(none, {"--key", "Tab", "--key", "Tab", "--key", "Space"});
    QCOMPARE(first.setup()["cameras"].toArray(), QJsonArray{"gopro"});
    const Shot second =
        step(none, {"--key", "Tab", "--key", "Tab", "--key", "Tab", "--key", "Space"});
    QCOMPARE(second.setup()["cameras"].toArray(),
             QJsonArray{QString::fromStdString(cameraChoices().at(1).id)});
  }

  // Up and Down move the focus between the rows, Left and Right change the focused row. Each row
  // of the table lists the whole outcome, so a key that also changed something else would be
  // caught.
  void suitUpKeysArrowsAndSwatches_data() {
    QTest::addColumn<QStringList>("input");
    QTest::addColumn<QString>("focusedRow");
    QTest::addColumn<QString>("hat");
    QTest::addColumn<QString>("face");
    QTest::addColumn<QString>("outfit");
    QTest::newRow("up on hat: outfit") << QStringList{"--key", "Up"} << "outfit"
                                       << "bellhop"
                                       << "mustache"
                                       << "forest";
    // The counterpart of the row before: the same Up, undone by Down.
    QTest::newRow("up then down: back on hat")
        << QStringList{"--key", "Up", "--key", "Down"} << "hat"
        << "bellhop"
        << "mustache"
        << "forest";
    QTest::newRow("left on bellhop cap: no hat") << QStringList{"--key", "Left"} << "hat"
                                                 << "none"
                                                 << "mustache"
                                                 << "forest";
    // The arrow button belongs to another row than the focused one, so it has to move the focus as
    // well as change the face.
    QTest::newRow("next face while hat is focused: focus moves, then the face")
        << QStringList{"--press", "Next face"} << "face"
        << "bellhop"
        << "grin"
        << "forest";
    QTest::newRow("a swatch: outfit focused and worn") << QStringList{"--press", "Plum"} << "outfit"
                                                       << "bellhop"
                                                       << "mustache"
                                                       << "plum";
    // The press puts the focus on the outfit row, so Right acts there, and from plum it wraps
    // round to forest.
    QTest::newRow("right on plum: forest")
        << QStringList{"--press", "Plum", "--key", "Right"} << "outfit"
        << "bellhop"
        << "mustache"
        << "forest";
  }
  void suitUpKeysArrowsAndSwatches() {
    QFETCH(QStringList, input);
    QFETCH(QString, focusedRow);
    QFETCH(QString, hat);
    QFETCH(QString, face);
    QFETCH(QString, outfit);
    const Shot shot = step(R"({"step":"suitUp"})", input);
    // Checked first, so that a run without a state prints its output instead of failing later on
    // an empty string.
    QVERIFY2(shot.state.contains("focusedRow"), qPrintable(shot.out));
    QCOMPARE(shot.state["focusedRow"].toString(), focusedRow);
    const QJsonObject look = shot.setup()["look"].toObject();
    QCOMPARE(look["hat"].toString(), hat);
    QCOMPARE(look["face"].toString(), face);
    QCOMPARE(look["outfit"].toString(), outfit);
    QCOMPARE(shot.state["step"].toString(), QString("suitUp"));  // no key reached the frame
  }

  // The set-up is held at a state and records what the card asks of it.
  void theBrainCardAsksTheSetUp() {
    const QString ready = R"({"step":"brain","brain":{"state":"ollamaReady","ollamaModel":"m"}})";
    // One press has two effects to check: the call reaches the set-up, and the card switches from
    // its button to the progress words while the flow stays on this step.
    const Shot download = step(R"({"step":"brain","brain":{"state":"needsDownload"}})",
                               {"--press", "Download", "--calls", "--texts"});
    QVERIFY2(download.has("call: brain.startDownload()"), qPrintable(download.out));
    QVERIFY(download.has("a11y: Starting download · keeps going while you finish setup"));
    QVERIFY(!download.has("a11y: Download"));
    QCOMPARE(download.state["step"].toString(), QString("brain"));

    // Checked when shown and as its window becomes active, then each time the app comes back to
    // the front.
    QCOMPARE(step(ready, {"--calls"}).lines.count("call: brain.check()"), 2);
    // Two from being shown, as in the run above, plus one for each of the two activations, makes
    // 4.
    const Shot activated = step(ready, {"--app-active", "--app-active", "--calls"});
    QCOMPARE(activated.lines.count("call: brain.check()"), 4);

    // The API-key card has no control: a click on it and keys after it reach nothing.
    const Shot apiKey = step(ready, {"--press", "Your own API key", "--key", "Space", "--calls"});
    QCOMPARE(apiKey.state["step"].toString(), QString("brain"));
    // These are the two checks that come from showing the step; the click and the key added no
    // call.
    QCOMPARE(apiKey.lines.filter("call: brain."),
             (QStringList{"call: brain.check()", "call: brain.check()"}));
    // The same fixture run without any input, so the two setups differ only if the click or the
    // key stored something.
    QCOMPARE(apiKey.setup(), step(ready).setup());
  }

  void typingInTheNameField_data() {
    QTest::addColumn<QStringList>("input");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("landsOn");
    QTest::newRow("each keystroke is stored") << QStringList{"--type", "Jo"} << "Jo"
                                              << "suitUp";
    // After Pip, two Lefts put the caret behind the P, so x gives Pxip. Up and Right follow to
    // show that the field takes them as well, and the look and the focused row stay as they were.
    QTest::newRow("arrows move the caret, not the look")
        << QStringList{"--type", "Pip", "--key", "Left", "--key", "Left",
                       "--type", "x",   "--key", "Up",   "--key", "Right"}
        << "Pxip"
        << "suitUp";
    // Return in the field both keeps the typed name and goes on to meet.
    QTest::newRow("return meets the new name")
        << QStringList{"--type", "Al", "--key", "Return"} << "Al"
        << "meet";
  }
  void typingInTheNameField() {
    QFETCH(QStringList, input);
    QFETCH(QString, name);
    QFETCH(QString, landsOn);
    // Starts from an empty name with the field focused, so the stored name is exactly what was
    // typed.
    const Shot shot =
        step(R"({"step":"suitUp","setup":{"name":""}})", QStringList{"--focus", "Name"} + input);
    QVERIFY2(shot.state.contains("step"), qPrintable(shot.out));
    QCOMPARE(shot.setup()["name"].toString(), name);
    QCOMPARE(shot.state["step"].toString(), landsOn);
    // Still the starting row. Had an arrow key got past the field, the focus or the look would
    // have changed.
    QCOMPARE(shot.state["focusedRow"].toString(), QString("hat"));
    const QJsonObject look = shot.setup()["look"].toObject();
    QCOMPARE(look["hat"].toString(), QString("bellhop"));
    QCOMPARE(look["outfit"].toString(), QString("forest"));
    if (landsOn == "meet") QVERIFY(shot.has("a11y: Meet " + name + "."));
  }

  void theNameFieldAndTheVoice() {
    // The field is not focused here, and Return still goes on to meet.
    const Shot typed = step(R"({"step":"suitUp","setup":{"name":"Jo"}})", {"--key", "Return"});
    QCOMPARE(typed.state["step"].toString(), QString("meet"));
    QVERIFY(typed.has("a11y: Meet Jo."));
    // A name of spaces counts as no name, so the sample line speaks as Vessik. The tone decides
    // the wording of that line.
    const Shot blank = step(R"({"step":"suitUp","setup":{"name":"   ","tone":"facts"}})");
    // Looked for inside the whole output, as it is only a part of what its line may hold.
    QVERIFY2(blank.out.contains("Vessik All clips · 2 copies · 0 mismatches · card untouched."),
             qPrintable(blank.out));
    const Shot hype = step(R"({"step":"suitUp"})", {"--press", "Hype"});
    QCOMPARE(hype.setup()["tone"].toString(), QString("hype"));
  }

  void meetFinishesAndTheCardIsAlwaysDark() {
    // With no name the greeting falls back to Vessik, and Return on the last step finishes the
    // flow, which the onboarded flag shows.
    const Shot meet = step(R"({"step":"meet","setup":{"name":""}})", {"--key", "Return"});
    QVERIFY(meet.has("a11y: Meet Vessik."));
    QVERIFY(meet.setup()["onboarded"].toBool());
    // Used for both appearances, so a difference between the two pictures can only come from the
    // appearance. The slash also checks the file name.
    const QString setup =
        R"({"setup":{"name":"Jo/Ann","look":{"hat":"beanie","face":"grin","hair":"buzz","outfit":"sky"}}})";
    const Shot light = snapshot("meet-card", setup, {}, "light");
    const Shot dark = snapshot("meet-card", setup, {}, "dark");
    QVERIFY2(light.has("size 1080x1920"), qPrintable(light.out));
    QVERIFY(light.has("file Meet-Jo-Ann.png"));
    // Compares the decoded pictures, so the pixels count and not the bytes of the files.
    QCOMPARE(QImage(light.png), QImage(dark.png));
    const QImage card(light.png);
    QCOMPARE(card.pixelColor(4, 4), QColor("#0B0B0C"));
    // Sixteen wide characters, as many as a name may keep, so this is a hard case for the layout
    // check that snapshot asks for.
    const Shot wide =
        snapshot("meet-card", QString(R"({"setup":{"name":"%1"}})")
                                  .arg(QString::fromUtf8("漢字漢字漢字漢字漢字漢字漢字漢字")));
    QVERIFY(wide.has("size 1080x1920"));
    // The file name has the same fallback as the greeting when the name is only a space.
    const Shot blank = snapshot("meet-card", R"({"setup":{"name":" "}})");
    QVERIFY(blank.has("file Meet-Vessik.png"));
  }
};

}  // namespace vessik::app::test

VESSIK_APP_TEST_MAIN(vessik::app::test::OnboardingStepsTest)
#include "onboarding_steps_test.moc"
