/*
 * Converts the onboarding code's strings, raw values and look titles into the QString, list and
 * map forms QML reads. The state, look or tone comes in with each call and no method stores it, so
 * a text changes only when QML asks again. The one thing kept between calls is the function behind
 * opener, which openDownloadPage runs.
 */
#include "step_words.hpp"

#include <QDesktopServices>
#include <QUrl>

#include "Vessik/onboarding/brain_step_words.hpp"
#include "Vessik/onboarding/camera_choices.hpp"

namespace vessik::app {

// The QML engine calls this factory for the singleton and owns the object it returns.
StepWords* StepWords::create(QQmlEngine*, QJSEngine*) { return new StepWords; }

std::function<void(const QString&)>& StepWords::opener() {
  static std::function<void(const QString&)> open = [](const QString& address) {
    QDesktopServices::openUrl(QUrl(address));
  };
  return open;
}

QString StepWords::downloadPage() const { return QString::fromUtf8(BrainSetup::downloadPage); }

QVariantList StepWords::cameraChoices() const {
  QVariantList list;
  for (const CameraChoice& c : app::cameraChoices())
    list.append(QVariantMap{{"id", QString::fromStdString(c.id)},
                            {"name", QString::fromStdString(c.name)},
                            {"detail", QString::fromStdString(c.detail)}});
  return list;
}

QString StepWords::brainStatus(const BrainState& state) const {
  return QString::fromStdString(brainStatusLine(state.value));
}

QString StepWords::brainControl(const BrainState& state) const {
  // Only a pointer is passed, so fromUtf8 reads up to a terminating zero; the titles below pass
  // their size instead.
  return QString::fromUtf8(rawValue(app::brainControl(state.value)).data());
}

QVariantMap StepWords::brainProgress(const BrainState& state) const {
  const auto progress = downloadProgress(state.value);
  if (!progress) return {{"shown", false}, {"fraction", 0.0}, {"line", QString()}};
  return {{"shown", true},
          {"fraction", progress->fraction},
          {"line", QString::fromStdString(progress->line)}};
}

QString StepWords::optionTitle(const QString& row, const VessikLook& look) const {
  // A row that matches none of the three leaves this view empty, and size 0 gives an empty string.
  std::string_view text;
  if (row == "hat") text = title(look.hat);
  if (row == "face") text = title(look.face);
  if (row == "hair") text = title(look.hair);
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString StepWords::toneLabel(const QString& tone) const {
  const auto t = toneNamed(tone.toStdString());
  if (!t) return {};
  const std::string_view text = title(*t);
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString StepWords::tonePreview(const QString& tone) const {
  if (tone == "hype") return "Every clip. Both drives. Zero misses. Go format that card.";
  if (tone == "facts") return "All clips · 2 copies · 0 mismatches · card untouched.";
  // Any tone other than the two above lands here, even one toneLabel answers with an empty text.
  return "Every clip is on both drives and checked. Format the card in your camera.";
}

void StepWords::openDownloadPage() const { opener()(downloadPage()); }

}  // namespace vessik::app
