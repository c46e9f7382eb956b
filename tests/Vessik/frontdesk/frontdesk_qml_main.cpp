#include <QtQml/qqmlextensionplugin.h>

#include <QQmlEngine>
#include <QtQuickTest>

#include "Vessik/foundation/demo_trace.hpp"
#include "look/fonts.hpp"
#include "qml/appearance.hpp"
#include "qml/clock.hpp"
#include "qml/trace_bridge.hpp"

Q_IMPORT_QML_PLUGIN(Vessik_LookPlugin)
Q_IMPORT_QML_PLUGIN(Vessik_MirrorPlugin)
Q_IMPORT_QML_PLUGIN(Vessik_FrontDeskPlugin)
Q_IMPORT_QML_PLUGIN(Vessik_RunFakePlugin)
Q_IMPORT_QML_PLUGIN(Vessik_DeskFakePlugin)

// Views are tested at a held clock: each test moves the time itself. The trace is the tests'
// own, so turning it on never touches the saved switch.
class FrontDeskSetup : public QObject {
  Q_OBJECT
 public slots:
  void applicationAvailable() {
    vessik::app::registerFonts(VESSIK_FONTS_DIR "/..", [](const QString&) {});
    vessik::app::ClockSingleton::instance()->setNow(0);
    vessik::app::ReduceMotionSingleton::instance()->setOn(false);
    trace_ = std::make_unique<vessik::app::DemoTrace>(false);
    vessik::app::TraceBridge::instance()->follow(*trace_);
  }
  void qmlEngineAvailable(QQmlEngine* engine) { engine->addImportPath("qrc:/qt/qml"); }

 private:
  std::unique_ptr<vessik::app::DemoTrace> trace_;
};

QUICK_TEST_MAIN_WITH_SETUP(frontdesk_qml, FrontDeskSetup)

#include "frontdesk_qml_main.moc"
