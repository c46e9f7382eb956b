#include "engine/backup/records/run_summary.hpp"

#include <algorithm>
#include <array>

namespace vessik {

namespace {

using json::Object;
using json::Path;
using json::Value;

constexpr std::array<const char*, 4> kReasonCases = {"mismatch", "driveLost", "cardChanged",
                                                     "nothingVerified"};
constexpr std::array<const char*, 3> kVerdictCases = {"clearCard", "partial", "notSafe"};

Value caseObject(const char* name, Value payload) {
  Value out = Value::object();
  out[name] = std::move(payload);
  return out;
}

// The index of the one known case the object names. A key that is present counts even when its
// value is null: such an object names its case and then fails on the null payload.
template <std::size_t N>
std::size_t caseIndex(const Object& object, const Value& value,
                      const std::array<const char*, N>& names) {
  std::size_t found = N;
  int count = 0;
  for (std::size_t i = 0; i < N; ++i) {
    if (value.contains(names[i])) {
      found = i;
      ++count;
    }
  }
  if (count != 1) {
    throw json::DecodeError(json::DecodeError::Kind::typeMismatch, object.path(),
                            "Invalid number of keys found, expected one.");
  }
  return found;
}

}  // namespace

RunVerdict decideVerdict(bool cardCheckMatched, const std::vector<FailedFile>& failed,
                         const std::set<int>& lost, const std::vector<int>& verifiedCopies,
                         int requiredCopies, const std::map<int, std::string>& diskIDs) {
  if (!cardCheckMatched) return RunVerdict::notSafe(NotSafeReason::cardChanged());
  if (!failed.empty()) return RunVerdict::notSafe(NotSafeReason::mismatch(failed));
  if (!lost.empty()) {
    return RunVerdict::notSafe(
        NotSafeReason::driveLost(std::vector<int>(lost.begin(), lost.end())));
  }
  std::set<std::string> disks;
  for (int copy : verifiedCopies) {
    auto it = diskIDs.find(copy);
    disks.insert(it != diskIDs.end() ? it->second : "copy:" + std::to_string(copy));
  }
  const int n = static_cast<int>(disks.size());
  if (n == 0) return RunVerdict::notSafe(NotSafeReason::nothingVerified());
  if (n >= std::max(requiredCopies, 1)) return RunVerdict::clearCard(n);
  return RunVerdict::partial(n, requiredCopies);
}

Value toJson(const FailedFile& file) {
  Value out = Value::object();
  out["sourcePath"] = file.sourcePath;
  out["copy"] = file.copy;
  return out;
}

Value toJson(const NotSafeReason& reason) {
  return std::visit(
      [](const auto& c) -> Value {
        using T = std::decay_t<decltype(c)>;
        Value payload = Value::object();
        if constexpr (std::is_same_v<T, NotSafeReason::Mismatch>) {
          payload["_0"] = json::arrayOf(c.files, [](const FailedFile& f) { return toJson(f); });
          return caseObject("mismatch", std::move(payload));
        } else if constexpr (std::is_same_v<T, NotSafeReason::DriveLost>) {
          payload["copies"] = c.copies;
          return caseObject("driveLost", std::move(payload));
        } else if constexpr (std::is_same_v<T, NotSafeReason::CardChanged>) {
          return caseObject("cardChanged", std::move(payload));
        } else {
          return caseObject("nothingVerified", std::move(payload));
        }
      },
      reason.value);
}

Value toJson(const RunVerdict& verdict) {
  return std::visit(
      [](const auto& c) -> Value {
        using T = std::decay_t<decltype(c)>;
        Value payload = Value::object();
        if constexpr (std::is_same_v<T, RunVerdict::ClearCard>) {
          payload["copies"] = c.copies;
          return caseObject("clearCard", std::move(payload));
        } else if constexpr (std::is_same_v<T, RunVerdict::Partial>) {
          payload["verified"] = c.verified;
          payload["required"] = c.required;
          return caseObject("partial", std::move(payload));
        } else {
          payload["_0"] = toJson(c.reason);
          return caseObject("notSafe", std::move(payload));
        }
      },
      verdict.value);
}

Value toJson(const RunSummary& s) {
  Value out = Value::object();
  out["jobId"] = s.jobId;
  out["verdict"] = toJson(s.verdict);
  out["requiredCopies"] = s.requiredCopies;
  out["media"] = s.media;
  out["bytes"] = s.bytes;
  out["copied"] = s.copied;
  out["alreadyPresent"] = s.alreadyPresent;
  out["helpersSkipped"] = s.helpersSkipped;
  out["junkSkipped"] = s.junkSkipped;
  out["verifiedCopies"] = s.verifiedCopies;
  out["waitingCopies"] = s.waitingCopies;
  out["lostCopies"] = s.lostCopies;
  out["sameDiskGroups"] = s.sameDiskGroups;
  out["failed"] = json::arrayOf(s.failed, [](const FailedFile& f) { return toJson(f); });
  out["cardCountBefore"] = s.cardCountBefore;
  out["cardCountAfter"] = s.cardCountAfter;
  out["cardUntouched"] = s.cardUntouched;
  out["dateFallbacks"] = s.dateFallbacks;
  out["clipGaps"] = json::arrayOf(s.clipGaps, [](const ClipGap& g) { return toJson(g); });
  out["bytesCopied"] = s.bytesCopied;
  return out;
}

FailedFile failedFileFromJson(const Value& value, const Path& path) {
  Object o(value, path);
  FailedFile out;
  out.sourcePath = o.string("sourcePath");
  out.copy = o.integer("copy");
  return out;
}

NotSafeReason notSafeReasonFromJson(const Value& value, const Path& path) {
  Object o(value, path);
  const std::size_t index = caseIndex(o, value, kReasonCases);
  Object payload = o.object(kReasonCases[index]);
  switch (index) {
    case 0:
      return NotSafeReason::mismatch(payload.array<FailedFile>("_0", failedFileFromJson));
    case 1:
      return NotSafeReason::driveLost(payload.integers("copies"));
    case 2:
      return NotSafeReason::cardChanged();
    default:
      return NotSafeReason::nothingVerified();
  }
}

RunVerdict runVerdictFromJson(const Value& value, const Path& path) {
  Object o(value, path);
  const std::size_t index = caseIndex(o, value, kVerdictCases);
  Object payload = o.object(kVerdictCases[index]);
  switch (index) {
    case 0:
      return RunVerdict::clearCard(payload.integer("copies"));
    case 1:
      return RunVerdict::partial(payload.integer("verified"), payload.integer("required"));
    default:
      return RunVerdict::notSafe(
          notSafeReasonFromJson(payload.required("_0"), payload.pathTo("_0")));
  }
}

RunSummary runSummaryFromJson(const Value& value, const Path& path) {
  Object o(value, path);
  RunSummary s;
  s.jobId = o.string("jobId");
  s.verdict = runVerdictFromJson(o.required("verdict"), o.pathTo("verdict"));
  s.requiredCopies = o.integer("requiredCopies");
  s.media = o.integer("media");
  s.bytes = o.int64("bytes");
  s.copied = o.integer("copied");
  s.alreadyPresent = o.integer("alreadyPresent");
  s.helpersSkipped = o.integer("helpersSkipped");
  s.junkSkipped = o.strings("junkSkipped");
  s.verifiedCopies = o.integers("verifiedCopies");
  s.waitingCopies = o.integers("waitingCopies");
  s.lostCopies = o.integers("lostCopies");
  s.sameDiskGroups = o.array<std::vector<int>>("sameDiskGroups", [](const Value& v, const Path& p) {
    return json::asArray<int>(v, p, json::asInt);
  });
  s.failed = o.array<FailedFile>("failed", failedFileFromJson);
  s.cardCountBefore = o.integer("cardCountBefore");
  s.cardCountAfter = o.integer("cardCountAfter");
  s.cardUntouched = o.boolean("cardUntouched");
  s.dateFallbacks = o.strings("dateFallbacks");
  s.clipGaps = o.array<ClipGap>("clipGaps", clipGapFromJson);
  s.bytesCopied = o.int64("bytesCopied");
  return s;
}

}  // namespace vessik
