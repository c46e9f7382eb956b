#pragma once
// "tidies.json" in the store folder: the recent tidies, newest first, as a pretty JSON array.

#include <vector>

#include "Vessik/foundation/store_file.hpp"
#include "Vessik/tidy/tidy_state.hpp"

namespace vessik::app {

/// The recents in file; empty when it is missing, cannot be read, or any record is not as it
/// must be (a missing key, a wrong type, a date that is not ISO 8601 in whole seconds). Such a
/// file is marked so the next save sets it aside first. Writes nothing.
std::vector<TidyRecent> loadRecents(StoreFile& file);

/// Writes the whole list atomically. On failure logs "Vessik: could not save the tidies: <error>"
/// and returns false; the old file stays.
bool saveRecents(StoreFile& file, const std::vector<TidyRecent>& recents);

}  // namespace vessik::app
