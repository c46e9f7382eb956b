/*
 * Decides whether a finished run lets the card be formatted, and turns the run's records into JSON
 * and back. One codec per type serves both directions, so a key changed in a codec changes what is
 * written and what can still be read. The codecs build on each other: a summary holds a verdict,
 * and a verdict may hold a reason. A summary can also be appended to a text directly, without a
 * json::Value in between.
 */
#include "engine/backup/records/run_summary.hpp"

#include <algorithm>

#include "engine/core/json_fields.hpp"

namespace vessik {

namespace {
using Reason = NotSafeReason;
using Verdict = RunVerdict;
}  // namespace

// Each case's payload is an object of its labelled values, "_0" for an unlabelled one.
template <>
inline constexpr auto json::codec<NotSafeReason> = json::inner(
    &Reason::value,
    json::cases<decltype(Reason::value)>(
        json::alt("mismatch", json::record(json::field("_0", &Reason::Mismatch::files))),
        json::alt("driveLost", json::record(json::field("copies", &Reason::DriveLost::copies),
                                            json::field("refused", &Reason::DriveLost::refused)
                                                .omitWhenEmpty())),
        json::alt("cardChanged", json::record<Reason::CardChanged>()),
        json::alt("nothingVerified", json::record<Reason::NothingVerified>())));

// Stands after the reason's codec because notSafe nests a reason: a specialization has to be
// declared before the first use that would instantiate it.
template <>
inline constexpr auto json::codec<RunVerdict> = json::inner(
    &Verdict::value,
    json::cases<decltype(Verdict::value)>(
        json::alt("clearCard", json::record(json::field("copies", &Verdict::ClearCard::copies))),
        json::alt("partial", json::record(json::field("verified", &Verdict::Partial::verified),
                                          json::field("required", &Verdict::Partial::required))),
        json::alt("notSafe", json::record(json::field("_0", &Verdict::NotSafe::reason)))));

// linksOutside alone is left out when empty; the other keys are written even for empty lists and
// zeros.
template <>
inline constexpr auto json::codec<RunSummary> = json::record(
    json::field("jobId", &RunSummary::jobId), json::field("verdict", &RunSummary::verdict),
    json::field("requiredCopies", &RunSummary::requiredCopies),
    json::field("media", &RunSummary::media), json::field("bytes", &RunSummary::bytes),
    json::field("copied", &RunSummary::copied),
    json::field("alreadyPresent", &RunSummary::alreadyPresent),
    json::field("helpersSkipped", &RunSummary::helpersSkipped),
    json::field("junkSkipped", &RunSummary::junkSkipped),
    json::field("verifiedCopies", &RunSummary::verifiedCopies),
    json::field("waitingCopies", &RunSummary::waitingCopies),
    json::field("lostCopies", &RunSummary::lostCopies),
    json::field("sameDiskGroups", &RunSummary::sameDiskGroups),
    json::field("failed", &RunSummary::failed),
    json::field("cardCountBefore", &RunSummary::cardCountBefore),
    json::field("cardCountAfter", &RunSummary::cardCountAfter),
    json::field("cardUntouched", &RunSummary::cardUntouched),
    json::field("dateFallbacks", &RunSummary::dateFallbacks),
    json::field("clipGaps", &RunSummary::clipGaps),
    json::field("bytesCopied", &RunSummary::bytesCopied),
    json::field("linksOutside", &RunSummary::linksOutside).omitWhenEmpty());

// The order of the tests is the order of precedence: a changed card hides failed files, and failed
// files hide lost copies. Verified copies are counted only once none of these applies, so a single
// failed file rules out clearCard however many copies verified.
RunVerdict decideVerdict(bool cardCheckMatched, const std::vector<FailedFile>& failed,
                         const std::set<int>& lost, const std::vector<int>& verifiedCopies,
                         int requiredCopies, const std::map<int, std::string>& diskIDs,
                         const std::map<int, CopyRefusal>& refused) {
  if (!cardCheckMatched) return RunVerdict::notSafe(NotSafeReason::cardChanged());
  if (!failed.empty()) return RunVerdict::notSafe(NotSafeReason::mismatch(failed));
  if (!lost.empty()) {
    std::vector<CopyRefusal> refusals;
    // The map runs in ascending copy order, which keeps the refusals ascending too. Refusals of
    // copies that are not lost are dropped: lost {1, 2} with refusals for 2 and 3 gives copies 1
    // and 2 and the refusal of 2 alone.
    for (const auto& [copy, refusal] : refused) {
      if (lost.contains(copy)) refusals.push_back(refusal);
    }
    return RunVerdict::notSafe(
        NotSafeReason::driveLost(std::vector<int>(lost.begin(), lost.end()), std::move(refusals)));
  }
  // Disks are counted, not copies. Copies 1 and 2 on disk A and copy 3 without an entry give {A,
  // copy:3}, so n is 2: clearCard(2) when 2 are required, partial(2, 3) when 3 are.
  std::set<std::string> disks;
  for (int copy : verifiedCopies) {
    auto it = diskIDs.find(copy);
    // A copy without a known disk counts as a disk of its own.
    disks.insert(it != diskIDs.end() ? it->second : "copy:" + std::to_string(copy));
  }
  const int n = static_cast<int>(disks.size());
  if (n == 0) return RunVerdict::notSafe(NotSafeReason::nothingVerified());
  if (n >= std::max(requiredCopies, 1)) return RunVerdict::clearCard(n);
  // Since n is at least 1 here, this is reached only when requiredCopies is 2 or more.
  return RunVerdict::partial(n, requiredCopies);
}

json::Value toJson(const FailedFile& file) { return json::encode(file); }
json::Value toJson(const NotSafeReason& reason) { return json::encode(reason); }
json::Value toJson(const RunVerdict& verdict) { return json::encode(verdict); }
json::Value toJson(const RunSummary& summary) { return json::encode(summary); }

void appendJsonMembers(std::string& out, const RunSummary& summary) {
  // Room for the lists that may name every file of a card made at once, above what their text
  // takes: a text grown by doubling copies itself and touches new memory at every step, while
  // room never written is never touched.
  std::size_t room = 1024;
  // An estimate, not a limit: twice the bytes leaves space for escapes, and the string still grows
  // if that falls short. A 40-byte path adds 88.
  const auto roomFor = [&room](const std::string& text) { room += 2 * text.size() + 8; };
  for (const std::string& path : summary.junkSkipped) roomFor(path);
  for (const std::string& path : summary.linksOutside) roomFor(path);
  for (const std::string& path : summary.dateFallbacks) roomFor(path);
  // The failed files stand twice when they are the verdict's reason too.
  for (const FailedFile& file : summary.failed) {
    roomFor(file.sourcePath);
    roomFor(file.sourcePath);
    // Twice a single text's allowance, as the error stands wherever its file does. A 40-byte path
    // with a 30-byte error adds 88 + 88 + 136 + 64 = 376 in all.
    if (file.sourceError) room += 4 * file.sourceError->size() + 16;
    room += 64;
  }
  // reserve takes the total capacity, so the text already in out has to be counted in.
  out.reserve(out.size() + room);
  // Writes the members without the braces around them, so the caller can put members of its own in
  // the same object.
  json::codec<RunSummary>.writeMembers(out, summary, json::DateStyle::iso8601);
}

FailedFile failedFileFromJson(const json::Value& value, const json::Path& path) {
  return json::decode<FailedFile>(value, path);
}
NotSafeReason notSafeReasonFromJson(const json::Value& value, const json::Path& path) {
  return json::decode<NotSafeReason>(value, path);
}
RunVerdict runVerdictFromJson(const json::Value& value, const json::Path& path) {
  return json::decode<RunVerdict>(value, path);
}
RunSummary runSummaryFromJson(const json::Value& value, const json::Path& path) {
  return json::decode<RunSummary>(value, path);
}

}  // namespace vessik
