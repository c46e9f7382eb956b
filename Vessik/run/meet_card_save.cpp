/*
 * Holds one asked card between ask() and the dialog's answer, and paints it only once a path is
 * chosen.
 */
#include "Vessik/run/meet_card_save.hpp"

#include <QSaveFile>
#include <QStandardPaths>
#include <utility>

#include "engine/core/log.hpp"

namespace vessik::app {

QString meetCardFileName(const VessikSetup& setup) {
  return "Meet-" + QString::fromStdString(setup.displayName()).replace('/', '-') + ".png";
}

MeetCardSave::MeetCardSave(MeetCardPainter paint, std::optional<QString> pictures)
    : paint_(std::move(paint)), pictures_(std::move(pictures)) {}

MeetCardAsk MeetCardSave::ask(const VessikSetup& setup) {
  pending_ = setup;
  const QString folder =
      pictures_ ? *pictures_ : QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  return {meetCardFileName(setup), folder};
}

std::optional<QString> MeetCardSave::saveTo(const QString& path) {
  // An empty path returns before the ask is taken, so asking() stays true and a later path can
  // still be answered.
  if (!pending_ || path.isEmpty()) return std::nullopt;
  // The ask is used up before painting, so each one is answered at most once. After a failed paint
  // or write, ask() has to run again.
  const VessikSetup setup = std::move(*pending_);
  pending_.reset();
  const QByteArray png = paint_ ? paint_(setup) : QByteArray();
  if (png.isEmpty()) return std::nullopt;
  QSaveFile file(path);
  // The write goes to a temporary file beside the target and is renamed over it only when whole.
  if (file.open(QIODevice::WriteOnly) && file.write(png) == png.size() && file.commit())
    return path;
  logLine("could not save Meet card: " + file.errorString().toStdString());
  return std::nullopt;
}

void MeetCardSave::cancel() { pending_.reset(); }

}  // namespace vessik::app
