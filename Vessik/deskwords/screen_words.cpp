/*
 * Turns desk records into the short texts and choices the screen shows. The date texts pass
 * through formatted, which applies the current zone, and the row and done lines are built on top
 * of them. The remaining functions are small decisions over their arguments: who waits, which
 * folder task to suggest, how recent work is ordered and whether a drop is taken. No state is kept
 * between calls, so a changed locale or zone shows in the next text built.
 */
#include "Vessik/deskwords/screen_words.hpp"

#include <fmt/format.h>
#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <memory>

#include "engine/backup/camera/camera_preset.hpp"
#include "engine/core/locale_text.hpp"
#include "engine/core/text.hpp"

namespace vessik::app {

namespace {

// One formatter path for every date the desk shows: the current locale, the current zone.
std::string formatted(Date date, std::unique_ptr<icu::DateFormat> format) {
  // ICU's factories can return null; the date then becomes empty text instead of a crash.
  if (!format) return {};
  const std::string zone = currentZoneId();
  // Without a zone id the format keeps the default zone it was created with. adoptTimeZone takes
  // ownership of the new zone, so it must not be deleted here.
  if (!zone.empty())
    format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone)));
  icu::UnicodeString text;
  // ICU counts time in milliseconds since 1970, hence the factor of 1000.
  format->format(date.secondsSince1970 * 1000.0, text);
  std::string out;
  text.toUTF8String(out);
  return out;
}

// Uses ICU because a bytewise conversion would miss letters outside ASCII, and because the result
// can depend on the locale or grow longer, as "ß" becomes "SS".
std::string upper(const std::string& text) {
  icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
  unicode.toUpper(icu::Locale::getDefault());
  std::string out;
  unicode.toUTF8String(out);
  return out;
}

}  // namespace

std::string monthDayText(Date date) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::DateTimePatternGenerator> generator(
      icu::DateTimePatternGenerator::createInstance(icu::Locale::getDefault(), status));
  if (U_FAILURE(status)) return {};
  // "MMMd" names the wanted fields, not their order: the generator picks the locale's own
  // arrangement, so the day may come before the month.
  const icu::UnicodeString pattern = generator->getBestPattern("MMMd", status);
  if (U_FAILURE(status)) return {};
  auto format = std::make_unique<icu::SimpleDateFormat>(pattern, icu::Locale::getDefault(), status);
  if (U_FAILURE(status)) return {};
  return formatted(date, std::move(format));
}

std::string mediumDateText(Date date) {
  return formatted(date, std::unique_ptr<icu::DateFormat>(icu::DateFormat::createDateInstance(
                             icu::DateFormat::kMedium, icu::Locale::getDefault())));
}

std::string shortTimeText(Date date) {
  return formatted(date, std::unique_ptr<icu::DateFormat>(icu::DateFormat::createTimeInstance(
                             icu::DateFormat::kShort, icu::Locale::getDefault())));
}

// A card still being counted already waits. A phone that needs trust does not, since it can't be
// backed up yet.
bool someoneWaiting(const std::vector<DeskGuest>& guests, const std::optional<PhoneGuest>& phone) {
  for (const DeskGuest& guest : guests)
    if (!guest.done && !guest.autopilot) return true;
  return phone && !phone->done && !phone->needsTrust;
}

std::optional<PhoneGuest> phoneGuestFor(const std::optional<std::string>& name,
                                        const std::optional<std::string>& waitingForTrust,
                                        const std::optional<DeskDone>& done) {
  if (!name || name->empty()) return std::nullopt;
  // Filled in place: GCC 12 took the verdict of a copied aggregate for half-made (a false
  // -Wmaybe-uninitialized at -O3).
  std::optional<PhoneGuest> guest(std::in_place);
  guest->name = *name;
  // Compares two optionals: name is set here, so an empty waitingForTrust is unequal and leaves
  // needsTrust false.
  guest->needsTrust = waitingForTrust == name;
  guest->done = done;
  return guest;
}

FolderTask recommendedTask(int files, int loose, int overlapping) {
  // Multiplying avoids the rounding of a division: 20 loose of 200 files gives 200 >= 200 and
  // tidies, 20 of 201 gives 200 >= 201 and sorts. The floor of 20 keeps a few strays in a small
  // folder from counting, and the wider type keeps loose times 10 from overflowing an int.
  const bool tidyFirst =
      overlapping >= 1 || (loose >= 20 && static_cast<long long>(loose) * 10 >= files);
  return tidyFirst ? FolderTask::tidy : FolderTask::sort;
}

std::optional<FolderTask> highlightedTask(int files, int loose, int overlapping, bool waiting) {
  if (waiting) return std::nullopt;
  return recommendedTask(files, loose, overlapping);
}

std::string tidyStatusLine(DeskTidyStage stage, const std::string& sourceName, long long done,
                           long long total) {
  switch (stage) {
    case DeskTidyStage::checkIn:
      return "Looking inside " + sourceName;
    case DeskTidyStage::plan:
      return sourceName + " is ready to tidy · See the plan";
    case DeskTidyStage::carry:
      return "Tidying " + sourceName + " · " + groupedInteger(done) + " of " +
             groupedInteger(total);
    case DeskTidyStage::other:
      // Falls to the bare source name below, as does a value outside the enumerators.
      break;
  }
  return sourceName;
}

std::vector<RecentRow> recentRows(const std::vector<RecentSortFacts>& sorts,
                                  const std::vector<RecentTidyFacts>& tidies) {
  std::vector<RecentRow> rows;
  // The index i is the position in the caller's own list. It survives the sorting below and the
  // skipped tidies, so a row still leads back to its record. The letters "s" and "t" keep a sort
  // and a tidy of the same folder apart.
  for (std::size_t i = 0; i < sorts.size(); ++i)
    rows.push_back({RecentRow::Kind::sorted,
                    fmt::format("s{}", sorts[i].roots.empty() ? "" : sorts[i].roots[0].string()),
                    sorts[i].date, i});
  for (std::size_t i = 0; i < tidies.size(); ++i)
    if (!tidies[i].undone)
      rows.push_back({RecentRow::Kind::tidied, "t" + tidies[i].target, tidies[i].date, i});
  // Stability matters for equal dates: sorts were pushed first, so they stay ahead of tidies of
  // the same moment.
  std::stable_sort(rows.begin(), rows.end(), [](const RecentRow& a, const RecentRow& b) {
    return a.date.secondsSince1970 > b.date.secondsSince1970;
  });
  return rows;
}

std::optional<std::string> seeAllSortedTitle(std::size_t sorts) {
  if (sorts == 0) return std::nullopt;
  if (sorts < 4) return "See all sorted";
  return "See all " + std::to_string(sorts) + " sorted";
}

std::optional<std::string> countLine(const DeskGuest& guest) {
  // Both counts are needed, so a half-filled guest shows no line rather than a guess.
  if (!guest.newCount || !guest.alreadySafe) return std::nullopt;
  const int n = *guest.newCount;
  std::string line = n == 0   ? std::string("Nothing new")
                     : n == 1 ? std::string("1 new clip")
                              : std::to_string(n) + " new clips";
  // A zero is left out: 12 new and 0 safe reads "12 new clips", while 0 new and 40 safe reads
  // "Nothing new · 40 already safe".
  if (*guest.alreadySafe > 0) line += " · " + std::to_string(*guest.alreadySafe) + " already safe";
  return line;
}

std::optional<std::string> guestBadge(const DeskGuest& guest) {
  if (guest.done) return std::nullopt;
  // The question goes before "NEW CAMERA"; guestFor sets at most one of the two, as they come from
  // different match kinds.
  if (guest.maybeName) return "IS THIS " + upper(*guest.maybeName) + "?";
  if (guest.isNew) return "NEW CAMERA";
  return std::nullopt;
}

std::string doneLine(const DeskDone& done) {
  return "Done at " + shortTimeText(done.at) + " · " +
         (done.copies == 1 ? std::string("1 copy") : std::to_string(done.copies) + " copies");
}

std::string phoneStatusLine(const PhoneGuest& phone) {
  // Trust is tested before done, so a phone that locks the desk out again asks for trust even with
  // a finished backup on record.
  if (phone.needsTrust) return "iPhone · unlock it and tap Trust";
  if (!phone.done) return "iPhone · read-only";
  return doneLine(*phone.done);
}

std::string copyRowState(const CopyRow& row) {
  // Tested first, so a free figure held by an absent drive is not shown.
  if (!row.pluggedIn) return "not plugged in";
  if (row.free) return *row.free + " free";
  return "plugged in";
}

std::string spareDriveDetail(const SpareDrive& drive) {
  if (drive.free) return *drive.free + " free · not a copy yet";
  return "Not a copy yet";
}

std::string recentSortDetail(int items, int collections, Date date) {
  // Only the item count is grouped; the collections are written as plain digits.
  return " · " + groupedInteger(items) + " items · " + std::to_string(collections) +
         " collections · " + monthDayText(date);
}

std::string recentTidyDetail(int files, int folders, Date date) {
  return " · " + groupedInteger(files) + " files · " + groupedInteger(folders) + " folders · " +
         monthDayText(date);
}

std::string detailLine(const RunRecord& record) {
  const std::string clips =
      record.media == 1 ? std::string("1 clip") : std::to_string(record.media) + " clips";
  return mediumDateText(record.date) + " · " + record.camera + " · " + clips + " · " +
         record.copiesLine();
}

bool isPhoneRun(const RunRecord& record) {
  // The match must start at position 0, and the ":" keeps an id that merely begins with the same
  // letters from passing as an iPhone.
  return record.cameraID && record.cameraID->rfind(CameraPreset::iphone().id + ":", 0) == 0;
}

std::string stampKind(const RunVerdict& verdict, bool phone) {
  // The cases are positions in the verdict's variant, so reordering its alternatives would change
  // the stamps without a compile error. Whatever is neither 0 nor 1 gets the cautious "not safe"
  // stamp.
  switch (verdict.value.index()) {
    case 0:
      return phone ? "clearPhone" : "clearCard";
    case 1:
      return phone ? "partialPhone" : "partial";
    default:
      return phone ? "notSafePhone" : "notSafe";
  }
}

bool reachable(const std::vector<std::filesystem::path>& roots,
               const std::function<bool(const std::filesystem::path&)>& exists) {
  // With no roots the answer is false, and exists is not asked.
  return std::any_of(roots.begin(), roots.end(), exists);
}

bool acceptFolderDrop(const std::vector<std::optional<std::filesystem::path>>& items,
                      const std::function<bool(const std::filesystem::path&)>& isFolder,
                      const std::function<bool(const std::filesystem::path&)>& drop) {
  // Only the front item counts: a folder dropped second, behind a file or a non-local item, is
  // refused. This test must come first, as the lines below read the front item unchecked.
  if (items.empty() || !items.front()) return false;
  if (!isFolder(*items.front())) return false;
  // Reached only for a folder, so a refused item never triggers the drop's effects.
  return drop(*items.front());
}

}  // namespace vessik::app
