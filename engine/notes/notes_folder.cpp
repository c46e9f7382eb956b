/*
 * Builds the notes folder's text from the notes and writes it in an order that later steps rely
 * on. The text builders write nothing themselves; writeNotesFolder passes the summaries, pages and
 * guide through writeInto, which checks the drive again before each file. Notes are grouped into
 * days, each day becomes a page by dayPage and noteLine, and the page names gathered on the way go
 * to contextText for the guide. The writer lock is taken before the old pages are removed and
 * spans everything after it.
 */
#include "engine/notes/notes_folder.hpp"

#include <cstdio>
#include <system_error>
#include <unordered_map>

#include "engine/core/atomic_file.hpp"
#include "engine/core/beneath.hpp"
#include "engine/core/locale_text.hpp"
#include "engine/core/text.hpp"
#include "engine/notes/catalog.hpp"
#include "engine/notes/library_notes.hpp"
#include "engine/notes/notes_lock.hpp"

namespace vessik::LibraryNotes {

namespace fs = std::filesystem;

namespace {

// "a/b/c.jpg" gives "a/b"; a name without a slash lies in the top folder and gives "".
std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator,
                   std::size_t limit = std::string::npos) {
  std::string out;
  for (std::size_t i = 0; i < parts.size() && i < limit; ++i) {
    if (i > 0) out += separator;
    out += parts[i];
  }
  return out;
}

// The limit is applied here and not in joined, so only the entries shown get quotes. A double
// quote inside an entry is not escaped; lookWithVision replaces those in recognised text
// beforehand.
std::string quoted(const std::vector<std::string>& parts, std::size_t limit) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < parts.size() && i < limit; ++i) out.push_back('"' + parts[i] + '"');
  return joined(out, ", ");
}

// Below a minute %g drops needless zeros, 5.0 as "5 s" and 12.3 as "12.3 s"; from there the
// fraction is cut, 125.7 as "2 min 5 s". A NaN fails both comparisons and ends at the held count,
// so the cast never meets a value it cannot convert.
std::string clipTime(double seconds) {
  char buffer[80];
  if (seconds < 60) {
    std::snprintf(buffer, sizeof buffer, "%g s", seconds);
  } else {
    // Far beyond any clip's length the count is held, not overflowed.
    const long long whole =
        seconds < 9.0e18 ? static_cast<long long>(seconds) : 9000000000000000000;
    std::snprintf(buffer, sizeof buffer, "%lld min %lld s", whole / 60, whole % 60);
  }
  return buffer;
}

std::string folderWords(const std::string& folder) {
  return folder.empty() ? "the drive's top folder" : folder;
}

/// Writes one file of the notes folder. The atomic writer makes missing folders, which must not
/// happen here: a drive pulled mid-write would get its folders made again on the system disk.
void writeInto(const fs::path& root, const AnchoredFolder* held, const fs::path& folder,
               const std::string& name, std::string_view bytes) {
  checkDriveThere(root, held);
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    throw fs::filesystem_error("The notes folder is gone", folder,
                               std::make_error_code(std::errc::no_such_file_or_directory));
  }
  writeFileAtomically(folder / name, bytes);
}

// Turns the link error into a NotesError that names the link as a path from the notes folder,
// together with the last part of root's path.
AnchoredFolder holdPages(const fs::path& root, const AnchoredFolder& notes) {
  try {
    return AnchoredFolder::beneath(notes, "shoots", true);
  } catch (const LinkOnTheWay& link) {
    throw NotesError::linkedFolder(fs::path(folderName) / link.link(), root.filename().string());
  }
}

}  // namespace

std::string countPhrase(std::int64_t count, const std::string& noun,
                        const std::optional<std::string>& plural) {
  if (count == 1) return "1 " + noun;
  return groupedInteger(count) + " " + plural.value_or(noun + "s");
}

std::string timeText(const std::optional<Date>& date, const std::string& zone) {
  if (!date) return "?";
  return formatDate(*date, "HH:mm", zone.empty() ? currentZoneId() : zone);
}

std::string pageFileName(const Shoot& shoot) {
  std::string title = shoot.title();
  std::string out;
  out.reserve(title.size() + 3);
  const std::string_view dot = " · ";
  for (std::size_t i = 0; i < title.size();) {
    // The dot is a multi-byte character, so the separator is matched as a byte sequence and
    // skipped whole: "3 May · Lake: 1/2" becomes "3 May Lake- 1-2.md".
    if (std::string_view(title).substr(i, dot.size()) == dot) {
      out += ' ';
      i += dot.size();
      continue;
    }
    const char c = title[i++];
    out += (c == '/' || c == ':' || c == '\\' || c == '\0') ? '-' : c;
  }
  return out + ".md";
}

std::string mainFolder(const Shoot& shoot) {
  std::unordered_map<std::string, int> counts;
  // The map's order is not fixed, so the loop below cannot rely on it. bestCount starts at 0, so
  // the first folder seen always replaces the initial empty best; with no notes at all, "" comes
  // back.
  for (const auto& note : shoot.notes) ++counts[folderOf(note.path)];
  std::string best;
  int bestCount = 0;
  for (const auto& [folder, count] : counts) {
    // Ties go to the first folder in plain string order, so pages do not change between runs.
    if (count > bestCount || (count == bestCount && plainLess(folder, best))) {
      best = folder;
      bestCount = count;
    }
  }
  return best;
}

// Absent values are left out rather than left blank, so parts have no fixed position; only a
// missing time is spelled out. The label and text limits take the front of each list, which
// finishLook fills with the best label first.
std::string noteLine(const FileNote& note, const std::string& main, const std::string& zone) {
  std::vector<std::string> parts;
  parts.push_back(note.name);
  parts.emplace_back(kindName(note.kind));
  parts.push_back(note.taken ? timeText(note.taken, zone) : "date unknown");
  if (note.seconds) parts.push_back(clipTime(*note.seconds));
  if (note.width && note.height) {
    parts.push_back(std::to_string(*note.width) + "×" + std::to_string(*note.height));
  }
  if (note.camera) parts.push_back(*note.camera);
  if (note.audio == true) parts.emplace_back("sound");
  if (!note.labels.empty()) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < note.labels.size() && i < 5; ++i) {
      names.push_back(note.labels[i].name);
    }
    parts.push_back(joined(names, ", "));
  }
  if (note.faces > 0) {
    parts.push_back(note.faces == 1 ? "1 face" : std::to_string(note.faces) + " faces");
  }
  if (!note.text.empty()) parts.push_back("text: " + quoted(note.text, 3));
  if (!note.flags.empty()) parts.push_back("⚑ " + joined(note.flags, ", "));
  const std::string folder = folderOf(note.path);
  // dayPage states the main folder once at the top, so only files outside it name their folder.
  if (folder != main) parts.push_back("in " + folderWords(folder));
  return "- " + joined(parts, " · ");
}

std::string dayPage(const Shoot& shoot, const std::optional<std::string>& summary,
                    const std::string& zone) {
  const std::string main = mainFolder(shoot);
  // Resolved once so that all lines of the page use the same zone.
  const std::string pageZone = zone.empty() ? currentZoneId() : zone;
  std::vector<std::string> lines;
  lines.push_back("# " + shoot.title());
  lines.emplace_back();
  if (summary) {
    lines.push_back(*summary);
    lines.emplace_back();
  }
  std::string counts = countPhrase(static_cast<std::int64_t>(shoot.notes.size()), "file") + ": " +
                       countPhrase(shoot.photoCount(), "photo") + ", " +
                       countPhrase(shoot.clipCount(), "clip") + ". ";
  if (!shoot.cameras.empty()) counts += "Camera: " + joined(shoot.cameras, ", ") + ". ";
  counts += "Files are in `" + folderWords(main) + "` unless a line says otherwise.";
  lines.push_back(std::move(counts));
  lines.emplace_back();
  lines.emplace_back(
      "Each line: name · kind · time · size · camera · what's in it · words in it · ⚑ worth a "
      "look.");
  lines.emplace_back();
  for (const auto& note : shoot.notes) lines.push_back(noteLine(note, main, pageZone));
  return joined(lines, "\n") + "\n";
}

std::string contextText(const std::vector<Shoot>& shoots, const Summaries& summaries,
                        const std::map<std::string, std::string>& pageNames,
                        const std::string& driveName, Date written) {
  std::int64_t files = 0;
  std::int64_t photos = 0;
  std::vector<std::string> cameras;
  for (const auto& shoot : shoots) {
    files += static_cast<std::int64_t>(shoot.notes.size());
    photos += shoot.photoCount();
    for (const auto& note : shoot.notes) {
      // Names are added once per note, repeats included, because mostCommonFirst ranks by how
      // often a name occurs.
      if (note.camera) cameras.push_back(*note.camera);
    }
  }
  std::string summary = "Written by Vessik on " + localDateTime(written) + ". ";
  summary += countPhrase(files, "file") + " (" + countPhrase(photos, "photo") + ", " +
             countPhrase(files - photos, "clip") + ") in " +
             countPhrase(static_cast<std::int64_t>(shoots.size()), "shoot") + ", ";
  // front and back need a non-empty list. The range reads the list's first and last id, so the
  // shoots have to come in day order for it to be right.
  if (shoots.empty()) {
    summary += "no dates";
  } else if (shoots.front().id == shoots.back().id) {
    summary += shoots.front().id;
  } else {
    summary += shoots.front().id + " to " + shoots.back().id;
  }
  summary += ".";
  if (!cameras.empty()) {
    summary += " Cameras: " + joined(mostCommonFirst(cameras), ", ") + ".";
  }
  summary += " Every file was looked at on this computer; nothing was uploaded.";

  std::vector<std::string> lines = {
      "# Library notes: " + driveName,
      "",
      summary,
      "",
      "## How to use this folder",
      "",
      "This is a map of the drive, so you don't have to open the photos and clips to find one.",
      "",
      "1. Read the shoots below. Each is one day, with a summary and the file that lists its "
      "photos and clips.",
      "2. Open only the shoot files that fit the question. Each line is one file: its name, when, "
      "and what's in it.",
      "3. Answer with file names, and paths when a line gives one (paths start from the top of "
      "this drive).",
      "4. Only say what the lines say. A file that isn't listed isn't on this drive, and a label "
      "is "
      "a guess by a small on-device model.",
      "",
      "## Shoots",
      "",
  };
  for (const auto& shoot : shoots) {
    lines.push_back("### " + shoot.title());
    std::string line =
        countPhrase(shoot.photoCount(), "photo") + ", " + countPhrase(shoot.clipCount(), "clip");
    if (auto length = shoot.clipLength()) line += " (" + *length + " of video)";
    if (!shoot.cameras.empty()) line += ", " + joined(shoot.cameras, ", ");
    if (shoot.flagged >= 1) line += ", " + std::to_string(shoot.flagged) + " worth a second look";
    line += ".";
    lines.push_back(std::move(line));
    if (auto it = summaries.find(shoot.id); it != summaries.end()) {
      lines.push_back(it->second.text);
    }
    if (!shoot.labelCounts.empty()) {
      std::vector<std::string> labels;
      for (std::size_t i = 0; i < shoot.labelCounts.size() && i < 6; ++i) {
        labels.push_back(shoot.labelCounts[i].name + " (" +
                         std::to_string(shoot.labelCounts[i].files) + ")");
      }
      lines.push_back("In the pictures: " + joined(labels, ", ") + ".");
    }
    if (!shoot.words.empty()) lines.push_back("Words seen: " + quoted(shoot.words, 5) + ".");
    // A shoot missing from pageNames falls back to the bare folder, so the caller fills the map
    // for each shoot first.
    auto page = pageNames.find(shoot.id);
    lines.push_back("Files: `shoots/" + (page == pageNames.end() ? "" : page->second) + "`");
    lines.emplace_back();
  }
  // The last entry is empty, after the heading or after the last shoot, so the text ends in a
  // newline without one being added as in dayPage.
  return joined(lines, "\n");
}

fs::path writeNotesFolder(const fs::path& root, const std::vector<FileNote>& notes,
                          const Summaries& summaries, const std::string& driveName, Date written,
                          const AnchoredFolder* held) {
  const ListeningAsNotesJob listening(nullptr);
  removeDeadTemporaries(root, std::nullopt, held);
  // The catalog goes first, so the notes are already stored if a later step throws.
  writeCatalog(root, notes, std::nullopt, held);
  // shown keeps root as the caller gave it and is what gets returned; the writes below use the
  // handle paths instead.
  const fs::path shown = root / folderName;
  // Every file below is written, and every old page removed, through handles on these folders
  // taken with no link followed: a link on the drive never leads the writes elsewhere.
  const AnchoredFolder notesHeld = holdNotesFolder(root, std::nullopt, held, true);
  const fs::path folder = notesHeld.handlePath();
  // The rest of the folder is one job's too: its pages and their guide are never another's mixed.
  const WriterLock lock = lockNotesFolder(folder, shown);
  const AnchoredFolder pagesHeld = holdPages(root, notesHeld);
  const fs::path pages = pagesHeld.handlePath();

  const std::vector<Shoot> days = shoots(notes);
  // Summaries of days without notes are dropped from the file: ids A and B with only A still
  // present store just A.
  Summaries kept;
  for (const auto& shoot : days) {
    if (auto it = summaries.find(shoot.id); it != summaries.end()) kept.insert(*it);
  }
  writeInto(root, held, folder, "summaries.json", summariesText(kept));

  std::error_code ec;
  // Paths are collected first and removed afterwards, because deleting during the walk leaves it
  // unspecified what the iterator still returns. Old pages have to go, since a day that vanished
  // or changed its title would otherwise leave its page behind. Files without the .md ending stay.
  std::vector<fs::path> stale;
  for (fs::directory_iterator it(pages, ec), end; !ec && it != end; it.increment(ec)) {
    if (endsWith(it->path().filename().string(), ".md")) stale.push_back(it->path());
  }
  for (const auto& page : stale) fs::remove(page, ec);

  std::map<std::string, std::string> pageNames;
  for (const auto& shoot : days) {
    const std::string name = pageFileName(shoot);
    // Recorded for contextText, whose guide has to name the same file that is written here.
    pageNames[shoot.id] = name;
    std::optional<std::string> text;
    if (auto it = summaries.find(shoot.id); it != summaries.end()) text = it->second.text;
    writeInto(root, held, pages, name, dayPage(shoot, text));
  }
  // The guide comes last, so it names pages that are already written; if one of them fails, the
  // exception leaves before this line.
  writeInto(root, held, folder, "CONTEXT.md",
            contextText(days, summaries, pageNames, driveName, written));
  return shown.lexically_normal();
}

}  // namespace vessik::LibraryNotes
