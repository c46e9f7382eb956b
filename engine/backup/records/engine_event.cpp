/*
 * Converts engine events to and from JSON, each as one flat object that holds the payload's keys
 * beside "version" and "event". Most payloads are described by field lists, while plan reports and
 * run summaries bring their own coders. Writing has two routes, one building a value and one
 * appending text directly, and both must yield the same keys. Reading looks the event name up in a
 * table and uses its position to choose the payload type, so that table and the payload variant
 * must keep the same order.
 */
#include "engine/backup/records/engine_event.hpp"

#include <array>

#include "engine/core/json_fields.hpp"

namespace vessik {

// A specialization must be declared before the first use that would instantiate the template, so
// these codecs stand ahead of the functions that encode and decode with them.
template <>
inline constexpr auto json::codec<CopyState> = json::names<CopyState>("CopyState",
                                                                      {"mounted", "waiting"});

template <>
inline constexpr auto json::codec<CopyStatus> =
    json::record(json::field("copy", &CopyStatus::copy), json::field("label", &CopyStatus::label),
                 json::field("state", &CopyStatus::state),
                 json::field("physicalDisk", &CopyStatus::physicalDisk));

template <>
inline constexpr auto json::codec<PreflightEvent> =
    json::record(json::field("copies", &PreflightEvent::copies),
                 json::field("sameDiskGroups", &PreflightEvent::sameDiskGroups));

template <>
inline constexpr auto json::codec<CardSnapshotEvent> =
    json::record(json::field("count", &CardSnapshotEvent::count),
                 json::field("listingHash", &CardSnapshotEvent::listingHash));

template <>
inline constexpr auto json::codec<InventoryEvent> = json::record(
    json::field("files", &InventoryEvent::files), json::field("media", &InventoryEvent::media),
    json::field("helpers", &InventoryEvent::helpers), json::field("junk", &InventoryEvent::junk),
    json::field("ignored", &InventoryEvent::ignored));

template <>
inline constexpr auto json::codec<FileEvent> = json::record(
    json::field("copy", &FileEvent::copy), json::field("sourcePath", &FileEvent::sourcePath),
    json::field("sha256", &FileEvent::sha256), json::field("check", &FileEvent::check),
    json::field("destPath", &FileEvent::destPath),
    json::field("readFromCopy", &FileEvent::readFromCopy));

template <>
inline constexpr auto json::codec<ProgressEvent> =
    json::record(json::field("bytesDone", &ProgressEvent::bytesDone),
                 json::field("bytesTotal", &ProgressEvent::bytesTotal),
                 json::field("mbPerSecond", &ProgressEvent::mbPerSecond),
                 json::field("secondsLeft", &ProgressEvent::secondsLeft));

template <>
inline constexpr auto json::codec<RetryEvent> = json::record(
    json::field("copy", &RetryEvent::copy), json::field("sourcePath", &RetryEvent::sourcePath),
    json::field("attempt", &RetryEvent::attempt));

template <>
inline constexpr auto json::codec<DriveEvent> =
    json::record(json::field("copy", &DriveEvent::copy), json::field("label", &DriveEvent::label));

template <>
inline constexpr auto json::codec<ControlEvent> =
    json::record(json::field("sourcePath", &ControlEvent::sourcePath));

template <>
inline constexpr auto json::codec<CardCheckEvent> =
    json::record(json::field("countAfter", &CardCheckEvent::countAfter),
                 json::field("match", &CardCheckEvent::match));

template <>
inline constexpr auto json::codec<ErrorEvent> = json::record(json::field("code", &ErrorEvent::code),
                                                             json::field("message",
                                                                         &ErrorEvent::message));

// Runs queue their events by the hundred thousand when the reader stalls: no payload may make
// every event large.
static_assert(sizeof(EngineEvent) <= 136);

namespace {

using json::Object;
using json::Path;
using json::Value;

// The position is the link between a name, its Kind and its payload alternative: "file" is at
// index 4, so reading it builds alternative 4. A swapped pair would still compile but decode into
// the wrong payload. The count must equal the number of alternatives, because decodeCase has one
// decoder for each.
constexpr std::array<const char*, 15> kEventNames = {
    "preflight", "cardSnapshot", "inventory",       "plan",         "file",
    "progress",  "retry",        "waitingForDrive", "driveMounted", "paused",
    "stopped",   "cardCheck",    "error",           "summary",      "copyDone"};

// Events never reach a file, so their dates take the form that reads back exactly.
constexpr json::DateStyle kEventDates = json::DateStyle::secondsSince2001;

// The envelope is by hand: the case name sits beside the payload's own keys in one flat object,
// which a field list (one key per member) cannot say.
template <std::size_t I>
using PayloadAt = std::variant_alternative_t<I, EngineEvent::Payload>;

// Must return an object for every payload, even an empty one, since toJson then adds the envelope
// keys to it. The if constexpr chain keeps json::encode from being compiled for payloads handled
// by their own coders.
Value payloadJson(const EngineEvent& event) {
  return std::visit(
      [](const auto& payload) -> Value {
        using T = std::decay_t<decltype(payload)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          return Value::object();
        } else if constexpr (std::is_same_v<T, Boxed<PlanReport>>) {
          return toJson(*payload, kEventDates);
        } else if constexpr (std::is_same_v<T, Boxed<RunSummary>>) {
          return toJson(*payload);
        } else {
          return json::encode(payload, kEventDates);
        }
      },
      event.payload);
}

template <std::size_t I>
EngineEvent decodeAs(const Value& value, const Path& path) {
  using T = PayloadAt<I>;
  T payload;
  if constexpr (std::is_same_v<T, Boxed<PlanReport>>) {
    payload = planReportFromJson(value, kEventDates, path);
  } else if constexpr (std::is_same_v<T, Boxed<RunSummary>>) {
    payload = runSummaryFromJson(value, path);
  } else if constexpr (!std::is_same_v<T, std::monostate>) {
    payload = json::decode<T>(value, path, kEventDates);
  }
  // Choosing the alternative by index rather than by type keeps the event's kind, and works even
  // where two alternatives share one payload type.
  return EngineEvent{EngineEvent::Payload(std::in_place_index<I>, std::move(payload))};
}

// Turns a run-time index into a template argument through a table holding one decodeAs per
// alternative. The index is not checked here, so it must be below the variant's size.
template <std::size_t... I>
EngineEvent decodeCase(std::size_t index, const Value& value, const Path& path,
                       std::index_sequence<I...>) {
  using Decoder = EngineEvent (*)(const Value&, const Path&);
  static constexpr Decoder decoders[] = {&decodeAs<I>...};
  return decoders[index](value, path);
}

}  // namespace

const char* toString(CopyState state) { return json::codec<CopyState>.name(state); }

std::optional<CopyState> copyStateFromString(std::string_view text) {
  return json::codec<CopyState>.find(text);
}

// No range check: kind must be a declared enumerator with an entry in the table.
const char* toString(EngineEvent::Kind kind) { return kEventNames[static_cast<std::size_t>(kind)]; }

const char* EngineEvent::name() const { return toString(kind()); }

json::Value toJson(CopyState state) { return json::encode(state); }
json::Value toJson(const CopyStatus& status) { return json::encode(status); }
json::Value toJson(const PreflightEvent& event) { return json::encode(event); }
json::Value toJson(const CardSnapshotEvent& event) { return json::encode(event); }
json::Value toJson(const InventoryEvent& event) { return json::encode(event); }
json::Value toJson(const FileEvent& event) { return json::encode(event); }
json::Value toJson(const ProgressEvent& event) { return json::encode(event); }
json::Value toJson(const RetryEvent& event) { return json::encode(event); }
json::Value toJson(const DriveEvent& event) { return json::encode(event); }
json::Value toJson(const ControlEvent& event) { return json::encode(event); }
json::Value toJson(const CardCheckEvent& event) { return json::encode(event); }
json::Value toJson(const ErrorEvent& event) { return json::encode(event); }

// The envelope keys are set after the payload's, so no payload may use "version" or "event" as a
// key of its own; appendJson would write such a key twice.
Value toJson(const EngineEvent& event) {
  Value out = payloadJson(event);
  out["version"] = EngineEventVersion::value;
  out["event"] = event.name();
  return out;
}

// Appends the event to out without building a value tree first, except for a plan.
void appendJson(std::string& out, const EngineEvent& event) {
  const EngineEvent::Kind kind = event.kind();
  if (kind == EngineEvent::Kind::plan) {
    // Once a plan, with hand-made coders of its own: through the value.
    json::appendCompact(out, toJson(event));
    return;
  }
  out += '{';
  // Tells whether any payload key was written, which decides the comma below. The plan type
  // returns false only because the visitor must compile for every alternative; plans have already
  // returned above.
  const bool payloadKeys = std::visit(
      [&out](const auto& payload) {
        using T = std::decay_t<decltype(payload)>;
        if constexpr (std::is_same_v<T, std::monostate> || std::is_same_v<T, Boxed<PlanReport>>) {
          return false;
        } else if constexpr (std::is_same_v<T, Boxed<RunSummary>>) {
          // Its twenty keys are always written.
          appendJsonMembers(out, *payload);
          return true;
        } else {
          return json::codec<T>.writeMembers(out, payload, kEventDates);
        }
      },
      event.payload);
  // Without payload keys the text must go straight from the brace to "version", as a comma there
  // would be invalid JSON.
  if (payloadKeys) out += ',';
  out += R"("version":)";
  json::IntegerForm<int>{}.writeCompact(out, EngineEventVersion::value, kEventDates);
  out += R"(,"event":)";
  json::appendString(out, event.name(), true);
  out += '}';
}

// Names must match exactly: "stopped" is found at i = 10, so decodeCase runs the decoder for
// alternative 10.
EngineEvent engineEventFromJson(const Value& value, const Path& path) {
  Object o(value, path);
  const std::string name = o.string("event");
  for (std::size_t i = 0; i < kEventNames.size(); ++i) {
    if (name == kEventNames[i]) {
      return decodeCase(i, value, path,
                        std::make_index_sequence<std::variant_size_v<EngineEvent::Payload>>());
    }
  }
  // Reports the path of the "event" key rather than of the whole object. This call must throw,
  // since no event is returned after the loop.
  json::throwCorrupted(o.pathTo("event"), "Unknown event " + name);
}

}  // namespace vessik
