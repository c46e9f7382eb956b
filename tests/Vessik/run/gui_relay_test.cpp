// The relay that brings worker threads' answers to the GUI thread: in order while its receiver
// and the application live, never once the relay is detached or there is no application.
#include <QCoreApplication>
#include <QTest>
#include <deque>
#include <memory>
#include <stdexcept>
#include <vector>

#include "Vessik/run/background.hpp"

using namespace vessik::app;

class GuiRelayTest : public QObject {
  Q_OBJECT

  int argc = 1;
  char name[16] = "gui_relay_test";
  char* argv[2] = {name, nullptr};

 private Q_SLOTS:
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

  // The count is what lets time move in the tools: work that throws, or whose relay is detached
  // (its receiver gone), must not stay counted.
  void countedWorkThatThrowsOrIsDetachedIsNotCountedForGood() {
    QCoreApplication app(argc, argv);
    QObject receiver;
    auto relay = std::make_shared<GuiRelay>(&receiver);
    std::deque<std::function<void()>> queue;
    const Background byHand = [&queue](std::function<void()> work) {
      queue.push_back(std::move(work));
    };
    auto runNext = [&queue] {
      auto work = std::move(queue.front());
      queue.pop_front();
      work();
    };

    runCounted(relay, byHand, [] { throw std::runtime_error("failed"); });
    QCOMPARE(relay->pending(), 1);
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, runNext());
    QCoreApplication::processEvents();
    QCOMPARE(relay->pending(), 0);

    runCounted(relay, byHand, [] {});
    runCounted(relay, byHand, [] {});
    runNext();  // its drop is queued before the detach, and runs after it
    relay->detach();
    QCOMPARE(relay->pending(), 0);
    runCounted(relay, byHand, [] {});
    QCOMPARE(relay->pending(), 0);
    while (!queue.empty()) runNext();
    QCoreApplication::processEvents();
    QCOMPARE(relay->pending(), 0);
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
