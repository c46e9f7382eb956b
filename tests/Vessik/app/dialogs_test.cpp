// Qt Quick Test runner for the app's dialogs, offscreen, each over a stand-in model written in
// QML.

#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtQuickTest>

#include "Vessik/app/qml_plugins.hpp"

class Setup : public QObject {
  Q_OBJECT

 public:
  Setup() {
    qputenv("XDG_CONFIG_HOME", (home_.path() + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (home_.path() + "/data").toUtf8());
  }

 public slots:
  void qmlEngineAvailable(QQmlEngine* engine) { engine->addImportPath("qrc:/qt/qml"); }

 private:
  QTemporaryDir home_;
};

QUICK_TEST_MAIN_WITH_SETUP(app_dialogs, Setup)

#include "dialogs_test.moc"
