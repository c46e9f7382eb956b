#include "desk_bell.hpp"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QJSEngine>
#include <QMediaDevices>
#include <algorithm>
#include <cstdio>
#include <mutex>

#include "Vessik/foundation/store_folder.hpp"
#include "engine/core/owned_threads.hpp"

namespace vessik::app {

AudioSinkOutput::AudioSinkOutput() = default;

AudioSinkOutput::~AudioSinkOutput() {
  if (sink_) sink_->stop();
}

std::optional<QString> AudioSinkOutput::play(const PcmBuffer& sound, double volume) {
  if (sink_) sink_->stop();  // a new ring cuts the one playing
  sink_.reset();
  buffer_.reset();
  const QAudioDevice device = QMediaDevices::defaultAudioOutput();
  if (device.isNull()) return QString("no audio output device");
  QAudioFormat format;
  format.setSampleRate(sound.sampleRate);
  format.setChannelCount(1);
  format.setSampleFormat(QAudioFormat::Float);
  if (!device.isFormatSupported(format)) {
    return QString("the audio device does not take 44100 Hz mono float samples");
  }
  bytes_ = QByteArray(reinterpret_cast<const char*>(sound.samples.data()),
                      static_cast<qsizetype>(sound.samples.size() * sizeof(float)));
  buffer_ = std::make_unique<QBuffer>(&bytes_);
  buffer_->open(QIODevice::ReadOnly);
  sink_ = std::make_unique<QAudioSink>(device, format);
  sink_->setVolume(volume);
  sink_->start(buffer_.get());
  if (sink_->error() != QAudio::NoError) {
    sink_.reset();
    return QString("the audio output refused to start");
  }
  return std::nullopt;
}

// A made sound goes back to the bell through its home, which forgets the bell as it goes.
struct DeskBell::Home {
  explicit Home(DeskBell* bell) : bell(bell) {}
  std::mutex mutex;
  DeskBell* bell;
};

DeskBell::DeskBell(std::unique_ptr<BellOutput> output, std::function<bool()> bellOff,
                   QObject* parent, Maker maker)
    : QObject(parent),
      output_(std::move(output)),
      bellOff_(std::move(bellOff)),
      maker_(std::move(maker)),
      home_(std::make_shared<Home>(this)) {}

DeskBell::~DeskBell() {
  std::lock_guard lock(home_->mutex);
  home_->bell = nullptr;
}

DeskBell& DeskBell::shared() {
  // A sound of seconds takes long enough to make that the stamp would hold the window still.
  static DeskBell* bell = new DeskBell(
      std::make_unique<AudioSinkOutput>(),
      [] { return vessikDefaults()->value("bellOff", false).toBool(); }, nullptr,
      [](std::function<void()> make) {
        OwnedThreads::startOrRunHere("bell sound", std::move(make));
      });
  return *bell;
}

DeskBell* DeskBell::create(QQmlEngine*, QJSEngine*) {
  QJSEngine::setObjectOwnership(&shared(), QJSEngine::CppOwnership);
  return &shared();
}

void DeskBell::ring(bool stamp, int strikes) {
  if (bellOff_ && bellOff_()) return;
  const DeskSound key{stamp, std::max(0, strikes)};
  if (auto it = cache_.find(key); it != cache_.end()) {
    waiting_.reset();  // a sound still being made for an earlier ring would cut this one
    play(it->second);
    return;
  }
  waiting_ = key;
  if (!maker_) {
    made(key, synthesizeDeskSound(key));
    return;
  }
  if (!making_.insert(key).second) return;  // already on its way
  maker_([key, home = home_] {
    std::optional<PcmBuffer> sound = synthesizeDeskSound(key);
    std::lock_guard lock(home->mutex);
    // Posted while the bell lives; Qt drops what is still queued for a bell deleted since.
    if (home->bell)
      QMetaObject::invokeMethod(
          home->bell,
          [bell = home->bell, key, sound = std::move(sound)]() mutable {
            bell->made(key, std::move(sound));
          },
          Qt::QueuedConnection);
  });
}

void DeskBell::made(const DeskSound& key, std::optional<PcmBuffer> sound) {
  making_.erase(key);
  const bool wanted = waiting_ == key;
  if (wanted) waiting_.reset();
  if (!sound) return;  // over a minute: refused, nothing kept
  const PcmBuffer& kept = cache_.emplace(key, std::move(*sound)).first->second;
  if (wanted) play(kept);
}

void DeskBell::play(const PcmBuffer& sound) {
  if (const auto reason = output_->play(sound, 0.6)) {
    std::fprintf(stderr, "Vessik: bell: %s\n", reason->toUtf8().constData());
  }
}

}  // namespace vessik::app
