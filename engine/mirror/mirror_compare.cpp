// Comparing two drives: what each lacks of the other, reading as little as sizes and names allow.

#include <algorithm>
#include <deque>
#include <numeric>
#include <unordered_set>

#include "engine/backup/records/engine_error.hpp"
#include "engine/backup/records/run_control.hpp"
#include "engine/core/text.hpp"
#include "engine/mirror/drive_lost.hpp"
#include "engine/mirror/drive_walk.hpp"
#include "engine/mirror/fingerprints.hpp"
#include "engine/mirror/mirror.hpp"
#include "engine/mirror/mirror_plan.hpp"
#include "engine/mirror/mirror_progress.hpp"

namespace vessik {

namespace {

// Per file, the comparison holds what it needs and no more: positions into the listing, one bit,
// a digest. A copy of a file's path is made only for the plan.
struct Side {
  const Destination& drive;
  std::vector<MirrorSkip> skips;
  std::vector<MirrorFile> files;
  std::unordered_set<std::int64_t> sizes;
  std::vector<bool> common;           // quick: the name and size are on the other drive too
  std::vector<std::uint32_t> toRead;  // positions in files, increasing
  std::vector<std::optional<Sha256Digest>> found;  // the fingerprint of each of toRead
  std::vector<Sha256Digest> prints;                // those found, sorted

  explicit Side(const Destination& d) : drive(d) {}
  bool holds(const Sha256Digest& print) const {
    return std::binary_search(prints.begin(), prints.end(), print);
  }
};

// The file's name, lower-cased and canonically composed, "|", its size: IMG_0001.JPG of 512
// bytes is "img_0001.jpg|512" wherever it lies on the drive.
std::string nameKey(const MirrorFile& file) {
  std::size_t slash = file.path.rfind('/');
  std::string_view name = file.path;
  if (slash != std::string::npos) name.remove_prefix(slash + 1);
  return nfc(lowercased(name)) + "|" + std::to_string(file.size);
}

// One side's name keys, one after another in one buffer, and their positions sorted by key.
struct SortedKeys {
  std::string texts;
  std::vector<std::uint32_t> starts;  // one more than keys
  std::vector<std::uint32_t> order;

  explicit SortedKeys(const std::vector<MirrorFile>& files) {
    starts.reserve(files.size() + 1);
    for (const auto& file : files) {
      starts.push_back(static_cast<std::uint32_t>(texts.size()));
      texts += nameKey(file);
    }
    starts.push_back(static_cast<std::uint32_t>(texts.size()));
    order.resize(files.size());
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(),
              [this](std::uint32_t x, std::uint32_t y) { return at(x) < at(y); });
  }
  std::string_view at(std::uint32_t i) const {
    return std::string_view(texts).substr(starts[i], starts[i + 1] - starts[i]);
  }
};

// Marks on both sides every file whose name key is on the other side too.
void markCommon(Side& a, Side& b) {
  const SortedKeys keysA(a.files);
  const SortedKeys keysB(b.files);
  a.common.assign(a.files.size(), false);
  b.common.assign(b.files.size(), false);
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < keysA.order.size() && j < keysB.order.size()) {
    const std::string_view key = keysA.at(keysA.order[i]);
    const std::string_view other = keysB.at(keysB.order[j]);
    if (key < other) {
      ++i;
    } else if (other < key) {
      ++j;
    } else {
      for (; i < keysA.order.size() && keysA.at(keysA.order[i]) == key; ++i) {
        a.common[keysA.order[i]] = true;
      }
      for (; j < keysB.order.size() && keysB.at(keysB.order[j]) == key; ++j) {
        b.common[keysB.order[j]] = true;
      }
    }
  }
}

// Files of `from` the other side lacks, in from's listing order.
std::vector<MirrorFile> missingOn(const Side& other, const Side& from, bool thorough) {
  std::vector<MirrorFile> missing;
  std::size_t read = 0;  // the next of from.toRead
  for (std::size_t i = 0; i < from.files.size(); ++i) {
    const MirrorFile& file = from.files[i];
    const std::optional<Sha256Digest>* print = nullptr;
    if (read < from.toRead.size() && from.toRead[read] == i) print = &from.found[read++];
    if (!thorough && from.common[i]) continue;
    const bool hasPrint = print && print->has_value();
    if (other.sizes.count(file.size) && hasPrint && other.holds(**print)) continue;
    MirrorFile entry{file.path, file.size, std::nullopt};
    if (thorough && hasPrint) entry.sha256 = hexString(**print);
    missing.push_back(std::move(entry));
  }
  return missing;
}

// Missing paths under which the receiving drive already holds a listed file.
std::vector<std::string> clashes(const std::vector<MirrorFile>& missing, const Side& receiver) {
  std::vector<std::string> out;
  if (missing.empty()) return out;
  // The receiver's paths in their composed form, sorted; a path already composed (most are) is
  // looked at where it lies.
  std::deque<std::string> composed;
  std::vector<std::string_view> held;
  held.reserve(receiver.files.size());
  for (const auto& f : receiver.files) {
    std::string form = nfc(f.path);
    if (form == f.path) {
      held.push_back(f.path);
    } else {
      held.push_back(composed.emplace_back(std::move(form)));
    }
  }
  std::sort(held.begin(), held.end());
  for (const auto& f : missing) {
    if (std::binary_search(held.begin(), held.end(), nfc(f.path))) out.push_back(f.path);
  }
  return out;
}

}  // namespace

MirrorPlan compareDrives(const EngineContext& context, const Destination& a, const Destination& b,
                         bool thorough, RunControl& control,
                         const std::function<void(const MirrorProgress&)>& progress) {
  const VolumeInspector& volumes = *context.volumes;
  for (const Destination* d : {&a, &b}) {
    if (!volumes.isMounted(d->url)) throw compareDriveMissing(*d);
  }

  // The drives as compared: each keeps the identity found now (unless it came with one), so that
  // carrying the plan out writes to these drives and not to others brought to their paths since.
  Destination driveA = a;
  Destination driveB = b;
  for (Destination* d : {&driveA, &driveB}) {
    if (!d->volume) d->volume = volumes.volumeUUID(d->url);
  }

  Side sideA(driveA);
  Side sideB(driveB);
  for (Side* side : {&sideA, &sideB}) {
    walkDrive(side->drive.url, "", side->skips, side->files);
    for (const auto& f : side->files) side->sizes.insert(f.size);
  }

  // In the quick comparison a name and size found on both drives settles a file unread.
  if (!thorough) markCommon(sideA, sideB);

  std::int64_t bytesToRead = 0;
  for (auto [side, other] : {std::pair{&sideA, &sideB}, std::pair{&sideB, &sideA}}) {
    for (std::size_t i = 0; i < side->files.size(); ++i) {
      const MirrorFile& f = side->files[i];
      if (!other->sizes.count(f.size)) continue;  // missing there without a read
      if (!thorough && side->common[i]) continue;
      side->toRead.push_back(static_cast<std::uint32_t>(i));
      bytesToRead += thorough ? f.size : std::min(f.size, sampleBytesPerFile);
    }
  }

  MirrorProgress report;
  report.bytesToRead = bytesToRead;
  report.filesToRead = static_cast<int>(sideA.toRead.size() + sideB.toRead.size());
  for (Side* side : {&sideA, &sideB}) {
    report.label = side->drive.label;
    side->found = fingerprintDigests(
        side->files, side->toRead, side->drive, thorough, control,
        [&](std::int64_t bytes) {
          report.bytesRead += bytes;
          report.filesRead += 1;
          if (progress) progress(report);
        },
        &volumes);
    for (const auto& print : side->found) {
      if (print) side->prints.push_back(*print);
    }
    std::sort(side->prints.begin(), side->prints.end());
  }

  MirrorPlan plan;
  plan.a = driveA;
  plan.b = driveB;
  plan.missingOnA = missingOn(sideA, sideB, thorough);
  plan.missingOnB = missingOn(sideB, sideA, thorough);
  plan.filesOnA = static_cast<int>(sideA.files.size());
  plan.filesOnB = static_cast<int>(sideB.files.size());
  plan.bytesOnA = totalSize(sideA.files);
  plan.bytesOnB = totalSize(sideB.files);
  plan.skippedOnA = std::move(sideA.skips);
  plan.skippedOnB = std::move(sideB.skips);
  plan.clashesOnA = clashes(plan.missingOnA, sideA);
  plan.clashesOnB = clashes(plan.missingOnB, sideB);
  return plan;
}

}  // namespace vessik
