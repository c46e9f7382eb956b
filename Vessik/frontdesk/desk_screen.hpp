#pragma once
// The front desk screen's actions: what it does when shown (the desk's check-in hand-off, the
// desk's start, the iPhone, the folder tools' handlers), a card's check-in (only while the run is
// idle), the sort and tidy ways out, and the first look at a dropped or chosen folder (off the
// GUI thread). The screen's own flags (the sheets, the look) live in its view; this object tells
// it when to show the folder sort sheet and when a look is ready. GUI thread only.

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Vessik/deskwords/desk_guest.hpp"
#include "Vessik/run/background.hpp"
#include "engine/devices/mounted_volume.hpp"

namespace vessik::app {

class FrontDeskModel;

class DeskScreen : public QObject {
  Q_OBJECT

 public:
  /// What the screen reaches beyond the desk; the app links the real models, tests give fakes.
  /// An unset link does nothing (a question answers false or none).
  struct Links {
    std::function<bool()> runIdle;
    std::function<void(const MountedVolume&, bool autopilot)> checkInCard;
    std::function<void(const std::string&)> checkInPhone;
    /// The phone as the run and its watcher tell it: its name, the name whose trust the watcher
    /// waits for, and its last finished backup.
    std::function<std::optional<PhoneGuest>()> phone;
    /// The sorter finds, looks or names (working); or also plans (keepsOn).
    std::function<bool()> sorterWorking;
    std::function<bool()> sorterKeepsOn;
    std::function<void()> sorterToIdle;
    std::function<void()> chooseAndSort;
    std::function<void(const std::filesystem::path&)> sort;
    /// Installs the sorter's open (a sort's first root, "" without one), landed and pick.
    std::function<void(std::function<void(const std::string&)>, std::function<void()>,
                       std::function<void()>)>
        installSorter;
    /// Installs the tidier's show.
    std::function<void(std::function<void()>)> installTidier;
    /// Calls the tidier's installed show, if any.
    std::function<void()> tidierShow;
    std::function<void(const std::filesystem::path&)> tidyCheckIn;
    std::function<void(const std::filesystem::path&)> startRefining;
    /// The sorted library at one folder, or at all of them.
    std::function<void(const std::string&)> libraryOpen;
    std::function<void()> libraryShowAll;
    std::function<void(const QString& id)> openWindow;
    /// A folder's display name: a volume's name at its root, else the last part of its path.
    std::function<std::string(const std::filesystem::path&)> displayName;
    /// Where the first look runs; an owned thread of its own when empty.
    Background background;
  };

  DeskScreen(FrontDeskModel& desk, Links links, QObject* parent = nullptr);
  ~DeskScreen() override;

  FrontDeskModel& desk() const { return desk_; }

  /// Each time the screen is shown: the desk's hand-off, the desk's start, the iPhone and the
  /// folder tools' handlers, in that order.
  Q_INVOKABLE void appear();
  /// Hands the card to the run while the run is idle; otherwise nothing.
  void checkIn(const MountedVolume& card, bool autopilot);
  /// The desk's phone from the run and its watcher; the app calls it on every change of either.
  Q_INVOKABLE void syncPhone();
  void connectTools();
  Q_INVOKABLE void checkInPhone(const QString& name);

  /// The library at the sort's first root ("" for none), then its window.
  void openSorted(const std::string& firstRoot);
  /// Shows the sort under way, else asks for a folder and sorts it.
  Q_INVOKABLE void sortFolder();
  Q_INVOKABLE void openTidy();
  Q_INVOKABLE void openSettings();
  /// The sheet closed: a sort that finished or failed goes back to idle; one under way goes on.
  Q_INVOKABLE void closeFolderSort();
  /// All sorted folders (an empty path), or one.
  Q_INVOKABLE void showSorted(const QString& path);
  Q_INVOKABLE void openRecentSort(const QString& firstRoot);
  Q_INVOKABLE void openRecentTidy(const QString& target);
  Q_INVOKABLE void tidyLooked(const QString& folder);
  Q_INVOKABLE void sortLooked(const QString& folder);
  /// Counts the folder off the GUI thread; lookReady carries the look.
  Q_INVOKABLE void lookAt(const QString& folder);

  /// Looks started and not yet answered.
  int pendingWork() const;

 Q_SIGNALS:
  /// The folder sort sheet should show (true) or go (false).
  void folderSortShown(bool shown);
  /// {url, name, files, folders, loose, overlapping, summary}.
  void lookReady(const QVariantMap& look);

 private:
  FrontDeskModel& desk_;
  Links links_;
  std::shared_ptr<GuiRelay> relay_;
};

}  // namespace vessik::app
