// The windows' network: an image, a font, a request or an image in styled text that names a host
// is refused before any connection is made; local files and resources are not the network's.
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTcpServer>
#include <QTest>
#include <mutex>

#include "engine/core/log.hpp"
#include "look_tests.hpp"
#include "qml/local_network.hpp"
#include "tests/Vessik/event_wait.hpp"

namespace vessik::app::test {

class LocalNetworkTests : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void onlyLocalFilesAndResourcesAreLocal() {
    const struct {
      const char* url;
      bool local;
    } cases[] = {
        {"file:///media/me/Blue/a.jpg", true},
        {"qrc:/qt/qml/Vessik/Look/Kit.qml", true},
        {"file://host.example/share/a.jpg", false},
        {"http://127.0.0.1:9/x.png", false},
        {"https://example.com/x.png", false},
        {"ftp://example.com/x.png", false},
        {"data:image/png;base64,AAAA", false},
        {"image://thumbs/a", false},
        {"x.png", false},
    };
    for (const auto& c : cases) QVERIFY2(isLocalUrl(QUrl(c.url)) == c.local, c.url);
  }

  void aViewReachesNoHost() {
    QTcpServer listener;
    QVERIFY(listener.listen(QHostAddress::LocalHost, 0));
    std::mutex logged;
    std::vector<std::string> lines;
    setLogSink([&](std::string_view line) {
      const std::lock_guard lock(logged);
      lines.emplace_back(line);
    });
    struct Restore {
      ~Restore() { setLogSink({}); }
    } restore;

    QQmlEngine engine;
    keepToLocalFiles(engine);
    QQmlComponent component(&engine);
    // An image, a font, a request and an image in styled text, each from the listener.
    component.setData(
        "import QtQuick\n"
        "Item {\n"
        "    required property string base\n"
        "    property bool requestDone: false\n"
        "    property alias imageStatus: image.status\n"
        "    property alias fontStatus: font.status\n"
        "    Image { id: image; source: base + \"/image.png\" }\n"
        "    FontLoader { id: font; source: base + \"/font.ttf\" }\n"
        "    Text { textFormat: Text.StyledText; text: \"<img src='\" + base + \"/styled.png'>\" "
        "}\n"
        "    Component.onCompleted: {\n"
        "        const request = new XMLHttpRequest()\n"
        "        request.onreadystatechange = function() {\n"
        "            if (request.readyState === XMLHttpRequest.DONE) requestDone = true\n"
        "        }\n"
        "        request.open(\"GET\", base + \"/request\")\n"
        "        request.send()\n"
        "    }\n"
        "}\n",
        QUrl("qrc:/local-network-test.qml"));
    const QString base = QString("http://127.0.0.1:%1").arg(listener.serverPort());
    std::unique_ptr<QObject> view(component.createWithInitialProperties({{"base", base}}));
    QVERIFY2(view, qPrintable(component.errorString()));
    QTRY_VERIFY_WITH_TIMEOUT(view->property("imageStatus").toInt() == 3 &&     // Image.Error
                                 view->property("fontStatus").toInt() == 3 &&  // FontLoader.Error
                                 view->property("requestDone").toBool(),
                             eventWaitMs);
    // The kernel takes a connection into the backlog even unaccepted: none is there.
    QVERIFY(!listener.waitForNewConnection(0));
    const std::lock_guard lock(logged);
    QVERIFY(!lines.empty());
    for (const std::string& line : lines)
      QCOMPARE(line, std::string("the window asked for http://127.0.0.1 and was refused"));
  }
};

const RegisterTests<LocalNetworkTests> registered;

}  // namespace vessik::app::test

#include "local_network_tests.moc"
