// A clip in the preview, with the software renderer the tests draw with: its frames drawn,
// fitted and centred; and with no decoder installed, the preview shows the file's name and makes
// no player (Qt's GStreamer backend crashes making one).

#include <QtQml/qqmlextensionplugin.h>

#include <QGuiApplication>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "Vessik/library/qml/clip_frames.hpp"
#include "app_test.hpp"
#include "tests/Vessik/script_error_failures.hpp"
#include "view_plugins.hpp"

namespace vessik::app {

using test::waitUntil;

namespace {

// Three seconds of plain red, 160 × 120.
QString redClip(const QTemporaryDir& dir) {
  const QString file = dir.filePath("red clip.mp4");
  QProcess ffmpeg;
  ffmpeg.start("ffmpeg", {"-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                          "color=c=red:size=160x120:rate=10", "-t", "3", "-c:v", "mpeg4",
                          "-pix_fmt", "yuv420p", file});
  return ffmpeg.waitForFinished(60'000) && ffmpeg.exitCode() == 0 ? file : QString();
}

bool reddish(QRgb pixel) { return qRed(pixel) > 200 && qGreen(pixel) < 60 && qBlue(pixel) < 60; }

}  // namespace

class ClipPlaybackTest : public QObject {
  Q_OBJECT

  QQmlEngine engine_;

  // The preview window over a stand-in model whose one file is `file`, a clip.
  std::unique_ptr<QQuickWindow> preview(const QString& file) {
    QQmlComponent component(&engine_);
    component.setData(
        "import QtQuick\nimport Vessik.Library\n"
        "FilePreview { id: shown; width: 200; height: 100\n"
        "  required property string clipPath\n"
        "  model: QtObject { property string previewFile: shown.clipPath\n"
        "    function isClipFile(f) { return true } } }",
        QUrl("qrc:/clip_playback_test.qml"));
    if (!component.isReady()) {
      qWarning().noquote() << component.errorString();
      return nullptr;
    }
    return std::unique_ptr<QQuickWindow>(
        qobject_cast<QQuickWindow*>(component.createWithInitialProperties({{"clipPath", file}})));
  }

 private Q_SLOTS:
  void initTestCase() {
    vessik::app::test::failOnScriptErrors();
    engine_.addImportPath("qrc:/qt/qml");
  }

  void framesAreDrawnFittedAndCentred() {
    if (qEnvironmentVariableIsSet("VESSIK_NO_DECODERS")) QSKIP("the other case's child");
    QVERIFY2(ClipSupport::available(), "no decoder: scripts/install-deps installs GStreamer's");
    QTemporaryDir dir;
    const QString clip = redClip(dir);
    QVERIFY2(!clip.isEmpty(), "ffmpeg could not encode the clip");

    auto window = preview(clip);
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window.get(), test::eventWaitMs));
    auto* frames = window->findChild<ClipFrames*>();
    QVERIFY(frames);
    QVERIFY(waitUntil([&] { return frames->hasFrame() && frames->isVisible(); }));

    // 160 × 120 fitted in 200 × 100: 133 wide in the middle, black on both sides.
    const QImage shot = window->grabWindow();
    const double ratio = shot.width() / 200.0;
    const auto at = [&](int x, int y) { return shot.pixel(int(x * ratio), int(y * ratio)); };
    QVERIFY(reddish(at(100, 50)));
    QVERIFY(reddish(at(40, 10)));
    QVERIFY(reddish(at(160, 90)));
    QVERIFY(!reddish(at(10, 50)));
    QVERIFY(!reddish(at(190, 50)));

    // Closing the playing clip unloads its player while the view still reads it.
    QTest::failOnWarning(QRegularExpression("TypeError|ReferenceError"));
    QObject* model = window->property("model").value<QObject*>();
    QVERIFY(model);
    model->setProperty("previewFile", QString());
    QVERIFY(waitUntil([&] { return !window->isVisible() && !window->findChild<ClipFrames*>(); }));
  }

  void withoutADecoderNoPlayerIsMade() {
    if (!qEnvironmentVariableIsSet("VESSIK_NO_DECODERS")) {
      // GStreamer reads where its plug-ins are once, at start: the case runs in a child.
      QTemporaryDir dir;
      QProcess child;
      QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
      env.insert("VESSIK_NO_DECODERS", "1");
      env.insert("GST_PLUGIN_SYSTEM_PATH_1_0", dir.filePath("none"));
      env.insert("GST_PLUGIN_PATH_1_0", dir.filePath("none"));
      env.insert("GST_REGISTRY_1_0", dir.filePath("registry.bin"));
      child.setProcessEnvironment(env);
      child.setProcessChannelMode(QProcess::MergedChannels);
      child.start(QCoreApplication::applicationFilePath(), {"withoutADecoderNoPlayerIsMade"});
      QVERIFY(child.waitForFinished(60'000));
      const QByteArray out = child.readAll();
      QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
               out.constData());
      QVERIFY2(
          out.contains("PASS   : vessik::app::ClipPlaybackTest::withoutADecoderNoPlayerIsMade"),
          out.constData());
      return;
    }
    QVERIFY(!ClipSupport::available());
    auto window = preview("/nowhere/a clip.mov");
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window.get(), test::eventWaitMs));
    QVERIFY(!window->findChild<ClipFrames*>());
    // The file's name stands in for the picture that cannot be read.
    QVERIFY(waitUntil([&] {
      for (auto* item : window->findChildren<QQuickItem*>()) {
        if (item->property("text").toString() == "a clip.mov" && item->isVisible()) return true;
      }
      return false;
    }));
  }
};

}  // namespace vessik::app

VESSIK_APP_TEST_MAIN_ON(QGuiApplication, vessik::app::ClipPlaybackTest)
#include "clip_playback_test.moc"
