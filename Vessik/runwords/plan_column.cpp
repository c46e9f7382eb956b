/*
 * Words and rows for the plan's column: layout titles, camera and question lines, the chooser of
 * copy folders, and shortened lists. The functions work from their arguments and keep no state
 * between calls; only the language code is read from ICU's default locale. For the chooser,
 * copyChooser makes the rows and chooserTitles then gives one title per row at the same index.
 * Both rely on sameFolder to decide whether two targets are one place. Several functions return an
 * empty string or list to say that nothing should be shown.
 */
#include "Vessik/runwords/plan_column.hpp"

#include <unicode/locid.h>

#include <algorithm>

#include "Vessik/runwords/run_view.hpp"
#include "Vessik/runwords/text_helpers.hpp"
#include "engine/backup/camera/camera_names.hpp"
#include "engine/core/text.hpp"

namespace vessik::app {

namespace {

// The caller picks which characters count as blank. Once a first non-blank is found a last one
// must exist too, so the second search can't fail.
std::string trimmed(const std::string& text, const char* blanks) {
  const std::size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// The separator depends on the line so far, not on the part's index: empty parts at the start
// leave no stray separator, while an empty part in the middle leaves two in a row.
std::string joined(const std::vector<std::string>& parts, const std::string& between) {
  std::string line;
  for (const std::string& part : parts) {
    if (!line.empty()) line += between;
    line += part;
  }
  return line;
}

}  // namespace

// Only the day-and-tag layout depends on the shoot's name; a tag of blanks counts as no name, and
// " Wedding " reads "By day, named Wedding".
std::string filedTitle(FolderLayout layout, const std::string& shootTag) {
  if (layout != FolderLayout::dayTag) return layoutChoiceTitle(layout);
  const std::string tag = trimmed(shootTag, " \t");
  return tag.empty() ? "By day and shoot name (no name yet)" : "By day, named " + tag;
}

std::string layoutChoiceTitle(FolderLayout layout) {
  switch (layout) {
    case FolderLayout::month:
      return "By month";
    case FolderLayout::day:
      return "By day";
    case FolderLayout::custom:
      return "By camera";
    case FolderLayout::dayTag:
      return "By day and shoot name";
    case FolderLayout::asShot:
      return "Keep camera folders and names";
    case FolderLayout::place:
      return "By place";
  }
  // Reached only by a value outside the enumerators. The switch has no default, so a compiler can
  // warn when a new layout isn't handled.
  return "By month";
}

std::string modelName(const std::optional<std::string>& model, const CameraPreset& preset) {
  return CameraNames::displayName(std::nullopt, model, preset);
}

std::string otherCameraName(const std::optional<std::string>& given, const FolderCamera& camera) {
  const std::string_view name = trimWhitespace(given.value_or(""));
  return name.empty() ? modelName(camera.model, camera.preset) : std::string(name);
}

// The remember flag matters only for a new camera; for a known one it is ignored.
std::string namesMeta(const std::vector<std::string>& cameraNames, bool isNewCamera, bool remember,
                      RunMode mode) {
  std::vector<std::string> parts{listPhrase(cameraNames)};
  if (isNewCamera) parts.emplace_back(remember ? "remembered for next time" : "not remembered");
  if (mode == RunMode::autopilot) parts.emplace_back("Autopilot");
  return joined(parts, " · ");
}

// Takes off one underscore at most: "AB_" gives "AB", and "AB__" gives "AB_".
std::string presetPrefixValue(const std::string& presetPrefix) {
  if (!presetPrefix.empty() && presetPrefix.back() == '_')
    return presetPrefix.substr(0, presetPrefix.size() - 1);
  return presetPrefix;
}

// Being blocked wins over any count. A single question needs no number, and three give "QUESTION 1
// OF 3".
std::string questionStep(bool blocked, int openQuestions) {
  if (blocked) return "STOPPED BEFORE COPYING";
  if (openQuestions == 1) return "";
  return "QUESTION 1 OF " + std::to_string(openQuestions);
}

// Keeps the lines after the last done one, so what was said about settled matters drops out. When
// the done line is the newest, the result is empty.
std::vector<PlanChatLine> questionChat(const std::vector<PlanChatLine>& chat) {
  auto last = chat.end();
  for (auto it = chat.begin(); it != chat.end(); ++it)
    if (it->role == PlanChatLine::Role::done) last = it;
  // This has to come before last + 1, which is not allowed on the end iterator.
  if (last == chat.end()) return chat;
  return {last + 1, chat.end()};
}

// Shows five items and counts the rest: eight items give five lines and "and 3 more".
std::vector<std::string> questionItemLines(const std::vector<std::string>& items) {
  std::vector<std::string> lines(items.begin(),
                                 items.begin() + std::min<std::size_t>(5, items.size()));
  if (items.size() > 5) lines.push_back("and " + std::to_string(items.size() - 5) + " more");
  return lines;
}

// Typed text wins over the suggestion; a blank draft accepts the suggestion by sending "yes".
std::optional<std::string> replyToSend(const std::string& draft, bool hasSuggestion) {
  const std::string text = trimmed(draft, " \t\r\n\v\f");
  if (!text.empty()) return text;
  if (hasSuggestion) return std::string("yes");
  return std::nullopt;
}

bool sendEnabled(const std::string& draft, bool hasSuggestion) {
  return hasSuggestion || !trimmed(draft, " \t").empty();
}

int shownChecks(int count, bool all) { return all ? count : std::clamp(count, 0, 5); }

// The 6 goes with the cap of 5 in shownChecks: the toggle appears from the first count that leaves
// a check hidden. Change both together.
std::string checksToggleTitle(int count, bool all) {
  if (count < 6) return "";
  return all ? "Show fewer" : "Show all " + std::to_string(count) + " checks";
}

// The volumes can only tell two targets apart when both have a UUID; if either lacks one, the
// paths alone decide.
bool sameFolder(const CopyTarget& a, const CopyTarget& b) {
  // Two drives mounted in turn at one folder are two places.
  if (a.volumeUUID && b.volumeUUID && a.volumeUUID != b.volumeUUID) return false;
  return standardPath(a.url) == standardPath(b.url);
}

// The cases run from the most telling to the plainest, and the first that fits wins: this
// computer, a folder on a named volume, a drive's root, a path below home, then the bare path.
std::string targetText(const CopyTarget& target, const std::vector<MountedVolume>& volumes,
                       const CopyTarget& thisComputer, const std::filesystem::path& home) {
  const std::string homePath = standardPath(home);
  const std::string path = standardPath(target.url);
  auto belowHome = [&](const std::string& text) -> std::optional<std::string> {
    // Only at a component boundary: "/home/me2" is not below "/home/me".
    if (homePath.empty() || homePath == "/") return std::nullopt;
    // Home itself gives an empty string, which is different from no value for a path outside home.
    // With home "/home/me", "/home/me/Pictures" gives "Pictures".
    if (text == homePath) return std::string();
    if (text.size() > homePath.size() && text.compare(0, homePath.size(), homePath) == 0 &&
        text[homePath.size()] == '/')
      return text.substr(homePath.size() + 1);
    return std::nullopt;
  };
  if (target == thisComputer) {
    const std::optional<std::string> inside = belowHome(path);
    return thisComputer.label + " › " + (inside ? *inside : path);
  }
  if (!target.relative.empty() && target.volumeName)
    return *target.volumeName + " › " + target.relative;
  // A drive's root is told by its volume; a folder without a volume UUID is told by its path,
  // never by the first volume that has no UUID either.
  if (target.relative.empty() && target.volumeUUID) {
    for (const MountedVolume& volume : volumes) {
      if (volume.uuid != target.volumeUUID) continue;
      if (volume.freeBytes) return volume.name + " (" + byteText(*volume.freeBytes) + " free)";
      return volume.name;
    }
    // No mounted volume has this UUID, so the drive is absent and the remembered name is all there
    // is to show. Without a name the path is used below.
    if (target.volumeName) return *target.volumeName + " (not plugged in)";
  }
  if (const std::optional<std::string> inside = belowHome(path))
    return inside->empty() ? "~" : "~/" + *inside;
  return path;
}

std::vector<ChooserRow> copyChooser(int copy, const std::vector<CopyTarget>& targets,
                                    const std::vector<CopyTarget>& choices) {
  std::vector<ChooserRow> rows;
  // Copies count from 1 and targets from 0. A copy that has no target yet has no current row, so
  // nothing is ticked.
  const CopyTarget* current =
      copy >= 1 && static_cast<std::size_t>(copy) <= targets.size() ? &targets[copy - 1] : nullptr;
  for (const CopyTarget& choice : choices) {
    // A later copy can't be offered the first copy's folder, as two copies in one place would
    // protect nothing. Copy 1 itself sees every choice.
    if (copy != 1 && !targets.empty() && sameFolder(choice, targets.front())) continue;
    rows.push_back({ChooserRow::Kind::target, choice, current && sameFolder(*current, choice)});
  }
  rows.push_back({ChooserRow::Kind::chooseFolder, std::nullopt, false});
  // Only the second copy can be declined here.
  if (copy == 2) rows.push_back({ChooserRow::Kind::noSecondCopy, std::nullopt, false});
  return rows;
}

// Rows without a target keep an empty title. Titles that read alike are told apart in two rounds:
// first by copy number and drive size, then by path for those still alike. With sizes unknown, two
// rows "Backup", one of them copy 1, become "Backup · Copy 1" and "Backup".
std::vector<std::string> chooserTitles(const std::vector<ChooserRow>& rows,
                                       const std::vector<CopyTarget>& targets,
                                       const std::vector<MountedVolume>& volumes,
                                       const std::function<std::string(const CopyTarget&)>& words) {
  std::vector<std::string> titles;
  for (const ChooserRow& row : rows) titles.push_back(row.target ? words(*row.target) : "");
  // Whether another target row reads as title does.
  const auto alike = [&](std::size_t i, const std::vector<std::string>& shown) {
    for (std::size_t j = 0; j < rows.size(); ++j)
      if (j != i && rows[j].target && shown[j] == shown[i]) return true;
    return false;
  };
  const auto sizeOf = [&](const CopyTarget& target) -> std::optional<std::int64_t> {
    if (!target.volumeUUID) return std::nullopt;
    for (const MountedVolume& volume : volumes)
      if (volume.uuid == target.volumeUUID) return volume.capacityBytes;
    return std::nullopt;
  };
  std::vector<std::string> told = titles;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Compared against the untouched titles, not told: once the first twin had its addition, the
    // second would look unique and get none.
    if (!rows[i].target || !alike(i, titles)) continue;
    for (std::size_t k = 0; k < targets.size(); ++k) {
      if (!sameFolder(targets[k], *rows[i].target)) continue;
      told[i] += " · Copy " + std::to_string(k + 1);
      break;
    }
    if (const auto size = sizeOf(*rows[i].target)) told[i] += " · " + byteText(*size) + " drive";
  }
  // Two drives alike in name, size and role are told by where they are.
  std::vector<std::string> out = told;
  // Again the test reads told while out changes, so both twins get their path.
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (rows[i].target && alike(i, told)) out[i] += " · " + rows[i].target->url.string();
  return out;
}

std::string chooserHeading(int copy, int copyCount) {
  return copyCount < 2 ? "WHERE COPIES GO" : "COPY " + std::to_string(copy);
}

// A second copy is suggested only when there is media to copy and a place to put it; with two
// copies the way back is offered regardless of media.
GoExtra goLineExtra(int copyCount, bool hasSecondCopyChoices, long long media) {
  if (copyCount == 1 && hasSecondCopyChoices && media > 0) return GoExtra::addSecondCopy;
  if (copyCount == 2) return GoExtra::backToOneCopy;
  return GoExtra::none;
}

// A layout whose pattern has no month in it has no style to choose. In English the local month
// names are the English ones, so that style is left out.
std::vector<MonthStyle> monthStylesOffered(FolderLayout layout, const std::string& languageCode) {
  if (pattern(layout).find("{month}") == std::string_view::npos) return {};
  if (languageCode == "en") return {MonthStyle::english, MonthStyle::numbers};
  return {MonthStyle::english, MonthStyle::local, MonthStyle::numbers};
}

// ICU gives the language without its region, so "en_GB" yields "en", the form monthStylesOffered
// tests for.
std::string currentLanguageCode() { return icu::Locale::getDefault().getLanguage(); }

// Shortens each folder to at most chars characters, mark included, while trying to keep the part
// that tells rows apart. Lengths are counted in grapheme clusters, so an accent or emoji isn't
// split. "2024-05 Wedding" and "2024-06 Wedding" at 8 become "2024-05…" and "2024-06…";
// "Trip/Day1" and "Trip/Day2" at 5 become "…Day1" and "…Day2".
std::vector<std::string> cutFolderRows(const std::vector<std::string>& folders, int chars) {
  std::vector<std::vector<std::string_view>> rows;
  for (const std::string& folder : folders) rows.push_back(graphemeClusters(folder));
  // The characters every row starts with, and those every row ends with: neither tells rows apart.
  std::size_t head = 0, tail = 0;
  if (rows.size() > 1) {
    std::size_t shortest = rows.front().size();
    for (const auto& row : rows) shortest = std::min(shortest, row.size());
    const auto allAlike = [&](auto at) {
      return std::all_of(rows.begin(), rows.end(),
                         [&](const auto& row) { return at(row) == at(rows.front()); });
    };
    while (head < shortest && allAlike([&](const auto& row) { return row[head]; })) ++head;
    // Stopping at shortest - head keeps the shared end from overlapping the shared start, and
    // keeps the index inside the shortest row.
    while (tail < shortest - head &&
           allAlike([&](const auto& row) { return row[row.size() - 1 - tail]; }))
      ++tail;
  }
  const auto join = [](const std::vector<std::string_view>& row, std::size_t from, std::size_t to) {
    std::string out;
    for (std::size_t i = from; i < to; ++i) out += row[i];
    return out;
  };
  std::vector<std::string> out;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto& row = rows[i];
    const std::size_t n = row.size();
    // Below two characters there is no room for both text and mark, so rows stay whole; this also
    // keeps the subtraction below from wrapping around.
    if (chars < 2 || n <= static_cast<std::size_t>(chars)) {
      out.push_back(folders[i]);
      continue;
    }
    const std::size_t keep = static_cast<std::size_t>(chars) - 1;  // one for the mark
    // A lone row has nothing to tell it apart: its whole length counts as alike.
    const std::size_t differsTo = rows.size() > 1 ? n - tail : 0;
    // The start is cut only when both hold: cutting the end would hide part of the difference, and
    // what is dropped lies wholly in the shared start. For "Trip/Day1" at 5, keep is 4, the
    // difference runs to 9, and the 5 dropped characters fit in the shared 8. Otherwise the end is
    // cut.
    if (differsTo > keep && n - keep <= head)
      out.push_back("\u2026" + join(row, n - keep, n));
    else
      out.push_back(join(row, 0, keep) + "\u2026");
  }
  return out;
}

std::string moreFoldersLine(int more) {
  if (more < 1) return "";
  return "and " + std::to_string(more) + (more == 1 ? " more folder" : " more folders");
}

// Counts the places beyond the first eight: 11 give "and 3 more places".
std::string morePlacesNote(int places) {
  if (places <= 8) return "";
  return "and " + std::to_string(places - 8) + " more places";
}

// The found name is shown only once the draft differs from it, so the user still sees what is
// being renamed: "Rome" redrafted as "Roma" with 12 reads "Rome · 12", and unchanged it reads
// "12".
std::string placeCountLabel(const std::string& found, const std::string& draft, int count) {
  if (!draft.empty() && draft != found) return found + " · " + std::to_string(count);
  return std::to_string(count);
}

// planChecks spells out this same sentence itself, so a change of wording has to be made in both.
std::string placeReadingLine(int done, int total) {
  return "Reading where they were shot: " + groupedNumber(done) + " of " + groupedNumber(total);
}

}  // namespace vessik::app
