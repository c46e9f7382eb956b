// The model set-up over a fake local server: what a check decides, the download with its sums,
// retries and waits, and the re-checks after starting the server.

#include "Vessik/onboarding/brain_setup.hpp"

#include <QSignalSpy>
#include <QTest>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "Vessik/foundation/clock.hpp"
#include "app_test.hpp"
#include "brain_state_metatype.hpp"
#include "engine/core/json.hpp"
#include "engine/core/owned_threads.hpp"
#include "tests/assistant/fake_model_server.hpp"

using namespace vessik;
using namespace vessik::app;
using agent::test::FakeModelServer;
using State = BrainSetup::State;

namespace vessik::app::test {

namespace {

// One line of a streamed pull reply. The digest names a layer, and both numbers belong to that
// layer alone and not to the whole download. The newline ends the record, so several can be joined
// into one chunk.
std::string progressLine(const std::string& digest, std::int64_t completed, std::int64_t total) {
  json::Value v = json::Value::object();
  v["digest"] = digest;
  v["total"] = total;
  v["completed"] = completed;
  return json::writeLine(v) + "\n";
}

// The line that completes a pull. A stream that ends without it counts as a failed attempt, as the
// retry test shows.
const std::string success = "{\"status\":\"success\"}\n";

/// A port where nothing listens.
std::string closedPort() {
  // The address is copied into the result before the server is destroyed on return, so the caller
  // gets a port that was just in use and is now closed.
  FakeModelServer gone;
  return gone.url();
}

// Runs one BrainSetup with its outside effects recorded: launches, waits and state changes land in
// lists, and time moves only when a test moves it. The transfers themselves still go over real
// connections to the fake server.
struct Fixture {
  ManualClock clock;
  std::vector<std::vector<std::string>> launched;
  std::vector<double> waits;
  std::vector<State> states;
  // Declared last so that it is destroyed first: its services hold the clock's address and
  // callbacks into the lists above, which must still exist while it shuts down.
  std::unique_ptr<BrainSetup> brain;

  explicit Fixture(const std::string& server, bool onDevice = false,
                   std::optional<std::string> app = std::nullopt) {
    BrainSetupServices services;
    services.server = server;
    services.onDeviceAvailable = [onDevice] { return onDevice; };
    services.findServerApp = [app] { return app; };
    // Only notes the command line; no process is started.
    services.launch = [this](const std::vector<std::string>& argv) { launched.push_back(argv); };
    services.clock = &clock;
    services.onWait = [this](double s) { waits.push_back(s); };
    brain = std::make_unique<BrainSetup>(services);
    // Connected after construction, so the initial state is not in the list and the first entry is
    // the first change.
    QObject::connect(brain.get(), &BrainSetup::stateChanged,
                     [this] { states.push_back(brain->stateValue()); });
  }
  // Virtual time doesn't speed up a transfer, so a test must wait here for running work before it
  // reads the state.
  bool settle() {
    return waitUntil([this] { return brain->pendingWork() == 0; });
  }
  // Moves the clock, which may start a retry or a re-check that was due, then lets that work
  // finish.
  void advance(double seconds) {
    clock.advance(seconds);
    settle();
  }
};

}  // namespace

class BrainSetupTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void checkDecides_data() {
    QTest::addColumn<QString>("tags");  // "" for no server
    QTest::addColumn<bool>("onDevice");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<State>("state");
    QTest::addColumn<QString>("model");
    auto tags = [](std::vector<std::string> names) {
      return QString::fromStdString(FakeModelServer::tags(names));
    };
    // llama3.2 wins although mistral is listed first, so a preferred model beats the server's
    // order.
    QTest::newRow("preferred of two") << tags({"mistral", "llama3.2"}) << false << false
                                      << State::of(State::Kind::ollamaReady) << "llama3.2";
    // With no preferred name present the smallest in text order is taken: "gemma2:2b" comes before
    // "phi3".
    QTest::newRow("first in text order") << tags({"phi3", "gemma2:2b"}) << false << false
                                         << State::of(State::Kind::ollamaReady) << "gemma2:2b";
    QTest::newRow("nothing installed")
        << tags({}) << false << false << State::of(State::Kind::needsDownload) << "";
    QTest::newRow("on-device wins, model still named")
        << tags({"llama3.2:3b"}) << true << false << State::of(State::Kind::appleReady)
        << "llama3.2:3b";
    QTest::newRow("no server") << "" << false << false << State::missing(false) << "";
    QTest::newRow("no server, installed") << "" << false << true << State::missing(true) << "";
    // A server that answers with something other than a model list is treated as no server at all.
    QTest::newRow("reply that is no list") << "{}" << false << false << State::missing(false) << "";
  }
  void checkDecides() {
    QFETCH(QString, tags);
    QFETCH(bool, onDevice);
    QFETCH(bool, installed);
    QFETCH(State, state);
    QFETCH(QString, model);
    FakeModelServer server;
    server.reply("/api/tags", {200, tags.toStdString()});
    Fixture f(tags.isEmpty() ? closedPort() : server.url(), onDevice,
              installed ? std::optional<std::string>("/usr/bin/ollama") : std::nullopt);
    QCOMPARE(f.brain->stateValue(), State{});
    QSignalSpy modelChanged(f.brain.get(), &BrainSetup::ollamaModelChanged);
    f.brain->check();
    QVERIFY(f.settle());
    QCOMPARE(f.brain->stateValue(), state);
    QCOMPARE(f.brain->ollamaModelText(), model);
    QCOMPARE(f.brain->stateGadget().kind(),
             QString::fromUtf8(agent::brain_setup::kindName(state.kind).data()));
    // The same answer again notifies nothing.
    f.brain->check();
    QVERIFY(f.settle());
    // Two checks ran but only the first changed anything, so one state change is recorded, and at
    // most one model change.
    QCOMPARE(f.states.size(), std::size_t(1));
    QCOMPARE(modelChanged.count(), model.isEmpty() ? 0 : 1);
  }

  void downloadSumsLayersThenReady() {
    FakeModelServer server;
    server.reply("/api/pull",
                 {.chunks = {progressLine("A", 50, 100) + progressLine("B", 0, 300), success}});
    Fixture f(server.url());
    f.brain->startDownload();
    f.brain->startDownload();  // one download at a time
    // Read before any waiting: startDownload sets the state itself, without a reply from the
    // server.
    QCOMPARE(f.brain->stateValue(), State::downloading(0, 0));
    QVERIFY(f.brain->pulling());
    QVERIFY(f.settle());
    QCOMPARE(f.brain->stateValue(), State::of(State::Kind::ollamaReady));
    QVERIFY(!f.brain->pulling());
    QCOMPARE(server.requests().size(), std::size_t(1));
    QCOMPARE(f.states.front(), State::downloading(0, 0));
    // Layer A has 50 of 100 and layer B 0 of 300, which add up to 50 of 400. It is the last state
    // but one because ready follows it.
    QCOMPARE(f.states.at(f.states.size() - 2), State::downloading(50, 400));
    QVERIFY(f.waits.empty());
    // Done: a new download may start.
    f.brain->startDownload();
    QVERIFY(f.settle());
    QCOMPARE(server.requests().size(), std::size_t(2));
  }

  void failedAttemptsWaitAndKeepTheLastSums() {
    FakeModelServer server;
    // The script for six attempts: an error inside the stream, three replies with status 500, a
    // stream cut off before success, and then one that completes.
    server.replyOnce("/api/pull", {.chunks = {progressLine("A", 1, 2) + "{\"error\":\"boom\"}\n"}});
    for (int i = 0; i < 3; ++i) server.replyOnce("/api/pull", {500, "{}"});
    server.replyOnce("/api/pull", {.chunks = {progressLine("A", 1, 2)}, .cutShort = true});
    server.reply("/api/pull", {.chunks = {progressLine("A", 2, 2) + success}});
    Fixture f(server.url());
    f.brain->startDownload();
    QVERIFY(f.settle());
    // The 1 of 2 bytes reached before the error stay in the retrying state, so the display doesn't
    // fall back to zero.
    QCOMPARE(f.brain->stateValue(), State::retrying(1, 2));
    // Each failure doubles the wait: 2, 4, 8, 16. pulling stays true through all of it, as waiting
    // is still part of the download.
    for (double wait : {2.0, 4.0, 8.0, 16.0}) {
      QCOMPARE(f.waits.back(), wait);
      f.advance(wait);
      QVERIFY(f.brain->pulling());
    }
    QCOMPARE(f.brain->stateValue(), State::retrying(1, 2));
    // Doubling 16 would give 32, so the wait is capped at 30 seconds.
    QCOMPARE(f.waits.back(), 30.0);
    // Just short of 30 seconds no sixth request may go out; the last 0.1 releases it.
    f.advance(29.9);
    QCOMPARE(server.requests().size(), std::size_t(5));
    f.advance(0.1);
    QCOMPARE(server.requests().size(), std::size_t(6));
    QCOMPARE(f.brain->stateValue(), State::of(State::Kind::ollamaReady));
    const std::vector<double> waits{2, 4, 8, 16, 30};
    QCOMPARE(f.waits, waits);
    QCOMPARE(f.clock.pending(), std::size_t(0));
  }

  void aCheckDuringADownloadSendsNothingAndQuitStopsIt() {
    FakeModelServer server;
    // The server sends the head of its reply and then nothing, which holds the download open for
    // as long as the test needs.
    server.reply("/api/pull", {.silentAfterHead = true});
    server.reply("/api/tags", {200, FakeModelServer::tags({"llama3.2"})});
    Fixture f(server.url());
    f.brain->startDownload();
    // The download has to reach the server before the check, or the request count at the end would
    // prove nothing.
    server.waitForRequests(1);
    f.brain->check();
    QCOMPARE(f.brain->stateValue(), State::downloading(0, 0));
    // The tags reply would name a model, so an empty value shows the check never asked for it.
    QVERIFY(!f.brain->ollamaModel());
    QCOMPARE(f.brain->pendingWork(), 1);
    // Quitting mid-transfer: the model goes, its transfer ends at once and posts nothing.
    f.brain.reset();
    QCoreApplication::processEvents();
    QCOMPARE(server.requests().size(), std::size_t(1));
    server.release();
  }

  void openStartsTheServerAndRechecksUntilItAnswers() {
    FakeModelServer server;
    // The first four re-checks have their connection closed, as if the server were still starting;
    // the fifth gets the list.
    for (int i = 0; i < 4; ++i) server.replyOnce("/api/tags", {.close = true});
    server.reply("/api/tags", {200, FakeModelServer::tags({"llama3.2:3b"})});
    Fixture f(server.url(), false, "/opt/ollama/bin/ollama");
    f.brain->openOllama();
    QVERIFY(f.settle());
    const std::vector<std::vector<std::string>> launched{{"/opt/ollama/bin/ollama", "serve"}};
    QCOMPARE(f.launched, launched);
    // Each second brings one re-check, the first a full second after the launch. Four fail and
    // keep the state at missing, and the total of five requests below leaves no room for an extra
    // one.
    for (int i = 0; i < 4; ++i) {
      f.advance(1);
      QCOMPARE(f.brain->stateValue(), State::missing(true));
    }
    f.advance(1);
    QCOMPARE(f.brain->stateValue(), State::of(State::Kind::ollamaReady));
    QCOMPARE(f.clock.pending(), std::size_t(0));
    QCOMPARE(server.requests().size(), std::size_t(5));
  }

  void openGivesUpAfterTwentyChecks() {
    Fixture f(closedPort(), false, "/usr/bin/ollama");
    f.brain->openOllama();
    // 25 seconds go past the limit of 20 checks, so an empty clock afterwards means the re-checks
    // have ended and are not just waiting.
    for (int i = 0; i < 25; ++i) f.advance(1);
    QCOMPARE(f.brain->stateValue(), State::missing(true));
    QCOMPARE(f.clock.pending(), std::size_t(0));
  }

  // After every test that needs a transfer: once leaving has begun, new threads are stopped.
  void leavingTheProgramStopsATransferAtOnce() {
    FakeModelServer server;
    server.reply("/api/pull", {.silentAfterHead = true});
    Fixture f(server.url());
    f.brain->startDownload();
    server.waitForRequests(1);
    // The transfer is stuck on a silent server, so an empty result within five seconds means it
    // was interrupted and didn't wait for a reply.
    QVERIFY(OwnedThreads::stopAll(std::chrono::milliseconds(5000)).empty());
    server.release();
  }

  void choiceFollowsTheState() {
    QCOMPARE(brainChoiceFor(State::of(State::Kind::appleReady)), std::optional(BrainChoice::apple));
    // A download that is still retrying already counts as choosing Ollama, while needing a
    // download is no choice yet.
    QCOMPARE(brainChoiceFor(State::retrying(0, 0)), std::optional(BrainChoice::ollama));
    QCOMPARE(brainChoiceFor(State::of(State::Kind::needsDownload)), std::optional<BrainChoice>());
  }
};

}  // namespace vessik::app::test

VESSIK_APP_TEST_MAIN(vessik::app::test::BrainSetupTest)
#include "brain_setup_test.moc"
