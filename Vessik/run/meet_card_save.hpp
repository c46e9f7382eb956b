#pragma once
// Saving the meet card behind the window's save dialog: ask() names the file and the folder the
// dialog starts in, and the dialog's answer either writes the card or forgets the ask.

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

#include "Vessik/foundation/vessik_setup.hpp"

namespace vessik::app {

/// Paints the card of a setup as PNG bytes (empty: no picture could be made).
using MeetCardPainter = std::function<QByteArray(const VessikSetup&)>;

/// "Meet-<display name>.png" with every "/" of the name made "-" (the dialog would read a folder).
QString meetCardFileName(const VessikSetup& setup);

/// What the save dialog suggests: the file name, and the folder it starts in ("" for its own).
struct MeetCardAsk {
  QString suggestedName;
  QString folder;
  bool operator==(const MeetCardAsk&) const = default;
};

class MeetCardSave {
 public:
  /// pictures: the folder the dialog starts in; the user's Pictures folder when unset, the
  /// dialog's own when empty. Without a painter nothing is ever written.
  explicit MeetCardSave(MeetCardPainter paint = {}, std::optional<QString> pictures = std::nullopt);

  /// Keeps the setup for the answer (a newer ask replaces an older one).
  MeetCardAsk ask(const VessikSetup& setup);
  /// Paints the asked card at × 2 and writes it to path atomically. Returns the path written, or
  /// nullopt when nothing was asked, no picture could be made, or the write failed (one log line
  /// says why, and a file already at path stays as it was).
  std::optional<QString> saveTo(const QString& path);
  /// Forgets the ask: nothing is written or logged.
  void cancel();
  bool asking() const { return pending_.has_value(); }

 private:
  MeetCardPainter paint_;
  std::optional<QString> pictures_;
  std::optional<VessikSetup> pending_;
};

}  // namespace vessik::app
