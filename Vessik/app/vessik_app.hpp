#pragma once
// The application: builds every long-lived model once, in a fixed order, and chooses the main
// window's screen. The windows, menus and tray live in AppWindows over this object. GUI thread
// only.

#include <QObject>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "engine/devices/mounted_volume.hpp"

namespace vessik::app {

class Bell;
class BrainSetup;
class CardShelf;
class FrontDeskModel;
class NotchPanel;
class OnboardingModel;
class PhoneWatcher;
class RunModel;
class RunStore;
class SetupStore;
class VolumeWatcher;
struct OnboardingServices;

/// What start-up is made of. system() gives the real parts; tests swap single ones for
/// recording fakes (each fake may call the real part it replaces).
struct StartupParts {
  QStringList arguments;  // the launch arguments, the program path first
  /// One process log line ("VessikFonts: ..."): stderr unless replaced.
  std::function<void(const QString&)> log;
  std::function<void()> registerFonts;
  /// Whether the platform finds a font of this PostScript name at 12 points.
  std::function<bool(const QString&)> fontResolves;
  std::function<std::filesystem::path()> storeFolder;
  /// Sounds the desk bell (stamp, strikes); silent unless set. Onboarding, the front desk and
  /// the run's end all ring it.
  std::function<void(bool stamp, int strikes)> ring;
  std::function<std::unique_ptr<VolumeWatcher>()> makeVolumeWatcher;
  std::function<std::unique_ptr<PhoneWatcher>()> makePhoneWatcher;
  /// The run model; the last argument is the app's bell (`ring`), for the end of a run.
  std::function<std::unique_ptr<RunModel>(VolumeWatcher&, PhoneWatcher&, RunStore&, SetupStore&,
                                          CardShelf&, std::shared_ptr<Bell>)>
      makeRunModel;
  /// Told the name of each start-up step once it is done (empty unless a test sets it).
  std::function<void(const char* step)> reached;

  /// The real parts; fonts come from resources ("<resources>/Fonts", then the root).
  static StartupParts system(QStringList arguments, QString resources);
};

/// The fonts start-up checks, in order.
const QStringList& expectedFontNames();

class VessikApp : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString screen READ screen NOTIFY screenChanged)
  Q_PROPERTY(QObject* onboarding READ onboardingObject NOTIFY onboardingChanged)
  Q_PROPERTY(QObject* store READ storeObject CONSTANT)
  Q_PROPERTY(QObject* run READ runObject CONSTANT)
  Q_PROPERTY(QObject* desk READ deskObject CONSTANT)
  Q_PROPERTY(QObject* notes READ notesObject CONSTANT)

 public:
  /// Runs the start-up steps in order. Never fails; writes no file.
  explicit VessikApp(StartupParts parts, QObject* parent = nullptr);
  ~VessikApp() override;

  SetupStore& store() const { return *store_; }
  OnboardingModel& onboarding() const { return *onboarding_; }
  RunModel& run() const { return *run_; }
  FrontDeskModel& desk() const { return *desk_; }
  NotchPanel& notch() const { return *notch_; }
  // Shared with the run model and the front desk; the app keeps them alive for both.
  VolumeWatcher& volumes() const { return *volumes_; }
  RunStore& history() const { return *history_; }
  CardShelf& shelf() const { return *shelf_; }
  PhoneWatcher& phones() const { return *phones_; }
  /// The one model set-up of the process, shared by onboarding and the settings window.
  BrainSetup& brain() const { return *brain_; }

  /// "onboarding" until set-up is done, then "run" while the run is not idle, else "desk".
  QString screen() const;

  /// A new onboarding model on the same store and brain; the user is no longer onboarded.
  Q_INVOKABLE void replaySetup();

  // The three providers; each reads the run history afresh on every call.
  std::set<std::string> copyVolumeUUIDs() const;
  /// The listed volume whose mount point holds folder most closely.
  std::optional<MountedVolume> volumeHolding(const std::filesystem::path& folder) const;
  std::map<std::string, std::string> historyPlaceNames() const;
  std::map<std::string, std::string> savedPrefixes() const;

 Q_SIGNALS:
  void screenChanged();
  void onboardingChanged();

 private:
  void checkFonts();
  OnboardingServices onboardingServices();
  void updateScreen();
  QObject* onboardingObject() const;
  QObject* storeObject() const;
  QObject* runObject() const;
  QObject* deskObject() const;
  /// The library-notes queue the run model uses.
  QObject* notesObject() const;

  StartupParts parts_;
  std::shared_ptr<Bell> bell_;
  std::unique_ptr<SetupStore> store_;
  std::unique_ptr<BrainSetup> brain_;
  std::unique_ptr<OnboardingModel> onboarding_;
  std::unique_ptr<VolumeWatcher> volumes_;
  std::unique_ptr<RunStore> history_;
  std::unique_ptr<CardShelf> shelf_;
  std::unique_ptr<PhoneWatcher> phones_;
  std::unique_ptr<RunModel> run_;
  std::unique_ptr<NotchPanel> notch_;
  std::unique_ptr<FrontDeskModel> desk_;
  QString screen_;
};

}  // namespace vessik::app
