/*
 * Runs the QML tests of frontdesk_qml with the static QML plugins linked in, preparing the
 * application first and then each engine before it loads a test file.
 */
#include <QtQml/qqmlextensionplugin.h>

#include <QQmlEngine>
#include <QtQuickTest>

#include "tests/Vessik/quick_test_setup.hpp"

Q_IMPORT_QML_PLUGIN(Vessik_LookPlugin)
Q_IMPORT_QML_PLUGIN(Vessik_MirrorPlugin)
Q_IMPORT_QML_PLUGIN(Vessik_FrontDeskPlugin)
Q_IMPORT_QML_PLUGIN(Vessik_RunFakePlugin)
Q_IMPORT_QML_PLUGIN(Vessik_DeskFakePlugin)

class FrontDeskSetup : public QObject {
  Q_OBJECT
 public Q_SLOTS:
  void applicationAvailable() { trace_ = vessik::app::test::prepareQuickTests(false); }
  void qmlEngineAvailable(QQmlEngine* engine) { vessik::app::test::prepareQuickEngine(*engine); }

 private:
  // Kept as a member so the trace outlives the slot that creates it.
  std::unique_ptr<vessik::app::DemoTrace> trace_;
};

QUICK_TEST_MAIN_WITH_SETUP(frontdesk_qml, FrontDeskSetup)

#include "frontdesk_qml_main.moc"
