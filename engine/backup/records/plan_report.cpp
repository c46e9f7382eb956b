/*
 * Turns plan reports and the records nested in them into JSON values and back. Each type has one
 * field table, and json::encode and json::decode both work from it, so a key and its member are
 * paired once for both directions. The functions below only pass their value, path and date style
 * on to these two. The tables stand ahead of them because a template specialization must be
 * declared before the first use that would instantiate it.
 */
#include "engine/backup/records/plan_report.hpp"

#include "engine/core/json_fields.hpp"

namespace vessik {

template <>
inline constexpr auto json::codec<PlanExample> = json::record(
    json::field("original", &PlanExample::original), json::field("becomes", &PlanExample::becomes),
    json::field("dateSource", &PlanExample::dateSource));

template <>
inline constexpr auto json::codec<FolderLanding> = json::record(
    json::field("folder", &FolderLanding::folder), json::field("count", &FolderLanding::count),
    json::field("names", &FolderLanding::names));

template <>
inline constexpr auto json::codec<DateConflict> =
    json::record(json::field("files", &DateConflict::files),
                 json::field("fallbackFolders", &DateConflict::fallbackFolders),
                 json::field("batchFolder", &DateConflict::batchFolder),
                 json::field("batchDate", &DateConflict::batchDate));

// The table must keep up with the struct: a member left out here would be neither written nor
// read, while the defaulted operator== would still compare it, so a report read back could differ
// from the one written.
template <>
inline constexpr auto json::codec<PlanReport> = json::record(
    json::field("media", &PlanReport::media), json::field("bytes", &PlanReport::bytes),
    json::field("wouldCopy", &PlanReport::wouldCopy),
    json::field("alreadySafe", &PlanReport::alreadySafe),
    json::field("helpersSkipped", &PlanReport::helpersSkipped),
    json::field("junkSkipped", &PlanReport::junkSkipped),
    json::field("examples", &PlanReport::examples), json::field("folders", &PlanReport::folders),
    json::field("dateFallbacks", &PlanReport::dateFallbacks),
    json::field("neededBytes", &PlanReport::neededBytes),
    json::field("waitingCopies", &PlanReport::waitingCopies),
    json::field("sameDiskGroups", &PlanReport::sameDiskGroups),
    json::field("clipGaps", &PlanReport::clipGaps),
    json::field("dateConflict", &PlanReport::dateConflict),
    json::field("clockConflict", &PlanReport::clockConflict),
    json::field("landing", &PlanReport::landing), json::field("firstDate", &PlanReport::firstDate),
    json::field("lastDate", &PlanReport::lastDate), json::field("places", &PlanReport::places),
    json::field("invalidNames", &PlanReport::invalidNames).omitWhenEmpty(),
    json::field("linksOutside", &PlanReport::linksOutside).omitWhenEmpty());

// Examples and landings hold no Date, so unlike the conflict and the report they need no style.
json::Value toJson(const PlanExample& example) { return json::encode(example); }
json::Value toJson(const FolderLanding& landing) { return json::encode(landing); }
json::Value toJson(const DateConflict& conflict, json::DateStyle style) {
  return json::encode(conflict, style);
}
json::Value toJson(const PlanReport& report, json::DateStyle style) {
  return json::encode(report, style);
}

PlanExample planExampleFromJson(const json::Value& value, const json::Path& path) {
  return json::decode<PlanExample>(value, path);
}
FolderLanding folderLandingFromJson(const json::Value& value, const json::Path& path) {
  return json::decode<FolderLanding>(value, path);
}
// The style must be the one the value was written with: an ISO 8601 date is text, a date in
// seconds since 2001 a number.
DateConflict dateConflictFromJson(const json::Value& value, json::DateStyle style,
                                  const json::Path& path) {
  return json::decode<DateConflict>(value, path, style);
}
PlanReport planReportFromJson(const json::Value& value, json::DateStyle style,
                              const json::Path& path) {
  // json::decode takes the path before the style, the reverse of this function's own parameters.
  return json::decode<PlanReport>(value, path, style);
}

}  // namespace vessik
