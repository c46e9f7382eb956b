/*
 * Turns the phone layer's callbacks into blocking calls and its catalog into a list of cleaned,
 * unique relative paths. list() fills listing_ and items_ together under listingLock_, and the
 * later calls find a phone item by its rel, so it has to run first. A refresh, a head read or a
 * download waits on a Box, which the layer's answer fills under the Downloads mutex before waking
 * the waiting thread. Those callbacks hold the shared Downloads and not the source, so a late
 * answer still has somewhere to go. fileURL() adds retries and lock handling around attempt(), and
 * setUnplugged() ends the waits for good.
 */
#include "engine/devices/phone_source.hpp"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <limits>
#include <random>
#include <set>

#include "engine/backup/records/engine_error.hpp"
#include "engine/backup/records/run_control.hpp"
#include "engine/backup/store/file_hashing.hpp"
#include "engine/core/safe_path.hpp"
#include "engine/core/text.hpp"
#include "engine/devices/place_names.hpp"
#include "engine/media/capture_metadata.hpp"

namespace fs = std::filesystem;

namespace vessik {

namespace {

// Longest sleep between two checks of the wait conditions. A run's stop does not signal the
// condition variable, so this bounds how late a waiting download notices it.
constexpr auto waitSlice = std::chrono::seconds(1);
// One wait on a locked phone is 2.0 s cut into eight sleeps of 0.25 s, so an unplug or a stop is
// noticed within a slice.
constexpr double lockWaitSeconds = 2.0;
constexpr double lockWaitSlice = 0.25;
constexpr int triesPerFile = 3;

// A new random (version 4) UUID in upper-case text.
std::string newUUID() {
  thread_local std::mt19937_64 generator{std::random_device{}()};
  std::uint64_t high = generator();
  std::uint64_t low = generator();
  // Bits 12 to 15 of the high half are the first digit of the third group, which becomes 4, the
  // version. The next line forces the top two bits of the low half to binary 10, the variant, so
  // the fourth group starts with 8, 9, A or B.
  high = (high & ~0xF000ULL) | 0x4000ULL;
  low = (low & ~(0xC000ULL << 48)) | (0x8000ULL << 48);
  // 32 digits, 4 hyphens and the closing null.
  char text[37];
  std::snprintf(text, sizeof text, "%08X-%04X-%04X-%04X-%012llX", static_cast<unsigned>(high >> 32),
                static_cast<unsigned>((high >> 16) & 0xFFFF), static_cast<unsigned>(high & 0xFFFF),
                static_cast<unsigned>(low >> 48),
                static_cast<unsigned long long>(low & 0xFFFFFFFFFFFFULL));
  return text;
}

// The text after the last dot, case kept: "a.b.JPG" gives "JPG". A dot in first place starts a
// hidden name, not an extension, so ".thumbs" gives nothing.
std::string extensionOf(const std::string& name) {
  std::string::size_type dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return {};
  return name.substr(dot + 1);
}

// Follows the same dot rule as extensionOf, so a stem, a dot and a non-empty extension always
// rebuild the name.
std::string stemOf(const std::string& name) {
  std::string::size_type dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return name;
  return name.substr(0, dot);
}

// The folder's part of a rel: "" when the folder has no name.
std::string folderPart(const PhoneItem& item) {
  return item.folder && !item.folder->empty() ? safeComponent(*item.folder) : std::string();
}

std::string joinRel(const std::string& folder, const std::string& name) {
  return folder.empty() ? name : folder + "/" + name;
}

// A rel not yet taken: the cleaned one, else with "_2", "_3"... before its extension.
std::string uniqueRel(const std::string& rel, const std::set<std::string>& taken) {
  if (!taken.contains(rel)) return rel;
  // The folder is cut off with its slash first, so that a dot in a folder name is not taken for
  // the extension. With "100APPLE/IMG_1.JPG" taken, the first candidate is "100APPLE/IMG_1_2.JPG",
  // then "100APPLE/IMG_1_3.JPG".
  std::string::size_type slash = rel.rfind('/');
  std::string folder = slash == std::string::npos ? "" : rel.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? rel : rel.substr(slash + 1);
  std::string stem = stemOf(name);
  std::string ext = extensionOf(name);
  for (int n = 2;; ++n) {
    std::string candidate =
        folder + stem + "_" + std::to_string(n) + (ext.empty() ? "" : "." + ext);
    if (!taken.contains(candidate)) return candidate;
  }
}

bool carriesExifGps(const std::string& rel) {
  static const std::set<std::string> photos{"jpg", "jpeg", "heic", "heif", "avif",
                                            "png", "dng",  "tif",  "tiff", "webp"};
  // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole rel is used.
  std::string ext = extensionOf(rel.substr(rel.rfind('/') + 1));
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return photos.contains(ext);
}

// The modification date wins over the creation date. A file with neither gets the time of the
// listing, so a date is always present.
Date fileDateOf(const PhoneItem& item, Date listedAt) {
  if (item.modified) return *item.modified;
  if (item.created) return *item.created;
  return listedAt;
}

}  // namespace

class PhoneSource::Downloads {
 public:
  // One request's answer: a local file, or the error it ended with.
  struct Box {
    bool done = false;
    std::optional<fs::path> file;
    std::exception_ptr error;
    std::optional<std::string> head;
  };

  // Registers a request before it is made. The box is shared by the map and the waiting thread, so
  // it survives its removal from the map.
  std::shared_ptr<Box> expect(const std::string& key) {
    std::lock_guard lock(mutex);
    auto box = std::make_shared<Box>();
    // Until answered, a request counts as failed for an unknown reason.
    box->error = std::make_exception_ptr(
        FileReadError(FileReadError::unknown, "The phone did not send the file."));
    waiting[key] = box;
    return box;
  }

  // Runs on the layer's thread. The entry leaves the map before it is filled, so a second answer
  // for the same key is ignored. An answer with neither an error nor a usable file name still ends
  // the wait, and the box keeps the error that expect() put there.
  void didDownload(const PhoneDownload& answer) {
    std::lock_guard lock(mutex);
    if (!answer.key) return;
    auto found = waiting.find(*answer.key);
    if (found == waiting.end()) return;
    std::shared_ptr<Box> box = found->second;
    waiting.erase(found);
    box->done = true;
    if (answer.error) {
      box->error = std::make_exception_ptr(PhoneReadError(*answer.error));
    } else if (answer.folder && answer.savedName) {
      // The saved name is the layer's: it must stay one name inside the attempt folder.
      if (std::optional<fs::path> file = joinInside(*answer.folder, *answer.savedName);
          file && answer.savedName->find('/') == std::string::npos) {
        box->file = *file;
        box->error = nullptr;
      }
    }
    wake.notify_all();
  }

  // Ends a head read or a catalog refresh. These boxes never enter the waiting map, because their
  // callbacks hold the box itself and need no key.
  void finishHead(const std::shared_ptr<Box>& box, std::optional<std::string> head) {
    std::lock_guard lock(mutex);
    box->done = true;
    box->head = std::move(head);
    wake.notify_all();
  }

  // Taking the mutex matters: a waiter that has just seen unplugged_ as false still holds it, so
  // the wake cannot fall between its check and its sleep.
  void notify() {
    std::lock_guard lock(mutex);
    wake.notify_all();
  }

  std::mutex mutex;
  std::condition_variable wake;
  std::map<std::string, std::shared_ptr<Box>> waiting;
  // Guarded by the same mutex as the boxes, so attempt() can check the run and its answer under
  // one lock.
  std::shared_ptr<RunControl> control;
};

PhoneSource::PhoneSource(std::shared_ptr<PhoneDevice> camera, PhoneClock& clock, PlaceNames* places)
    : camera_(std::move(camera)),
      clock_(clock),
      places_(places ? places : &PlaceNames::shared()),
      downloads_(std::make_shared<Downloads>()) {}

PhoneSource::~PhoneSource() = default;

std::string PhoneSource::phoneCountPhrase(int count) {
  return count == 1 ? "1 photo or video" : std::to_string(count) + " photos and videos";
}

std::string PhoneSource::sidecarName(const std::string& base, const std::string& sidecar) {
  std::string ext = extensionOf(sidecar);
  if (ext.empty()) return sidecar;
  return stemOf(base) + "." + ext;
}

void PhoneSource::setUnplugged() {
  // The flag is set before the wake, or a woken thread could find it still false and go back to
  // sleep.
  unplugged_ = true;
  downloads_->notify();
}

void PhoneSource::setControl(std::shared_ptr<RunControl> control) {
  std::lock_guard lock(downloads_->mutex);
  downloads_->control = std::move(control);
}

// Takes the Downloads mutex, which is not recursive, so it must not be called with that lock held.
// The loop in attempt() reads control directly for this reason.
bool PhoneSource::stopped() const {
  std::lock_guard lock(downloads_->mutex);
  return downloads_->control && downloads_->control->stopped();
}

std::string PhoneSource::name() const {
  std::optional<std::string> name = camera_->name();
  return name && !name->empty() ? *name : "iPhone";
}

bool PhoneSource::isAvailable() const {
  return camera_->hasOpenSession() && !camera_->isAccessRestricted();
}

std::optional<std::string> PhoneSource::volumeKey(const VolumeInspector&) const {
  return std::nullopt;
}

SourceListing PhoneSource::listFiles() const {
  std::lock_guard lock(listingLock_);
  return {listing_, static_cast<int>(listing_.size())};
}

int PhoneSource::pairCount() const {
  std::lock_guard lock(listingLock_);
  std::map<std::string, int> members;
  for (const SourceFile& file : listing_) {
    // A media file with sidecars and its sidecars share one group, the media file's rel. A photo
    // with three sidecars is therefore one group of four and counts once.
    if (file.group) ++members[*file.group];
  }
  return static_cast<int>(
      std::count_if(members.begin(), members.end(), [](const auto& g) { return g.second >= 2; }));
}

// Polls once a second until the count is above zero and the same three times running, or until the
// time is up. Readings of 0, 5, 5, 5 return 5 after three seconds. Zero never counts as settled,
// so an empty catalog uses the full time.
std::size_t PhoneSource::settledCount(int seconds) {
  if (seconds <= 0) return camera_->mediaCount();
  std::size_t last = camera_->mediaCount();
  bool stable = false;
  for (int slept = 1; slept <= seconds; ++slept) {
    clock_.sleep(1.0);
    std::size_t reading = camera_->mediaCount();
    // At the limit the newest reading is returned even if the count is still moving.
    if (slept == seconds) return reading;
    if (reading == last && reading > 0) {
      if (stable) return reading;
      stable = true;
    } else {
      stable = false;
    }
    last = reading;
  }
  return camera_->mediaCount();
}

// Waits 22 seconds at the longest: 6, then 1 between closing and reopening the session, then 15.
// The last count is not checked, so a phone that stays empty gives an empty listing and no error.
void PhoneSource::awaitCatalog() {
  if (settledCount(6) > 0) return;
  // An empty catalog may be a session that opened before the phone was ready: open it again.
  camera_->requestCloseSession();
  clock_.sleep(1.0);
  camera_->requestOpenSession();
  settledCount(15);
}

void PhoneSource::list(int newest, bool all) {
  awaitCatalog();
  std::vector<PhoneItem> files = camera_->mediaFiles();
  // Items without a creation date sort as the oldest, so they are the first to go when only the
  // newest are kept. The stable sort leaves equal dates in the phone's order.
  std::stable_sort(files.begin(), files.end(), [](const PhoneItem& a, const PhoneItem& b) {
    const double early = -std::numeric_limits<double>::infinity();
    return (a.created ? a.created->secondsSince1970 : early) <
           (b.created ? b.created->secondsSince1970 : early);
  });
  if (!all) {
    // A negative newest counts as 0, which keeps nothing. The cut comes before sidecars are
    // listed, so a kept media file brings all of its own: of 10 files with newest 3, the first 7
    // are dropped.
    const std::size_t keep = static_cast<std::size_t>(std::max(newest, 0));
    if (files.size() > keep) files.erase(files.begin(), files.end() - static_cast<long>(keep));
  }

  // Read once, so all undated files of one listing share the same date.
  const Date listedAt = clock_.now();
  std::vector<SourceFile> records;
  std::map<std::string, PhoneItem> items;
  std::set<std::string> taken;
  // Every name from the phone is cleaned before it becomes part of a path, and a rel stays
  // unique after cleaning, so no file can stand in for another.
  const auto claim = [&](const std::string& rel) {
    std::string unique = uniqueRel(rel, taken);
    taken.insert(unique);
    return unique;
  };
  for (const PhoneItem& file : files) {
    const std::string folder = folderPart(file);
    const std::string rel = claim(joinRel(folder, safeComponent(file.name.value_or(""))));
    // The rel is built from the phone's current file name, while the name given to the copy
    // prefers the original one. The two can differ, so neither may be derived from the other.
    const std::optional<std::string> base = file.originalName ? file.originalName : file.name;
    std::optional<std::string> name = base ? std::optional(safeComponent(*base)) : std::nullopt;
    const bool grouped = !file.sidecars.empty();
    // The group is the rel after claim(), which is unique, so two photos whose names clean to the
    // same text do not share a group.
    records.emplace_back(rel, name, file.size, file.created, fileDateOf(file, listedAt),
                         std::nullopt, grouped ? std::optional(rel) : std::nullopt);
    items[rel] = file;
    for (const PhoneItem& sidecar : file.sidecars) {
      const std::string own = sidecar.name.value_or("");
      const std::string sideRel = claim(joinRel(folder, safeComponent(own)));
      std::optional<std::string> sideName;
      if (name) {
        // The sidecar takes the media file's stem so the two stay together by name: "Beach.HEIC"
        // with "IMG_0001.AAE" gives "Beach.AAE". Its own names are used only when the media file
        // has none.
        sideName = sidecarName(*name, safeComponent(own));
      } else if (sidecar.originalName) {
        sideName = safeComponent(*sidecar.originalName);
      } else if (sidecar.name) {
        sideName = safeComponent(*sidecar.name);
      }
      records.emplace_back(sideRel, sideName, sidecar.size, sidecar.created,
                           fileDateOf(sidecar, listedAt), std::nullopt, rel);
      items[sideRel] = sidecar;
    }
  }
  // The new listing is built without the lock and swapped in under it, so readers see listing_ and
  // items_ from the same run.
  std::lock_guard lock(listingLock_);
  listing_ = std::move(records);
  items_ = std::move(items);
}

CardSnapshot PhoneSource::snapshot() const {
  // The phone's catalog as it is now: read again, waited for while the phone is there.
  {
    std::shared_ptr<Downloads> downloads = downloads_;
    auto box = std::make_shared<Downloads::Box>();
    camera_->requestRefresh([downloads, box] { downloads->finishHead(box, std::nullopt); });
    // An unplugged phone ends this wait too, and the snapshot then goes on with whatever catalog
    // the device still reports.
    std::unique_lock lock(downloads->mutex);
    while (!box->done && !unplugged_) downloads->wake.wait_for(lock, waitSlice);
  }
  // The phone's current sizes, by the layer's own key of each file.
  std::map<std::string, std::int64_t> sizes;
  for (const PhoneItem& file : camera_->mediaFiles()) {
    sizes[file.handle] = file.size;
    for (const PhoneItem& sidecar : file.sidecars) sizes[sidecar.handle] = sidecar.size;
  }
  std::vector<std::pair<std::string, std::string>> keyed;
  {
    std::lock_guard lock(listingLock_);
    for (const SourceFile& record : listing_) {
      auto item = items_.find(record.rel);
      if (item == items_.end()) continue;
      auto size = sizes.find(item->second.handle);
      // A listed file whose handle has left the catalog is skipped, so a deletion on the phone
      // changes the snapshot, as does a new size.
      if (size == sizes.end()) continue;
      std::string line = record.rel + "|" + std::to_string(size->second);
      // Sorting goes by the normalized text, so composed and decomposed accents do not change the
      // order, while the line kept is the original one. std::move is only a cast here: line is
      // emptied inside emplace_back, after nfc(line) has been computed.
      keyed.emplace_back(nfc(line), std::move(line));
    }
  }
  std::sort(keyed.begin(), keyed.end());
  std::vector<std::string> lines;
  lines.reserve(keyed.size());
  for (auto& entry : keyed) lines.push_back(std::move(entry.second));
  return CardSnapshot::fromLines(lines);
}

// Blocks until the phone answers or is unplugged, and an unplug gives nothing. A missing head is
// not an error: the photo just gets no place.
std::optional<std::string> PhoneSource::readHead(const PhoneItem& item) {
  std::shared_ptr<Downloads> downloads = downloads_;
  auto box = std::make_shared<Downloads::Box>();
  camera_->requestHead(item, headBytes, [downloads, box](std::optional<std::string> head) {
    downloads->finishHead(box, std::move(head));
  });
  std::unique_lock lock(downloads->mutex);
  while (!box->done && !unplugged_) downloads->wake.wait_for(lock, waitSlice);
  return box->done ? box->head : std::nullopt;
}

void PhoneSource::loadPlaces(const std::function<void(int, int)>& progress,
                             const std::function<bool()>& cancelled) {
  std::vector<std::string> rels;
  std::map<std::string, PhoneItem> items;
  {
    // Both are copied so that the slow reads below run without listingLock_, and other threads can
    // still list files or start downloads.
    std::lock_guard lock(listingLock_);
    for (const SourceFile& record : listing_) rels.push_back(record.rel);
    items = items_;
  }
  const int total = static_cast<int>(rels.size());
  std::map<std::string, std::string> found;
  for (int i = 0; i < total; ++i) {
    if ((cancelled && cancelled()) || unplugged_) return;  // nothing written
    auto item = items.find(rels[static_cast<std::size_t>(i)]);
    if (item == items.end()) continue;
    // Only photos carry the Exif GPS read here: no other file's head is fetched from the phone.
    std::optional<std::string> head;
    if (carriesExifGps(item->first)) head = readHead(item->second);
    if (head) {
      std::optional<media::PhotoFacts> facts = media::readPhotoFactsFromBytes(*head);
      if (facts && facts->latitude && facts->longitude) {
        double latitude = *facts->latitude;
        double longitude = *facts->longitude;
        // Exif stores positions without a sign and gives the hemisphere apart: 33.86 with "S"
        // becomes -33.86.
        if (facts->latitudeRef.text == std::optional<std::string>("S")) latitude = -latitude;
        if (facts->longitudeRef.text == std::optional<std::string>("W")) longitude = -longitude;
        if (std::optional<std::string> place = places_->nearest(latitude, longitude)) {
          found[item->first] = *place;
        }
      }
    }
    // With 120 files this reports 0, 50 and 100, and the call after the loop reports 120.
    if (i % 50 == 0 && progress) progress(i, total);
  }
  if (unplugged_) return;  // the phone went during the last read: its answers may be short
  {
    // Places are written in one step at the end, so an early return leaves the listing as it was.
    std::lock_guard lock(listingLock_);
    for (SourceFile& record : listing_) {
      auto place = found.find(record.rel);
      if (place != found.end()) record.place = place->second;
    }
  }
  if (progress) progress(total, total);
}

fs::path PhoneSource::fileURL(const SourceFile& file, const fs::path& stagingFolder) const {
  // A copy, so that listingLock_ is not held through a download that may wait for hours on a
  // locked phone.
  std::optional<PhoneItem> item;
  {
    std::lock_guard lock(listingLock_);
    auto found = items_.find(file.rel);
    if (found != items_.end()) item = found->second;
  }
  if (!item) throw FileReadError(FileReadError::noSuchFile, "No such file on the phone.");

  bool lockTold = false;
  // Tells the listener about the end of the lock on every way out, exceptions included, but only
  // if it was told of the lock before.
  struct TellUnlocked {
    const PhoneSource& source;
    bool& told;
    ~TellUnlocked() {
      if (told && source.onLockChange) source.onLockChange(false);
    }
  } tellUnlocked{*this, lockTold};

  int tries = 0;
  for (;;) {
    // EngineError::stopped is thrown past the handlers below, so a stop is never retried.
    if (stopped()) throw EngineError::stopped();
    try {
      return attempt(*item, file, stagingFolder);
    } catch (const PhoneReadError& error) {
      if (stopped()) throw EngineError::stopped();
      if (unplugged_) throw;
      // The lock counts whether the error reports it or the device does now, as a download can
      // fail for another stated reason when the phone locks midway.
      if (error.locked || camera_->isAccessRestricted()) {
        if (!lockTold) {
          lockTold = true;
          if (onLockChange) onLockChange(true);
        }
        // A locked phone is waited for without limit; the waits spend no tries.
        for (double slept = 0; slept < lockWaitSeconds; slept += lockWaitSlice) {
          if (unplugged_) throw;
          if (stopped()) throw EngineError::stopped();
          clock_.sleep(lockWaitSlice);
        }
        if (unplugged_) throw;
        if (stopped()) throw EngineError::stopped();
        // The session may have closed during the lock, and the next try needs it open.
        if (!camera_->hasOpenSession()) camera_->requestOpenSession();
        continue;
      }
      // The third failure is passed on as it came. Both handlers share the count, so two refusals
      // and one missing answer also end the download, whatever lock waits lay between.
      if (++tries == triesPerFile) throw;
    } catch (const FileReadError&) {
      if (stopped()) throw EngineError::stopped();
      if (unplugged_) throw;
      if (++tries == triesPerFile) throw;
    }
  }
}

// One try: a new folder, one request, and a wait in one-second slices until the answer, the
// phone going away or the run stopping. A failed try leaves no folder.
fs::path PhoneSource::attempt(const PhoneItem& item, const SourceFile& file,
                              const fs::path& stagingFolder) const {
  // Each try has a folder of its own, so files of the same name from different tries or threads do
  // not meet, and removing a failed one touches nothing else.
  const fs::path folder = stagingFolder / newUUID();
  fs::create_directories(folder);  // its error ends the download, untried again

  const std::string saveAs = safeComponent(file.name.empty() ? file.rel : file.name);
  const std::string key = newUUID();
  std::shared_ptr<Downloads> downloads = downloads_;
  // Registered before the request, since an answer that came first would find no entry and be
  // dropped. The mutex is free again during the request, so the layer may answer from within the
  // call.
  std::shared_ptr<Downloads::Box> box = downloads->expect(key);
  camera_->requestDownload(item, folder, saveAs, key, [downloads](const PhoneDownload& answer) {
    downloads->didDownload(answer);
  });
  bool stop = false;
  std::optional<fs::path> delivered;
  std::exception_ptr error;
  {
    std::unique_lock lock(downloads->mutex);
    // The answer is checked first: a file that has already arrived is returned even if the phone
    // has just been unplugged.
    while (!box->done) {
      if (unplugged_) {
        box->error = std::make_exception_ptr(
            FileReadError(FileReadError::noSuchFile, "The phone went away."));
        break;
      }
      if (downloads->control && downloads->control->stopped()) {
        stop = true;
        break;
      }
      downloads->wake.wait_for(lock, waitSlice);
    }
    if (!box->done) downloads->waiting.erase(key);  // a late answer finds nothing to fill
    delivered = box->file;
    error = box->error;
  }
  if (!stop && delivered) return *delivered;
  std::error_code ignored;
  // The error code keeps a failed cleanup from replacing the error that ended the try.
  fs::remove_all(folder, ignored);
  if (stop) throw EngineError::stopped();
  std::rethrow_exception(error);
}

}  // namespace vessik
