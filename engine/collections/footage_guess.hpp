#pragma once
// The first collections of a sorted folder, guessed from its library notes: trips, talking heads,
// themes, documents, B-roll, photos, screenshots and the empty or black files.

#include <vector>

#include "engine/collections/footage_collection.hpp"
#include "engine/core/dates.hpp"

namespace vessik {
struct FileNote;
}

namespace vessik::Collections {

/// The proposed collections, in this order: trips (newest first), "talking-head", themes that keep
/// at least 3 files (most files first), "documents", "b-roll", "photos", "screenshots", "other".
/// Only collections with paths are listed; codes differ from every earlier collection's. A pure
/// function of its inputs; never fails.
std::vector<FootageCollection> guess(const std::vector<FileNote>& notes, Date reference);

/// A clip with sound of at least 3 seconds showing 1 or 2 faces, the face covering at least 0.025
/// of the picture in at least 0.3 of the frames.
bool isTalkingHead(const FileNote& note);

/// A PNG, a name beginning with "screenshot" or "screen shot" (any case), or the label
/// "screenshot" scoring at least 0.9.
bool isScreenshot(const FileNote& note);

}  // namespace vessik::Collections
