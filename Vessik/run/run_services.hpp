#pragma once
// What the run model works with beside the engine jobs, the stores and the clock: the desktop
// around the app, the assistant, the notes describer, the review checks, the bell and sharing.
// Each is a small interface with this computer's implementation; tests give recording fakes.
//
// Blocking members say so: the run model calls them off the GUI thread. Nothing here throws.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Vessik/foundation/vessik_look.hpp"
#include "assistant/vessik_agent.hpp"
#include "engine/core/dates.hpp"
#include "engine/notes/library_notes_run.hpp"
#include "engine/notes/review_check.hpp"

namespace vessik {
class RunControl;
}

namespace vessik::app {

class SetupStore;

/// Notifications, the file manager, ejecting a card and whether the app is in front.
class Desktop {
 public:
  virtual ~Desktop() = default;
  /// Posts a notification. A failure is logged, never reported.
  virtual void notify(const std::string& title, const std::string& body) = 0;
  /// A notification under the caller's id (a later one with the same id replaces it), with the
  /// desktop's sound or none.
  struct Notification {
    std::string id;
    std::string title;
    std::string body;
    bool sound = false;
  };
  /// Posts note; a failure is logged, never reported. By default: notify with its title and body.
  virtual void post(const Notification& note) { notify(note.title, note.body); }
  /// Shows these files or folders selected in the file manager.
  virtual void reveal(const std::vector<std::filesystem::path>& items) = 0;
  /// Opens a folder in the file manager, or a file in the app that opens it.
  virtual void open(const std::filesystem::path& item) = 0;
  /// Unmounts the volume mounted at root and powers its drive off where it can. Blocks: call it
  /// off the GUI thread. Why it failed, in a few words for the log; none when it worked.
  virtual std::optional<std::string> eject(const std::filesystem::path& root) = 0;
  /// Whether one of the app's windows has the focus.
  virtual bool appActive() const = 0;
  /// Asks the user for a folder (new folders allowed) with this button text; none when cancelled.
  /// Modal: returns once the user answered. None by default (no one to ask).
  virtual std::optional<std::filesystem::path> chooseFolder(const std::string& prompt) {
    (void)prompt;
    return std::nullopt;
  }
  /// A folder dialog as the tidy screens ask it: the button text, a message for the title, the
  /// folder it opens in and a proposed name for a folder that need not exist yet.
  struct FolderQuestion {
    std::string accept;
    std::string message;
    std::optional<std::filesystem::path> start;
    std::string name;
  };
  /// Asks question; none when cancelled. By default chooseFolder with its button text.
  virtual std::optional<std::filesystem::path> askFolder(const FolderQuestion& question) {
    return chooseFolder(question.accept);
  }

  /// The session's notification service and file manager, UDisks2 for ejecting (all on D-Bus).
  static std::shared_ptr<Desktop> ofThisComputer();
  /// A desktop that shows and opens nothing, ejects every drive and always has the focus: for
  /// screens drawn or timed without a session.
  static std::shared_ptr<Desktop> quiet();
};

/// The assistant with the brain the user chose (the run model's AgentDesk).
class Assistant {
 public:
  virtual ~Assistant() = default;
  /// The assistant with the brain chosen now; rules only when that brain cannot be had.
  virtual agent::VessikAgent agent() const = 0;
  /// The display name of the model brain agent() speaks with ("Ollama"); none with rules only.
  virtual std::optional<std::string> brainName() const = 0;
  /// Starts warming the local model up when that is the user's choice; returns at once.
  virtual void warmUp() = 0;
};

/// Looks inside the new photos and clips of one copy and returns their notes.
class NotesDescriber {
 public:
  struct Request {
    std::filesystem::path root;
    std::vector<std::string> paths;  // relative to root
    std::vector<FileNote> known;     // notes made for the same paths on an earlier copy
    std::map<std::string, std::string> cameraNames;
    std::function<void(const LibraryNotes::Progress&)> progress;  // from a worker thread
    /// Where the catalog lives; none: "Vessik Notes" inside root.
    std::optional<std::filesystem::path> notesFolder;
    /// Once stopped, no further file is started; none: never stopped.
    const RunControl* control = nullptr;
    /// Each newly made note, from a worker thread.
    std::function<void(const FileNote&)> onNote;
  };
  virtual ~NotesDescriber() = default;
  /// Blocks; never throws (what could not be looked at is left out of the outcome).
  virtual LibraryNotes::Outcome describe(const Request& request) const = 0;

  /// LibraryNotes::build with the media capture dates and the local recogniser, saving every 40.
  static std::shared_ptr<NotesDescriber> ofThisComputer();
};

/// The worth-a-look checks of a run's new files.
class ReviewChecks {
 public:
  virtual ~ReviewChecks() = default;
  /// One flag per file worth a second look, in list order. Blocks; stops between files once
  /// control is stopped; never throws.
  virtual std::vector<ReviewFlag> check(const std::vector<std::filesystem::path>& files,
                                        const RunControl* control) const = 0;
  /// The card's zero-byte photos and clips. Blocks; never throws.
  virtual std::vector<ReviewFlag> emptyFiles(const std::filesystem::path& card) const = 0;

  /// ReviewCheck with the local recogniser.
  static std::shared_ptr<ReviewChecks> ofThisComputer();
};

/// The desk bell at the end of a run.
class Bell {
 public:
  virtual ~Bell() = default;
  /// The stamp sound, or the bell's, struck `strikes` times. Returns at once.
  virtual void ring(bool stamp, int strikes) = 0;
};

/// A bell that hands each ring to a function (the app gives the desk bell's ring).
class BellOf : public Bell {
 public:
  explicit BellOf(std::function<void(bool, int)> ring) : ring_(std::move(ring)) {}
  void ring(bool stamp, int strikes) override {
    if (ring_) ring_(stamp, strikes);
  }

 private:
  std::function<void(bool, int)> ring_;
};

/// The data of a finished run's claim ticket.
struct TicketShareData {
  int number = 0;          // runs in the history when the ticket is made
  std::string camera;      // the camera's name as the run filed it
  int count = 0;           // media files the run covered
  std::string countLabel;  // "clips carried"
  std::string copies;      // "1 drive", "2 drives"
  std::string size;        // the run's bytes as text
  Date date;
  VessikLook look;
  int rings = 1;  // 2 when the run copied a file
  bool phone = false;
  bool operator==(const TicketShareData&) const = default;
};

enum class TicketFormat { story, square };

/// A share video being made away from the GUI thread. Dropping it stops the work, waits for it
/// and leaves none of its files.
class ShareVideoJob {
 public:
  virtual ~ShareVideoJob() = default;
};

/// The share pictures and the short share video of a finished run.
class Sharing {
 public:
  virtual ~Sharing() = default;
  /// Writes the ticket in that format as a PNG file; its path, or none when it was not written.
  virtual std::optional<std::filesystem::path> writeTicket(const TicketShareData& data,
                                                           TicketFormat format) = 0;
  /// The video's path, or none (a log line says why).
  using VideoDone = std::function<void(std::optional<std::filesystem::path> video)>;
  /// Starts the run's short share video and returns at once. done runs once, on any thread, when
  /// the video ends, and never once the job has been dropped.
  virtual std::unique_ptr<ShareVideoJob> startVideo(const TicketShareData& data,
                                                    VideoDone done) = 0;

  /// Share pictures and video are not made on this system yet: every write answers none, with
  /// one "Vessik: " log line the first time.
  static std::shared_ptr<Sharing> ofThisComputer();
};

}  // namespace vessik::app
