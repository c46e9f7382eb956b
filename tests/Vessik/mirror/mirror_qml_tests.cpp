/*
 * Runs the QML tests under Qt Quick Test's own main, with MirrorSetup preparing what they share.
 * The runner calls applicationAvailable once the application object exists and qmlEngineAvailable
 * when there is an engine, so the icon theme is in place before QML can ask for a drive icon.
 */
#include <QtQml/qqmlextensionplugin.h>

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtQuickTest>

#include "tests/Vessik/quick_test_setup.hpp"

Q_IMPORT_QML_PLUGIN(Vessik_LookPlugin)
Q_IMPORT_QML_PLUGIN(Vessik_MirrorPlugin)

class MirrorSetup : public QObject {
  Q_OBJECT
 public Q_SLOTS:
  void applicationAvailable() {
    trace_ = vessik::app::test::prepareQuickTests(false);
    makeIconTheme();
  }
  void qmlEngineAvailable(QQmlEngine* engine) { vessik::app::test::prepareQuickEngine(*engine); }

 private:
  // A desktop icon theme of two flat squares: a red folder and a blue removable drive, so the
  // sheet's drive icons can be told from its own symbol by colour.
  void makeIconTheme() {
    const QString base = icons_.path() + "/test-desktop";
    const auto square = [&](const QString& place, const QString& name, QColor colour) {
      QDir().mkpath(base + "/48x48/" + place);
      QImage image(48, 48, QImage::Format_ARGB32);
      image.fill(colour);
      image.save(base + "/48x48/" + place + "/" + name + ".png");
    };
    square("places", "folder", Qt::red);
    square("devices", "drive-removable-media", Qt::blue);
    QFile index(base + "/index.theme");
    if (!index.open(QIODevice::WriteOnly)) return;
    // The folders named here must match those square() wrote to, and Size the 48 pixel images;
    // otherwise the lookup cannot find them by name.
    index.write(
        "[Icon Theme]\nName=test-desktop\nDirectories=48x48/places,48x48/devices\n\n"
        "[48x48/places]\nSize=48\nType=Fixed\n\n[48x48/devices]\nSize=48\nType=Fixed\n");
    index.close();
    QIcon::setThemeSearchPaths({icons_.path()});
    QIcon::setThemeName("test-desktop");
  }

  // Lives as long as the setup object: icons are read from this folder when needed, and its
  // destructor deletes it.
  QTemporaryDir icons_;
  std::unique_ptr<vessik::app::DemoTrace> trace_;
};

QUICK_TEST_MAIN_WITH_SETUP(mirror_qml, MirrorSetup)

#include "mirror_qml_tests.moc"
