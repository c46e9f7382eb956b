// After a run: the folders the run filed into on the first copy, showing them in the file
// manager, the camera's new name, and the answers to the one-time offers.
#include <QFileInfo>

#include "Vessik/foundation/run_store.hpp"
#include "Vessik/foundation/setup_store.hpp"
#include "Vessik/run/run_model.hpp"
#include "Vessik/runwords/run_facts.hpp"

namespace vessik::app {

namespace {

/// The path without its last component; "" for a file in the top folder.
std::string_view parentFolder(std::string_view path) {
  // Cuts at the last slash: "a/b/c.jpg" gives "a/b", and "c.jpg" gives "". The result points into
  // the caller's text, so that text must outlive it.
  const auto slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

// A copy with no entry gets the shared empty list, so callers can loop over the result without a
// check and the returned reference stays valid.
const FileList::Paths& filesOf(const std::map<int, FileList>& files, int copy) {
  static const FileList::Paths none;
  const auto found = files.find(copy);
  return found == files.end() ? none : found->second.paths();
}

}  // namespace

// Tallies the first destination's files by folder in two passes. A folder with 3 new and 2 kept
// files ends with files 5 and newCount 3.
std::vector<FiledFolder> RunModel::filedFolders() const {
  const auto copies = destinations();
  if (copies.empty()) return {};
  // The file maps are keyed by the destination's copy number, not by its place in the list.
  const int copy = copies.front().copy;
  // Ordered by folder text, the top folder first; a folder's text is made once, not once a file.
  std::map<std::string, FiledFolder, std::less<>> rows;
  const auto rowOf = [&rows](std::string_view folder) -> FiledFolder& {
    auto found = rows.find(folder);
    if (found == rows.end()) found = rows.emplace(std::string(folder), FiledFolder{}).first;
    return found->second;
  };
  for (const auto& path : filesOf(state_.newFiles, copy)) {
    FiledFolder& row = rowOf(parentFolder(path));
    ++row.files;
    ++row.newCount;
  }
  // Kept files raise only the total, so a folder with nothing new still gets a row, with newCount
  // 0.
  for (const auto& path : filesOf(state_.keptFiles, copy)) ++rowOf(parentFolder(path)).files;
  std::vector<FiledFolder> folders;
  for (auto& [folder, row] : rows) {
    row.folder = folder;
    folders.push_back(row);
  }
  return folders;
}

// Shows the folder of the first new file, or of the first kept file when nothing was new. With no
// files at all it opens the destination itself.
void RunModel::openCopyFolder() {
  const auto copies = destinations();
  if (copies.empty()) return;
  const int copy = copies.front().copy;
  const auto& fresh = filesOf(state_.newFiles, copy);
  const auto& files = fresh.empty() ? filesOf(state_.keptFiles, copy) : fresh;
  if (!files.empty())
    revealFolder(std::string(parentFolder(files.front())));
  else if (services_.desktop)
    services_.desktop->open(copies.front().url);
}

// Selects the files lying directly in the folder on the first copy, new ones before kept ones.
// Files in its subfolders do not match.
void RunModel::revealFolder(const std::string& folder) {
  const auto copies = destinations();
  if (copies.empty() || !services_.desktop) return;
  const Destination& first = copies.front();
  std::vector<std::string> files;
  for (const auto* list :
       {&filesOf(state_.newFiles, first.copy), &filesOf(state_.keptFiles, first.copy)})
    for (const auto& path : *list)
      if (parentFolder(path) == folder) files.push_back(path);
  if (files.empty()) {
    // An empty folder means the top one. Joining an empty text would add a trailing separator to
    // the path, so the url is used as it is.
    services_.desktop->open(folder.empty() ? first.url : first.url / folder);
    return;
  }
  std::vector<std::filesystem::path> items;
  // Only the end of a long list is revealed: with a limit of 10, 25 files start at index 15.
  const std::size_t from = files.size() > revealLimit ? files.size() - revealLimit : 0;
  for (std::size_t i = from; i < files.size(); ++i) items.push_back(first.url / files[i]);
  services_.desktop->reveal(items);
}

void RunModel::renameCamera(const std::string& name) {
  set(Field::cameraNameAnswered, &RunState::cameraNameAnswered, true);
  setCameraName(name);
  if (state_.remember) rememberPlan();
  showToast("I'll call it " + name + " from now on.");
}

// Closes the offer and counts the refusal for this camera. The first check keeps a repeated call
// from counting twice.
void RunModel::declineAutopilot() {
  if (!state_.autopilotOffered) return;
  set(Field::autopilotOffered, &RunState::autopilotOffered, false);
  if (!services_.store) return;
  if (auto id = cameraIDOf(state_)) {
    RunHistory history = services_.store->history();
    // A camera not in the map yet starts from zero, so its first refusal is stored as 1.
    history.autopilotDeclines[*id] += 1;
    services_.store->setHistory(history);
  }
}

void RunModel::stopSecondCopyNudge() {
  set(Field::secondCopySuggested, &RunState::secondCopySuggested, false);
  if (!services_.store) return;
  // The whole history is read, one field changed and the whole written back, so the other fields
  // keep their values.
  RunHistory history = services_.store->history();
  history.secondCopyNudgeOff = true;
  services_.store->setHistory(history);
}

// Nothing is saved here: the signal carries a suggested name and folder, and saveMeetCardTo or
// cancelMeetCardSave ends the exchange.
void RunModel::saveMeetCard() {
  set(Field::shareVessikOffered, &RunState::shareVessikOffered, false);
  if (!services_.setup) return;
  const MeetCardAsk ask = meetCard_.ask(services_.setup->setup());
  Q_EMIT meetCardSaveAsked(ask.suggestedName, ask.folder);
}

bool RunModel::saveMeetCardTo(const QString& path) {
  const std::optional<QString> saved = meetCard_.saveTo(path);
  // The toast names the path that saveTo reports back, not the one asked for. Without a result
  // there is no toast and the caller gets false.
  if (saved) showToast("Saved " + QFileInfo(*saved).fileName().toStdString() + ".");
  return saved.has_value();
}

void RunModel::cancelMeetCardSave() { meetCard_.cancel(); }

}  // namespace vessik::app
