#pragma once
// What the settings window shows and changes, over the app's stores, its volume watcher and its
// model set-up: the sidebar's lines and each pane's rows. The panes keep their own view state
// (the login status, a wished-for second copy, the camera being edited, the volume look) and
// pass it in, so a pane made afresh starts from nothing. GUI thread only.

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "Vessik/onboarding/access_state.hpp"
#include "Vessik/run/background.hpp"
#include "Vessik/runwords/run_state.hpp"
#include "Vessik/settingswords/general_lines.hpp"
#include "engine/backup/sources/volume_inspector.hpp"
#include "engine/devices/mounted_volume.hpp"

namespace vessik::app {
class BrainSetup;
class RunStore;
class SetupStore;
class VolumeWatcher;
}  // namespace vessik::app

namespace vessik::app::settings {

/// Where the window meets the system; tests and the developer tool give their own.
struct SettingsServices {
  /// The login item's status. Default: the autostart folder's entry for this program.
  std::function<LoginStatus()> loginStatus;
  /// Registers (true) or removes the login item; throws std::exception with the reason.
  std::function<void(bool on)> setLogin;
  /// The "bellOff" default. Default: the app's defaults file.
  std::function<bool()> bellOff;
  std::function<void(bool off)> setBellOff;
  /// Sounds the bell (stamp, strikes). Default: silence.
  std::function<void(bool stamp, int strikes)> ring;
  /// Free space, capacity, the mount test and disk identity. Default: the system's disks.
  std::shared_ptr<const VolumeInspector> inspector;
  /// Where an unplugged drive would be mounted. Default: the watcher's removable roots.
  std::function<std::vector<std::filesystem::path>()> roots;
  /// The folder item's place. Default: "Vessik" in the videos folder.
  std::function<CopyTarget()> computerTarget;
  /// The user's home, for the folder item's title. Default: $HOME.
  std::filesystem::path home;
  /// Whether cards and drives can be read, asked off the GUI thread. Default: the first volume
  /// worth probing is listed; none mounted gives onFirstCard.
  std::function<AccessState(const std::vector<MountedVolume>& volumes)> volumeAccess;
  /// Where a volume look runs. Default: an owned thread of its own.
  Background background;
  /// Opens a settings address. Default: openSettings.
  std::function<void(const QString& address)> openSettings;
};

class SettingsModel : public QObject {
  Q_OBJECT
  // Bumped whenever the set-up, the history, the volumes or the model set-up change: every
  // binding over the invokables below reads it.
  Q_PROPERTY(int revision READ revision NOTIFY changed)
  Q_PROPERTY(QObject* store READ storeObject CONSTANT)
  Q_PROPERTY(QObject* brain READ brainObject CONSTANT)
  Q_PROPERTY(QString name READ name NOTIFY changed)
  Q_PROPERTY(QString runsLine READ runsLine NOTIFY changed)
  Q_PROPERTY(QString carried READ carried NOTIFY changed)

 public:
  SettingsModel(SetupStore& store, RunStore& history, VolumeWatcher& volumes, BrainSetup& brain,
                SettingsServices services = {}, QObject* parent = nullptr);
  ~SettingsModel() override;

  int revision() const { return revision_; }
  QString name() const;
  QString runsLine() const;
  /// The carried amount; empty when nothing was carried.
  QString carried() const;

  // General.
  Q_INVOKABLE QString loginStatus() const;
  /// Registers or removes the login item, then reads the status again: {"status", "failed"}.
  /// A failure writes "Vessik: open at login: <reason>".
  Q_INVOKABLE QVariantMap flipLogin(bool on);
  Q_INVOKABLE QString loginText(const QString& status, bool failed) const;
  Q_INVOKABLE bool bellOff() const;
  /// Stores the opposite of on under "bellOff"; turning on rings the double ding.
  Q_INVOKABLE void flipSounds(bool on);

  // Brain.
  /// [{"id","title","detail","selected","enabled"}], in order.
  Q_INVOKABLE QVariantList brainCards() const;
  /// {"detail","control"}, or empty while no set-up row is shown.
  Q_INVOKABLE QVariantMap brainSetupRow() const;
  /// Stores what the card stands for; a disabled card stores nothing.
  Q_INVOKABLE void chooseBrain(const QString& card);

  // Privacy.
  /// One look at volume access; volumesLooked(state) tells its answer. Looks are not serialised.
  Q_INVOKABLE void lookAtVolumes();
  Q_INVOKABLE QString privacyLine(const QString& cards, bool checking) const;
  Q_INVOKABLE QString privacyControl(const QString& cards) const;
  Q_INVOKABLE QString privacyFootnote(const QString& cards) const;
  Q_INVOKABLE void openFilesSettings() const;

  // Copies.
  /// {"count", "rows":[{"number","name","detail","fullness"}], "warning", "drives":[titles],
  /// "computer"}; fullness is null or {"fraction","text","warn"}. Reads free space afresh.
  Q_INVOKABLE QVariantMap copies(bool wantsSecond) const;
  /// 1 keeps only the first saved copy (written at once); 2 writes nothing.
  Q_INVOKABLE void setCopyCount(int count);
  /// The drive at index of the watcher's drives, "This computer", or a chosen folder, saved
  /// as copy row + 1 (appended past the end).
  Q_INVOKABLE void pickDrive(int row, int drive);
  Q_INVOKABLE void pickComputer(int row);
  Q_INVOKABLE void pickFolder(int row, const QUrl& folder);
  void pick(int row, const CopyTarget& target);

  // Cameras.
  /// [{"key","name","make","prefix","folders","mode","autopilot","available","tooltip",
  /// "nameText","prefixText","layout"}] in the history's order; layout is the editor's index,
  /// -1 for a plan the editor does not offer.
  Q_INVOKABLE QVariantList cameras() const;
  Q_INVOKABLE QStringList layoutLabels() const;
  Q_INVOKABLE void renameCamera(const QString& key, const QString& name);
  /// Stores prefixFromName(text).
  Q_INVOKABLE void setCameraPrefix(const QString& key, const QString& text);
  Q_INVOKABLE void setCameraLayout(const QString& key, int index);
  Q_INVOKABLE void setCameraMode(const QString& key, const QString& mode);

  /// Volume looks whose answers have not come back.
  int pendingLooks() const { return relay_->pending(); }

 Q_SIGNALS:
  void changed();
  void volumesLooked(const QString& state);

 private:
  void bump();
  QObject* storeObject() const;
  QObject* brainObject() const;

  SetupStore& store_;
  RunStore& history_;
  VolumeWatcher& volumes_;
  BrainSetup& brain_;
  SettingsServices services_;
  std::shared_ptr<GuiRelay> relay_;
  int revision_ = 0;
};

}  // namespace vessik::app::settings
