#include "engine/backup/records/engine_event.hpp"

#include <array>

namespace vessik {

namespace {

using json::Object;
using json::Path;
using json::Value;
using Kind = EngineEvent::Kind;

constexpr std::array<const char*, 15> kEventNames = {
    "preflight", "cardSnapshot", "inventory",       "plan",         "file",
    "progress",  "retry",        "waitingForDrive", "driveMounted", "paused",
    "stopped",   "cardCheck",    "error",           "summary",      "copyDone"};

constexpr std::array<const char*, 2> kStateNames = {"mounted", "waiting"};

// Events never reach a file, so their dates take the form that reads back exactly.
constexpr json::DateStyle kEventDates = json::DateStyle::secondsSince2001;

template <std::size_t I>
using PayloadAt = std::variant_alternative_t<I, EngineEvent::Payload>;

Value payloadJson(const EngineEvent& event) {
  return std::visit(
      [](const auto& payload) -> Value {
        using T = std::decay_t<decltype(payload)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          return Value::object();
        } else if constexpr (std::is_same_v<T, PlanReport>) {
          return toJson(payload, kEventDates);
        } else {
          return toJson(payload);
        }
      },
      event.payload);
}

template <std::size_t I>
EngineEvent decodeAs(const Value& value, const Path& path) {
  using T = PayloadAt<I>;
  T payload;
  if constexpr (std::is_same_v<T, PreflightEvent>) {
    payload = preflightEventFromJson(value, path);
  } else if constexpr (std::is_same_v<T, CardSnapshotEvent>) {
    payload = cardSnapshotEventFromJson(value, path);
  } else if constexpr (std::is_same_v<T, InventoryEvent>) {
    payload = inventoryEventFromJson(value, path);
  } else if constexpr (std::is_same_v<T, PlanReport>) {
    payload = planReportFromJson(value, kEventDates, path);
  } else if constexpr (std::is_same_v<T, FileEvent>) {
    payload = fileEventFromJson(value, path);
  } else if constexpr (std::is_same_v<T, ProgressEvent>) {
    payload = progressEventFromJson(value, path);
  } else if constexpr (std::is_same_v<T, RetryEvent>) {
    payload = retryEventFromJson(value, path);
  } else if constexpr (std::is_same_v<T, DriveEvent>) {
    payload = driveEventFromJson(value, path);
  } else if constexpr (std::is_same_v<T, ControlEvent>) {
    payload = controlEventFromJson(value, path);
  } else if constexpr (std::is_same_v<T, CardCheckEvent>) {
    payload = cardCheckEventFromJson(value, path);
  } else if constexpr (std::is_same_v<T, ErrorEvent>) {
    payload = errorEventFromJson(value, path);
  } else if constexpr (std::is_same_v<T, RunSummary>) {
    payload = runSummaryFromJson(value, path);
  }
  return EngineEvent{EngineEvent::Payload(std::in_place_index<I>, std::move(payload))};
}

template <std::size_t... I>
EngineEvent decodeCase(std::size_t index, const Value& value, const Path& path,
                       std::index_sequence<I...>) {
  using Decoder = EngineEvent (*)(const Value&, const Path&);
  static constexpr Decoder decoders[] = {&decodeAs<I>...};
  return decoders[index](value, path);
}

}  // namespace

const char* toString(CopyState state) { return kStateNames[static_cast<std::size_t>(state)]; }

std::optional<CopyState> copyStateFromString(std::string_view text) {
  for (std::size_t i = 0; i < kStateNames.size(); ++i) {
    if (text == kStateNames[i]) return static_cast<CopyState>(i);
  }
  return std::nullopt;
}

const char* toString(EngineEvent::Kind kind) { return kEventNames[static_cast<std::size_t>(kind)]; }

const char* EngineEvent::name() const { return toString(kind()); }

Value toJson(CopyState state) { return toString(state); }

Value toJson(const CopyStatus& status) {
  Value out = Value::object();
  out["copy"] = status.copy;
  out["label"] = status.label;
  out["state"] = toJson(status.state);
  if (status.physicalDisk) out["physicalDisk"] = *status.physicalDisk;
  return out;
}

Value toJson(const PreflightEvent& event) {
  Value out = Value::object();
  out["copies"] = json::arrayOf(event.copies, [](const CopyStatus& c) { return toJson(c); });
  out["sameDiskGroups"] = event.sameDiskGroups;
  return out;
}

Value toJson(const CardSnapshotEvent& event) {
  Value out = Value::object();
  out["count"] = event.count;
  out["listingHash"] = event.listingHash;
  return out;
}

Value toJson(const InventoryEvent& event) {
  Value out = Value::object();
  out["files"] = event.files;
  out["media"] = event.media;
  out["helpers"] = event.helpers;
  out["junk"] = event.junk;
  out["ignored"] = event.ignored;
  return out;
}

Value toJson(const FileEvent& event) {
  Value out = Value::object();
  out["copy"] = event.copy;
  out["sourcePath"] = event.sourcePath;
  out["sha256"] = event.sha256;
  out["check"] = toJson(event.check);
  if (event.destPath) out["destPath"] = *event.destPath;
  if (event.readFromCopy) out["readFromCopy"] = *event.readFromCopy;
  return out;
}

Value toJson(const ProgressEvent& event) {
  Value out = Value::object();
  out["bytesDone"] = event.bytesDone;
  out["bytesTotal"] = event.bytesTotal;
  out["mbPerSecond"] = event.mbPerSecond;
  out["secondsLeft"] = event.secondsLeft;
  return out;
}

Value toJson(const RetryEvent& event) {
  Value out = Value::object();
  out["copy"] = event.copy;
  out["sourcePath"] = event.sourcePath;
  out["attempt"] = event.attempt;
  return out;
}

Value toJson(const DriveEvent& event) {
  Value out = Value::object();
  out["copy"] = event.copy;
  out["label"] = event.label;
  return out;
}

Value toJson(const ControlEvent& event) {
  Value out = Value::object();
  if (event.sourcePath) out["sourcePath"] = *event.sourcePath;
  return out;
}

Value toJson(const CardCheckEvent& event) {
  Value out = Value::object();
  out["countAfter"] = event.countAfter;
  out["match"] = event.match;
  return out;
}

Value toJson(const ErrorEvent& event) {
  Value out = Value::object();
  out["code"] = event.code;
  out["message"] = event.message;
  return out;
}

Value toJson(const EngineEvent& event) {
  Value out = payloadJson(event);
  out["version"] = EngineEventVersion::value;
  out["event"] = event.name();
  return out;
}

CopyState copyStateFromJson(const Value& value, const Path& path) {
  std::string text = json::asString(value, path);
  if (auto state = copyStateFromString(text)) return *state;
  json::throwCorrupted(path, "Cannot initialize CopyState from invalid String value " + text);
}

CopyStatus copyStatusFromJson(const Value& value, const Path& path) {
  Object o(value, path);
  CopyStatus out;
  out.copy = o.integer("copy");
  out.label = o.string("label");
  out.state = copyStateFromJson(o.required("state"), o.pathTo("state"));
  out.physicalDisk = o.optString("physicalDisk");
  return out;
}

PreflightEvent preflightEventFromJson(const Value& value, const Path& path) {
  Object o(value, path);
  PreflightEvent out;
  out.copies = o.array<CopyStatus>("copies", copyStatusFromJson);
  out.sameDiskGroups = o.array<std::vector<int>>(
      "sameDiskGroups",
      [](const Value& v, const Path& p) { return json::asArray<int>(v, p, json::asInt); });
  return out;
}

CardSnapshotEvent cardSnapshotEventFromJson(const Value& value, const Path& path) {
  Object o(value, path);
  CardSnapshotEvent out;
  out.count = o.integer("count");
  out.listingHash = o.string("listingHash");
  return out;
}

InventoryEvent inventoryEventFromJson(const Value& value, const Path& path) {
  Object o(value, path);
  InventoryEvent out;
  out.files = o.integer("files");
  out.media = o.integer("media");
  out.helpers = o.integer("helpers");
  out.junk = o.integer("junk");
  out.ignored = o.integer("ignored");
  return out;
}

FileEvent fileEventFromJson(const Value& value, const Path& path) {
  Object o(value, path);
  FileEvent out;
  out.copy = o.integer("copy");
  out.sourcePath = o.string("sourcePath");
  out.sha256 = o.string("sha256");
  out.check = copyCheckFromJson(o.required("check"), o.pathTo("check"));
  out.destPath = o.optString("destPath");
  out.readFromCopy = o.optInteger("readFromCopy");
  return out;
}

ProgressEvent progressEventFromJson(const Value& value, const Path& path) {
  Object o(value, path);
  ProgressEvent out;
  out.bytesDone = o.int64("bytesDone");
  out.bytesTotal = o.int64("bytesTotal");
  out.mbPerSecond = o.number("mbPerSecond");
  out.secondsLeft = o.integer("secondsLeft");
  return out;
}

RetryEvent retryEventFromJson(const Value& value, const Path& path) {
  Object o(value, path);
  RetryEvent out;
  out.copy = o.integer("copy");
  out.sourcePath = o.string("sourcePath");
  out.attempt = o.integer("attempt");
  return out;
}

DriveEvent driveEventFromJson(const Value& value, const Path& path) {
  Object o(value, path);
  DriveEvent out;
  out.copy = o.integer("copy");
  out.label = o.string("label");
  return out;
}

ControlEvent controlEventFromJson(const Value& value, const Path& path) {
  Object o(value, path);
  ControlEvent out;
  out.sourcePath = o.optString("sourcePath");
  return out;
}

CardCheckEvent cardCheckEventFromJson(const Value& value, const Path& path) {
  Object o(value, path);
  CardCheckEvent out;
  out.countAfter = o.integer("countAfter");
  out.match = o.boolean("match");
  return out;
}

ErrorEvent errorEventFromJson(const Value& value, const Path& path) {
  Object o(value, path);
  ErrorEvent out;
  out.code = o.string("code");
  out.message = o.string("message");
  return out;
}

EngineEvent engineEventFromJson(const Value& value, const Path& path) {
  Object o(value, path);
  const std::string name = o.string("event");
  for (std::size_t i = 0; i < kEventNames.size(); ++i) {
    if (name == kEventNames[i]) {
      return decodeCase(i, value, path,
                        std::make_index_sequence<std::variant_size_v<EngineEvent::Payload>>());
    }
  }
  json::throwCorrupted(o.pathTo("event"), "Unknown event " + name);
}

}  // namespace vessik
