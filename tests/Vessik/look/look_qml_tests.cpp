#include <QtQml/qqmlextensionplugin.h>

#include <QQmlEngine>
#include <QtQuickTest>

#include "look/fonts.hpp"
#include "qml/clock.hpp"

Q_IMPORT_QML_PLUGIN(Vessik_LookPlugin)

// Views are tested at a held clock: each test moves the time itself.
class LookSetup : public QObject {
  Q_OBJECT
 public slots:
  void applicationAvailable() {
    vessik::app::registerFonts(VESSIK_FONTS_DIR "/..", [](const QString&) {});
    vessik::app::ClockSingleton::instance()->setNow(0);
  }
  void qmlEngineAvailable(QQmlEngine* engine) { engine->addImportPath("qrc:/qt/qml"); }
};

QUICK_TEST_MAIN_WITH_SETUP(look_qml, LookSetup)

#include "look_qml_tests.moc"
