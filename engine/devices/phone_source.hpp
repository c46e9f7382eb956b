#pragma once
// A connected phone read as a media source: listed once, given places from its photos' GPS, and
// read file by file through downloads into the run's staging folder. Nothing on the phone is
// changed. list() and loadPlaces() block (run them off the GUI thread); the engine's calls may
// come from any thread.

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "engine/backup/sources/media_source.hpp"
#include "engine/devices/phone_device.hpp"

namespace vessik {

class PlaceNames;
class RunControl;

/// A download the phone refused or failed.
struct PhoneReadError : std::runtime_error {
  explicit PhoneReadError(const PhoneError& error)
      : std::runtime_error(error.message), locked(error.locked) {}
  bool locked;
};

class PhoneSource : public MediaSource {
 public:
  /// Bytes read from the start of a photo to find its GPS.
  static constexpr std::size_t headBytes = 1 << 20;

  /// Reads nothing yet. places: the process's PlaceNames unless given.
  explicit PhoneSource(std::shared_ptr<PhoneDevice> camera,
                       PhoneClock& clock = PhoneClock::system(), PlaceNames* places = nullptr);
  ~PhoneSource() override;

  /// Waits for the catalog to settle, then lists it: media files oldest first, each followed by
  /// its sidecars; with all false only the newest `newest` media files.
  void list(int newest = 0, bool all = true);
  /// Places from each photo's GPS; progress(done, total) every 50 files and at the end. Stops
  /// without writing anything when cancelled() answers true or the phone is unplugged.
  void loadPlaces(const std::function<void(int, int)>& progress,
                  const std::function<bool()>& cancelled = {});
  /// Media files listed with at least one sidecar.
  int pairCount() const;
  /// "1 photo or video", else "<n> photos and videos".
  static std::string phoneCountPhrase(int count);

  /// The phone went away, or the source is abandoned: waits end, for good.
  void setUnplugged();
  bool unplugged() const { return unplugged_.load(); }
  /// The run reading this source: a stop ends a download's waits at once.
  void setControl(std::shared_ptr<RunControl> control);
  /// Told true when a download finds the phone locked, false once that download ends; called on
  /// the thread that asked for the file.
  std::function<void(bool)> onLockChange;

  const std::shared_ptr<PhoneDevice>& camera() const { return camera_; }

  /// The camera's name, else "iPhone".
  std::string name() const override;
  /// A session is open and the phone is neither locked nor untrusting.
  bool isAvailable() const override;
  /// None: a phone shares no disk with a copy.
  std::optional<std::string> volumeKey(const VolumeInspector& volumes) const override;
  SourceListing listFiles() const override;
  /// The listed files still on the phone, by path and current size; the phone's catalog is read
  /// again first. Blocks.
  CardSnapshot snapshot() const override;
  /// Downloads into stagingFolder / <uuid> / name: three tries, unlimited 2 s waits while the
  /// phone is locked; ends when unplugged (FileReadError noSuchFile) or stopped
  /// (EngineError::stopped). A failed try's folder is removed.
  std::filesystem::path fileURL(const SourceFile& file,
                                const std::filesystem::path& stagingFolder) const override;
  bool isPhone() const override { return true; }

  /// "base stem" + the sidecar's extension, as written; a sidecar without one keeps its name.
  static std::string sidecarName(const std::string& base, const std::string& sidecar);

  /// The downloads under way, keyed by request; the layer's answers come here, on its thread,
  /// and answers for unknown or missing keys are ignored. Outlives the source while an answer
  /// is due.
  class Downloads;

 private:
  std::size_t settledCount(int seconds);
  void awaitCatalog();
  std::optional<std::string> readHead(const PhoneItem& item);
  std::filesystem::path attempt(const PhoneItem& item, const SourceFile& file,
                                const std::filesystem::path& stagingFolder) const;
  bool stopped() const;

  std::shared_ptr<PhoneDevice> camera_;
  PhoneClock& clock_;
  PlaceNames* places_;

  mutable std::mutex listingLock_;
  std::vector<SourceFile> listing_;
  std::map<std::string, PhoneItem> items_;  // by rel; fixed once listed

  std::atomic<bool> unplugged_{false};
  std::shared_ptr<Downloads> downloads_;
};

}  // namespace vessik
