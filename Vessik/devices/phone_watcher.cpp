/*
 * Follows one phone through the states none, waitingForTrust, reading and ready. The browser's
 * events cross to the GUI thread through Relay and end in the public steps, which move the state.
 * A failed open starts a timer that asks again while the phone waits; a complete catalog or the
 * phone's removal stops it. opening_ keeps a second request from going out while one is
 * unanswered.
 */
#include "Vessik/devices/phone_watcher.hpp"

#include <QMetaObject>
#include <mutex>

#include "Vessik/foundation/gui_thread.hpp"
#include "engine/core/log.hpp"

namespace vessik::app {

namespace {

constexpr double unlockPollSeconds = 3.0;

bool isMassStorage(const PhoneDevice& device) {
  std::optional<std::string> transport = device.transportType();
  return transport && *transport == PhoneDevice::massStorage;
}

}  // namespace

// The layer calls from its own thread; each event is queued to the watcher, or dropped once the
// watcher is gone.
struct PhoneWatcher::Relay {
  // Guards watcher, and is held for the whole of post, so the destructor cannot finish between the
  // null test and the queuing of the step.
  std::mutex mutex;
  PhoneWatcher* watcher = nullptr;

  template <typename Step>
  void post(Step step) {
    std::lock_guard lock(mutex);
    if (!watcher) return;
    // The watcher is also the context object: Qt discards calls still queued for a QObject that is
    // destroyed, so a step does not run on a dead watcher.
    QMetaObject::invokeMethod(
        watcher, [watcher = watcher, step = std::move(step)] { step(*watcher); },
        Qt::QueuedConnection);
  }
};

PhoneWatcher::PhoneWatcher(std::shared_ptr<PhoneBrowser> browser, Clock& clock, QObject* parent)
    : QObject(parent),
      browser_(browser ? std::move(browser) : PhoneBrowser::system()),
      clock_(clock),
      relay_(std::make_shared<Relay>()) {
  relay_->watcher = this;
}

PhoneWatcher::~PhoneWatcher() {
  {
    // Waits for a post in progress; events that come later find null and are dropped.
    std::lock_guard lock(relay_->mutex);
    relay_->watcher = nullptr;
  }
  stopUnlockPoll();
}

void PhoneWatcher::start(const QStringList& arguments) {
  assertGuiThread();
  if (started_) return;
  // Set before the arguments are looked at, so a start that ends at a "--" argument also makes
  // later calls do nothing.
  started_ = true;
  for (const QString& argument : arguments) {
    if (argument.startsWith(QStringLiteral("--"))) return;
  }
  // The callbacks handed to the browser hold the relay weakly, so they do not keep it alive once
  // the watcher has let go of it.
  std::weak_ptr<Relay> relay = relay_;
  const auto post = [relay](auto step) {
    if (std::shared_ptr<Relay> live = relay.lock()) live->post(std::move(step));
  };
  PhoneEvents events;
  events.added = [post](std::shared_ptr<PhoneDevice> device) {
    if (!device || isMassStorage(*device)) return;
    post([device](PhoneWatcher& watcher) { watcher.add(device); });
  };
  events.removed = [post](std::shared_ptr<PhoneDevice> device) {
    // The captured shared pointer keeps the device alive until the step has run, so its address
    // cannot be reused by another device before remove compares it.
    post([device](PhoneWatcher& watcher) { watcher.remove(device.get()); });
  };
  events.sessionOpened = [post](PhoneDevice* device, std::optional<PhoneError> error) {
    post([device, error](PhoneWatcher& watcher) {
      // The poll can bring the same failure every few seconds, so it is logged once per phone;
      // setPhone clears the mark for the next one.
      if (error && watcher.phone_.get() == device && !watcher.reasonLogged_) {
        watcher.reasonLogged_ = true;
        logf("phone: {} did not open: {}", watcher.phoneName(), error->message);
      }
      watcher.sessionOpened(error);
    });
  };
  events.accessChanged = [post](PhoneDevice*) {
    post([](PhoneWatcher& watcher) { watcher.accessChanged(); });
  };
  events.catalogReady = [post](PhoneDevice* device) {
    post([device](PhoneWatcher& watcher) { watcher.catalogReady(device); });
  };
  browser_->start(std::move(events));
}

std::optional<std::string> PhoneWatcher::phoneID() const {
  if (!phone_) return std::nullopt;
  if (std::optional<std::string> serial = phone_->serialNumber(); serial && !serial->empty()) {
    return serial;
  }
  if (std::optional<std::string> name = phone_->name(); name && !name->empty()) return name;
  return std::nullopt;
}

QString PhoneWatcher::caseName(State::Case kind) {
  switch (kind) {
    case State::Case::waitingForTrust:
      return QStringLiteral("waitingForTrust");
    case State::Case::reading:
      return QStringLiteral("reading");
    case State::Case::ready:
      return QStringLiteral("ready");
    case State::Case::none:
      break;
  }
  return QStringLiteral("none");
}

std::string PhoneWatcher::phoneName() const {
  std::optional<std::string> name = phone_ ? phone_->name() : std::nullopt;
  return name && !name->empty() ? *name : "iPhone";
}

void PhoneWatcher::setState(State state) {
  // The name is part of the comparison, so the same case under a new name still notifies.
  if (state == state_) return;
  state_ = std::move(state);
  Q_EMIT stateChanged();
  if (onChange) onChange();
}

void PhoneWatcher::setPhone(std::shared_ptr<PhoneDevice> phone) {
  if (phone == phone_) return;
  phone_ = std::move(phone);
  reasonLogged_ = false;
  Q_EMIT phoneChanged();
}

void PhoneWatcher::add(const std::shared_ptr<PhoneDevice>& device) {
  assertGuiThread();
  if (phone_ || !device) return;  // one phone at a time
  if (isMassStorage(*device)) return;
  std::optional<std::string> kind = device->productKind();
  // A device that reports no product kind is refused like one of another kind.
  if (!kind || (*kind != "iPhone" && *kind != "iPad")) return;
  setPhone(device);
  openSession();
}

void PhoneWatcher::remove(const PhoneDevice* device) {
  assertGuiThread();
  if (!phone_ || phone_.get() != device) return;
  setPhone(nullptr);
  opening_ = false;
  stopUnlockPoll();
  setState(State::none());
}

void PhoneWatcher::openSession() {
  if (!phone_ || phone_->hasOpenSession() || opening_) return;
  // Set before setState, whose listeners may call openSession again and must then stop at the
  // guard above.
  opening_ = true;
  // A phone that is already ready stays ready while its session is opened anew.
  if (state_.kind != State::Case::ready) {
    setState({phone_->isAccessRestricted() ? State::Case::waitingForTrust : State::Case::reading,
              phoneName()});
  }
  phone_->requestOpenSession();
}

void PhoneWatcher::sessionOpened(const std::optional<PhoneError>& error) {
  opening_ = false;
  if (error) {
    // Any failure is taken as locked or not trusted yet; the poll tries again.
    setState({State::Case::waitingForTrust, phoneName()});
    startUnlockPoll();
  } else if (state_.kind == State::Case::waitingForTrust) {
    // An open session is not the end: the catalog is still due, and catalogReady makes the move to
    // ready. The poll is not cancelled here, as its next tick sees the changed state and ends.
    setState({State::Case::reading, phoneName()});
  }
}

void PhoneWatcher::accessChanged() {
  if (!phone_) return;
  if (!phone_->isAccessRestricted() && state_.kind == State::Case::waitingForTrust) {
    setState({State::Case::reading, phoneName()});
  }
  // Asked on a change in either direction; openSession itself drops the call when a session is
  // open or a request is pending.
  openSession();
}

void PhoneWatcher::catalogReady(const PhoneDevice* device) {
  if (!phone_ || phone_.get() != device) return;
  stopUnlockPoll();
  setState({State::Case::ready, phoneName()});
}

void PhoneWatcher::startUnlockPoll() {
  if (poll_) return;
  poll_ = clock_.schedule(unlockPollSeconds, [this] { unlockPollTick(); });
}

void PhoneWatcher::stopUnlockPoll() {
  if (!poll_) return;
  clock_.cancel(*poll_);
  poll_.reset();
}

void PhoneWatcher::unlockPollTick() {
  // This ticket has fired, so it is forgotten first. The next tick is booked before the session is
  // requested, so a failure reported later finds poll_ set and starts no second timer. After a
  // failure at 0 s, ticks come at about 3, 6 and 9 s while the phone still waits.
  poll_.reset();
  if (phone_ && !phone_->hasOpenSession() && state_.kind == State::Case::waitingForTrust) {
    poll_ = clock_.schedule(unlockPollSeconds, [this] { unlockPollTick(); });
    openSession();  // does nothing while a request is pending
  }
}

}  // namespace vessik::app
