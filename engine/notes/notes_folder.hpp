#pragma once
// The notes folder "Vessik Notes": the catalog, "summaries.json", a Markdown page per day in
// "shoots" and the guide "CONTEXT.md", a plain-text map of the drive for people and assistants.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/anchored_folder.hpp"
#include "engine/notes/file_note.hpp"
#include "engine/notes/shoot.hpp"
#include "engine/notes/summaries.hpp"

namespace vessik::LibraryNotes {

/// Writes the whole folder in this order: catalog, "shoots" folder, "summaries.json" (entries of
/// days that still exist), removal of the old "*.md" pages, one page per day, "CONTEXT.md".
/// Returns the notes folder's path (below root as given). With held (root held open when the work
/// began) every write goes through it, so the notes reach root's own drive or none. Throws the
/// first error met (NotesError::driveGone when root is gone or, with held given, no longer leads
/// to it: checked before each file; std::filesystem::filesystem_error, json::JsonError); what was
/// written before stays.
std::filesystem::path writeNotesFolder(const std::filesystem::path& root,
                                       const std::vector<FileNote>& notes,
                                       const Summaries& summaries, const std::string& driveName,
                                       Date written, const AnchoredFolder* held = nullptr);

/// The page file name of a shoot: its title with " · " as one space and "/", ":", "\" (and NUL)
/// each as "-", plus ".md".
std::string pageFileName(const Shoot& shoot);

/// The folder holding most of the shoot's notes ("" for the top folder).
std::string mainFolder(const Shoot& shoot);

/// The text of a day's page. Times are in zone (an Olson id; "" for the current zone).
std::string dayPage(const Shoot& shoot, const std::optional<std::string>& summary,
                    const std::string& zone = {});

/// One "- name · kind · ..." line of a page whose main folder is mainFolder.
std::string noteLine(const FileNote& note, const std::string& mainFolder,
                     const std::string& zone = {});

/// The text of "CONTEXT.md".
std::string contextText(const std::vector<Shoot>& shoots, const Summaries& summaries,
                        const std::map<std::string, std::string>& pageNames,
                        const std::string& driveName, Date written);

/// "1 file"; otherwise the count in the current locale's format and the plural ("0 files").
std::string countPhrase(std::int64_t count, const std::string& noun,
                        const std::optional<std::string>& plural = std::nullopt);

/// "HH:mm" in zone ("" for the current time zone), or "?" when absent.
std::string timeText(const std::optional<Date>& date, const std::string& zone = {});

}  // namespace vessik::LibraryNotes
