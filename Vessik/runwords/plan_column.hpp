#pragma once
// The plan column's own lines, as plain values: the FILED and NAMES rows' headlines, the
// question card's step, chat, items and send rule, where each copy goes in words, the choosers
// of each copy, the go line's controls, the choices of the change panels and the place-reading
// line. Pure functions; none fails.

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Vessik/foundation/folder_layout.hpp"
#include "Vessik/foundation/run_history.hpp"
#include "Vessik/runwords/run_state.hpp"

namespace vessik::app {

/// "By month", "By day, named Trip" (the tag trimmed of spaces and tabs), "By day and shoot name
/// (no name yet)", "Keep camera folders and names", …
std::string filedTitle(FolderLayout layout, const std::string& shootTag);
/// A layout's choice in the FILED panel: "By month", "By day and shoot name", …
std::string layoutChoiceTitle(FolderLayout layout);

/// The engine's display name of a camera with this preset and model (no make).
std::string modelName(const std::optional<std::string>& model, const CameraPreset& preset);
/// Another camera's name wherever it is used (the NAMES panel, the request's folder profiles,
/// the history): the user's, trimmed of white space, else its display name (modelName).
std::string otherCameraName(const std::optional<std::string>& given, const FolderCamera& camera);
/// The NAMES row's second line: the cameras' names as a list phrase (the profile's name first),
/// whether the choice is remembered (for a new camera only), and "Autopilot".
std::string namesMeta(const std::vector<std::string>& cameraNames, bool isNewCamera, bool remember,
                      RunMode mode);
/// The preset's prefix without one trailing "_" (what the prefix row sets; "" without a camera).
std::string presetPrefixValue(const std::string& presetPrefix);

/// "STOPPED BEFORE COPYING" for a blocked run; "" for one open question; else "QUESTION 1 OF n".
std::string questionStep(bool blocked, int openQuestions);
/// The chat lines after the last line of role done (every line without one).
std::vector<PlanChatLine> questionChat(const std::vector<PlanChatLine>& chat);
/// The question's items as the card lists them: the first five, then "and n more".
std::vector<std::string> questionItemLines(const std::vector<std::string>& items);
/// What sending a draft replies: the draft trimmed, else "yes" when the run holds a suggestion,
/// else nothing.
std::optional<std::string> replyToSend(const std::string& draft, bool hasSuggestion);
/// The Send button takes a press: the draft has more than spaces and tabs, or a suggestion waits.
bool sendEnabled(const std::string& draft, bool hasSuggestion);

/// How many checks the list shows, and the toggle's title ("" for no toggle: five or fewer).
int shownChecks(int count, bool all);
std::string checksToggleTitle(int count, bool all);

/// Both targets name the same folder (standardPath of their urls) on the same drive: targets of
/// two volume UUIDs never are.
bool sameFolder(const CopyTarget& a, const CopyTarget& b);
/// Where a target is, in words: "This computer › Videos/Vessik" for this computer's own folder;
/// the volume's name and the folder inside it; a drive's root by its mounted volume (with its
/// free space) or "(not plugged in)"; else the path with the home folder as "~". Only a target
/// with a volume UUID is looked up among the volumes.
std::string targetText(const CopyTarget& target, const std::vector<MountedVolume>& volumes,
                       const CopyTarget& thisComputer, const std::filesystem::path& home);

/// One row of a copy's chooser.
struct ChooserRow {
  enum class Kind { target, chooseFolder, noSecondCopy };
  Kind kind = Kind::target;
  std::optional<CopyTarget> target;  // for Kind::target
  bool selected = false;
};
/// The chooser of copy `copy` (1 or 2): every choice (copy 1's folder left out for other
/// copies), "Choose a folder…", and for copy 2 "No second copy".
std::vector<ChooserRow> copyChooser(int copy, const std::vector<CopyTarget>& targets,
                                    const std::vector<CopyTarget>& choices);
/// The titles of the chooser's rows, in order ("" for a row without a target), each target as
/// words writes it; rows that would read alike (two drives of one name) each say what tells them
/// apart: " · Copy n" for the folder of copy n of targets, " · " + the drive's size + " drive",
/// and where neither does, " · " + its folder.
std::vector<std::string> chooserTitles(const std::vector<ChooserRow>& rows,
                                       const std::vector<CopyTarget>& targets,
                                       const std::vector<MountedVolume>& volumes,
                                       const std::function<std::string(const CopyTarget&)>& words);
/// The chooser's heading: "WHERE COPIES GO" with one copy, else "COPY n".
std::string chooserHeading(int copy, int copyCount);

/// What the go line offers after its go button.
enum class GoExtra { none, addSecondCopy, backToOneCopy };
GoExtra goLineExtra(int copyCount, bool hasSecondCopyChoices, long long media);

/// The month styles offered for a layout: none unless its folders hold month names; "local"
/// left out for an English locale (language code "en").
std::vector<MonthStyle> monthStylesOffered(FolderLayout layout, const std::string& languageCode);
/// The language of the locale month names are written in ("en", "de", …; "" for none).
std::string currentLanguageCode();

/// The landing folders as rows `chars` characters wide show them. A folder too long is cut where
/// the rows read alike (the shoot name) and not where they differ (the date), the cut marked
/// "…": at its end when that keeps every part that tells it from the other rows, else at its
/// start when only a part shared by every row goes, else at its end. A lone row is cut at its end.
std::vector<std::string> cutFolderRows(const std::vector<std::string>& folders, int chars);
/// The last line under the landing folders: "and 3 more folders", "and 1 more folder", or "".
std::string moreFoldersLine(int more);
/// The note under the first eight place rows: "and n more places" ("" for eight or fewer).
std::string morePlacesNote(int places);
/// A place row's count: "found · n" once the draft names it otherwise, else "n".
std::string placeCountLabel(const std::string& found, const std::string& draft, int count);
/// "Reading where they were shot: 1,200 of 3,400".
std::string placeReadingLine(int done, int total);

}  // namespace vessik::app
