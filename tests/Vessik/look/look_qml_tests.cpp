#include <QtQml/qqmlextensionplugin.h>

#include <QQmlContext>
#include <QQmlEngine>
#include <QtQuickTest>

#include "Vessik/runwords/run_state.hpp"
#include "tests/Vessik/quick_test_setup.hpp"

Q_IMPORT_QML_PLUGIN(Vessik_LookPlugin)
Q_IMPORT_QML_PLUGIN(Vessik_RunFakePlugin)

// Views are tested at a held clock: each test moves the time itself. The code-and-agent trace
// is one of the tests' own, so turning it on never touches the saved switch.
class LookSetup : public QObject {
  Q_OBJECT
 public Q_SLOTS:
  void applicationAvailable() { trace_ = vessik::app::test::prepareQuickTests(std::nullopt); }
  void qmlEngineAvailable(QQmlEngine* engine) {
    vessik::app::test::prepareQuickEngine(*engine);
    // Tile states as the run controller hands them over.
    using vessik::app::TileState;
    const TileState liveHalf{.label = "Blue",
                             .meta = "1 TB free",
                             .tone = TileState::Tone::live,
                             .progress = 0.5,
                             .note = "Copying",
                             .count = "5 / 10",
                             .dashed = false};
    TileState doneOk = liveHalf;
    doneOk.tone = TileState::Tone::ok;
    doneOk.progress = 1;
    engine->rootContext()->setContextProperty(
        "runTiles", QVariantMap{{"liveHalf", QVariant::fromValue(liveHalf)},
                                {"doneOk", QVariant::fromValue(doneOk)}});
  }

 private:
  std::unique_ptr<vessik::app::DemoTrace> trace_;
};

QUICK_TEST_MAIN_WITH_SETUP(look_qml, LookSetup)

#include "look_qml_tests.moc"
