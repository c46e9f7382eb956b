#pragma once
// An item of a planned batch with where it goes on each copy: made on the run's thread when the
// batch is planned, two batches ahead of its copying, so that its partial paths can be listed in
// the journal before any of its files is made.

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/backup/plan/backup_item.hpp"

namespace vessik {

/// Where a planned item goes on one copy: its paths made once, when it is planned, for the
/// journal's listing, the partial file and its move alike.
struct PlannedPlace {
  int copy = 0;
  std::string target;   // copy root / item folder / final name, as PartialWriter keeps it
  std::string partial;  // partialPathFor(target), its first attempt
};

/// An item of the coming batch with where it goes on each copy.
struct PlannedItem {
  std::shared_ptr<const BackupItem> item;  // made whole from the prepared items for its batch
  /// In request order; none for a copy where the item's folder is not one inside the copy.
  std::vector<PlannedPlace> places;

  /// The item's place on the copy, nullptr when it has none there.
  const PlannedPlace* placeOn(int copy) const {
    auto found = std::find_if(places.begin(), places.end(),
                              [copy](const PlannedPlace& place) { return place.copy == copy; });
    return found == places.end() ? nullptr : &*found;
  }
  PlannedPlace* placeOn(int copy) {
    return const_cast<PlannedPlace*>(std::as_const(*this).placeOn(copy));
  }
};

}  // namespace vessik
