// Phones: checking one in, trust, listing, places, the lock and unplugging.

#include "Vessik/devices/phone_watcher.hpp"
#include "Vessik/foundation/demo_trace.hpp"
#include "Vessik/foundation/run_store.hpp"
#include "Vessik/run/run_model.hpp"
#include "engine/devices/phone_source.hpp"

namespace vessik::app {

namespace {

// For a phone without a camera record. checkInPhone reads both the layout and the month style from
// it.
const char* const newCameraPattern = "{yyyy}/{yyyy}-{mm}-{month}";

/// Runs work on a thread of its own, then done on the GUI thread through relay: only while the
/// model that owns relay lives.
void offThread(std::shared_ptr<GuiRelay> relay, std::function<void()> work,
               std::function<void()> done) {
  runCounted(relay, {}, [relay, work = std::move(work), done = std::move(done)] {
    work();
    relay->post(done);
  });
}

}  // namespace

// Starts a new run for the phone, filled from its camera record when there is one. A copy or
// recount under way is left alone. If the phone is not ready yet, phoneChanged opens it later.
void RunModel::checkInPhone(const std::string& name) {
  if (state_.stage == Stage::carry || state_.stage == Stage::recount) return;
  // Has to come before the fields below are filled, since they belong to the new run.
  resetRun();
  if (services_.assistant) services_.assistant->warmUp();
  state_.thenCarry = false;
  set(Field::phoneName, &RunState::phoneName, std::optional<std::string>{name});
  if (services_.trace && services_.trace->isOn())
    services_.trace->step(DemoWorker::code,
                          name + " plugged in. Code opens it through libgphoto2, read only.");
  CardCamera camera;
  camera.preset = CameraPreset::iphone();
  if (services_.phones) camera.serial = services_.phones->phoneID();
  camera.looksLikeCamera = true;
  set(Field::camera, &RunState::camera, std::optional<CardCamera>{camera});
  std::optional<CameraRecord> record;
  // Without a body key or a store there is no record, and the phone is handled as a new camera.
  if (auto body = camera.bodyKey(); body && services_.store)
    record = services_.store->camera(*body);
  set(Field::isNewCamera, &RunState::isNewCamera, !record.has_value());
  setCameraName(record ? record->name : name);
  std::string prefix = record ? record->prefix : camera.preset.prefix;
  // Takes off one trailing underscore: "IMG_" becomes "IMG". The empty test comes first because
  // back() on an empty string is undefined.
  if (!prefix.empty() && prefix.back() == '_') prefix.pop_back();
  set(Field::prefix, &RunState::prefix, std::move(prefix));
  const std::string folderPattern = record ? record->folderPattern : newCameraPattern;
  setLayout(folderLayoutFromPattern(folderPattern));
  setMonthStyle(monthStyleFromPattern(folderPattern));
  setMode(RunMode::askFirst);  // a phone never runs by itself
  state_.startingName = record ? std::optional<std::string>{record->name} : std::nullopt;
  setRemember(true);
  loadCheckInTargets();
  setStage(Stage::checkIn);
  state_.checkInStarted = clock_.now();
  set(Field::checkInStuck, &RunState::checkInStuck, false);
  set(Field::jumpTrigger, &RunState::jumpTrigger, state_.jumpTrigger + 1);
  // The watcher may have moved on before this check-in, so its present state is read here. Trust
  // is asked for only if the waiting phone has this name.
  const auto watched = services_.phones ? services_.phones->state() : PhoneWatcher::State::none();
  set(Field::phoneNeedsTrust, &RunState::phoneNeedsTrust,
      watched.kind == PhoneWatcher::State::Case::waitingForTrust && watched.name == name);
  if (watched.kind == PhoneWatcher::State::Case::ready) openPhone();
}

// Brings the run in line with the watcher's present phone. No device, or one that gives no name,
// counts as unplugged.
void RunModel::phoneChanged() {
  if (!services_.phones) return;
  const std::shared_ptr<PhoneDevice>& device = services_.phones->phone();
  const std::optional<std::string> deviceName = device ? device->name() : std::nullopt;
  if (deviceName) {
    // Another phone than the run's own changes nothing here.
    if (!state_.phoneName || *deviceName != *state_.phoneName) return;
    switch (services_.phones->state().kind) {
      case PhoneWatcher::State::Case::waitingForTrust:
        set(Field::phoneNeedsTrust, &RunState::phoneNeedsTrust, state_.phone == nullptr);
        break;
      case PhoneWatcher::State::Case::reading:
        set(Field::phoneNeedsTrust, &RunState::phoneNeedsTrust, false);
        break;
      case PhoneWatcher::State::Case::ready:
        set(Field::phoneNeedsTrust, &RunState::phoneNeedsTrust, false);
        // Keeps a repeated ready state from opening the phone twice: readingPhone covers the time
        // while it is listed, and phone the time after.
        if (!state_.phone && !state_.readingPhone) openPhone();
        break;
      case PhoneWatcher::State::Case::none:
        break;
    }
    return;
  }
  // The phone has gone.
  set(Field::phoneDone, &RunState::phoneDone, std::optional<DoneNote>{});
  if (!state_.phoneName) return;
  // The source is in the state only once listing has ended. Before that the cast gives null, and
  // listPhone's last step tells the source instead.
  if (auto* source = dynamic_cast<PhoneSource*>(state_.phone.get())) source->setUnplugged();
  switch (state_.stage) {
    case Stage::carry:
    case Stage::recount:
      break;  // the copy's own failure handling takes it from here
    case Stage::done:
      set(Field::ejected, &RunState::ejected, true);
      break;
    default:
      resetRun();
      break;
  }
}

// Makes a source for the watched phone and lists it. readingPhone goes up before the listing
// starts, which is what phoneChanged checks.
void RunModel::openPhone() {
  if (!state_.phoneName || !services_.phones || !services_.phones->phone()) return;
  set(Field::readingPhone, &RunState::readingPhone, true);
  std::shared_ptr<PhoneDevice> device = services_.phones->phone();
  std::shared_ptr<PhoneSource> source = services_.openPhoneSource
                                            ? services_.openPhoneSource(device)
                                            : std::make_shared<PhoneSource>(device);
  // Told on the thread that fetches a file: the state changes on the GUI thread.
  source->onLockChange = [relay = relay_, this](bool locked) {
    // The model is touched only inside the posted call, which relay runs only while the model
    // lives. The callback is set before listing starts on another thread.
    relay->post([this, locked] { phoneLockChanged(locked); });
  };
  listPhone(source, device);
}

void RunModel::phoneLockChanged(bool locked) {
  set(Field::phoneLocked, &RunState::phoneLocked, locked);
  updateProgressLine();
}

void RunModel::listPhone(std::shared_ptr<PhoneSource> source, std::shared_ptr<PhoneDevice> device) {
  // Listing waits on the phone's catalog: off the GUI thread.
  offThread(
      relay_, [source] { source->list(0, true); },
      [this, source, device] {
        // The phone may have gone or been replaced during the listing. Comparing the device
        // itself, not its name, drops a list that came from another device object.
        if (!state_.phoneName || !services_.phones || services_.phones->phone() != device) {
          source->setUnplugged();  // dropped: its waits end
          return;
        }
        // The source is set before readingPhone goes down, so observers never see both empty,
        // which would let phoneChanged open the phone again.
        setPhone(source);
        set(Field::readingPhone, &RunState::readingPhone, false);
        setStage(Stage::plan);
        // The first plan does not wait for the places. readPhonePlaces starts another one when
        // they are in.
        startPlan(true);
        scanFirstCopy();
        loadPhonePlaces(source);
      });
}

// Stops a reading in two ways: the raised generation makes its last step on the GUI thread do
// nothing, and the -1 makes the worker's own stop test true.
void RunModel::cancelPlaces() {
  ++placesGeneration_;
  if (placesCurrent_) placesCurrent_->store(-1);
}

void RunModel::loadPhonePlaces(std::shared_ptr<PhoneSource> source) {
  cancelPlaces();
  // Taken after cancelPlaces has raised it: if the last reading had 4, this one has 5 and the old
  // one no longer matches.
  const int generation = placesGeneration_;
  set(Field::phonePlacesReady, &RunState::phonePlacesReady, false);
  set(Field::phonePlaces, &RunState::phonePlaces,
      std::optional<PhonePlaces>{
          PhonePlaces{0, static_cast<int>(source->listFiles().files.size())}});
  readPhonePlaces(source, generation);
}

void RunModel::phonePlacesProgress(int done, int total) {
  set(Field::phonePlaces, &RunState::phonePlaces,
      std::optional<PhonePlaces>{PhonePlaces{done, total}});
}

void RunModel::readPhonePlaces(std::shared_ptr<PhoneSource> source, int generation) {
  // A newer reading or a reset moves the generation on: this one then stops and writes nothing.
  auto current = std::make_shared<std::atomic<int>>(generation);
  // Each reading has its own atomic, so cancelPlaces stops the latest one without the worker
  // reading a field of the model.
  placesCurrent_ = current;
  offThread(
      relay_,
      [source, relay = relay_, this, current, generation] {
        source->loadPlaces(
            [&relay, this, current, generation](int done, int total) {
              relay->post([this, done, total, current, generation] {
                // Tested again on the GUI thread, because the reading may be cancelled after this
                // call was posted and before it runs.
                if (current->load() == generation) phonePlacesProgress(done, total);
              });
            },
            [current, generation] { return current->load() != generation; });
      },
      [this, source, generation] {
        // This also runs after a stopped reading, so both the generation and the source must still
        // be the current ones before anything is written.
        if (generation != placesGeneration_ || state_.phone != source) return;
        set(Field::phonePlaces, &RunState::phonePlaces, std::optional<PhonePlaces>{});
        set(Field::phonePlacesReady, &RunState::phonePlacesReady, true);
        // Past the plan stage the places are marked ready, but no new plan is started.
        if (state_.stage == Stage::plan) startPlan(true);
      });
}

// Drops the source and the report, goes back to check-in and lists the phone anew; listPhone then
// returns to the plan stage. Ignored while a listing is already under way.
void RunModel::readPhoneAgain() {
  if (!state_.phoneName || state_.stage != Stage::plan || state_.readingPhone) return;
  if (state_.phone) setPhone(nullptr);
  set(Field::report, &RunState::report, std::optional<PlanReport>{});
  setStage(Stage::checkIn);
  openPhone();
}

}  // namespace vessik::app
