// The mirror sheet draws a frame when what it shows changes, and none when an update changes
// nothing it shows. Window update requests are delivered at once (no idle delay), so a few
// passes of the event loop settle every frame due.
#include <QtQml/qqmlextensionplugin.h>

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <memory>

#include "Vessik/mirror/qml/fake_mirror_model.hpp"
#include "qml/clock.hpp"
#include "tests/Vessik/event_wait.hpp"
#include "tests/Vessik/script_error_failures.hpp"
#include "tests/Vessik/test_batch.hpp"

// The QML modules are linked in statically. These references keep their plugins in the program,
// and the import in the test's QML needs them.
Q_IMPORT_QML_PLUGIN(Vessik_LookPlugin)
Q_IMPORT_QML_PLUGIN(Vessik_MirrorPlugin)

using namespace vessik;
using namespace vessik::app;

class MirrorFramesTest : public QObject {
  Q_OBJECT

  static void settle() {
    // One pass can post work for the next, such as a change that asks for an update which then
    // draws. A fixed number of passes, without sleeping, lets the test also claim that no frame
    // came.
    for (int i = 0; i < 6; ++i) QCoreApplication::processEvents();
  }

 private Q_SLOTS:
  void initTestCase() { vessik::app::test::failOnScriptErrors(); }

  void onlyAVisibleChangeDrawsAFrame() {
    // Time stands still, so no frame can be put down to the clock moving.
    ClockSingleton::instance()->setNow(0);
    MirrorState state;
    state.stage = MirrorStage::copying;
    state.first = CopyTarget{"Studio SSD", "/media/studio"};
    state.second = CopyTarget{"Travel Drive", "/media/travel"};
    MirrorPlan plan;
    // 40 files of 4.2 MB make the 168 MB that the copying state gives as its total; i % 8 spreads
    // them over eight folders.
    for (int i = 0; i < 40; ++i)
      plan.missingOnB.push_back(
          {"2024/Shoot " + std::to_string(i % 8) + "/IMG_" + std::to_string(i) + ".jpg", 4'200'000,
           std::nullopt});
    plan.filesOnA = 40;
    state.plan = plan;
    state.copying = CopyBytes{1'000'000, 168'000'000};
    // The model is declared before the engine and the sheet, so it outlives the bindings that read
    // it.
    FakeMirrorModel model;
    model.setState(state);

    QQmlEngine engine;
    engine.addImportPath("qrc:/qt/qml");
    QQmlComponent component(&engine);
    component.setData(
        "import QtQuick\nimport Vessik.Mirror\n"
        "MirrorSheet { width: 780; height: 640; drawsScrollContent: true }",
        QUrl());
    // The model is passed at creation, so the bindings have it when they are first evaluated. A
    // failed creation gives null, and the component then holds the reason.
    std::unique_ptr<QQuickItem> sheet(qobject_cast<QQuickItem*>(
        component.createWithInitialProperties({{"model", QVariant::fromValue<QObject*>(&model)}})));
    QVERIFY2(sheet, qPrintable(component.errorString()));
    QQuickWindow window;
    // This sets the visual parent only; the unique_ptr still owns the sheet.
    sheet->setParentItem(window.contentItem());
    window.resize(780, 640);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, test::eventWaitMs));
    int frames = 0;
    connect(&window, &QQuickWindow::frameSwapped, this, [&] { ++frames; });
    // Lets the frames of the first showing pass before any are counted.
    settle();

    state.copying->done = 84'000'000;  // the bar and the line move
    model.setState(state);
    frames = 0;
    settle();
    // At least one, since a single change may take more than one frame to draw.
    QVERIFY(frames >= 1);

    model.setState(state);  // the same values again
    frames = 0;
    settle();
    QCOMPARE(frames, 0);
  }
};

VESSIK_TEST_MAIN(int argc, char** argv) {
  // Qt reads these while the application object is built, so they have to be set before it. They
  // take away the need for a display and a graphics card.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
  qputenv("QT_QUICK_BACKEND", "software");
  QGuiApplication app(argc, argv);
  MirrorFramesTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "mirror_frames_tests.moc"
