#pragma once
// The code-and-agent trace: which steps plain code did and which the assistant did, as short
// moments posted by the models that do the work. Keeps the newest 40. Off unless the user turns
// it on; the switch survives restarts in the defaults key "demoTrace". GUI thread only.

#include <QObject>
#include <QString>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Vessik/foundation/clock.hpp"
#include "Vessik/foundation/vessik_setup.hpp"

namespace vessik::app {

enum class DemoWorker { code, agent };

/// Where the assistant's shown words came from.
enum class WordsSource { model, rules };

class DemoTrace : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool isOn READ isOn WRITE setOn NOTIFY isOnChanged)

 public:
  struct Moment {
    std::string id;  // a new UUID per moment
    DemoWorker worker = DemoWorker::code;
    std::string text;
    Date at;
    bool live = false;
    std::optional<std::string> key;  // set while live
    bool operator==(const Moment&) const = default;
  };

  static constexpr std::size_t capacity = 40;

  /// The trace the app shares: isOn from the defaults, saves true. Made on first use.
  static DemoTrace& shared();

  /// saves: write changes of isOn to the defaults. isOn starts from the defaults when saves is
  /// true, else off.
  explicit DemoTrace(bool saves, Clock& clock = Clock::system(), QObject* parent = nullptr);

  bool isOn() const { return isOn_; }
  /// Stores the value (notifying only on a change); then writes it to the defaults when this
  /// trace saves, and empties the moments when it is false.
  void setOn(bool on);
  bool saves() const { return saves_; }

  const std::vector<Moment>& moments() const { return moments_; }
  /// Notifies only when the list differs.
  void setMoments(std::vector<Moment> moments);

  /// Appends the moment, keeping the newest 40. Ignores isOn.
  void post(Moment moment);
  /// Every live moment with this key stops being live. Ignores isOn.
  void settle(const std::string& key);
  /// While on: settles the key and posts a live moment under it.
  void begin(const std::string& key, DemoWorker worker, const std::string& text);
  /// While on: posts a finished moment.
  void step(DemoWorker worker, const std::string& text);
  /// While on: settles the key, then posts a finished moment when worker and text are both given.
  void finish(const std::string& key, std::optional<DemoWorker> worker,
              std::optional<std::string> text);

  /// The model that speaks: none without a model brain, else "Ollama" or "Apple's on-device
  /// model".
  static std::optional<std::string> brainName(bool hasModelBrain, BrainChoice choice);
  /// What the guard did with a model's words.
  static std::pair<DemoWorker, std::string> guardMoment(WordsSource source,
                                                        const std::vector<std::string>& rejected);

 Q_SIGNALS:
  void isOnChanged();
  void momentsChanged();

 private:
  Moment makeMoment(DemoWorker worker, const std::string& text, bool live,
                    std::optional<std::string> key) const;

  bool saves_;
  Clock& clock_;
  bool isOn_ = false;
  std::vector<Moment> moments_;
};

}  // namespace vessik::app
