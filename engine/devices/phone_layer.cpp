// The system's phone layer: libimobiledevice (through usbmuxd) for which iPhones and iPads are
// plugged in, their names, serials and whether they are locked or not trusting; libgphoto2's PTP
// driver for the catalog and the files. One thread makes every call into both libraries. Only
// listing, metadata, partial reads and downloads are ever asked of a device.

#include "engine/devices/phone_layer.hpp"

#include <fcntl.h>
#include <gphoto2/gphoto2.h>
#include <libimobiledevice/libimobiledevice.h>
#include <libimobiledevice/lockdown.h>
#include <libudev.h>
#include <plist/plist.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "engine/core/log.hpp"
#include "engine/core/owned_threads.hpp"
#include "engine/core/safe_path.hpp"
#include "engine/devices/phone_device.hpp"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace fs = std::filesystem;

namespace vessik {

namespace {

// libgphoto2's port drivers keep a few bytes of every port list they load for good; the leak check
// of sanitizer builds looks past them (they are the library's, not ours).
struct LibraryKeeps {
#if defined(__SANITIZE_ADDRESS__)
  LibraryKeeps() { __lsan_disable(); }
  ~LibraryKeeps() { __lsan_enable(); }
#endif
};

int loadPorts(GPPortInfoList* ports) {
  [[maybe_unused]] LibraryKeeps keeps;
  return gp_port_info_list_load(ports);
}

// Runs posted tasks one after another on an owned thread of its own. The queue belongs to the
// thread as well, so the last holder may let go from inside a task: the thread then finishes the
// queue on its own, and leaving the program still waits for it. No posted task is ever dropped:
// the tasks end sessions and free cameras. Once the thread has ended (the program is leaving and
// asked it to stop), a task posted later runs at once on the caller's thread, one at a time.
class LayerThread {
 public:
  LayerThread() {
    auto queue = queue_;
    std::weak_ptr<Queue> weak = queue_;
    try {
      OwnedThreads::start(
          "the phone's device thread", [queue] { run(*queue); },
          [weak] {
            // Weak: a stop that is never asked must not keep the queue and its tasks alive.
            if (auto held = weak.lock()) held->stop();
          });
    } catch (const std::system_error& error) {
      // As after the thread's end: each task runs where it is posted, one at a time.
      logLine(std::string("phones: the device calls run on the callers' threads: ") + error.what());
      std::lock_guard lock(queue_->mutex);
      queue_->ended = true;
    }
  }
  ~LayerThread() {
    queue_->stop();
    std::unique_lock lock(queue_->mutex);
    if (queue_->thread == std::this_thread::get_id()) return;
    queue_->wake.wait(lock, [&] { return queue_->ended; });
  }
  LayerThread(const LayerThread&) = delete;
  LayerThread& operator=(const LayerThread&) = delete;

  void post(std::function<void()> task) {
    {
      std::lock_guard lock(queue_->mutex);
      if (!queue_->ended) {
        queue_->tasks.push_back(std::move(task));
        queue_->wake.notify_all();
        return;
      }
    }
    std::lock_guard late(queue_->lateCalls);
    task();
    task = nullptr;
  }

 private:
  struct Queue {
    std::mutex mutex;
    std::condition_variable wake;  // tasks, stopping and ended
    std::deque<std::function<void()>> tasks;
    bool stopping = false;
    bool ended = false;  // the thread has run its last task; later tasks run where posted
    std::thread::id thread;
    std::recursive_mutex lateCalls;  // one late task at a time; a task may post another

    void stop() {
      {
        std::lock_guard lock(mutex);
        stopping = true;
      }
      wake.notify_all();
    }
  };

  static void run(Queue& queue) {
    {
      std::lock_guard lock(queue.mutex);
      queue.thread = std::this_thread::get_id();
    }
    for (;;) {
      std::function<void()> task;
      {
        std::unique_lock lock(queue.mutex);
        queue.wake.wait(lock, [&] { return queue.stopping || !queue.tasks.empty(); });
        if (queue.tasks.empty()) {
          queue.ended = true;
          queue.wake.notify_all();
          return;
        }
        task = std::move(queue.tasks.front());
        queue.tasks.pop_front();
      }
      task();
      task = nullptr;  // what it held goes here, on this thread
    }
  }

  std::shared_ptr<Queue> queue_ = std::make_shared<Queue>();
};

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string nameStem(const std::string& name) {
  auto dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

std::string extensionLowered(const std::string& name) {
  auto dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? std::string() : lower(name.substr(dot + 1));
}

bool isPhoto(const std::string& name) {
  static const std::set<std::string> photos{"heic", "heif", "jpg", "jpeg", "png", "dng",
                                            "tif",  "tiff", "gif", "webp", "avif"};
  return photos.contains(extensionLowered(name));
}

std::string lastComponent(const std::string& folder) {
  auto slash = folder.rfind('/');
  return slash == std::string::npos ? folder : folder.substr(slash + 1);
}

// The files of one folder as catalog entries: each photo takes the other files sharing its stem
// as sidecars, in listing order; the rest stand alone.
std::vector<PhoneItem> groupFolder(const std::vector<PhoneItem>& files) {
  std::map<std::string, std::size_t> photoOfStem;  // stem -> index of the first photo
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string& name = *files[i].name;
    if (isPhoto(name)) photoOfStem.emplace(lower(nameStem(name)), i);
  }
  std::vector<PhoneItem> out;
  std::map<std::size_t, std::size_t> placed;                  // photo index -> index in out
  std::vector<std::pair<std::size_t, std::size_t>> sidecars;  // (photo, file)
  for (std::size_t i = 0; i < files.size(); ++i) {
    auto photo = photoOfStem.find(lower(nameStem(*files[i].name)));
    if (photo != photoOfStem.end() && photo->second != i) {
      sidecars.emplace_back(photo->second, i);
      continue;
    }
    placed[i] = out.size();
    out.push_back(files[i]);
  }
  for (const auto& [photo, file] : sidecars) out[placed[photo]].sidecars.push_back(files[file]);
  return out;
}

// What lockdown says of a device: its kind and name, and whether it refuses this computer.
struct LockdownFacts {
  std::optional<std::string> kind;
  std::optional<std::string> name;
};

std::optional<std::string> stringValue(lockdownd_client_t client, const char* key) {
  plist_t value = nullptr;
  std::optional<std::string> out;
  if (lockdownd_get_value(client, nullptr, key, &value) == LOCKDOWN_E_SUCCESS && value &&
      plist_get_node_type(value) == PLIST_STRING) {
    char* text = nullptr;
    plist_get_string_val(value, &text);
    if (text) out = text;
    free(text);
  }
  if (value) plist_free(value);
  return out;
}

LockdownFacts readLockdown(const std::string& udid) {
  LockdownFacts facts;
  idevice_t device = nullptr;
  if (idevice_new_with_options(&device, udid.c_str(), IDEVICE_LOOKUP_USBMUX) != IDEVICE_E_SUCCESS)
    return facts;
  lockdownd_client_t client = nullptr;
  if (lockdownd_client_new(device, &client, "Vessik") == LOCKDOWN_E_SUCCESS) {
    facts.kind = stringValue(client, "DeviceClass");
    facts.name = stringValue(client, "DeviceName");
    lockdownd_client_free(client);
  }
  idevice_free(device);
  return facts;
}

// Why the device refuses a session with this computer (locked, trust pending or denied, a host it
// no longer knows), or nothing.
std::optional<std::string> lockdownRefusal(const std::string& udid) {
  idevice_t device = nullptr;
  if (idevice_new_with_options(&device, udid.c_str(), IDEVICE_LOOKUP_USBMUX) != IDEVICE_E_SUCCESS)
    return std::nullopt;
  lockdownd_client_t client = nullptr;
  lockdownd_error_t result = lockdownd_client_new_with_handshake(device, &client, "Vessik");
  if (client) lockdownd_client_free(client);
  idevice_free(device);
  switch (result) {
    case LOCKDOWN_E_PASSWORD_PROTECTED:
      return "The phone is locked.";
    case LOCKDOWN_E_PAIRING_DIALOG_RESPONSE_PENDING:
      return "The phone has not trusted this computer yet.";
    case LOCKDOWN_E_USER_DENIED_PAIRING:
      return "The phone did not trust this computer.";
    case LOCKDOWN_E_INVALID_HOST_ID:
      return "The phone no longer trusts this computer.";
    default:
      return std::nullopt;
  }
}

std::string normalSerial(const std::string& serial) {
  std::string out;
  for (char c : serial) {
    if (c != '-') out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return out;
}

// The libgphoto2 port ("usb:BBB,DDD") of the USB device whose serial is this UDID.
std::optional<std::string> usbPortOf(const std::string& udid) {
  udev* context = udev_new();
  if (!context) return std::nullopt;
  std::optional<std::string> port;
  udev_enumerate* scan = udev_enumerate_new(context);
  udev_enumerate_add_match_subsystem(scan, "usb");
  udev_enumerate_add_match_property(scan, "DEVTYPE", "usb_device");
  udev_enumerate_scan_devices(scan);
  for (udev_list_entry* entry = udev_enumerate_get_list_entry(scan); entry && !port;
       entry = udev_list_entry_get_next(entry)) {
    udev_device* device = udev_device_new_from_syspath(context, udev_list_entry_get_name(entry));
    if (!device) continue;
    const char* serial = udev_device_get_sysattr_value(device, "serial");
    const char* bus = udev_device_get_sysattr_value(device, "busnum");
    const char* number = udev_device_get_sysattr_value(device, "devnum");
    if (serial && bus && number && normalSerial(serial) == normalSerial(udid)) {
      char text[32];
      std::snprintf(text, sizeof text, "usb:%03d,%03d", std::atoi(bus), std::atoi(number));
      port = text;
    }
    udev_device_unref(device);
  }
  udev_enumerate_unref(scan);
  udev_unref(context);
  return port;
}

// How one device is reached: lockdown's view for a phone, none for a folder.
struct Reach {
  std::optional<std::string> udid;  // none: a folder through Directory Browse
  fs::path folder;
};

class SystemPhone : public PhoneDevice, public std::enable_shared_from_this<SystemPhone> {
 public:
  SystemPhone(std::shared_ptr<LayerThread> thread, std::shared_ptr<PhoneEvents> events, Reach reach,
              std::optional<std::string> kind, std::optional<std::string> name)
      : thread_(std::move(thread)),
        events_(std::move(events)),
        reach_(std::move(reach)),
        kind_(std::move(kind)),
        name_(std::move(name)) {}

  ~SystemPhone() override {
    // The last holder may be any thread: the session is ended on the layer thread.
    if (!camera_) return;
    thread_->post([camera = camera_, context = context_] {
      gp_camera_exit(camera, context);
      gp_camera_free(camera);
      gp_context_unref(context);
    });
  }

  std::optional<std::string> transportType() const override { return std::nullopt; }
  std::optional<std::string> productKind() const override { return kind_; }
  std::optional<std::string> name() const override { return name_; }
  std::optional<std::string> serialNumber() const override { return reach_.udid; }

  bool hasOpenSession() const override {
    std::lock_guard lock(mutex_);
    return open_;
  }
  bool isAccessRestricted() const override {
    std::lock_guard lock(mutex_);
    return restricted_;
  }
  std::vector<PhoneItem> mediaFiles() const override {
    std::lock_guard lock(mutex_);
    return catalog_;
  }
  std::size_t mediaCount() const override {
    std::lock_guard lock(mutex_);
    return catalog_.size();
  }

  void requestOpenSession() override {
    thread_->post([self = shared_from_this()] { self->open(); });
  }
  void requestCloseSession() override {
    thread_->post([self = shared_from_this()] { self->closeCamera(true); });
  }
  void requestRefresh(std::function<void()> done) override {
    thread_->post([self = shared_from_this(), done = std::move(done)] {
      self->refresh();
      done();
    });
  }
  void requestHead(const PhoneItem& item, std::size_t bytes,
                   std::function<void(std::optional<std::string>)> done) override {
    thread_->post([self = shared_from_this(), item, bytes, done = std::move(done)] {
      done(self->head(item, bytes));
    });
  }
  void requestDownload(const PhoneItem& item, const fs::path& folder, const std::string& saveAs,
                       const std::string& key,
                       std::function<void(const PhoneDownload&)> done) override {
    thread_->post([self = shared_from_this(), item, folder, saveAs, key, done = std::move(done)] {
      done(self->download(item, folder, saveAs, key));
    });
  }

  // On the layer thread.
  void gone() {
    {
      std::lock_guard lock(mutex_);
      gone_ = true;
    }
    closeCamera(false);  // what was listed stays: a listing cut short is partial, not empty
  }

  void recheckAccess() {
    if (!reach_.udid) return;
    std::optional<std::string> refusal = lockdownRefusal(*reach_.udid);
    std::lock_guard lock(mutex_);
    restricted_ = refusal.has_value();
  }

 private:
  bool isGone() const {
    std::lock_guard lock(mutex_);
    return gone_;
  }

  void answerSession(std::optional<PhoneError> error) {
    if (events_->sessionOpened) events_->sessionOpened(this, std::move(error));
  }

  void open() {
    if (isGone()) return;
    if (camera_) {
      answerSession(std::nullopt);
      return;
    }
    if (reach_.udid) {
      std::optional<std::string> refusal = lockdownRefusal(*reach_.udid);
      {
        std::lock_guard lock(mutex_);
        restricted_ = refusal.has_value();
      }
      if (refusal) {
        answerSession(PhoneError{*refusal, true});
        return;
      }
    }
    std::string why;
    if (!openCamera(why)) {
      answerSession(PhoneError{why, false});
      return;
    }
    {
      std::lock_guard lock(mutex_);
      open_ = true;
      catalog_.clear();
    }
    answerSession(std::nullopt);
    std::string failure;
    if (readCatalog(failure)) {
      if (events_->catalogReady) events_->catalogReady(this);
    } else if (!isGone()) {
      // A catalog that cannot be read is a session that did not open: it is tried again.
      closeCamera(false);
      answerSession(PhoneError{"its catalog could not be read: " + failure, false});
    }
  }

  // libgphoto2 keeps what it listed: a fresh session lists what is on the phone now.
  void refresh() {
    if (isGone() || !camera_) return;
    closeCamera(true);
    if (reach_.udid) {
      recheckAccess();
      if (isAccessRestricted()) return;
    }
    std::string why;
    if (!openCamera(why)) {
      logf("phone: {} could not be read again: {}", name_.value_or("iPhone"), why);
      return;
    }
    {
      std::lock_guard lock(mutex_);
      open_ = true;
    }
    std::string failure;
    if (!readCatalog(failure))
      logf("phone: {} could not be read again: {}", name_.value_or("iPhone"), failure);
  }

  bool openCamera(std::string& why) {
    std::string port;
    std::string model;
    if (reach_.udid) {
      std::optional<std::string> usb = usbPortOf(*reach_.udid);
      if (!usb) {
        why = "its USB device was not found";
        return false;
      }
      port = *usb;
      model = "USB PTP Class Camera";
    } else {
      port = "disk:" + reach_.folder.string();
      model = "Directory Browse";
    }
    context_ = gp_context_new();
    CameraAbilitiesList* abilities = nullptr;
    GPPortInfoList* ports = nullptr;
    int result = gp_camera_new(&camera_);
    if (result >= GP_OK) result = gp_abilities_list_new(&abilities);
    if (result >= GP_OK) result = gp_abilities_list_load(abilities, context_);
    if (result >= GP_OK && reach_.udid) {
      // The driver that claims this port, when libgphoto2 knows the model.
      CameraList* found = nullptr;
      if (gp_list_new(&found) >= GP_OK) {
        if (gp_port_info_list_new(&ports) >= GP_OK && loadPorts(ports) >= GP_OK &&
            gp_abilities_list_detect(abilities, ports, found, context_) >= GP_OK) {
          for (int i = 0; i < gp_list_count(found); ++i) {
            const char* name = nullptr;
            const char* value = nullptr;
            gp_list_get_name(found, i, &name);
            gp_list_get_value(found, i, &value);
            if (name && value && port == value) model = name;
          }
        }
        gp_list_free(found);
      }
    }
    if (result >= GP_OK) {
      int index = gp_abilities_list_lookup_model(abilities, model.c_str());
      CameraAbilities chosen;
      result = index;
      if (index >= GP_OK) result = gp_abilities_list_get_abilities(abilities, index, &chosen);
      if (result >= GP_OK) result = gp_camera_set_abilities(camera_, chosen);
    }
    if (result >= GP_OK && !ports) {
      result = gp_port_info_list_new(&ports);
      if (result >= GP_OK) result = loadPorts(ports);
    }
    if (result >= GP_OK) {
      int index = gp_port_info_list_lookup_path(ports, port.c_str());
      GPPortInfo info;
      result = index;
      if (index >= GP_OK) result = gp_port_info_list_get_info(ports, index, &info);
      if (result >= GP_OK) result = gp_camera_set_port_info(camera_, info);
    }
    if (result >= GP_OK) result = gp_camera_init(camera_, context_);
    if (abilities) gp_abilities_list_free(abilities);
    if (ports) gp_port_info_list_free(ports);
    if (result < GP_OK) {
      why = gp_result_as_string(result);
      closeCamera(true);
      return false;
    }
    return true;
  }

  void closeCamera(bool forgetCatalog) {
    if (camera_) {
      gp_camera_exit(camera_, context_);
      gp_camera_free(camera_);
      camera_ = nullptr;
    }
    if (context_) {
      gp_context_unref(context_);
      context_ = nullptr;
    }
    std::lock_guard lock(mutex_);
    open_ = false;
    if (forgetCatalog) catalog_.clear();
  }

  // Walks every folder; each folder's entries join the catalog as soon as it is read. False when
  // the device went away or the walk failed part-way (what was read stays).
  bool readCatalog(std::string& failure) {
    std::vector<std::string> folders{"/"};
    while (!folders.empty()) {
      if (isGone() || !camera_) {
        failure = "the phone went away";
        return false;
      }
      std::string folder = folders.back();
      folders.pop_back();
      CameraList* list = nullptr;
      int result = gp_list_new(&list);
      if (result < GP_OK) {
        failure = gp_result_as_string(result);
        return false;
      }
      std::vector<std::string> names;
      result = gp_camera_folder_list_folders(camera_, folder.c_str(), list, context_);
      bool ok = result >= GP_OK;
      std::vector<std::string> below;
      for (int i = 0; ok && i < gp_list_count(list); ++i) {
        const char* name = nullptr;
        gp_list_get_name(list, i, &name);
        if (name) below.push_back((folder == "/" ? "/" : folder + "/") + name);
      }
      gp_list_reset(list);
      if (ok) {
        result = gp_camera_folder_list_files(camera_, folder.c_str(), list, context_);
        ok = result >= GP_OK;
      }
      for (int i = 0; ok && i < gp_list_count(list); ++i) {
        const char* name = nullptr;
        gp_list_get_name(list, i, &name);
        if (name) names.emplace_back(name);
      }
      gp_list_free(list);
      if (!ok) {
        failure = gp_result_as_string(result);
        return false;
      }
      std::vector<PhoneItem> files;
      for (const std::string& name : names) {
        CameraFileInfo info{};
        if (gp_camera_file_get_info(camera_, folder.c_str(), name.c_str(), &info, context_) <
            GP_OK) {
          if (isGone()) {
            failure = "the phone went away";
            return false;
          }
          continue;
        }
        PhoneItem item;
        item.handle = (folder == "/" ? "/" : folder + "/") + name;
        item.folder = lastComponent(folder);
        item.name = name;
        if (info.file.fields & GP_FILE_INFO_SIZE)
          item.size = static_cast<std::int64_t>(info.file.size);
        if (info.file.fields & GP_FILE_INFO_MTIME) {
          item.created = Date{static_cast<double>(info.file.mtime)};
          item.modified = item.created;
        }
        files.push_back(std::move(item));
      }
      std::vector<PhoneItem> grouped = groupFolder(files);
      {
        std::lock_guard lock(mutex_);
        catalog_.insert(catalog_.end(), grouped.begin(), grouped.end());
      }
      // Depth first, in listing order.
      folders.insert(folders.end(), below.rbegin(), below.rend());
    }
    return true;
  }

  static std::pair<std::string, std::string> split(const std::string& handle) {
    auto slash = handle.rfind('/');
    std::string folder = slash == 0 ? "/" : handle.substr(0, slash);
    return {folder, handle.substr(slash + 1)};
  }

  std::optional<std::string> head(const PhoneItem& item, std::size_t bytes) {
    if (!camera_ || isGone()) return std::nullopt;
    auto [folder, name] = split(item.handle);
    std::string out(bytes, '\0');
    std::uint64_t size = bytes;
    int result = gp_camera_file_read(camera_, folder.c_str(), name.c_str(), GP_FILE_TYPE_NORMAL, 0,
                                     out.data(), &size, context_);
    if (result == GP_ERROR_NOT_SUPPORTED && !reach_.udid) return localHead(item, bytes);
    if (result < GP_OK) return std::nullopt;  // never a whole download instead
    out.resize(static_cast<std::size_t>(std::min<std::uint64_t>(size, bytes)));
    return out;
  }

  // Directory Browse has no partial reads: a folder's file is read where it lies.
  std::optional<std::string> localHead(const PhoneItem& item, std::size_t bytes) const {
    std::optional<fs::path> file = joinInside(reach_.folder, item.handle.substr(1));
    if (!file) return std::nullopt;
    int fd = ::open(file->c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return std::nullopt;
    std::string out(bytes, '\0');
    ssize_t got = ::pread(fd, out.data(), bytes, 0);
    ::close(fd);
    if (got < 0) return std::nullopt;
    out.resize(static_cast<std::size_t>(got));
    return out;
  }

  PhoneDownload download(const PhoneItem& item, const fs::path& folder, const std::string& saveAs,
                         const std::string& key) {
    PhoneDownload answer;
    answer.key = key;
    const auto fail = [&](const std::string& why) {
      answer.error = PhoneError{why, false};
      if (reach_.udid) {
        recheckAccess();
        answer.error->locked = isAccessRestricted();
      }
      return answer;
    };
    if (!camera_ || isGone()) return fail("The phone is not open.");
    std::optional<fs::path> target = joinInside(folder, saveAs);
    if (!target || saveAs.find('/') != std::string::npos) return fail("Not a file name.");
    int fd = ::open(target->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return fail("The file could not be made.");
    auto [from, name] = split(item.handle);
    // The file streams into the descriptor, which libgphoto2 closes with the file.
    CameraFile* file = nullptr;
    int result = gp_file_new_from_fd(&file, fd);
    if (result >= GP_OK) {
      result = gp_camera_file_get(camera_, from.c_str(), name.c_str(), GP_FILE_TYPE_NORMAL, file,
                                  context_);
      gp_file_unref(file);
    } else {
      ::close(fd);
    }
    if (result < GP_OK) {
      ::unlink(target->c_str());
      return fail(gp_result_as_string(result));
    }
    answer.folder = folder;
    answer.savedName = saveAs;
    return answer;
  }

  std::shared_ptr<LayerThread> thread_;
  std::shared_ptr<PhoneEvents> events_;
  const Reach reach_;
  const std::optional<std::string> kind_;
  const std::optional<std::string> name_;

  mutable std::mutex mutex_;
  bool open_ = false;
  bool restricted_ = false;
  bool gone_ = false;
  std::vector<PhoneItem> catalog_;

  // Layer thread only.
  Camera* camera_ = nullptr;
  GPContext* context_ = nullptr;
};

// What the browser's tasks share; they hold it, so it outlives the browser while they run.
struct BrowserState {
  std::shared_ptr<PhoneEvents> events;
  std::shared_ptr<LayerThread> thread;
  std::map<std::string, std::shared_ptr<SystemPhone>> phones;  // layer thread only

  void handle(const std::string& udid, idevice_event_type kind) {
    auto known = phones.find(udid);
    switch (kind) {
      case IDEVICE_DEVICE_ADD: {
        if (known != phones.end()) return;
        LockdownFacts facts = readLockdown(udid);
        auto phone =
            std::make_shared<SystemPhone>(thread, events, Reach{udid, {}}, facts.kind, facts.name);
        phone->recheckAccess();
        phones[udid] = phone;
        if (events->added) events->added(phone);
        break;
      }
      case IDEVICE_DEVICE_REMOVE:
        if (known == phones.end()) return;
        known->second->gone();
        if (events->removed) events->removed(known->second);
        phones.erase(known);
        break;
      case IDEVICE_DEVICE_PAIRED:
        if (known == phones.end()) return;
        known->second->recheckAccess();
        if (events->accessChanged) events->accessChanged(known->second.get());
        break;
    }
  }
};

class SystemPhoneBrowser : public PhoneBrowser {
 public:
  ~SystemPhoneBrowser() override {
    if (!state_) return;
    // No event after this: libusbmuxd is let go on the layer thread, then its handle.
    state_->thread->post([subscription = subscription_] {
      if (*subscription) idevice_event_unsubscribe();
      delete *subscription;
      *subscription = nullptr;
    });
  }

  void start(PhoneEvents events) override {
    if (state_) return;
    state_ = std::make_shared<BrowserState>();
    state_->events = std::make_shared<PhoneEvents>(std::move(events));
    state_->thread = std::make_shared<LayerThread>();
    if (!fs::exists("/var/run/usbmuxd") && !std::getenv("USBMUXD_SOCKET_ADDRESS")) {
      logLine("phones: usbmuxd is not running; iPhones are seen once it starts");
    }
    state_->thread->post([state = state_, subscription = subscription_] {
      auto* handle = new std::weak_ptr<BrowserState>(state);
      if (idevice_event_subscribe(&SystemPhoneBrowser::onEvent, handle) == IDEVICE_E_SUCCESS) {
        *subscription = handle;
      } else {
        logLine("phones: usbmuxd cannot be reached; no iPhone will be seen");
        delete handle;
      }
    });
  }

 private:
  // libusbmuxd's thread: the event moves to the layer thread.
  static void onEvent(const idevice_event_t* event, void* data) {
    if (!event || !event->udid || event->conn_type != CONNECTION_USBMUXD) return;
    std::shared_ptr<BrowserState> state = static_cast<std::weak_ptr<BrowserState>*>(data)->lock();
    if (!state) return;
    std::string udid = event->udid;
    idevice_event_type kind = event->event;
    state->thread->post([state, udid, kind] { state->handle(udid, kind); });
  }

  std::shared_ptr<BrowserState> state_;
  // What libusbmuxd hands back to onEvent; set and cleared on the layer thread only.
  std::shared_ptr<std::weak_ptr<BrowserState>*> subscription_ =
      std::make_shared<std::weak_ptr<BrowserState>*>(nullptr);
};

// One folder offered as a phone through libgphoto2's Directory Browse driver.
class FolderPhoneBrowser : public PhoneBrowser {
 public:
  explicit FolderPhoneBrowser(fs::path folder) : folder_(std::move(folder)) {}

  void start(PhoneEvents events) override {
    if (thread_) return;
    auto shared = std::make_shared<PhoneEvents>(std::move(events));
    thread_ = std::make_shared<LayerThread>();
    thread_->post([thread = thread_, shared, folder = folder_] {
      auto phone = std::make_shared<SystemPhone>(thread, shared, Reach{std::nullopt, folder},
                                                 "iPhone", folder.filename().string());
      if (shared->added) shared->added(phone);
    });
  }

 private:
  fs::path folder_;
  std::shared_ptr<LayerThread> thread_;
};

}  // namespace

std::shared_ptr<PhoneBrowser> PhoneBrowser::system() {
  return std::make_shared<SystemPhoneBrowser>();
}

std::shared_ptr<PhoneBrowser> folderPhoneBrowser(const fs::path& folder) {
  return std::make_shared<FolderPhoneBrowser>(folder);
}

OpenedPhone openFolderPhone(const fs::path& folder) {
  struct Wait {
    std::mutex mutex;
    std::condition_variable wake;
    std::shared_ptr<PhoneDevice> device;
    std::optional<PhoneError> error;
    bool ready = false;
  };
  auto wait = std::make_shared<Wait>();
  auto browser = folderPhoneBrowser(folder);
  PhoneEvents events;
  events.added = [wait](std::shared_ptr<PhoneDevice> device) {
    {
      std::lock_guard lock(wait->mutex);
      wait->device = device;
    }
    device->requestOpenSession();
  };
  events.sessionOpened = [wait](PhoneDevice*, std::optional<PhoneError> error) {
    std::lock_guard lock(wait->mutex);
    if (!error) return;
    wait->error = error;
    wait->wake.notify_all();
  };
  events.catalogReady = [wait](PhoneDevice*) {
    std::lock_guard lock(wait->mutex);
    wait->ready = true;
    wait->wake.notify_all();
  };
  browser->start(std::move(events));
  std::unique_lock lock(wait->mutex);
  wait->wake.wait(lock, [&] { return wait->ready || wait->error.has_value(); });
  if (wait->error) throw std::runtime_error(wait->error->message);
  // The device's events hold the wait: the wait must not hold the device, or neither ever goes.
  std::shared_ptr<PhoneDevice> device = std::move(wait->device);
  return {browser, std::move(device)};
}

}  // namespace vessik
