#pragma once
// The one holder of the run history for the process: lookups, upserts, the plan match for a
// mounted card and the settings' camera edits. Every real change of the history rewrites
// "runs.json" at once (pretty, atomic); an equal assignment is silent. GUI thread only.

#include <QObject>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "Vessik/foundation/folder_layout.hpp"
#include "Vessik/foundation/plan_match.hpp"
#include "Vessik/foundation/run_history.hpp"
#include "Vessik/foundation/store_file.hpp"

namespace vessik::app {

class RunStore : public QObject {
  Q_OBJECT
  Q_PROPERTY(qint64 totalBytesCopied READ totalBytesCopiedQt NOTIFY historyChanged)

 public:
  /// The store over url (storeFolder()/"runs.json" at start-up) with the history read from it,
  /// or the empty history when the file is missing or cannot be read or decoded. Writes nothing.
  static std::unique_ptr<RunStore> load(const std::filesystem::path& url,
                                        QObject* parent = nullptr);

  const RunHistory& history() const { return history_; }
  /// Stores the value; when it differs, tells observers and writes the file before returning.
  void setHistory(const RunHistory& history);

  const std::filesystem::path& url() const { return file_.path(); }
  /// Files written successfully by this store (for tools and tests).
  int writes() const { return writes_; }

  // Lookups: the first matching record, or nullopt.
  std::optional<GearRecord> gear(const std::string& volumeUUID) const;
  std::optional<GearRecord> gearByBody(const std::string& bodyKey) const;
  std::optional<CameraRecord> camera(const std::string& key) const;

  /// Replaces the first record of the same volume UUID where it stands, else appends.
  void rememberGear(const GearRecord& record);
  /// Replaces the first record of the same key where it stands, else appends.
  void rememberCamera(const CameraRecord& record);

  /// Clear-to-format runs of the camera, newest first, until its first run that was not clear.
  int cleanStreak(const std::string& cameraID) const;
  /// bytesCopied of every run; a run without it counts its bytes when it copied all its media.
  std::int64_t totalBytesCopied() const;

  PlanMatch planMatch(const MountedVolume& volume, const CardCamera& camera,
                      int sameModelCards) const;

  // The settings' camera plan, keyed by camera key; defaults when no record has the key.
  std::string savedName(const std::string& key) const;
  std::string savedPrefix(const std::string& key) const;
  FolderLayout savedLayout(const std::string& key) const;
  RunMode savedMode(const std::string& key) const;

  // Each edits the camera record, then copies its plan onto every card of that camera, one write
  // per field that changed. A key no record has changes nothing.
  void renameCamera(const std::string& key, const std::string& name);
  void setPrefix(const std::string& key, const std::string& prefix);
  void setLayout(const std::string& key, FolderLayout layout);
  void setMode(const std::string& key, RunMode mode);

 Q_SIGNALS:
  void historyChanged();

 private:
  RunStore(StoreFile file, RunHistory history, QObject* parent);
  void save();
  qint64 totalBytesCopiedQt() const { return totalBytesCopied(); }
  template <class Edit>
  void editCamera(const std::string& key, Edit&& edit);

  StoreFile file_;
  RunHistory history_;
  int writes_ = 0;
};

}  // namespace vessik::app
