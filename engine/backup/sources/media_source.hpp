#pragma once
// Where a run's files come from: a card or folder, or a phone. The engine calls every member
// synchronously on the thread of the engine operation.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/backup/sources/source_file.hpp"
#include "engine/backup/store/card_snapshot.hpp"

namespace vessik {

class VolumeInspector;

/// The files a source lists, and how many it holds in all, including those it chose not to list;
/// the difference is counted as ignored.
struct SourceListing {
  std::vector<SourceFile> files;
  int total = 0;

  bool operator==(const SourceListing&) const = default;
};

class MediaSource {
 public:
  virtual ~MediaSource() = default;

  /// Display name, quoted when the source is missing.
  virtual std::string name() const = 0;
  /// Whether the source can be read now.
  virtual bool isAvailable() const = 0;
  /// The physical-disk identity of the source as this inspector reports it; nullopt when the
  /// source is not on a disk the inspector can see (a phone).
  virtual std::optional<std::string> volumeKey(const VolumeInspector& volumes) const = 0;
  /// The files to consider, in the order to process them. May throw; the error ends the
  /// inventory unchanged.
  virtual SourceListing listFiles() const = 0;
  /// Count and listing hash of the whole source, taken before and after a run.
  virtual CardSnapshot snapshot() const = 0;
  /// snapshot(), handed to taken as soon as it is made, then each file of listFiles() handed to
  /// each, in its order; returns the listing's total. The default calls the two in turn. A source
  /// may take both from one look at each file, the snapshot still being the source as it stood
  /// before any file was read, and hand each file on without holding the whole listing. What
  /// taken, each or the listing throws passes through.
  virtual int snapshotThenEach(const std::function<void(CardSnapshot)>& taken,
                               const std::function<void(SourceFile&&)>& each) const {
    taken(snapshot());
    SourceListing listing = listFiles();
    for (SourceFile& file : listing.files) each(std::move(file));
    return listing.total;
  }
  /// snapshotThenEach with the files gathered into a listing.
  SourceListing snapshotThenList(const std::function<void(CardSnapshot)>& taken) const {
    SourceListing listing;
    listing.total = snapshotThenEach(
        taken, [&listing](SourceFile&& file) { listing.files.push_back(std::move(file)); });
    return listing;
  }
  /// A local file from which the engine can read this file. Only file.rel is read. A source whose
  /// files are not local fetches the file into a new folder inside stagingFolder, and may throw;
  /// the error fails only that item.
  virtual std::filesystem::path fileURL(const SourceFile& file,
                                        const std::filesystem::path& stagingFolder) const = 0;
  /// True for a phone: the run makes a staging folder only then.
  virtual bool isPhone() const = 0;
  /// The folder, every link resolved, that a file read in place must lie in once opened (a link
  /// made on the source after it was listed may lead elsewhere); empty for none. Never throws.
  virtual std::string resolvedRoot() const { return {}; }
  /// The file's path when it can be read in place, without fetching anything (so the run may
  /// read it ahead of use); nullopt otherwise, the default. Never throws.
  virtual std::optional<std::filesystem::path> localFile(const SourceFile& file) const {
    (void)file;
    return std::nullopt;
  }
  /// localFile's text, the same answer.
  virtual std::optional<std::string> localFileText(const SourceFile& file) const {
    std::optional<std::filesystem::path> path = localFile(file);
    if (!path) return std::nullopt;
    return path->native();
  }
};

}  // namespace vessik
