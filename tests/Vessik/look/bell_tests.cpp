#include <QTest>

#include "look_tests.hpp"
#include "qml/desk_bell.hpp"

namespace vessik::app::test {
namespace {

// Records what it is asked to play; fails with a reason while `failing`.
class RecordingOutput : public BellOutput {
 public:
  struct Play {
    std::size_t frames;
    double volume;
  };
  std::vector<Play>* plays;
  bool* failing;
  std::optional<QString> play(const PcmBuffer& sound, double volume) override {
    plays->push_back({sound.samples.size(), volume});
    if (*failing) return QString("no audio output device");
    return std::nullopt;
  }
};

}  // namespace

class BellTests : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void ringsCachedSoundsAtVolume() {
    std::vector<RecordingOutput::Play> plays;
    bool failing = false;
    bool off = false;
    auto output = std::make_unique<RecordingOutput>();
    output->plays = &plays;
    output->failing = &failing;
    DeskBell bell(std::move(output), [&] { return off; });
    bell.ring(false, 1);
    bell.ring(false, 1);
    bell.ring(true, -2);  // below 0 strikes: the stamp alone
    QCOMPARE(plays.size(), 3u);
    QCOMPARE(plays[0].frames, 132300u);
    QCOMPARE(plays[0].volume, 0.6);
    QCOMPARE(plays[2].frames, 15434u);
    QCOMPARE(bell.cachedSounds(), 2u);
    // Over a minute: refused, nothing kept or played.
    bell.ring(false, 500);
    QCOMPARE(plays.size(), 3u);
    QCOMPARE(bell.cachedSounds(), 2u);
  }

  void failingOutputKeepsTheSoundAndTriesAgain() {
    std::vector<RecordingOutput::Play> plays;
    bool failing = true;
    auto output = std::make_unique<RecordingOutput>();
    output->plays = &plays;
    output->failing = &failing;
    DeskBell bell(std::move(output), [] { return false; });
    bell.ring(false, 2);
    QCOMPARE(bell.cachedSounds(), 1u);
    failing = false;
    bell.ring(false, 2);
    QCOMPARE(plays.size(), 2u);
    QCOMPARE(bell.cachedSounds(), 1u);
  }

  void bellOffLeavesTheCacheEmpty() {
    std::vector<RecordingOutput::Play> plays;
    bool failing = false;
    auto output = std::make_unique<RecordingOutput>();
    output->plays = &plays;
    output->failing = &failing;
    DeskBell bell(std::move(output), [] { return true; });
    bell.ring(true, 2);
    QCOMPARE(plays.size(), 0u);
    QCOMPARE(bell.cachedSounds(), 0u);
  }

  // The real output on a machine without a sound device answers a reason, never hangs.
  void realOutputWithoutADevice() {
    AudioSinkOutput output;
    PcmBuffer sound;
    sound.samples.assign(441, 0.0f);
    const auto reason = output.play(sound, 0.6);
    if (reason) QVERIFY(!reason->isEmpty());
  }
};

namespace {
const RegisterTests<BellTests> registered;
}

}  // namespace vessik::app::test

#include "bell_tests.moc"
