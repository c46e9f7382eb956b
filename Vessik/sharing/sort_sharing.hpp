#pragma once
// The sorted library's share writers: the sort's clip and still, made from its share card.

#include <filesystem>
#include <memory>

#include "Vessik/library/library_services.hpp"

namespace vessik::app {

/// Writes into `caches`/Vessik/Sorts (empty: the user's caches folder, read at each write). The
/// clip is painted and encoded on a job's own threads; writeVideo waits for it.
std::shared_ptr<SortSharing> sortSharing(std::filesystem::path caches = {});

}  // namespace vessik::app
