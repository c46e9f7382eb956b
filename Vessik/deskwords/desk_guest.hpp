#pragma once
// The front desk's records as plain values: a plugged card (a guest), the iPhone, two copies out
// of step, a saved copy's row and a spare drive. Equality compares every field.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/backup/records/destination.hpp"
#include "engine/backup/records/run_summary.hpp"
#include "engine/core/dates.hpp"
#include "engine/devices/mounted_volume.hpp"

namespace vessik::app {

/// A card's or the iPhone's last finished backup while it stays plugged in.
struct DeskDone {
  RunVerdict verdict{};
  Date at;
  int copies = 0;
  bool operator==(const DeskDone&) const = default;
};

/// One plugged camera card on the desk, known by the path of its mount point.
struct DeskGuest {
  MountedVolume volume;
  std::string title;  // the saved plan's name, or the camera's display name
  std::string make;   // "Camera" for a camera no preset recognises
  bool isNew = false;
  bool counting = false;
  std::optional<int> newCount;     // none until counted, and after a failed count
  std::optional<int> alreadySafe;  // as newCount
  std::string type;                // the preset's maker name
  bool autopilot = false;
  std::optional<std::string> volumeLine;
  std::optional<DeskDone> done;
  std::optional<std::string> maybeName;  // a remembered name the desk asks the user to confirm

  std::string id() const { return volume.url.string(); }
  /// 3 backed up, else 0 autopilot, else 2 nothing new, else 1 (not counted or something new).
  int rank() const;
  bool operator==(const DeskGuest&) const = default;
};

/// The connected iPhone.
struct PhoneGuest {
  std::string name;
  bool needsTrust = false;
  std::optional<DeskDone> done;
  bool operator==(const PhoneGuest&) const = default;
};

/// Two saved copies out of step: `to` lacks `missing` files (`bytes` in all) that `from` holds.
struct OutOfStep {
  Destination from;
  Destination to;
  int missing = 0;
  std::int64_t bytes = 0;
  bool operator==(const OutOfStep&) const = default;
};

/// One saved copy as the copies panel lists it (or a drive, before any copy is saved).
struct CopyRow {
  std::string label;  // "Copy 1"
  std::string name;
  std::optional<std::string> free;
  bool pluggedIn = false;
  std::string id() const { return label + name; }
  bool operator==(const CopyRow&) const = default;
};

/// A plugged drive that could become a further copy or stand in for a missing one.
struct SpareDrive {
  struct Replace {
    int index = 0;  // of the saved copy, from 0
    std::string name;
    bool operator==(const Replace&) const = default;
  };
  MountedVolume volume;
  std::optional<std::string> free;
  bool canAdd = false;
  std::vector<Replace> replaces;
  std::string id() const { return volume.url.string(); }
  bool operator==(const SpareDrive&) const = default;
};

}  // namespace vessik::app
