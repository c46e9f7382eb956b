#pragma once
// What preparing a run found: the media items to carry and what each plugged-in copy already
// holds. Made by prepareRun, read by the plan and the run, which own it for their call.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/backup/plan/backup_item.hpp"
#include "engine/backup/plan/held_files.hpp"
#include "engine/backup/plan/packed_items.hpp"
#include "engine/backup/store/card_snapshot.hpp"
#include "engine/backup/store/manifest.hpp"

namespace vessik {

struct PreparedRun {
  PackedItems items;                             // one per media file, in listing order
  int helpers = 0;                               // helper files left on the source
  std::vector<std::string> junk;                 // rel of every junk file, in listing order
  int ignored = 0;                               // not listed by the source, or empty
  std::map<int, bool> mounted;                   // every destination's copy -> its drive is there
  std::map<int, std::string> diskIDs;            // mounted copy -> disk identity
  std::map<int, std::string> volumes;            // mounted copy -> its volume as prepared
  std::vector<std::vector<int>> sameDiskGroups;  // mounted copies sharing one disk
  /// Mounted copy -> its manifest with the files earlier jobs placed that its file lacks; only
  /// for copies with such files.
  std::map<int, Manifest> manifests;
  /// Mounted copy -> its manifest entries of the items' sizes whose files are still on it, in
  /// manifest order, looked up by size and fingerprint, name or hash.
  std::map<int, HeldFiles> bySize;
  CardSnapshot before;  // the source's fingerprint before listing (count 0, no hash when fresh)
  std::set<std::string> clockUnset;  // rel of items whose clock looks never set
  /// Listed files whose path is not valid UTF-8, shown with U+FFFD for each invalid sequence, in
  /// listing order. They cannot be named on a copy nor recorded anywhere, so a run reports them
  /// as failed and a card holding one is never called clear.
  std::vector<std::string> invalidNames;
  /// Links on the source that lead outside it (to a file or a folder), in listing order: never
  /// read, so never carried.
  std::vector<std::string> linksOutside;

  bool operator==(const PreparedRun&) const = default;
};

}  // namespace vessik
