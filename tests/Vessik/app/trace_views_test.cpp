// Qt Quick Test runner for the code-and-agent trace views: the views follow a trace of their own
// that writes no defaults, and time and reduce motion are held by the tests.

#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtQuickTest>
#include <memory>

#include "Vessik/app/qml_plugins.hpp"
#include "Vessik/foundation/demo_trace.hpp"
#include "qml/trace_bridge.hpp"
#include "tests/Vessik/event_wait.hpp"
#include "tests/Vessik/script_error_failures.hpp"

class Setup : public QObject {
  Q_OBJECT

 public:
  Setup() {
    qputenv("XDG_CONFIG_HOME", (home_.path() + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (home_.path() + "/data").toUtf8());
  }

 public Q_SLOTS:
  void qmlEngineAvailable(QQmlEngine* engine) {
    engine->addImportPath("qrc:/qt/qml");
    vessik::app::test::failOnScriptErrors(*engine);
    engine->rootContext()->setContextProperty("eventWaitMs", vessik::app::test::eventWaitMs);
    if (!trace_) {
      trace_ = std::make_unique<vessik::app::DemoTrace>(false);
      vessik::app::TraceBridge::instance()->follow(*trace_);
    }
  }

 private:
  QTemporaryDir home_;
  std::unique_ptr<vessik::app::DemoTrace> trace_;
};

QUICK_TEST_MAIN_WITH_SETUP(trace_views, Setup)

#include "trace_views_test.moc"
