#pragma once
// The identity of a mounted file system, the same wherever and however it is mounted, for telling
// one drive from another that takes its place at the same folder. Read from udev's records where
// udev runs, else from the device itself, else from what the kernel derives from it.

#include <filesystem>
#include <optional>
#include <string>

#include "engine/core/mount_roots.hpp"
#include "engine/devices/device_sources.hpp"

namespace vessik {

/// The identity of the file system mount holds; onIt is a path on it (a held folder's handle path
/// will do). In order: udev's ID_FS_UUID of its block device; the UUID libblkid reads from the
/// mount's source (a device, or an image file) when this process can read it; for ext2/3/4 and
/// Btrfs, whose statfs f_fsid the kernel derives from their UUID, "fsid:" and the 16 hex digits of
/// that number (as `stat -f` prints it); the last two only when
/// sources.readsDevices(). nullopt when
/// none tells. Never throws.
std::optional<std::string> fileSystemIdentity(const DeviceSources& sources,
                                              const MountInfoEntry& mount,
                                              const std::filesystem::path& onIt);

/// The file system UUID libblkid finds in the superblock of a block device or an image file;
/// nullopt when it cannot be opened, holds no known file system, or has no UUID. Never throws.
std::optional<std::string> probedFileSystemUUID(const std::filesystem::path& device);

/// "fsid:<hex>" from statfs of path when its file system derives f_fsid from its UUID (ext2/3/4,
/// Btrfs); nullopt for any other file system (tmpfs, XFS, FAT ...: theirs says nothing about the
/// volume) or when statfs fails.
std::optional<std::string> derivedFileSystemID(const std::filesystem::path& path);

}  // namespace vessik
