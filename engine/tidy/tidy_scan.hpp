#pragma once
// Scanning a folder for a tidy: lists the tree, sorts out what is left alone and why, reads each
// file's capture date, camera and place, and finds exact duplicates (hashing only files whose size
// another file shares). Writes nothing.

#include <filesystem>

#include "engine/backup/records/run_control.hpp"
#include "engine/backup/sources/capture_date_provider.hpp"
#include "engine/backup/sources/volume_inspector.hpp"
#include "engine/tidy/tidy_error.hpp"
#include "engine/tidy/tidy_scan_records.hpp"

namespace vessik::Tidy {

/// The scan of folder. Throws TidyError::sourceMissing() when folder is not an existing folder and
/// TidyError::stopped() when the control's stop flag is found set (before each folder is listed,
/// each file read and each candidate hashed); nothing else escapes. Never waits while paused.
/// progress is called on this thread. With volumes, the scan's rootId names the identity of the
/// folder's drive, so that a plan made from it is carried out on that drive only.
TidyScan scan(const std::filesystem::path& folder, const CaptureDateProvider& dates,
              const RunControl& control, const TidyProgressFn& progress,
              const VolumeInspector* volumes = nullptr);

}  // namespace vessik::Tidy
