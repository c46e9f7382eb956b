#pragma once
// Planning a tidy: each scanned file gets a target folder from the user's pattern (or "Undated"),
// a name prefix from its camera and a kind; the plan builder settles the rest. Only reads the file
// system.

#include <filesystem>
#include <optional>

#include "engine/core/mount_roots.hpp"
#include "engine/tidy/tidy_plan_records.hpp"
#include "engine/tidy/tidy_scan_records.hpp"

namespace vessik::Tidy {

/// The plan of scan under options. In place the target is the scan's root; in copy mode it is
/// target, else defaultTarget(scan, mounts, cardHome). Never fails.
TidyPlan plan(const TidyScan& scan, const std::optional<std::filesystem::path>& target,
              const TidyOptions& options, const MountRoots& mounts,
              const std::filesystem::path& cardHome);

/// Where a copy-mode tidy goes when the user picked no target: "Tidied" inside a drive's top folder
/// (a folder directly below a removable root of mounts) or inside "/", else "<name> tidied" beside
/// the folder; then " 2", " 3", ... until a name is free or holds a "vessik-manifest.json" (an
/// earlier tidy's target, which is reused). A folder on a camera card (isCameraCard) gets no
/// target on the card, which is never written to: the base is then "<card> tidied" in cardHome
/// (the user's Pictures folder), <card> the name of the card's mount point, or "<card> <folder>
/// tidied" for a folder below the card's top. Never fails.
std::filesystem::path defaultTarget(const TidyScan& scan, const MountRoots& mounts,
                                    const std::filesystem::path& cardHome);

}  // namespace vessik::Tidy
