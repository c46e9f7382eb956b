#include "desk_bell.hpp"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QJSEngine>
#include <QMediaDevices>
#include <algorithm>
#include <cstdio>

#include "Vessik/foundation/store_folder.hpp"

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

DeskBell::DeskBell(std::unique_ptr<BellOutput> output, std::function<bool()> bellOff,
                   QObject* parent)
    : QObject(parent), output_(std::move(output)), bellOff_(std::move(bellOff)) {}

DeskBell::~DeskBell() = default;

DeskBell& DeskBell::shared() {
  static DeskBell* bell = new DeskBell(std::make_unique<AudioSinkOutput>(), [] {
    return vessikDefaults()->value("bellOff", false).toBool();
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
  auto it = cache_.find(key);
  if (it == cache_.end()) {
    auto sound = synthesizeDeskSound(key);
    if (!sound) return;  // over a minute: refused, nothing kept
    it = cache_.emplace(key, std::move(*sound)).first;
  }
  if (const auto reason = output_->play(it->second, 0.6)) {
    std::fprintf(stderr, "Vessik: bell: %s\n", reason->toUtf8().constData());
  }
}

}  // namespace vessik::app
