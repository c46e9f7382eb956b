#pragma once
// What an engine operation reports, one event at a time, in the order things happen.
//
// JSON: one flat object. The payload's keys stand at the top level in field order (optional
// fields only when present, never null), followed by "version" (EngineEventVersion) and "event"
// (the case name). Reading ignores "version" and every key the payload does not own.
// Dates inside a plan event are written as seconds since 2001 (a JSON double), which reads back to
// the same instant: double to text and back is exact, and so is the shift between the 1970 and
// 2001 references for every date from July 1985 on (earlier dates, with fractions of a second,
// come back within a microsecond).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/backup/records/copy_check.hpp"
#include "engine/backup/records/plan_report.hpp"
#include "engine/backup/records/run_summary.hpp"
#include "engine/core/boxed.hpp"
#include "engine/core/json.hpp"

namespace vessik {

/// The format version every encoded event carries under "version".
struct EngineEventVersion {
  static constexpr int value = 1;
};

enum class CopyState {
  mounted,  // the copy's drive is there
  waiting,  // it is not; the copy waits to be caught up
};

const char* toString(CopyState state);
std::optional<CopyState> copyStateFromString(std::string_view text);

/// One backup copy before any work.
struct CopyStatus {
  int copy = 0;
  std::string label;
  CopyState state = CopyState::mounted;
  std::optional<std::string> physicalDisk;  // absent when the preparation found none

  bool operator==(const CopyStatus&) const = default;
};

struct PreflightEvent {
  std::vector<CopyStatus> copies;                // one per destination, in request order
  std::vector<std::vector<int>> sameDiskGroups;  // copies sharing one physical disk

  bool operator==(const PreflightEvent&) const = default;
};

/// The source's fingerprint taken before copying.
struct CardSnapshotEvent {
  int count = 0;
  std::string listingHash;  // lower-case hexadecimal SHA-256 of the listing

  bool operator==(const CardSnapshotEvent&) const = default;
};

/// What the source holds, by kind.
struct InventoryEvent {
  int files = 0;
  int media = 0;
  int helpers = 0;
  int junk = 0;
  int ignored = 0;

  bool operator==(const InventoryEvent&) const = default;
};

/// The outcome for one source file on one copy.
struct FileEvent {
  int copy = 0;
  std::string sourcePath;  // relative to the source root
  std::string sha256;      // empty when the source could not deliver the file
  CopyCheck check = CopyCheck::ok;
  std::optional<std::string> destPath;  // where the file lies on the copy, when it lies there
  std::optional<int> readFromCopy;      // set only when copying from one backup to another

  bool operator==(const FileEvent&) const = default;
};

struct ProgressEvent {
  std::int64_t bytesDone = 0;
  std::int64_t bytesTotal = 0;
  double mbPerSecond = 0;  // decimal megabytes per second, one decimal
  int secondsLeft = 0;     // 0 while no rate is known

  bool operator==(const ProgressEvent&) const = default;
};

/// A written copy failed its read-back check and was removed.
struct RetryEvent {
  int copy = 0;
  std::string sourcePath;
  int attempt = 0;  // the failed attempt, counting from 1

  bool operator==(const RetryEvent&) const = default;
};

/// A copy's drive went missing (waitingForDrive) or came back (driveMounted).
struct DriveEvent {
  int copy = 0;
  std::string label;

  bool operator==(const DriveEvent&) const = default;
};

/// Work paused or stopped, at a file or at none.
struct ControlEvent {
  std::optional<std::string> sourcePath;

  bool operator==(const ControlEvent&) const = default;
};

/// The source's fingerprint taken again after copying.
struct CardCheckEvent {
  int countAfter = 0;
  bool match = false;  // count and listing hash both equal the earlier snapshot's

  bool operator==(const CardCheckEvent&) const = default;
};

/// The operation refuses to go on; the error it is about to throw.
struct ErrorEvent {
  std::string code;
  std::string message;

  bool operator==(const ErrorEvent&) const = default;
};

/// One event. The payload's alternative index is the case, so the cases that share a payload
/// type (waitingForDrive / driveMounted, paused / stopped) stay distinct and never compare equal.
/// The plan report and the summary come once a run and are large: they are boxed, so the
/// thousands of file and progress events a run queues stay small.
struct EngineEvent {
  enum class Kind : std::size_t {
    preflight,
    cardSnapshot,
    inventory,
    plan,
    file,
    progress,
    retry,
    waitingForDrive,
    driveMounted,
    paused,
    stopped,
    cardCheck,
    error,
    summary,
    copyDone,
  };

  using Payload =
      std::variant<PreflightEvent, CardSnapshotEvent, InventoryEvent, Boxed<PlanReport>, FileEvent,
                   ProgressEvent, RetryEvent, DriveEvent, DriveEvent, ControlEvent, ControlEvent,
                   CardCheckEvent, ErrorEvent, Boxed<RunSummary>, std::monostate>;

  Payload payload{std::in_place_index<static_cast<std::size_t>(Kind::copyDone)>};

  static EngineEvent preflight(PreflightEvent e) { return make<Kind::preflight>(std::move(e)); }
  static EngineEvent cardSnapshot(CardSnapshotEvent e) {
    return make<Kind::cardSnapshot>(std::move(e));
  }
  static EngineEvent inventory(InventoryEvent e) { return make<Kind::inventory>(std::move(e)); }
  static EngineEvent plan(PlanReport e) { return make<Kind::plan>(std::move(e)); }
  static EngineEvent file(FileEvent e) { return make<Kind::file>(std::move(e)); }
  static EngineEvent progress(ProgressEvent e) { return make<Kind::progress>(std::move(e)); }
  static EngineEvent retry(RetryEvent e) { return make<Kind::retry>(std::move(e)); }
  static EngineEvent waitingForDrive(DriveEvent e) {
    return make<Kind::waitingForDrive>(std::move(e));
  }
  static EngineEvent driveMounted(DriveEvent e) { return make<Kind::driveMounted>(std::move(e)); }
  static EngineEvent paused(ControlEvent e) { return make<Kind::paused>(std::move(e)); }
  static EngineEvent stopped(ControlEvent e) { return make<Kind::stopped>(std::move(e)); }
  static EngineEvent cardCheck(CardCheckEvent e) { return make<Kind::cardCheck>(std::move(e)); }
  static EngineEvent error(ErrorEvent e) { return make<Kind::error>(std::move(e)); }
  static EngineEvent summary(RunSummary e) { return make<Kind::summary>(std::move(e)); }
  static EngineEvent copyDone() { return {}; }

  Kind kind() const { return static_cast<Kind>(payload.index()); }
  /// The case name: "preflight", "cardSnapshot", ..., "copyDone".
  const char* name() const;

  /// The payload of case K; throws std::bad_variant_access when the event is another case.
  template <Kind K>
  const auto& get() const {
    return unboxed(std::get<static_cast<std::size_t>(K)>(payload));
  }

  bool operator==(const EngineEvent&) const = default;

 private:
  template <class T>
  static const T& unboxed(const T& value) {
    return value;
  }
  template <class T>
  static const T& unboxed(const Boxed<T>& box) {
    return *box;
  }
  template <Kind K, class T>
  static EngineEvent make(T&& value) {
    return {Payload(std::in_place_index<static_cast<std::size_t>(K)>, std::forward<T>(value))};
  }
};

/// The case name of a kind.
const char* toString(EngineEvent::Kind kind);

// Each payload's own keys, in field order (the field lists are in engine_event.cpp).
json::Value toJson(CopyState state);
json::Value toJson(const CopyStatus& status);
json::Value toJson(const PreflightEvent& event);
json::Value toJson(const CardSnapshotEvent& event);
json::Value toJson(const InventoryEvent& event);
json::Value toJson(const FileEvent& event);
json::Value toJson(const ProgressEvent& event);
json::Value toJson(const RetryEvent& event);
json::Value toJson(const DriveEvent& event);
json::Value toJson(const ControlEvent& event);
json::Value toJson(const CardCheckEvent& event);
json::Value toJson(const ErrorEvent& event);
/// The flat object: payload keys, then "version", then "event". Never fails; the writers throw
/// json::JsonError later for text that is not valid UTF-8.
json::Value toJson(const EngineEvent& event);
/// Appends the text json::writeCompact(toJson(event)) returns, written from the payload's fields
/// without building the value, for the many file and progress events of a run. Throws
/// json::JsonError as the writer does; out then holds part of the text.
void appendJson(std::string& out, const EngineEvent& event);

/// Reads the case from "event" (keyNotFound when missing, valueNotFound when null, typeMismatch
/// when not a string; an unknown name, compared with case, is dataCorrupted at "event" described
/// as "Unknown event <name>"), then the payload from the same object: a missing, null or
/// wrong-typed required key, an optional key of the wrong type, or an unknown "check" or "state"
/// name (dataCorrupted) throws json::DecodeError. No partial event is made.
EngineEvent engineEventFromJson(const json::Value& value, const json::Path& path = {});

}  // namespace vessik
