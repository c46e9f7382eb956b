// The relay that brings worker threads' answers to the GUI thread: in order while its receiver
// and the application live, never once the relay is detached or there is no application.
#include <QCoreApplication>
#include <QTest>
#include <memory>
#include <vector>

#include "Vessik/run/background.hpp"

using namespace vessik::app;

class GuiRelayTest : public QObject {
  Q_OBJECT

  int argc = 1;
  char name[16] = "gui_relay_test";
  char* argv[2] = {name, nullptr};

 private slots:
  void postsRunInOrderWhileTheApplicationLives() {
    QCoreApplication app(argc, argv);
    QObject receiver;
    GuiRelay relay(&receiver);
    std::vector<int> ran;
    for (int i = 0; i < 3; ++i) relay.post([&ran, i] { ran.push_back(i); });
    QVERIFY(ran.empty());
    QCoreApplication::processEvents();
    QCOMPARE(ran, (std::vector<int>{0, 1, 2}));
    relay.detach();
    relay.post([&ran] { ran.push_back(9); });
    QCoreApplication::processEvents();
    QCOMPARE(ran.size(), 3u);
  }

  // At shut-down the application goes before threads still working for it: what they post
  // then must not wait in the thread's queue (for a later application to run it).
  void postsWithNoApplicationAreDropped() {
    QObject receiver;
    GuiRelay relay(&receiver);
    int ran = 0;
    {
      QCoreApplication app(argc, argv);
      relay.post([&ran] { ++ran; });
      QCoreApplication::processEvents();
      QCOMPARE(ran, 1);
    }
    relay.post([&ran] { ++ran; });
    QCoreApplication app(argc, argv);
    QCoreApplication::processEvents();
    QCOMPARE(ran, 1);
  }
};

QTEST_APPLESS_MAIN(GuiRelayTest)
#include "gui_relay_test.moc"
