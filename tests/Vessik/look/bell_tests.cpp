#include <QTest>
#include <thread>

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

  // A sound not made yet is made away from the ringing thread, once however often it is rung, and
  // plays when it is back; of two sounds on their way, the later ring's plays; a bell gone before
  // its sound is made hears nothing of it.
  void soundsAreMadeAwayAndPlayWhenBack() {
    std::vector<RecordingOutput::Play> plays;
    bool failing = false;
    std::vector<std::function<void()>> making;
    const auto away = [&making](std::function<void()> make) { making.push_back(std::move(make)); };
    const auto makeOnAThread = [&making](std::size_t index) {
      std::thread(making.at(index)).join();
      QCoreApplication::sendPostedEvents();
    };
    auto output = std::make_unique<RecordingOutput>();
    output->plays = &plays;
    output->failing = &failing;
    DeskBell bell(
        std::move(output), [] { return false; }, nullptr, away);
    bell.ring(true, 2);
    bell.ring(true, 2);
    QCOMPARE(making.size(), 1u);
    QCOMPARE(plays.size(), 0u);
    makeOnAThread(0);
    QCOMPARE(plays.size(), 1u);
    QCOMPARE(static_cast<std::int64_t>(plays[0].frames), deskSoundFrames({true, 2}));
    QCOMPARE(bell.cachedSounds(), 1u);

    bell.ring(false, 1);
    bell.ring(false, 2);
    QCOMPARE(making.size(), 3u);
    makeOnAThread(2);
    makeOnAThread(1);
    QCOMPARE(plays.size(), 2u);
    QCOMPARE(static_cast<std::int64_t>(plays[1].frames), deskSoundFrames({false, 2}));
    QCOMPARE(bell.cachedSounds(), 3u);
    bell.ring(true, 2);  // kept: plays at once
    QCOMPARE(plays.size(), 3u);

    {
      DeskBell gone(
          std::make_unique<RecordingOutput>(), [] { return false; }, nullptr, away);
      gone.ring(false, 1);
    }
    makeOnAThread(3);
    QCOMPARE(plays.size(), 3u);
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
