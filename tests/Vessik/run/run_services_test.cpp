// The run model's services of this computer: the assistant desk's brain by setting and its
// warm-up, the bell's hand-over and sharing's stand-in.
#include "Vessik/run/run_services.hpp"

#include "Vessik/foundation/setup_store.hpp"
#include "Vessik/run/agent_desk.hpp"
#include "app_test.hpp"

using namespace vessik;
using namespace vessik::app;

// Checks the desk, the bell and sharing through their public calls, with no network and no extra
// thread. Each test starts from a new folder and settings store made in init. The desk is built
// over that store and follows what the test writes to it afterwards. Its HTTP call and its
// hand-away call are lambdas that only record what they get, so the test decides whether and when
// the handed-over work runs.
class RunServicesTest : public QObject {
  Q_OBJECT

  std::unique_ptr<test::TestFolders> folders;
  std::unique_ptr<SetupStore> setup;

  // Writes the whole setup back with only the brain changed. A desk already built over this store
  // must see the change at its next ask.
  void chooseBrain(BrainChoice choice) {
    VessikSetup value = setup->setup();
    value.brain = choice;
    setup->setSetup(value);
  }

 private Q_SLOTS:
  void init() {
    folders = std::make_unique<test::TestFolders>();
    setup = SetupStore::load(folders->path("setup.json"));
  }

  void deskChoosesTheBrainFromTheSettingOnEveryAsk_data() {
    QTest::addColumn<BrainChoice>("choice");
    QTest::addColumn<bool>("brain");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("warmUps");
    // The on-device model is never available on this system: rules answer.
    QTest::newRow("apple") << BrainChoice::apple << false << QString() << 0;
    QTest::newRow("ollama") << BrainChoice::ollama << true << QString("Ollama") << 1;
    QTest::newRow("rules") << BrainChoice::rules << false << QString() << 0;
  }
  void deskChoosesTheBrainFromTheSettingOnEveryAsk() {
    QFETCH(BrainChoice, choice);
    QFETCH(bool, brain);
    QFETCH(QString, name);
    QFETCH(int, warmUps);
    std::vector<agent::HttpUrl> sent;
    std::vector<std::function<void()>> detached;
    AgentDesk desk(
        *setup,
        [&](const agent::HttpRequest& request, std::stop_token) {
          sent.push_back(request.url);
          return std::string("{}");
        },
        [&](std::function<void()> work) { detached.push_back(std::move(work)); });
    // The desk already exists here, so a brain picked once at construction would fail the ollama
    // row: it must answer no under rules, then yes after the switch.
    chooseBrain(BrainChoice::rules);
    QVERIFY(!desk.agent().hasBrain());
    chooseBrain(choice);
    QCOMPARE(desk.agent().hasBrain(), brain);
    QCOMPARE(QString::fromStdString(desk.brainName().value_or("")), name);
    desk.warmUp();
    // The warm-up is handed away and never run on the caller's thread.
    QCOMPARE(static_cast<int>(detached.size()), warmUps);
    QVERIFY(sent.empty());
    for (auto& work : detached) work();
    // Compares only whether anything was sent, not how many requests, so a warm-up may make
    // several. Each of them must stay on this computer.
    QCOMPARE(static_cast<int>(sent.size()) > 0, warmUps > 0);
    for (const auto& url : sent) {
      QCOMPARE(QString::fromStdString(url.host), QString("127.0.0.1"));
      QCOMPARE(url.port, 11434);
    }
  }

  void aFailingWarmUpIsIgnored() {
    chooseBrain(BrainChoice::ollama);
    std::vector<std::function<void()>> detached;
    AgentDesk desk(
        *setup,
        [](const agent::HttpRequest&, std::stop_token) -> std::string {
          throw std::runtime_error("connection refused");
        },
        [&](std::function<void()> work) { detached.push_back(std::move(work)); });
    desk.warmUp();
    QCOMPARE(detached.size(), 1u);
    // Called directly, so an exception leaving the work would come out here and fail the test. The
    // work has to catch it itself.
    detached[0]();  // must not throw
  }

  void bellHandsEachRingOn() {
    std::vector<std::pair<bool, int>> rings;
    BellOf bell([&](bool stamp, int strikes) { rings.push_back({stamp, strikes}); });
    bell.ring(true, 2);
    bell.ring(false, 1);
    QCOMPARE(rings, (std::vector<std::pair<bool, int>>{{true, 2}, {false, 1}}));
    // A bell without a receiver must take a ring and do nothing; getting past this call is the
    // whole check.
    BellOf silent(nullptr);
    silent.ring(true, 1);
  }

  void sharingIsNotMadeHereAndSaysSoOnce() {
    test::LogCatcher log;
    auto sharing = Sharing::ofThisComputer();
    TicketShareData data;
    QVERIFY(!sharing->writeTicket(data, TicketFormat::story));
    QVERIFY(!sharing->writeTicket(data, TicketFormat::square));
    // The outer optional tells whether the callback ran, the inner one whether a video was made.
    // It is read right after the call, so the callback must run before startVideo returns.
    std::optional<std::optional<std::filesystem::path>> video;
    QVERIFY(!sharing->startVideo(data, [&](auto made) { video = made; }));
    QVERIFY(video && !*video);
    QCOMPARE(log.lines.size(), 1u);
  }
};

VESSIK_APP_TEST_MAIN(RunServicesTest)
#include "run_services_test.moc"
