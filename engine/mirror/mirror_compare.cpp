// Comparing two drives: what each lacks of the other, reading as little as sizes and names allow.

#include <set>
#include <unordered_set>

#include "engine/backup/records/engine_error.hpp"
#include "engine/backup/records/run_control.hpp"
#include "engine/core/text.hpp"
#include "engine/mirror/drive_walk.hpp"
#include "engine/mirror/fingerprints.hpp"
#include "engine/mirror/mirror.hpp"
#include "engine/mirror/mirror_plan.hpp"
#include "engine/mirror/mirror_progress.hpp"

namespace vessik {

namespace {

struct Side {
  const Destination& drive;
  std::vector<MirrorSkip> skips;
  std::vector<MirrorFile> files;
  std::unordered_set<std::int64_t> sizes;
  std::vector<std::string> keys;  // name key per file, quick comparison only
  std::vector<MirrorFile> toRead;
  std::map<std::string, std::string> found;  // path -> fingerprint
  std::unordered_set<std::string> fingerprints;

  explicit Side(const Destination& d) : drive(d) {}
};

// The file's name, lower-cased and canonically composed, "|", its size: IMG_0001.JPG of 512
// bytes is "img_0001.jpg|512" wherever it lies on the drive.
std::string nameKey(const MirrorFile& file) {
  std::size_t slash = file.path.rfind('/');
  std::string_view name = file.path;
  if (slash != std::string::npos) name.remove_prefix(slash + 1);
  return nfc(lowercased(name)) + "|" + std::to_string(file.size);
}

// Files of `from` the other side lacks, in from's listing order.
std::vector<MirrorFile> missingOn(const Side& other, const Side& from,
                                  const std::unordered_set<std::string>& common, bool thorough) {
  std::vector<MirrorFile> missing;
  for (std::size_t i = 0; i < from.files.size(); ++i) {
    const MirrorFile& file = from.files[i];
    if (!thorough && common.count(from.keys[i])) continue;
    auto print = from.found.find(file.path);
    const bool hasPrint = print != from.found.end();
    if (other.sizes.count(file.size) && hasPrint && other.fingerprints.count(print->second)) {
      continue;
    }
    MirrorFile entry{file.path, file.size, std::nullopt};
    if (thorough && hasPrint) entry.sha256 = print->second;
    missing.push_back(std::move(entry));
  }
  return missing;
}

// Missing paths under which the receiving drive already holds a listed file.
std::vector<std::string> clashes(const std::vector<MirrorFile>& missing, const Side& receiver) {
  std::unordered_set<std::string> held;
  for (const auto& f : receiver.files) held.insert(nfc(f.path));
  std::vector<std::string> out;
  for (const auto& f : missing) {
    if (held.count(nfc(f.path))) out.push_back(f.path);
  }
  return out;
}

}  // namespace

MirrorPlan compareDrives(const EngineContext& context, const Destination& a, const Destination& b,
                         bool thorough, RunControl& control,
                         const std::function<void(const MirrorProgress&)>& progress) {
  const VolumeInspector& volumes = *context.volumes;
  for (const Destination* d : {&a, &b}) {
    if (!volumes.isMounted(d->url)) throw EngineError::sourceMissing(d->url.string());
  }

  Side sideA(a);
  Side sideB(b);
  for (Side* side : {&sideA, &sideB}) {
    walkDrive(side->drive.url, "", side->skips, side->files);
    for (const auto& f : side->files) side->sizes.insert(f.size);
  }

  // In the quick comparison a name and size found on both drives settles a file unread.
  std::unordered_set<std::string> common;
  if (!thorough) {
    for (Side* side : {&sideA, &sideB}) {
      side->keys.reserve(side->files.size());
      for (const auto& f : side->files) side->keys.push_back(nameKey(f));
    }
    std::unordered_set<std::string> keysOfA(sideA.keys.begin(), sideA.keys.end());
    for (const auto& key : sideB.keys) {
      if (keysOfA.count(key)) common.insert(key);
    }
  }

  std::int64_t bytesToRead = 0;
  for (auto [side, other] : {std::pair{&sideA, &sideB}, std::pair{&sideB, &sideA}}) {
    for (std::size_t i = 0; i < side->files.size(); ++i) {
      const MirrorFile& f = side->files[i];
      if (!other->sizes.count(f.size)) continue;  // missing there without a read
      if (!thorough && common.count(side->keys[i])) continue;
      side->toRead.push_back(f);
      bytesToRead += thorough ? f.size : std::min(f.size, sampleBytesPerFile);
    }
  }

  MirrorProgress report;
  report.bytesToRead = bytesToRead;
  report.filesToRead = static_cast<int>(sideA.toRead.size() + sideB.toRead.size());
  for (Side* side : {&sideA, &sideB}) {
    report.label = side->drive.label;
    side->found =
        fingerprints(side->toRead, side->drive, thorough, control, [&](std::int64_t bytes) {
          report.bytesRead += bytes;
          report.filesRead += 1;
          if (progress) progress(report);
        });
    for (const auto& [path, print] : side->found) side->fingerprints.insert(print);
  }

  MirrorPlan plan;
  plan.a = a;
  plan.b = b;
  plan.missingOnA = missingOn(sideA, sideB, common, thorough);
  plan.missingOnB = missingOn(sideB, sideA, common, thorough);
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
