/*
 * Carries out the front desk screen's actions by joining the desk model to the run, sorter,
 * tidier, library and windows through a set of optional links. appear() installs the handlers
 * through which the desk and the folder tools call back into this object, and the destructor takes
 * them out again. Actions from the view mostly test a link and call it, while the first look at a
 * folder runs in the background and returns through the relay as a signal.
 */
#include "Vessik/frontdesk/desk_screen.hpp"

#include "Vessik/frontdesk/front_desk_model.hpp"
#include "engine/tidy/folder_look.hpp"

namespace vessik::app {

namespace {

QVariantMap lookMap(const FolderLook& look, const std::string& name) {
  const std::optional<std::string> summary = look.summary();
  return {{"url", QString::fromStdString(look.url.string())},
          {"name", QString::fromStdString(name)},
          {"files", look.files},
          {"folders", look.folders},
          {"loose", look.loose},
          {"overlapping", look.overlapping},
          {"summary", summary ? QVariant(QString::fromStdString(*summary)) : QVariant()}};
}

// Trailing slashes go first because a path that ends in one has an empty filename:
// "/Volumes/CARD/" becomes "/Volumes/CARD" and gives "CARD". The root "/" keeps its slash, has no
// filename and is returned as it is.
std::string lastPart(const std::filesystem::path& path) {
  std::string s = path.string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  const std::filesystem::path trimmed(s);
  return trimmed.has_filename() ? trimmed.filename().string() : s;
}

}  // namespace

DeskScreen::DeskScreen(FrontDeskModel& desk, Links links, QObject* parent)
    : QObject(parent),
      desk_(desk),
      links_(std::move(links)),
      relay_(std::make_shared<GuiRelay>(this)) {}

DeskScreen::~DeskScreen() {
  relay_->detach();
  // The handlers reach this object: none may outlive it.
  desk_.onCheckIn = nullptr;
  if (links_.installSorter) links_.installSorter(nullptr, nullptr, nullptr);
  if (links_.installTidier) links_.installTidier(nullptr);
}

void DeskScreen::appear() {
  desk_.onCheckIn = [this](const MountedVolume& card, bool autopilot) { checkIn(card, autopilot); };
  desk_.start();
  syncPhone();
  connectTools();
}

void DeskScreen::checkIn(const MountedVolume& card, bool autopilot) {
  // A card checked in while a run is under way is neither queued nor refused with a word.
  if (!links_.runIdle || !links_.runIdle()) return;
  if (links_.checkInCard) links_.checkInCard(card, autopilot);
}

void DeskScreen::syncPhone() { desk_.setPhone(links_.phone ? links_.phone() : std::nullopt); }

void DeskScreen::connectTools() {
  if (links_.installSorter)
    links_.installSorter([this](const std::string& root) { openSorted(root); },
                         [this] { Q_EMIT folderSortShown(true); }, [this] { sortFolder(); });
  if (links_.installTidier) links_.installTidier([this] { openTidy(); });
}

void DeskScreen::checkInPhone(const QString& name) {
  if (links_.checkInPhone) links_.checkInPhone(name.toStdString());
}

void DeskScreen::openSorted(const std::string& firstRoot) {
  Q_EMIT folderSortShown(false);
  if (links_.libraryOpen) links_.libraryOpen(firstRoot);
  if (links_.openWindow) links_.openWindow(QStringLiteral("sorted"));
}

void DeskScreen::sortFolder() {
  // Asked twice, hence a function: once to find a sort already under way, and again after
  // chooseAndSort, which may have started none. In that case the sheet stays hidden.
  const auto working = [this] { return links_.sorterWorking && links_.sorterWorking(); };
  if (working()) {
    Q_EMIT folderSortShown(true);
    return;
  }
  if (links_.chooseAndSort) links_.chooseAndSort();
  if (working()) Q_EMIT folderSortShown(true);
}

void DeskScreen::openTidy() {
  if (links_.openWindow) links_.openWindow(QStringLiteral("tidy"));
}

void DeskScreen::openSettings() {
  if (links_.openWindow) links_.openWindow(QStringLiteral("settings"));
}

void DeskScreen::closeFolderSort() {
  Q_EMIT folderSortShown(false);
  // This asks sorterKeepsOn and not sorterWorking because planning counts here too; with the
  // narrower question, closing the sheet would send a planning sorter back to idle.
  if (links_.sorterKeepsOn && links_.sorterKeepsOn()) return;
  if (links_.sorterToIdle) links_.sorterToIdle();
}

void DeskScreen::showSorted(const QString& path) {
  if (path.isEmpty()) {
    if (links_.libraryShowAll) links_.libraryShowAll();
  } else if (links_.libraryOpen) {
    links_.libraryOpen(path.toStdString());
  }
  if (links_.openWindow) links_.openWindow(QStringLiteral("sorted"));
}

void DeskScreen::openRecentSort(const QString& firstRoot) {
  if (links_.libraryOpen) links_.libraryOpen(firstRoot.toStdString());
  if (links_.openWindow) links_.openWindow(QStringLiteral("sorted"));
}

void DeskScreen::openRecentTidy(const QString& target) {
  if (links_.tidierShow) links_.tidierShow();
  if (links_.startRefining) links_.startRefining(target.toStdString());
}

void DeskScreen::tidyLooked(const QString& folder) {
  if (links_.tidyCheckIn) links_.tidyCheckIn(folder.toStdString());
}

void DeskScreen::sortLooked(const QString& folder) {
  // A sort already under way is left alone; the sheet shows it.
  if (!(links_.sorterWorking && links_.sorterWorking()) && links_.sort)
    links_.sort(folder.toStdString());
  Q_EMIT folderSortShown(true);
}

// The name is worked out here, before the job starts, and the job does just the counting. It
// touches this object only inside the action it posts to the relay, which the destructor detaches.
// When several folders are looked at together, the url in the map tells which one an answer
// belongs to.
void DeskScreen::lookAt(const QString& folder) {
  const std::filesystem::path path = folder.toStdString();
  const std::string name = links_.displayName ? links_.displayName(path) : lastPart(path);
  std::weak_ptr<GuiRelay> weak = relay_;
  runCounted(
      relay_, links_.background,
      [this, path, name, weak] {
        const FolderLook look = FolderLook::of(path);
        if (auto relay = weak.lock())
          relay->post([this, look, name] { Q_EMIT lookReady(lookMap(look, name)); });
      },
      "first look at a folder");
}

int DeskScreen::pendingWork() const { return relay_->pending(); }

}  // namespace vessik::app
