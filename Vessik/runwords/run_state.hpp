#pragma once
// The state of the one backup run the app carries out at a time, as plain values: the run model
// (Vessik/run/run_model.hpp) holds one RunState and tells observers when a field changes.

#include <QObject>
#include <QString>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Vessik/foundation/folder_layout.hpp"
#include "Vessik/foundation/run_history.hpp"
#include "Vessik/runwords/carry_pace.hpp"
#include "Vessik/runwords/file_list.hpp"
#include "assistant/agent_records.hpp"
#include "engine/backup/camera/archive_scan.hpp"
#include "engine/backup/records/destination.hpp"
#include "engine/backup/records/engine_event.hpp"
#include "engine/backup/records/plan_report.hpp"
#include "engine/backup/records/run_summary.hpp"
#include "engine/core/dates.hpp"
#include "engine/devices/card_camera.hpp"
#include "engine/devices/mounted_volume.hpp"
#include "engine/notes/review_check.hpp"

namespace vessik {
class MediaSource;
}

namespace vessik::app {

using agent::AgentAdvice;
using agent::AgentAnswer;
using agent::AgentFacts;
using agent::AgentSuggestion;
using agent::AgentTask;

/// Where the run stands; the order is the stage's index.
enum class Stage { idle, checkIn, plan, carry, recount, done, blocked };

/// Why planning or a run stopped: the engine's error code ("notEnoughSpace", ...) or the run's
/// own ("cardRemoved", "runFailed", "threadsRefused"), and the sentence that came with it.
struct RunProblem {
  std::string code;
  std::string message;
  bool operator==(const RunProblem&) const = default;
};

/// A plugged-in card as the desk lists it.
struct DeskCard {
  MountedVolume volume;
  std::string title;
  std::string make;
  std::optional<std::string> volumeName = {};
  bool autopilot = false;
  bool operator==(const DeskCard& other) const {
    return volume.url == other.volume.url && title == other.title && make == other.make &&
           volumeName == other.volumeName && autopilot == other.autopilot;
  }
};

/// What the first copy already holds.
struct ArchiveNote {
  std::string label;
  ArchiveScan scan;
  bool operator==(const ArchiveNote& other) const {
    return label == other.label && scan.files == other.scan.files &&
           scan.layout == other.scan.layout;
  }
};

enum class PlanRow { to, filed, names, camera };

/// A catch-up offered between two copies that are out of step.
struct ParityFill {
  Destination from;
  Destination to;
  int missing = 0;
  std::int64_t bytes = 0;
  bool operator==(const ParityFill&) const = default;
};

/// Saved copy number `copy`, whose drive was named `old`, looks to be on `drive` instead.
struct DriveQuestion {
  int copy = 0;
  std::string old;
  MountedVolume drive;
  bool operator==(const DriveQuestion& other) const {
    return copy == other.copy && old == other.old && drive.url == other.drive.url;
  }
};

/// What one copy's drive tile shows. A gadget, so the tile's view reads it as it is (the tone
/// by its case name: "ready", "live", "ok", "warn", "bad" or "idle").
struct TileState {
  Q_GADGET
  Q_PROPERTY(QString label READ labelText)
  Q_PROPERTY(QString meta READ metaText)
  Q_PROPERTY(QString tone READ toneName)
  Q_PROPERTY(double progress MEMBER progress)
  Q_PROPERTY(QString note READ noteText)
  Q_PROPERTY(QString count READ countText)
  Q_PROPERTY(bool dashed MEMBER dashed)

 public:
  enum class Tone { ready, live, ok, warn, bad, idle };
  std::string label;
  std::string meta;
  Tone tone = Tone::idle;
  double progress = 0;
  std::string note;
  std::string count;
  bool dashed = false;
  bool operator==(const TileState&) const = default;

  QString labelText() const { return QString::fromStdString(label); }
  QString metaText() const { return QString::fromStdString(meta); }
  QString noteText() const { return QString::fromStdString(note); }
  QString countText() const { return QString::fromStdString(count); }
  QString toneName() const {
    static const char* const names[] = {"ready", "live", "ok", "warn", "bad", "idle"};
    return QString::fromLatin1(names[static_cast<int>(tone)]);
  }
};

/// The phase of one of the run window's four steps.
enum class ColumnPhase { idle, live, done };

/// Where one copy goes: a drive's root, a folder the user picked, or this computer's own folder.
struct CopyTarget {
  std::string label;
  std::filesystem::path url;
  std::optional<std::string> volumeUUID = {};  // the volume holding url, unless it is the root one
  std::optional<std::string> volumeName = {};
  std::string relative = {};  // url inside that volume, no "/" at either end; "" without a volume

  /// The normalised path of url without a trailing "/": equal ids are the same place.
  std::string id() const;
  /// The target of a folder: with the facts of the mounted volume holding it (the deepest of
  /// volumes that contains it), unless that is the root file system or has no UUID.
  static CopyTarget forFolder(const std::filesystem::path& folder,
                              const std::vector<MountedVolume>& volumes);
  /// "This computer": "Vessik" in the user's Movies folder.
  static CopyTarget thisComputer();
  bool operator==(const CopyTarget&) const = default;
};

/// One line of the exchange under the question card: the app's words, the user's typed reply,
/// or the record of a chosen option. Each line has an id of its own.
struct PlanChatLine {
  enum class Role { vessik, user, done };
  std::uint64_t id = 0;
  Role role = Role::vessik;
  std::string text;
  bool viaModel = false;
  bool operator==(const PlanChatLine&) const = default;
};

/// A card's last result as the shelf keeps it.
struct DoneNote {
  RunVerdict verdict{};
  Date at;
  int copies = 0;
  bool operator==(const DoneNote&) const = default;
};

struct PhonePlaces {
  int done = 0;
  int total = 0;
  bool operator==(const PhonePlaces&) const = default;
};

/// The last file checked: copy number, file name and whether it was newly copied.
struct LastChecked {
  int copy = 0;
  std::string name;
  bool isNew = false;
  bool operator==(const LastChecked&) const = default;
};

/// A folder of the first copy that the run filed into: its path relative to the copy ("" for the
/// copy's top folder), the run's files there and how many of them this run copied.
struct FiledFolder {
  std::string folder;
  int files = 0;
  int newCount = 0;
  bool operator==(const FiledFolder&) const = default;
};

/// The library-notes job queued for a run's copies; compared by identity.
class NotesJob;

/// Whom the job under way waits for while another writer holds a drive's records, or another run
/// the card.
struct WriterWait {
  std::string drive;      // the copy's label, or the folder's name
  std::string holder;     // "vessik-engine (process 4242)", "another of my jobs", "another program"
  std::string card = {};  // the card's name when another run of the card holds it, else ""
  bool operator==(const WriterWait&) const = default;
};

/// Every field of the run, in order, with its initial value. Task handles and collaborators live
/// in the model.
struct RunState {
  Stage stage = Stage::idle;

  // Source card or phone.
  std::optional<MountedVolume> card;
  std::optional<std::string> phoneName;
  std::shared_ptr<MediaSource> phone;
  bool phoneNeedsTrust = false;
  bool phoneLocked = false;
  bool readingPhone = false;
  // The job waits for another writer of a drive's records (none while it waits for nobody).
  std::optional<WriterWait> writerWait;
  std::optional<PhonePlaces> phonePlaces;
  bool phonePlacesReady = false;
  std::optional<DoneNote> phoneDone;

  // Camera.
  std::optional<CardCamera> camera;
  bool isNewCamera = true;

  // Plan.
  std::optional<CardSnapshotEvent> snapshot;
  std::optional<InventoryEvent> inventory;
  std::optional<PreflightEvent> preflight;
  std::optional<PlanReport> report;
  bool planning = false;

  // Naming and filing.
  std::string cameraName;
  std::string prefix;
  FolderLayout layout = FolderLayout::month;
  MonthStyle monthStyle = MonthStyle::english;
  int copyCount = 1;
  std::map<std::string, std::string> otherNames;
  std::string shootTag;
  bool remember = true;
  RunMode mode = RunMode::askFirst;

  // Copies.
  std::vector<CopyTarget> targets;
  bool copiesSaved = false;
  bool editingCopies = false;
  bool userChoseTargets = false;
  std::vector<CopyTarget> pickedFolders;

  // Progress of the carry.
  std::map<int, int> checked;
  std::map<int, RetryEvent> retries;
  std::map<int, std::string> failed;
  std::set<int> lost;
  // The work's progress (carry_pace.hpp): the bytes checked on every live copy, their rate and
  // the time left; none until a file is checked.
  std::optional<ProgressEvent> progress;
  CarryPace pace;
  bool paused = false;
  std::optional<CardCheckEvent> cardCheck;
  std::optional<RunSummary> summary;
  std::optional<RunProblem> blockedError;
  std::optional<int> catchingUp;
  int catchTotal = 0;
  bool ejected = false;

  // After the run.
  std::map<int, FileList> newFiles;
  std::vector<ReviewFlag> reviewFlags;
  int reviewChecked = 0;
  bool reviewing = false;
  std::shared_ptr<NotesJob> notesJob;
  std::map<int, FileList> keptFiles;

  // Offers, plan rows and the archive.
  bool autopilotOffered = false;
  std::optional<ParityFill> parityFill;
  bool secondCopySuggested = false;
  std::optional<PlanRow> openPlanRow;
  bool shareVessikOffered = false;
  std::optional<ArchiveNote> archive;

  // The assistant.
  std::optional<AgentAdvice> planAdvice;
  std::optional<AgentAdvice> handBackAdvice;
  std::optional<AgentAdvice> escalationAdvice;
  std::map<AgentTask, AgentFacts> askedFacts;  // per kind: the facts of the newest request

  // Desk status.
  bool tipsHidden = false;
  bool checkInStuck = false;
  std::optional<std::string> progressLine;
  std::optional<std::string> progressKind;
  Date progressChangedAt = distantPast();
  std::optional<LastChecked> lastChecked;

  // Plan chat and the camera's name.
  std::vector<PlanChatLine> planChat;
  std::optional<std::string> cameraNameSuggestion;
  bool cameraNameAnswered = false;

  // Sharing and the pill.
  std::vector<std::filesystem::path> ticketImages;
  std::optional<std::filesystem::path> shareRunVideo;
  int shareRunToken = 0;
  std::optional<std::string> notchClosedStep;

  // Answers to plan questions and to the user's question.
  bool allowLowSpaceOnThisMac = false;
  std::optional<int> suggestedOption;
  // The card the suggestion was made on: a yes takes it only while that card is still shown.
  std::optional<std::string> suggestedKind;
  std::optional<std::string> suggestedLabel;
  bool readingReply = false;
  std::optional<std::string> asked;
  std::optional<AgentAnswer> answer;
  bool answering = false;
  bool archiveLayoutApplied = false;

  // Figure, bell and toasts.
  int jumpTrigger = 0;
  int bellTrigger = 0;
  bool dinging = false;
  std::optional<std::string> toast;

  // Generations and flags of the controller.
  int planGeneration = 0;
  /// Grows at every reset, so each check-in of a card or phone has a number of its own.
  int checkIns = 0;
  Date checkInStarted = distantPast();
  bool started = false;
  bool thenCarry = false;
  bool fillingParity = false;

  // Cards on the desk and the dates of the plan.
  std::vector<DeskCard> presentCards;
  std::optional<std::string> nameQuestion;
  std::optional<Date> fallbackDate;
  bool useFileDates = false;
  std::optional<Date> clockDate;
  bool keepsClockDates = false;
  bool nameFromModel = false;
  std::optional<std::string> startingName;

  static Date distantPast() { return Date{-62'135'596'800.0}; }
};

}  // namespace vessik::app
