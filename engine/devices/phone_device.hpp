#pragma once
// A phone or tablet reached through the system's camera-device layer (libimobiledevice for
// identity, lock and trust; libgphoto2's PTP driver for the catalog and the files). Read only:
// the layer offers listing, metadata, partial reads and downloads, and nothing that deletes,
// uploads, renames or makes folders on the device.
//
// One layer thread makes every device call. State getters return what the layer last saw and
// never wait for the device; requests are queued and answered later on the layer's thread.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/dates.hpp"

namespace vessik {

/// One file of the device's catalog. Names are the device's own, unchecked.
struct PhoneItem {
  std::string handle;                       // the layer's key for the file
  std::optional<std::string> folder;        // name of the folder that holds it
  std::optional<std::string> name;          // name on the device
  std::optional<std::string> originalName;  // name the file was made with, when different
  std::int64_t size = 0;
  std::optional<Date> created;
  std::optional<Date> modified;
  std::vector<PhoneItem> sidecars;  // files that belong with this one (a clip, edits), in order

  bool operator==(const PhoneItem&) const = default;
};

/// Why a request failed. locked: the device refused because it is locked or not trusting.
struct PhoneError {
  std::string message;
  bool locked = false;

  bool operator==(const PhoneError&) const = default;
};

/// The answer to a download request: the request's key, and the folder and name the file was
/// saved under, or an error. Any field may be missing.
struct PhoneDownload {
  std::optional<std::string> key;
  std::optional<std::filesystem::path> folder;
  std::optional<std::string> savedName;
  std::optional<PhoneError> error;
};

class PhoneDevice {
 public:
  /// The transport of a device seen as a disk; such devices are never taken as phones.
  static constexpr const char* massStorage = "massStorage";

  virtual ~PhoneDevice() = default;

  virtual std::optional<std::string> transportType() const = 0;
  /// "iPhone", "iPad", or another kind.
  virtual std::optional<std::string> productKind() const = 0;
  virtual std::optional<std::string> name() const = 0;
  virtual std::optional<std::string> serialNumber() const = 0;

  virtual bool hasOpenSession() const = 0;
  /// Locked, or not trusting this computer.
  virtual bool isAccessRestricted() const = 0;
  /// The catalog as read so far, in the device's order.
  virtual std::vector<PhoneItem> mediaFiles() const = 0;
  virtual std::size_t mediaCount() const = 0;

  /// Answered through PhoneEvents::sessionOpened.
  virtual void requestOpenSession() = 0;
  virtual void requestCloseSession() = 0;
  /// Reads the catalog again (it otherwise changes only when a session opens); done is called
  /// once, on the layer's thread. A phone that can no longer be read is left with none.
  virtual void requestRefresh(std::function<void()> done) = 0;
  /// Up to `bytes` bytes from the start of the file, or nothing when it cannot be read.
  virtual void requestHead(const PhoneItem& item, std::size_t bytes,
                           std::function<void(std::optional<std::string>)> done) = 0;
  /// Saves the file as folder / saveAs (never whole in memory); done is called once, on the
  /// layer's thread, with key in the answer.
  virtual void requestDownload(const PhoneItem& item, const std::filesystem::path& folder,
                               const std::string& saveAs, const std::string& key,
                               std::function<void(const PhoneDownload&)> done) = 0;
};

/// What the layer reports, on its own thread.
struct PhoneEvents {
  std::function<void(std::shared_ptr<PhoneDevice>)> added;
  std::function<void(std::shared_ptr<PhoneDevice>)> removed;
  /// The answer to requestOpenSession: an error when the session did not open.
  std::function<void(PhoneDevice*, std::optional<PhoneError>)> sessionOpened;
  /// Lock or trust changed.
  std::function<void(PhoneDevice*)> accessChanged;
  /// The whole catalog has been read.
  std::function<void(PhoneDevice*)> catalogReady;
};

class PhoneBrowser {
 public:
  virtual ~PhoneBrowser() = default;
  /// Starts following devices; called once, never stopped.
  virtual void start(PhoneEvents events) = 0;

  /// The system's layer (libimobiledevice and libgphoto2). Does nothing until started.
  static std::shared_ptr<PhoneBrowser> system();
};

/// Time for the phone's blocking waits: tests move it by hand.
class PhoneClock {
 public:
  virtual ~PhoneClock() = default;
  virtual Date now() const = 0;
  /// Blocks the calling thread for about this long.
  virtual void sleep(double seconds) = 0;

  static PhoneClock& system();
};

}  // namespace vessik
