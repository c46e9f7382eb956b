// The phone watcher over a scripted phone layer and a manual clock.

#include "Vessik/devices/phone_watcher.hpp"

#include <QSignalSpy>

#include "app_test.hpp"
#include "engine/devices/scripted_phone.hpp"

using namespace vessik;
using namespace vessik::app;
using Case = PhoneWatcher::State::Case;

namespace {

// The layer's events reach the watcher through the event queue; an event may post the next.
void settle() {
  // Hands over queued events directly, with no event loop and no real waiting, so time passes only
  // when a test advances the clock.
  for (int i = 0; i < 8; ++i) QCoreApplication::sendPostedEvents();
}

// Each call makes a separate phone. The default identity is the one the tests expect to see as
// "Ann's iPhone", and the shared pointer lets a test go on scripting a phone it has already
// plugged in.
std::shared_ptr<ScriptedPhone> makePhone(ScriptedPhone::Identity identity = {}) {
  return std::make_shared<ScriptedPhone>(std::move(identity));
}

}  // namespace

// Each test plugs scripted phones into the browser, calls settle() to let the events through, and
// advances the clock when a retry is due. The watcher is built by startWatcher() and not by
// init(), so a test can choose the arguments.
class PhoneWatcherTest : public QObject {
  Q_OBJECT

  std::shared_ptr<ScriptedBrowser> browser;
  // Declared before the watcher, which is handed *clock: members are destroyed in reverse order,
  // so the clock outlives its user.
  std::unique_ptr<ManualClock> clock;
  std::unique_ptr<PhoneWatcher> watcher;
  // The state at each onChange call, in order. Its size therefore also counts the notifications.
  std::vector<PhoneWatcher::State> seen;

  void startWatcher(const QStringList& arguments = {QStringLiteral("Vessik")}) {
    watcher = std::make_unique<PhoneWatcher>(browser, *clock);
    // Set before start(), so a change made while starting would be recorded too.
    watcher->onChange = [this] { seen.push_back(watcher->state()); };
    watcher->start(arguments);
  }

 private Q_SLOTS:
  void init() {
    browser = std::make_shared<ScriptedBrowser>();
    clock = std::make_unique<ManualClock>();
    seen.clear();
  }
  // The watcher goes first, before the next init() replaces the browser and the clock it was built
  // on.
  void cleanup() { watcher.reset(); }

  void aDashDashArgumentKeepsTheWatcherOff() {
    startWatcher({QStringLiteral("Vessik"), QStringLiteral("--demo")});
    QVERIFY(!browser->started());
    browser->plug(makePhone());
    settle();
    QCOMPARE(watcher->state().kind, Case::none);
    QVERIFY(seen.empty());
  }

  void anUnlockedPhoneIsReadThenReady() {
    startWatcher();
    QSignalSpy changed(watcher.get(), &PhoneWatcher::stateChanged);
    auto phone = makePhone();
    browser->plug(phone);
    settle();
    // One settle() covers both steps, so the final state alone would not show that reading came
    // before ready.
    QCOMPARE(seen.size(), std::size_t(2));
    QVERIFY((seen[0] == PhoneWatcher::State{Case::reading, "Ann's iPhone"}));
    QVERIFY((seen[1] == PhoneWatcher::State{Case::ready, "Ann's iPhone"}));
    QCOMPARE(changed.count(), 2);
    QVERIFY(!watcher->polling());
    QCOMPARE(watcher->stateNameText(), QStringLiteral("ready"));
  }

  void aLockedPhoneIsRetriedEveryThreeSecondsUntilUnlocked() {
    startWatcher();
    auto phone = makePhone();
    // The second argument false keeps the change quiet: the phone is simply locked already when it
    // is plugged in.
    phone->setRestricted(true, false);
    browser->plug(phone);
    settle();
    QCOMPARE(watcher->state().kind, Case::waitingForTrust);
    QVERIFY(watcher->polling());
    QCOMPARE(phone->openRequests(), 1);

    // The plug made request 1 at 0 s. At 2.9 s no retry is due yet; the next 0.1 s reaches 3 s and
    // makes request 2, and another 3 s makes request 3.
    clock->advance(2.9);
    settle();
    QCOMPARE(phone->openRequests(), 1);
    clock->advance(0.1);
    settle();
    QCOMPARE(phone->openRequests(), 2);
    clock->advance(3.0);
    settle();
    QCOMPARE(phone->openRequests(), 3);
    QCOMPARE(seen.size(), std::size_t(1));  // the same state twice is told once

    // Unlocked between two polls, without an event: the next tick opens it.
    phone->setRestricted(false, false);
    clock->advance(3.0);
    settle();
    // One waitingForTrust from the plug, then reading and ready from the tick at 9 s, make three.
    QCOMPARE(seen.size(), std::size_t(3));
    QCOMPARE(seen[1].kind, Case::reading);
    QCOMPARE(seen[2].kind, Case::ready);
    QVERIFY(!watcher->polling());
    // Nothing may stay scheduled on the clock once the phone is open, or the watcher would go on
    // asking.
    QCOMPARE(clock->pending(), std::size_t(0));
  }

  void anUnlockEventOpensAtOnce() {
    startWatcher();
    auto phone = makePhone();
    phone->setRestricted(true, false);
    browser->plug(phone);
    settle();
    phone->setRestricted(false);  // the layer says the lock changed
    settle();
    QCOMPARE(watcher->state().kind, Case::ready);
    // Request 1 was refused at the plug. The clock never moves in this test, so request 2 can only
    // come from the unlock event.
    QCOMPARE(phone->openRequests(), 2);
    QVERIFY(!watcher->polling());
  }

  void aPhoneHeldElsewhereWaitsAndIsRetried() {
    startWatcher();
    auto phone = makePhone();
    // The phone is not locked here; opening the session itself fails. The watcher shows the same
    // waiting state and retries at the same pace.
    phone->setSessionRefusal("Could not claim the USB device");
    browser->plug(phone);
    settle();
    QCOMPARE(watcher->state().kind, Case::waitingForTrust);
    clock->advance(3.0);
    settle();
    QCOMPARE(phone->openRequests(), 2);
    // Clearing the refusal is not followed by settle(), so the retry at 6 s is what finds the
    // phone free.
    phone->setSessionRefusal(std::nullopt);
    clock->advance(3.0);
    settle();
    QCOMPARE(watcher->state().kind, Case::ready);
  }

  // An empty kind stands for a phone that reports none, and an empty transport keeps the default
  // one. The mass storage row has an accepted kind, so its transport alone must rule it out.
  void onlyIPhonesAndIPadsAreTaken_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("transport");
    QTest::addColumn<bool>("taken");
    QTest::newRow("iPad") << "iPad"
                          << "" << true;
    QTest::newRow("camera") << "Camera"
                            << "" << false;
    QTest::newRow("no kind") << ""
                             << "" << false;
    QTest::newRow("mass storage") << "iPhone" << PhoneDevice::massStorage << false;
  }
  void onlyIPhonesAndIPadsAreTaken() {
    QFETCH(QString, kind);
    QFETCH(QString, transport);
    QFETCH(bool, taken);
    startWatcher();
    ScriptedPhone::Identity identity;
    identity.kind = kind.isEmpty() ? std::nullopt : std::optional(kind.toStdString());
    if (!transport.isEmpty()) identity.transport = transport.toStdString();
    browser->plug(makePhone(identity));
    settle();
    // A refused device must leave no trace: neither a held phone nor a state other than none.
    QCOMPARE(watcher->phone() != nullptr, taken);
    QCOMPARE(watcher->state().kind, taken ? Case::ready : Case::none);
  }

  void aSecondPhoneWaitsUntilItIsPluggedInAgain() {
    startWatcher();
    auto first = makePhone();
    // Name and serial both differ from the first phone's, so the name in the state tells which one
    // is being watched.
    ScriptedPhone::Identity other;
    other.name = "Bo's iPhone";
    other.serial = "OTHER";
    auto second = makePhone(other);
    browser->plug(first);
    browser->plug(second);
    settle();
    QCOMPARE(watcher->state().name, std::string("Ann's iPhone"));
    // The second phone is not even asked to open while the first is held.
    QCOMPARE(second->openRequests(), 0);

    browser->unplug(second);  // not the watched phone: nothing changes
    settle();
    QCOMPARE(watcher->state().kind, Case::ready);
    browser->unplug(first);
    settle();
    QCOMPARE(watcher->state().kind, Case::none);
    QVERIFY(watcher->phone() == nullptr);
    // The same object as before: having been passed over once must not keep it out now that no
    // phone is watched.
    browser->plug(second);
    settle();
    QCOMPARE(watcher->state().name, std::string("Bo's iPhone"));
  }

  void unpluggingALockedPhoneStopsThePoll() {
    startWatcher();
    auto phone = makePhone();
    phone->setRestricted(true, false);
    browser->plug(phone);
    settle();
    QVERIFY(watcher->polling());
    browser->unplug(phone);
    settle();
    QVERIFY(!watcher->polling());
    // polling() is the watcher's own word; the empty clock confirms that the retry was really
    // cancelled.
    QCOMPARE(clock->pending(), std::size_t(0));
    QCOMPARE(watcher->state().kind, Case::none);
    // The script still has the phone locked, so plugging it in again must start a fresh poll.
    browser->plug(phone);
    settle();
    QVERIFY(watcher->polling());
  }

  // The id is the serial, else the name, else nothing. The shown name falls back to "iPhone", but
  // that fallback never becomes an id, as the last row checks.
  void namesAndIdentity_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("id");
    QTest::newRow("both") << "Ann"
                          << "S1"
                          << "Ann"
                          << "S1";
    QTest::newRow("no serial") << "Ann"
                               << ""
                               << "Ann"
                               << "Ann";
    QTest::newRow("no name") << ""
                             << "S1"
                             << "iPhone"
                             << "S1";
    QTest::newRow("neither") << ""
                             << ""
                             << "iPhone"
                             << "";
  }
  void namesAndIdentity() {
    QFETCH(QString, name);
    QFETCH(QString, serial);
    QFETCH(QString, shown);
    QFETCH(QString, id);
    startWatcher();
    QVERIFY(!watcher->phoneID());
    ScriptedPhone::Identity identity;
    identity.name = name.isEmpty() ? std::nullopt : std::optional(name.toStdString());
    identity.serial = serial.isEmpty() ? std::nullopt : std::optional(serial.toStdString());
    browser->plug(makePhone(identity));
    settle();
    QCOMPARE(watcher->phoneNameText(), shown);
    QCOMPARE(QString::fromStdString(watcher->phoneID().value_or("")), id);
    // The line above turns a missing id into an empty string, so this one checks that the id is
    // truly absent and not merely empty.
    QCOMPARE(watcher->phoneID().has_value(), !id.isEmpty());
  }

  // There is little to compare here: the test passes if delivering the events does not touch the
  // destroyed watcher. The first plug is queued before the watcher goes, the second comes after.
  void eventsAfterTheWatcherIsGoneDoNothing() {
    startWatcher();
    auto phone = makePhone();
    browser->plug(phone);
    watcher.reset();
    settle();  // the queued add finds no watcher
    browser->plug(makePhone());
    settle();
  }
};

// Gives the tests a QCoreApplication, which the event queue needs, without requiring a display.
QTEST_GUILESS_MAIN(PhoneWatcherTest)
#include "phone_watcher_test.moc"
