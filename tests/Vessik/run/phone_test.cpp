// The phone's road through the run model: trust, ready, listing, places, unplugging. A scripted
// phone behind a real watcher; the phone's own clock never waits.
#include <QSignalSpy>

#include "Vessik/devices/phone_watcher.hpp"
#include "Vessik/foundation/run_store.hpp"
#include "Vessik/run/run_model.hpp"
#include "app_test.hpp"
#include "engine/devices/phone_source.hpp"
#include "engine/devices/scripted_phone.hpp"
#include "fake_services.hpp"

using namespace vessik;
using namespace vessik::app;
using Case = PhoneWatcher::State::Case;

namespace {

// Takes a scripted phone through the run model and checks the run state at check-in, after trust
// changes, on unplugging and on reading again. A ScriptedBrowser holds the phone, a real
// PhoneWatcher observes the browser, and the model asks the watcher and opens a PhoneSource to
// list the photos. Changes that arrive as posted events are delivered by settle(), while results
// from the listing and places threads need waitFor(). Tests that check a phone in plug it first,
// because check-in looks the phone up by name.
std::vector<PhoneItem> photos(int count) {
  std::vector<PhoneItem> items;
  for (int i = 0; i < count; ++i) {
    PhoneItem item;
    item.handle = "h" + std::to_string(i);
    item.folder = "100APPLE";
    item.name = "IMG_" + std::to_string(1000 + i) + ".HEIC";
    item.size = 10;
    item.created = Date{1'700'000'000.0 + i};
    items.push_back(item);
  }
  return items;
}

}  // namespace

// Members are destroyed in reverse order of declaration, so the model goes before the store and
// watcher it holds plain pointers to. Keep it declared last.
class PhoneTest : public QObject {
  Q_OBJECT

  std::unique_ptr<test::TestFolders> folders;
  std::unique_ptr<test::FakeServices> fakes;
  std::shared_ptr<ScriptedBrowser> browser;
  std::unique_ptr<ManualPhoneClock> phoneClock;
  std::unique_ptr<PhoneWatcher> watcher;
  std::unique_ptr<RunStore> store;
  std::unique_ptr<RunModel> model;

  // A locked phone is restricted before it is plugged, so the watcher never sees it as ready.
  // Events are settled before returning, so callers can read the watcher's state at once.
  std::shared_ptr<ScriptedPhone> plugged(bool locked) {
    auto phone = std::make_shared<ScriptedPhone>();
    phone->setCatalog(photos(3));
    if (locked) phone->setRestricted(true, false);
    browser->plug(phone);
    settle();
    return phone;
  }
  // Runs what is already queued on this thread, in several rounds for handlers that post more. It
  // does not wait for other threads.
  void settle() {
    for (int i = 0; i < 8; ++i) QCoreApplication::sendPostedEvents();
  }
  /// Waits for the listing or places thread to report back to the GUI thread.
  void waitFor(const std::function<bool()>& done) { QTRY_VERIFY_WITH_TIMEOUT(done(), 20000); }

 private Q_SLOTS:
  void init() {
    folders = std::make_unique<test::TestFolders>();
    fakes = std::make_unique<test::FakeServices>();
    browser = std::make_shared<ScriptedBrowser>();
    phoneClock = std::make_unique<ManualPhoneClock>();
    watcher = std::make_unique<PhoneWatcher>(browser, fakes->clock);
    watcher->start({QStringLiteral("Vessik")});
    store = RunStore::load(folders->path("runs.json"));
    RunModel::Services services = fakes->services(store.get());
    services.phones = watcher.get();
    // Called when the model opens a phone, so phoneClock is read at that moment and each source
    // shares the test's clock.
    services.openPhoneSource = [this](std::shared_ptr<PhoneDevice> device) {
      return std::make_shared<PhoneSource>(device, *phoneClock);
    };
    model = std::make_unique<RunModel>(services);
  }
  // The model goes first because it points to the watcher. Without this, the next init() would
  // replace the watcher and store under a model still using them.
  void cleanup() {
    model.reset();
    watcher.reset();
  }

  void aPhoneWaitingForTrustOpensOnceReady() {
    auto phone = plugged(true);
    QCOMPARE(watcher->state().kind, Case::waitingForTrust);
    model->checkInPhone("Ann's iPhone");
    // A reference, so the checks after the trust change read the live state and not the values of
    // this moment.
    const RunState& s = model->state();
    QVERIFY(s.phoneNeedsTrust);
    QCOMPARE(s.stage, Stage::checkIn);
    QCOMPARE(s.camera->preset.id, CameraPreset::iphone().id);
    QCOMPARE(s.cameraName, std::string("Ann's iPhone"));
    QCOMPARE(s.mode, RunMode::askFirst);
    QVERIFY(fakes->jobs->plans.empty());  // nothing to plan before the listing
    // Lifting the restriction is the only trigger: checkInPhone() is not called again, and the
    // model starts reading by itself.
    phone->setRestricted(false);
    settle();
    QVERIFY(!s.phoneNeedsTrust);
    waitFor([&] { return model->state().phone != nullptr; });
    QCOMPARE(s.stage, Stage::plan);
    QVERIFY(!s.readingPhone);
    QVERIFY(!fakes->jobs->plans.empty());
    QVERIFY(fakes->jobs->plans[0].request.device != nullptr);
    // The places come in, then one more plan.
    waitFor([&] { return model->state().phonePlacesReady; });
    // Ready only means the search for places is over. Here it ends with none found, and the second
    // plan is made all the same.
    QVERIFY(!s.phonePlaces);
    QCOMPARE(fakes->jobs->plans.size(), 2u);
  }

  // The plan count is the evidence: one source gives two plans, one after the listing and one
  // after the places. A second source would add its own.
  void readyAgainWhileListingOpensNoSecondSource() {
    plugged(false);
    QCOMPARE(watcher->state().kind, Case::ready);
    model->checkInPhone("Ann's iPhone");
    QVERIFY(model->state().readingPhone);
    model->phoneChanged();  // ready again while the listing runs
    waitFor([&] { return model->state().phone != nullptr; });
    waitFor([&] { return model->state().phonePlacesReady; });
    QCOMPARE(fakes->jobs->plans.size(), 2u);
  }

  // The watcher's state counts only when its phone has the name that was checked in, both at
  // check-in and on a later phoneChanged().
  void anotherPhonesTrustIsNotThisRunsConcern() {
    plugged(true);  // Ann's phone waits for trust
    model->checkInPhone("Bob's iPhone");
    QVERIFY(!model->state().phoneNeedsTrust);
    model->phoneChanged();
    QVERIFY(!model->state().phoneNeedsTrust);
    QVERIFY(!model->state().readingPhone);
    QCOMPARE(model->state().stage, Stage::checkIn);
  }

  // A plan cannot go on without its phone and falls back to idle, a carry keeps its stage, and
  // after a finished run unplugging counts as ejecting.
  void unpluggingByStage_data() {
    QTest::addColumn<int>("stage");
    QTest::addColumn<int>("after");
    QTest::addColumn<bool>("ejected");
    QTest::newRow("plan") << int(Stage::plan) << int(Stage::idle) << false;
    QTest::newRow("carry") << int(Stage::carry) << int(Stage::carry) << false;
    QTest::newRow("done") << int(Stage::done) << int(Stage::done) << true;
  }
  void unpluggingByStage() {
    QFETCH(int, stage);
    QFETCH(int, after);
    QFETCH(bool, ejected);
    auto phone = plugged(false);
    model->checkInPhone("Ann's iPhone");
    waitFor([&] { return model->state().phonePlacesReady; });
    // Held here because the model may let go of its phone on unplugging, and the source is still
    // asked about it at the end.
    auto source = std::dynamic_pointer_cast<PhoneSource>(model->state().phone);
    model->setStage(static_cast<Stage>(stage));
    browser->unplug(phone);
    settle();
    QCOMPARE(int(model->state().stage), after);
    QCOMPARE(model->state().ejected, ejected);
    QVERIFY(source->unplugged());
  }

  void readingAgainOnlyInThePlanStage() {
    plugged(false);
    model->checkInPhone("Ann's iPhone");
    waitFor([&] { return model->state().phonePlacesReady; });
    model->setStage(Stage::carry);
    model->readPhoneAgain();
    QVERIFY(model->state().phone != nullptr);
    model->setStage(Stage::plan);
    PlanReport report;
    // Set by hand so that there is a report for the second readPhoneAgain() to clear.
    model->set(RunModel::Field::report, &RunState::report, std::optional<PlanReport>{report});
    model->readPhoneAgain();
    // The old source and report are dropped at once, before the new listing is in, and the stage
    // steps back to check-in until it arrives.
    QVERIFY(!model->state().phone && !model->state().report);
    QCOMPARE(model->state().stage, Stage::checkIn);
    waitFor([&] { return model->state().phone != nullptr; });
    QCOMPARE(model->state().stage, Stage::plan);
  }

  void lockFollowsTheSource() {
    model->phoneLockChanged(true);
    QVERIFY(model->state().phoneLocked);
    model->phoneLockChanged(false);
    QVERIFY(!model->state().phoneLocked);
  }
};

VESSIK_APP_TEST_MAIN(PhoneTest)
#include "phone_test.moc"
