#pragma once

#include <QtQml/qqmlregistration.h>

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "look/desk_sound.hpp"

class QAudioSink;
class QBuffer;
class QQmlEngine;
class QJSEngine;

namespace vessik::app {

// Where the bell's sounds go. play() stops whatever still sounds and starts `sound`; it answers
// a reason when the output cannot play (no device, a refused format).
class BellOutput {
 public:
  virtual ~BellOutput() = default;
  virtual std::optional<QString> play(const PcmBuffer& sound, double volume) = 0;
};

// Qt Multimedia's default output: float, 44 100 Hz, mono.
class AudioSinkOutput : public BellOutput {
 public:
  AudioSinkOutput();
  ~AudioSinkOutput() override;
  std::optional<QString> play(const PcmBuffer& sound, double volume) override;

 private:
  std::unique_ptr<QAudioSink> sink_;
  std::unique_ptr<QBuffer> buffer_;
  QByteArray bytes_;
};

// The desk bell: sounds are made once per (stamp, strikes) and kept for the process; each ring
// cuts the one playing. GUI thread only.
class DeskBell : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
 public:
  /// Runs a sound's making somewhere; empty: at once, on the ringing thread.
  using Maker = std::function<void(std::function<void()> make)>;

  // `bellOff` answers the user's "bellOff" choice at each ring. A sound not made yet is made
  // through `maker`, and plays when it is back on the GUI thread unless a later ring of another
  // sound came meanwhile.
  DeskBell(std::unique_ptr<BellOutput> output, std::function<bool()> bellOff,
           QObject* parent = nullptr, Maker maker = {});
  ~DeskBell() override;
  // The shared bell: the default audio output, "bellOff" from the app's defaults.
  static DeskBell& shared();
  static DeskBell* create(QQmlEngine*, QJSEngine*);

  // Sounds the bell; strikes below 0 count as 0. With "bellOff" nothing happens. A sound over
  // 60 s is refused. When the output cannot play, one "Vessik: bell: <reason>" line is logged,
  // the sound stays cached and the next ring tries again. Never blocks.
  Q_INVOKABLE void ring(bool stamp, int strikes);

  std::size_t cachedSounds() const { return cache_.size(); }

 private:
  struct Home;
  void made(const DeskSound& key, std::optional<PcmBuffer> sound);
  void play(const PcmBuffer& sound);

  std::unique_ptr<BellOutput> output_;
  std::function<bool()> bellOff_;
  Maker maker_;
  std::map<DeskSound, PcmBuffer> cache_;
  std::set<DeskSound> making_;
  std::optional<DeskSound> waiting_;  // the newest ring's sound while it is being made
  std::shared_ptr<Home> home_;        // where made sounds come back to; empty once the bell is gone
};

}  // namespace vessik::app
