#pragma once
// The one phone the app follows: notices an iPhone or iPad plugged in, opens it, waits while it is
// locked or not trusting this computer (retrying every 3.0 s and when the phone says its lock
// changed), and says when its catalog is complete. Never changes anything on the phone. The
// layer's events are moved to the GUI thread; all state lives there.

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Vessik/foundation/clock.hpp"
#include "engine/devices/phone_device.hpp"

namespace vessik::app {

class PhoneWatcher : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString stateName READ stateNameText NOTIFY stateChanged)
  Q_PROPERTY(QString phoneName READ phoneNameText NOTIFY stateChanged)

 public:
  struct State {
    enum class Case { waitingForTrust, reading, ready, none };
    Case kind = Case::none;
    std::string name;  // empty for none

    static State none() { return {}; }
    bool operator==(const State&) const = default;
  };

  /// The system's layer and the wall clock unless given. Nothing happens until start().
  explicit PhoneWatcher(std::shared_ptr<PhoneBrowser> browser = nullptr,
                        Clock& clock = Clock::system(), QObject* parent = nullptr);
  ~PhoneWatcher() override;

  /// Starts following phones, once, unless an argument begins with "--" (then the watcher stays
  /// at none for good).
  void start(const QStringList& arguments);

  const State& state() const { return state_; }
  /// The connected phone, or null.
  const std::shared_ptr<PhoneDevice>& phone() const { return phone_; }
  /// The phone's serial number, else its name, else nothing.
  std::optional<std::string> phoneID() const;
  bool opening() const { return opening_; }
  /// Whether an answer of the layer is due: the session asked for, or the catalog of a session
  /// that opened. Each ends on the GUI thread with the layer's event, or when the phone goes.
  bool awaitingLayer() const { return phone_ && (opening_ || state_.kind == State::Case::reading); }
  /// Whether the unlock poll runs.
  bool polling() const { return poll_.has_value(); }

  /// Called after every change of state.
  std::function<void()> onChange;

  /// "waitingForTrust", "reading", "ready" or "none".
  static QString caseName(State::Case kind);
  QString stateNameText() const { return caseName(state_.kind); }
  QString phoneNameText() const { return QString::fromStdString(state_.name); }

  // The steps, on the GUI thread; the layer's events lead here.
  void add(const std::shared_ptr<PhoneDevice>& device);
  void remove(const PhoneDevice* device);
  void openSession();
  void sessionOpened(const std::optional<PhoneError>& error);
  void accessChanged();
  void catalogReady(const PhoneDevice* device);

 Q_SIGNALS:
  void stateChanged();
  void phoneChanged();

 private:
  void setState(State state);
  void setPhone(std::shared_ptr<PhoneDevice> phone);
  std::string phoneName() const;
  void startUnlockPoll();
  void stopUnlockPoll();
  void unlockPollTick();

  std::shared_ptr<PhoneBrowser> browser_;
  Clock& clock_;
  State state_;
  std::shared_ptr<PhoneDevice> phone_;
  bool opening_ = false;
  bool started_ = false;
  std::optional<Clock::Ticket> poll_;
  bool reasonLogged_ = false;  // this phone's failed session was logged
  struct Relay;
  std::shared_ptr<Relay> relay_;  // hands the layer's events to the GUI thread while we live
};

}  // namespace vessik::app
