#pragma once
// Which drives a backup job writes to now, by the drive's root path, with the job's label, and
// which drives a mirror of the app writes to and whether it has stopped for another job. The mirror
// waits while a job writes to one of its drives, and a job starts carrying to a drive the mirror
// writes once it has stopped; no fill is offered for a drive a mirror writes. GUI thread only.

#include <QObject>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vessik::app {

class DriveUse : public QObject {
  Q_OBJECT

 public:
  using RootOf = std::function<std::string(const std::filesystem::path&)>;

  /// rootOf: the drive root of a path (the system's DiskInspector::volumeRootPath by default).
  explicit DriveUse(RootOf rootOf = {}, QObject* parent = nullptr);
  static DriveUse& shared();

  const std::map<std::string, std::string>& carrying() const { return carrying_; }
  /// Notifies only when the map differs.
  void setCarrying(std::map<std::string, std::string> carrying);

  /// Replaces the whole record: one entry per drive of the given folders, with label.
  void mark(const std::string& label, const std::vector<std::filesystem::path>& folders);
  /// The label of the job writing to the drive of folder, if any.
  std::optional<std::string> carrier(const std::filesystem::path& folder) const;

  /// The drives of the given folders are the ones a mirror writes now (none: no mirror writes).
  /// Notifies only when the drives differ.
  void setMirroring(const std::vector<std::filesystem::path>& folders);
  /// Whether a mirror writes to the drive of folder.
  bool mirrorWrites(const std::filesystem::path& folder) const;
  /// The mirror has stopped for another job's turn, with every file it placed on the drives'
  /// records (false: it copies, or is on its way to that stop). Notifies only on a change.
  void setMirrorStopped(bool stopped);
  /// Whether a mirror writes to the drive of folder and has not stopped for another job: a job
  /// about to carry there waits until it has.
  bool mirrorBusy(const std::filesystem::path& folder) const;

 Q_SIGNALS:
  void carryingChanged();
  void mirroringChanged();

 private:
  RootOf rootOf_;
  std::map<std::string, std::string> carrying_;
  std::set<std::string> mirroring_;
  bool mirrorStopped_ = false;
};

}  // namespace vessik::app
