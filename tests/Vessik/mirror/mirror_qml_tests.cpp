#include <QtQml/qqmlextensionplugin.h>

#include <QQmlEngine>
#include <QtQuickTest>

#include "tests/Vessik/quick_test_setup.hpp"

Q_IMPORT_QML_PLUGIN(Vessik_LookPlugin)
Q_IMPORT_QML_PLUGIN(Vessik_MirrorPlugin)

class MirrorSetup : public QObject {
  Q_OBJECT
 public slots:
  void applicationAvailable() { trace_ = vessik::app::test::prepareQuickTests(false); }
  void qmlEngineAvailable(QQmlEngine* engine) { engine->addImportPath("qrc:/qt/qml"); }

 private:
  std::unique_ptr<vessik::app::DemoTrace> trace_;
};

QUICK_TEST_MAIN_WITH_SETUP(mirror_qml, MirrorSetup)

#include "mirror_qml_tests.moc"
