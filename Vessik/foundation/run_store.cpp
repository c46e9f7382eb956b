/*
 * Loads the run history from one JSON file, keeps it in memory and writes it back whole on each
 * change. The gear and camera lookups scan history_ and return copies, so a record that a caller
 * holds outlives later changes. Edits work on a copy of history_ and pass it to setHistory, which
 * compares, stores, signals and saves.
 */
#include "Vessik/foundation/run_store.hpp"

#include <exception>

#include "Vessik/foundation/gui_thread.hpp"
#include "engine/core/log.hpp"

namespace vessik::app {

// Bytes that do not parse or decode give an empty history and mark the file unusable, so the first
// save moves the old file aside instead of overwriting it. The constructor is private, which puts
// it out of make_unique's reach.
std::unique_ptr<RunStore> RunStore::load(const std::filesystem::path& url, QObject* parent) {
  StoreFile file(url);
  RunHistory history;
  if (auto bytes = file.read()) {
    try {
      history = runHistoryFromJson(json::parse(*bytes));
    } catch (const std::exception&) {
      history = RunHistory{};
      file.markUnusable();
    }
  }
  return std::unique_ptr<RunStore>(new RunStore(std::move(file), std::move(history), parent));
}

RunStore::RunStore(StoreFile file, RunHistory history, QObject* parent)
    : QObject(parent), file_(std::move(file)), history_(std::move(history)) {}

void RunStore::setHistory(const RunHistory& history) {
  assertGuiThread();
  if (history == history_) return;
  history_ = history;
  // Directly connected slots run after history_ is replaced, so they read the new history, but
  // before the file is written.
  Q_EMIT historyChanged();
  save();
}

// A failed write is logged and not counted. Memory keeps the new history, and the next change
// writes all of it again.
void RunStore::save() {
  try {
    file_.write(json::writePretty(toJson(history_)));
    ++writes_;
  } catch (const std::exception& error) {
    logf("could not save run history: {}", error.what());
  }
}

std::optional<GearRecord> RunStore::gear(const std::string& volumeUUID) const {
  for (const auto& g : history_.gear)
    if (g.volumeUUID == volumeUUID) return g;
  return std::nullopt;
}

std::optional<GearRecord> RunStore::gearByBody(const std::string& bodyKey) const {
  for (const auto& g : history_.gear)
    if (g.bodyKey && *g.bodyKey == bodyKey) return g;
  return std::nullopt;
}

std::optional<CameraRecord> RunStore::camera(const std::string& key) const {
  for (const auto& c : history_.cameras)
    if (c.key == key) return c;
  return std::nullopt;
}

void RunStore::rememberGear(const GearRecord& record) {
  // The edit needs a copy because setHistory compares with history_: changed in place, the two
  // would be equal and nothing would be signalled or saved.
  RunHistory next = history_;
  bool replaced = false;
  for (auto& g : next.gear) {
    if (g.volumeUUID == record.volumeUUID) {
      g = record;
      replaced = true;
      break;
    }
  }
  if (!replaced) next.gear.push_back(record);
  setHistory(next);
}

void RunStore::rememberCamera(const CameraRecord& record) {
  RunHistory next = history_;
  bool replaced = false;
  for (auto& c : next.cameras) {
    if (c.key == record.key) {
      c = record;
      replaced = true;
      break;
    }
  }
  if (!replaced) next.cameras.push_back(record);
  setHistory(next);
}

// Runs of other cameras, or with no camera, are skipped without ending the streak: from oldest to
// newest, clear, not clear, clear, other camera, clear gives 2.
int RunStore::cleanStreak(const std::string& cameraID) const {
  int streak = 0;
  for (auto it = history_.runs.rbegin(); it != history_.runs.rend(); ++it) {
    if (!it->cameraID || *it->cameraID != cameraID) continue;
    if (!std::holds_alternative<RunVerdict::ClearCard>(it->verdict.value)) break;
    ++streak;
  }
  return streak;
}

std::int64_t RunStore::totalBytesCopied() const {
  std::int64_t total = 0;
  // Without bytesCopied, 10 copied of 10 media adds the run's bytes, 9 of 10 adds nothing, and 0
  // of 0 adds nothing because copied must be at least 1.
  for (const auto& run : history_.runs) {
    if (run.bytesCopied)
      total += *run.bytesCopied;
    else if (run.copied >= 1 && run.copied == run.media)
      total += run.bytes;
  }
  return total;
}

PlanMatch RunStore::planMatch(const MountedVolume& volume, const CardCamera& camera,
                              int sameModelCards) const {
  // The app:: qualifier reaches the free function, which the member of the same name hides here.
  return app::planMatch(history_, volume, camera, sameModelCards);
}

std::string RunStore::savedName(const std::string& key) const {
  auto record = camera(key);
  return record ? record->name : std::string();
}

std::string RunStore::savedPrefix(const std::string& key) const {
  auto record = camera(key);
  if (!record) return {};
  std::string prefix = record->prefix;
  // Takes off the one underscore that setPrefix adds: "A7" is stored as "A7_" and read back as
  // "A7".
  if (!prefix.empty() && prefix.back() == '_') prefix.pop_back();
  return prefix;
}

FolderLayout RunStore::savedLayout(const std::string& key) const {
  auto record = camera(key);
  return folderLayoutFromPattern(record ? record->folderPattern : std::string());
}

RunMode RunStore::savedMode(const std::string& key) const {
  auto record = camera(key);
  return record ? record->mode : RunMode::askFirst;
}

template <class Edit>
void RunStore::editCamera(const std::string& key, Edit&& edit) {
  std::size_t index = 0;
  for (; index < history_.cameras.size(); ++index)
    if (history_.cameras[index].key == key) break;
  if (index == history_.cameras.size()) return;

  RunHistory next = history_;
  edit(next.cameras[index]);
  const CameraRecord edited = next.cameras[index];
  setHistory(next);

  // Each field its own assignment: every copy that changes something writes the file.
  for (std::size_t g = 0; g < history_.gear.size(); ++g) {
    const GearRecord& record = history_.gear[g];
    // A card with a bodyKey is matched by that alone; modelKey counts only when there is no
    // bodyKey. This is settled before the assignments below, since setHistory replaces the records
    // that the reference points into.
    bool belongs =
        record.bodyKey ? *record.bodyKey == key : (record.modelKey && *record.modelKey == key);
    if (!belongs) continue;
    auto assign = [&](auto member, const auto& value) {
      // Copied afresh for each field, so that it carries the fields assigned just before.
      RunHistory step = history_;
      step.gear[g].*member = value;
      setHistory(step);
    };
    assign(&GearRecord::name, edited.name);
    assign(&GearRecord::prefix, edited.prefix);
    assign(&GearRecord::folderPattern, edited.folderPattern);
    assign(&GearRecord::mode, edited.mode);
  }
}

void RunStore::renameCamera(const std::string& key, const std::string& name) {
  editCamera(key, [&](CameraRecord& r) { r.name = name; });
}

void RunStore::setPrefix(const std::string& key, const std::string& prefix) {
  editCamera(key, [&](CameraRecord& r) { r.prefix = prefix.empty() ? prefix : prefix + "_"; });
}

void RunStore::setLayout(const std::string& key, FolderLayout layout) {
  editCamera(key, [&](CameraRecord& r) {
    // The month style is read from the current pattern first, so changing the layout keeps it.
    MonthStyle style = monthStyleFromPattern(r.folderPattern);
    r.folderPattern = pattern(layout, style);
  });
}

void RunStore::setMode(const std::string& key, RunMode mode) {
  editCamera(key, [&](CameraRecord& r) { r.mode = mode; });
}

}  // namespace vessik::app
