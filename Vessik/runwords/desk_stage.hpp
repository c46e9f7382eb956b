#pragma once
// The run window's rules as plain values: which step the desk stands at, how wide each of the
// four columns is and which are folded, when the mascot talks, and the short lines of the check
// in and carry columns. Pure functions; none fails.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Vessik/runwords/run_state.hpp"

namespace vessik::app {

/// The run's counted noun, singular and plural ("clip", "clips").
using MediaNouns = std::pair<std::string, std::string>;

/// "1 clip", "12 clips": plain decimal with the noun.
std::string countWithNoun(const MediaNouns& nouns, long long count);

/// The column the run stands at: 0 Check in, 1 Plan, 2 Carry, 3 Hand back.
int deskStep(Stage stage);
/// done below the step, live at it, idle above.
ColumnPhase deskPhase(Stage stage, int index);

/// Columns 1 to 3 fold once their phase is done, unless the user opened that one again (peek).
bool isFolded(Stage stage, int index, std::optional<int> peek);
/// Whether the column offers a fold control at all, and whether it reads open.
struct DeskFold {
  bool open = false;
  bool operator==(const DeskFold&) const = default;
};
std::optional<DeskFold> deskFold(Stage stage, int index, std::optional<int> peek);
/// The peek after the fold control of column `index` is pressed.
std::optional<int> toggledPeek(std::optional<int> peek, int index);

/// The four column widths for a stage `width` wide (three gaps of 14 between them). A live
/// column takes most of the room, done ones shrink to strips, a peeked one opens half way;
/// folded columns keep at least min(150, a quarter of the rest), taken from the current step's
/// column. The widths and the gaps fill the width; below 42 every width is 0.
std::array<double, 4> columnWidths(double width, Stage stage, std::optional<int> peek);

/// The run ended with the card clear to format.
bool endedClear(Stage stage, const std::optional<RunVerdict>& verdict);
/// The carry is moving: the carry stage, not paused, no copy being caught up.
bool carryingLive(Stage stage, bool paused, std::optional<int> catchingUp);

/// What makes the mascot talk.
struct BubbleFacts {
  bool asked = false;           // the user asked a question
  bool rulesTip = false;        // the rules flag a situation now
  bool escalationLine = false;  // and there is a sentence for it
  bool tipsHidden = false;
  bool tip = false;  // the desk has a tip for the stage
};
/// The speech bubble shows on the desk.
bool bubbleShows(Stage stage, const BubbleFacts& facts);
/// The "Ask Vessik" button shows instead (the bubble does not, tips are hidden).
bool askButtonShows(Stage stage, const BubbleFacts& facts);

/// The top bar shows the notes queue's line rather than "Offline · never deletes": there is a
/// line, and the job the queue works on is not this run's own (one of the two ids absent, or
/// both present and unequal).
bool showsNotesLine(const std::optional<std::string>& statusLine,
                    const std::optional<std::string>& workingJob,
                    const std::optional<std::string>& runJob);

/// The phone's screen on the desk.
enum class PhoneScreen { trust, locked, done, grid };
PhoneScreen phoneScreen(bool needsTrust, bool locked, bool endedClear);
std::string phoneScreenName(PhoneScreen screen);

/// Size and count of a plan report, a summary or an inventory as the card's details read them.
struct SizeAndCount {
  std::optional<std::int64_t> bytes;
  long long media = 0;
};
/// "1.2 GB · 40 clips · read-only": the report's figures, else the summary's, else the
/// inventory's count; "read-only" always.
std::string cardDetails(const std::optional<SizeAndCount>& report,
                        const std::optional<SizeAndCount>& summary,
                        const std::optional<long long>& inventoryMedia, const MediaNouns& nouns);

/// Another plugged card's detail line: "Done", "Next" while carrying, its new count, else its
/// volume name or make.
std::string shelfDetail(Stage stage, bool hasResult, bool isNext,
                        const std::optional<int>& newCount,
                        const std::optional<std::string>& volumeName, const std::string& make);

/// One copy's line in the folded Carry column.
struct CopyLine {
  enum class Tone { dim, ok, warn, bad };
  std::string symbol;
  Tone tone = Tone::dim;
  std::string text;
  bool operator==(const CopyLine&) const = default;
};
/// What the copy got to: checked over the total before the summary; then checked (verified),
/// "Waiting for the drive" or "Not finished". The total is the summary's media, else the
/// report's.
CopyLine copyLine(int copy, const std::map<int, int>& checked, const RunSummary* summary,
                  std::optional<int> reportMedia);
std::string copyLineToneName(CopyLine::Tone tone);

/// The fewest files checked on any copy; 0 when no copy has a count.
int fewestChecked(const std::map<int, int>& checked);
/// The copy that holds the `count` files a stop keeps: the first destination whose checked
/// count is at least `count` (a copy still waiting for its drive holds none); "your copy" when
/// there is none.
std::string copyHolding(int count, const std::map<int, int>& checked,
                        const std::vector<Destination>& destinations);
/// The stop question's message: what stays where if the carry stops now.
std::string stopMessage(const std::map<int, int>& checked,
                        const std::vector<Destination>& destinations, const MediaNouns& nouns);

}  // namespace vessik::app
