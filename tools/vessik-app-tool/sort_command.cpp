#include "sort_command.hpp"

#include <QTimer>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

#include "Vessik/foundation/clock.hpp"
#include "Vessik/sorting/folder_sorter.hpp"
#include "Vessik/sorting/hub_board.hpp"
#include "Vessik/sortwords/notes_location.hpp"
#include "assistant/brain.hpp"
#include "engine/core/json_fields.hpp"
#include "engine/devices/media_capture_dates.hpp"
#include "engine/notes/catalog.hpp"
#include "engine/notes/library_notes.hpp"
#include "engine/notes/library_notes_run.hpp"

namespace vessik::app {

namespace {

namespace fs = std::filesystem;

// Flushing per line lets a reader on a pipe follow a sort while it is still running.
void sortPrint(const json::Value& value) {
  std::printf("%s\n", json::writeLine(value).c_str());
  std::fflush(stdout);
}

// Returns the status as well, so callers can print the error and leave in one statement.
int failed(const std::string& message) {
  json::Value out = json::Value::object();
  out["error"] = message;
  sortPrint(out);
  return 1;
}

// Accepts a complete number that is not negative: "2.5" passes, while "-1", "3s" and an empty text
// give nullopt.
std::optional<double> seconds(const std::string& text) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (end == text.c_str() || *end != '\0' || value < 0) return std::nullopt;
  return value;
}

/// Sets internal from "yes", "no" or "unknown" (none); false for anything else.
bool readInternal(const std::string& text, std::optional<bool>& internal) {
  if (text == "yes") {
    internal = true;
  } else if (text == "no") {
    internal = false;
  } else if (text == "unknown") {
    // Empty means the answer is unknown, which is different from the option not being given.
    // runSortCommand tracks that second case separately.
    internal.reset();
  } else {
    return false;
  }
  return true;
}

// Goes through sortsText and parses the result back, so the line shows the sorts in the same form
// that function writes.
json::Value sortsJson(const std::vector<RecentSort>& sorts) {
  return json::parse(sortsText(sorts));
}

json::Value sortPathOrNull(const std::optional<fs::path>& path) {
  return path ? json::Value(path->string()) : json::Value();
}

/// Prints nothing, answers nothing: the tool's commands post no notification unless they say so.
class SortDesktop : public Desktop {
 public:
  explicit SortDesktop(bool active) : active_(active) {}
  void notify(const std::string&, const std::string&) override {}
  void post(const Notification&) override {}
  void reveal(const std::vector<fs::path>&) override {}
  void open(const fs::path&) override {}
  std::optional<std::string> eject(const fs::path&) override { return std::nullopt; }
  bool appActive() const override { return active_; }

 private:
  bool active_;
};

/// Time that moves only when the tool's describer says a look took time: a look of S seconds
/// moves it S seconds at once. Actions scheduled on it run on the GUI thread once they are due.
class VirtualClock : public Clock {
 public:
  // The start is kept apart from the moving time so that elapsed() counts from zero while now()
  // stays a date.
  explicit VirtualClock(Date start) : start_(start), now_(start.secondsSince1970) {}

  Date now() const override { return Date{now_.load()}; }
  double elapsed() const { return now_.load() - start_.secondsSince1970; }

  // Stores the action under its due time instead of starting a timer for the delay. With 10 s
  // elapsed, a delay of 5 is due at 15 and runs once advance() has brought the clock there,
  // however long that takes in real time.
  Ticket schedule(double seconds, std::function<void()> action) override {
    Ticket ticket = 0;
    {
      std::lock_guard lock(mutex_);
      // Tickets start at 1 and only grow, so cancelling one that has already run erases nothing.
      ticket = next_++;
      pending_[ticket] = {now_.load() + std::max(seconds, 0.0), std::move(action)};
    }
    // Checks from the event loop rather than here, so an action never runs inside schedule(), not
    // even with a delay of zero. If nothing is due yet, the check simply returns.
    QTimer::singleShot(0, qApp, [this] { runDue(); });
    return ticket;
  }
  // Only an action still waiting can be cancelled. Once runDue() has taken it out, it runs.
  void cancel(Ticket ticket) override {
    std::lock_guard lock(mutex_);
    pending_.erase(ticket);
  }
  /// From any thread.
  void advance(double seconds) {
    double now = now_.load();
    // A failed exchange reloads the current time and tries again, so no step is lost between
    // threads: from 10, concurrent steps of 2 and 3 end at 15.
    while (!now_.compare_exchange_weak(now, now + seconds)) {
    }
    // Queued to the application's thread, because looks may be made on other threads while actions
    // must run on this one.
    QMetaObject::invokeMethod(
        qApp, [this] { runDue(); }, Qt::QueuedConnection);
  }

 private:
  // Takes out one due action per round, earliest first, and searches again because an action may
  // have added or cancelled others. The strict comparison keeps the lower ticket on a tie: due
  // times 5, 3 and 5 for tickets 1, 2 and 3 run in the order 2, 1, 3.
  void runDue() {
    for (;;) {
      std::function<void()> action;
      {
        std::lock_guard lock(mutex_);
        auto due = pending_.end();
        for (auto it = pending_.begin(); it != pending_.end(); ++it)
          if (it->second.first <= now_.load() &&
              (due == pending_.end() || it->second.first < due->second.first))
            due = it;
        if (due == pending_.end()) return;
        action = std::move(due->second.second);
        pending_.erase(due);
      }
      // Runs after the lock is released. The action may call schedule() or cancel(), which take
      // the same non-recursive mutex and would deadlock otherwise.
      action();
    }
  }

  Date start_;
  std::atomic<double> now_;
  std::mutex mutex_;
  Ticket next_ = 1;
  std::map<Ticket, std::pair<double, std::function<void()>>> pending_;
};

/// Answers each path with its line of a catalog-like file (else a plain photo note dated by the
/// file's modification time); each look moves the virtual clock by the given seconds.
class StandInDescriber : public NotesDescriber {
 public:
  // Holds the clock by reference, so the clock must outlive the describer.
  StandInDescriber(std::map<std::string, FileNote> notes, double seconds, VirtualClock& clock)
      : notes_(std::move(notes)), seconds_(seconds), clock_(clock) {}

  // Passes the request on to LibraryNotes::build and replaces only the look, so the rest of the
  // note building is the real one.
  LibraryNotes::Outcome describe(const Request& request) const override {
    LibraryNotes::BuildOptions options;
    options.paths = request.paths;
    options.notesFolder = request.notesFolder;
    options.control = request.control;
    options.progress = request.progress;
    options.onNote = request.onNote;
    options.look = [this](const fs::path& url, const std::string& path) -> std::optional<FileNote> {
      // Time passes before the file is examined, so a look that fails costs as much as one that
      // succeeds. With 2 seconds per look, ten looks move the clock by 20.
      if (seconds_ > 0) clock_.advance(seconds_);
      std::error_code error;
      const auto size = fs::file_size(url, error);
      // A file whose size can't be read gives no note, and the error code overload keeps that from
      // throwing.
      if (error) return std::nullopt;
      const auto written = fs::last_write_time(url, error);
      // Converted to the system clock first because file_clock may count from a different epoch,
      // while Date counts from 1970.
      const Date modified{
          std::chrono::duration<double>(std::chrono::file_clock::to_sys(written).time_since_epoch())
              .count()};
      FileNote note(path,
                    MediaCaptureDates::isClip(url) ? FileNote::Kind::clip : FileNote::Kind::photo,
                    static_cast<std::int64_t>(size), modified);
      if (auto it = notes_.find(path); it != notes_.end()) {
        note = it->second;
        // The listed note supplies the content, but size and time come from the disk, so the note
        // matches the file as it is now.
        note.size = static_cast<std::int64_t>(size);
        note.modified = modified;
      }
      // Set on both kinds of note, so a listed note carries the current look version whatever its
      // own line said.
      note.looked = LibraryNotes::lookVersion;
      return note;
    };
    return LibraryNotes::build(request.root, options);
  }

 private:
  std::map<std::string, FileNote> notes_;
  double seconds_;
  VirtualClock& clock_;
};

/// The given words for each current name; every other name fails.
class TableBrain : public agent::AgentBrain {
 public:
  explicit TableBrain(std::map<std::string, std::string> names) : names_(std::move(names)) {}
  // Advice is refused outright, so this brain only takes part in naming collections.
  agent::AgentOutput advise(const agent::AgentFacts&, agent::AgentTask, std::stop_token) override {
    throw agent::BrainError(agent::BrainError::Code::unavailable);
  }
  std::string collectionName(const agent::CollectionFacts& facts, std::stop_token) override {
    // Looked up by the collection's current name, matched exactly. A name without an entry raises
    // the same error as a brain that can't be reached.
    const auto it = names_.find(facts.current);
    if (it == names_.end()) throw agent::BrainError(agent::BrainError::Code::unavailable);
    return it->second;
  }

 private:
  std::map<std::string, std::string> names_;
};

json::Value planJson(const std::optional<ShootCollections>& plan) {
  // No plan prints as null, while a plan without collections prints as an empty list.
  if (!plan) return json::Value();
  json::Value list = json::Value::array();
  for (const FootageCollection& c : plan->collections) {
    json::Value item = json::Value::object();
    item["id"] = c.id;
    item["name"] = c.name;
    item["code"] = c.code;
    item["source"] = std::string(sourceName(c.source));
    item["files"] = static_cast<int>(c.paths.size());
    list.push_back(item);
  }
  return list;
}

}  // namespace

// ---- sorts ------------------------------------------------------------------------------------

int runSortsCommand(const std::vector<std::string>& args) {
  std::optional<fs::path> store;
  // Starts as yes here, so the volume counts as internal unless the option says otherwise.
  std::optional<bool> internal = true;
  bool card = false;
  std::vector<std::string> ops;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--store" && i + 1 < args.size()) {
      store = args[++i];
    } else if (args[i] == "--internal" && i + 1 < args.size()) {
      if (!readInternal(args[++i], internal)) return 2;
    } else if (args[i] == "--card") {
      card = true;
    } else {
      // Unknown words are collected as ops and refused only when their turn comes, after the ops
      // before them have run.
      ops.push_back(args[i]);
    }
  }
  if (ops.empty()) return 2;
  // The services keep this clock's address, so it is declared before the sorter and destroyed
  // after it.
  VirtualClock clock(Date::now());
  FolderSorter::Services services;
  services.describer =
      std::make_shared<StandInDescriber>(std::map<std::string, FileNote>{}, 0, clock);
  services.clock = &clock;
  services.desktop = std::make_shared<SortDesktop>(true);
  if (store) services.storeFolder = *store;
  services.isInternal = [internal](const fs::path&) { return internal; };
  services.onCard = [card](const fs::path&) { return card; };
  services.keepAwake = [](bool, const std::string&) {};
  FolderSorter sorter(std::move(services));
  // remember and forget print nothing themselves. Their output is this line, which appears when
  // the sorter reports that it wrote its sorts.
  QObject::connect(&sorter, &FolderSorter::sortsWritten, [&sorter] {
    json::Value out = json::Value::object();
    out["sorts"] = sortsJson(sorter.sorts());
    sortPrint(out);
  });

  for (const std::string& op : ops) {
    // Only the first colon separates name and value, so JSON and paths keep theirs:
    // remember:{"a":1} splits into remember and {"a":1}. Without a colon the whole word is the
    // name.
    const auto colon = op.find(':');
    const std::string name = op.substr(0, colon);
    const std::string value = colon == std::string::npos ? std::string() : op.substr(colon + 1);
    try {
      json::Value out = json::Value::object();
      if (op == "list") {
        out["sorts"] = sortsJson(sorter.sorts());
        sortPrint(out);
      } else if (name == "remember" && colon != std::string::npos) {
        // The brackets turn the single entry into the list that sortsFromText reads.
        const auto parsed = sortsFromText("[" + value + "]");
        if (!parsed) return failed(op + ": not a recent sort");
        sorter.remember(parsed->front());
      } else if (name == "forget" && colon != std::string::npos) {
        sorter.forgetSort(value);
      } else if (name == "notes-folder" && colon != std::string::npos) {
        out["notesFolder"] = sortPathOrNull(sorter.notesFolder(value));
        sortPrint(out);
      } else if (name == "ref" && colon != std::string::npos) {
        const SortedShootRef ref = sortedShootRefFromJson(json::parse(value));
        out["displayName"] = ref.displayName();
        out["key"] = ref.key();
        out["ref"] = toJson(ref);
        sortPrint(out);
      } else if (name == "status" && colon != std::string::npos) {
        const json::Value in = json::parse(value);
        const SortState state = sortStateFromJson(in.at("state"));
        const std::optional<std::string> line =
            statusLine(state, in.at("folder").get<std::string>(), in.value("stopping", false));
        out["statusLine"] = line ? json::Value(*line) : json::Value();
        sortPrint(out);
      } else if (name == "volume-line" && colon != std::string::npos) {
        const json::Value in = json::parse(value);
        MountedVolume volume;
        volume.name = in.value("name", std::string());
        if (in.contains("capacityBytes") && !in["capacityBytes"].is_null())
          volume.capacityBytes = in["capacityBytes"].get<std::int64_t>();
        const std::optional<std::string> line = mountedVolumeLine(volume);
        out["volumeLine"] = line ? json::Value(*line) : json::Value();
        sortPrint(out);
      } else {
        return 2;
      }
    } catch (const std::exception& error) {
      // Malformed JSON or a missing field ends the command with a line that names the op, and
      // later ops don't run.
      return failed(op + ": " + error.what());
    }
  }
  return 0;
}

// ---- hub --------------------------------------------------------------------------------------

int runHubCommand(const std::vector<std::string>& args) {
  Date start = Date::now();
  std::vector<std::string> ops;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--now" && i + 1 < args.size()) {
      const auto date = parseIso8601(args[++i]);
      if (!date) return 2;
      start = *date;
    } else {
      ops.push_back(args[i]);
    }
  }
  if (ops.empty()) return 2;
  // Time moves only through the advance() calls below, so with a fixed --now the timing doesn't
  // depend on the machine's speed.
  ManualClock clock(start);
  HubBoard board(&clock);
  for (const std::string& op : ops) {
    const auto colon = op.find(':');
    const std::string name = op.substr(0, colon);
    const std::string value = colon == std::string::npos ? std::string() : op.substr(colon + 1);
    try {
      if (op == "begin") {
        board.begin();
      } else if (name == "arrive" && colon != std::string::npos) {
        const std::vector<FileNote> notes = LibraryNotes::notesFromCatalogText(value);
        if (notes.empty()) return failed(op + ": not a note");
        // Only the first note of the value arrives, so one op stands for one file.
        board.arrive(notes.front());
      } else if (name == "wait" && colon != std::string::npos) {
        const auto s = seconds(value);
        if (!s) return 2;
        clock.advance(*s);
      } else if (name == "land" && colon != std::string::npos) {
        std::ifstream file(value);
        std::stringstream text;
        text << file.rdbuf();
        // A failed open leaves the stream in a failed state, so this single test after the read
        // covers it.
        if (!file) return failed(op + ": cannot read the file");
        board.land(json::decode<ShootCollections>(json::parse(text.str())));
      } else if (name == "reduce-motion" && (value == "true" || value == "false")) {
        board.reduceMotion = value == "true";
      } else {
        return 2;
      }
    } catch (const std::exception& error) {
      return failed(op + ": " + error.what());
    }
    clock.advance(0);  // what falls due now runs after the op, as it would after the current work
    // A full snapshot follows every op that succeeds, even one that changed nothing, so
    // neighbouring lines can be compared.
    json::Value out = json::Value::object();
    out["op"] = name;
    json::Value destinations = json::Value::array();
    for (const HubDestination& d : board.destinations()) destinations.push_back(toJson(d));
    out["destinations"] = destinations;
    json::Value flights = json::Value::array();
    for (const HubFlight& f : board.flights()) {
      json::Value item = json::Value::object();
      item["destination"] = f.destination;
      // Given relative to the start of the run: a flight 2.5 s after --now prints 2.5 whatever the
      // date is.
      item["start"] = f.start.secondsSince1970 - start.secondsSince1970;
      flights.push_back(item);
    }
    out["flights"] = flights;
    out["seen"] = board.seen();
    out["landed"] = board.landed();
    out["regroups"] = board.regroups();
    sortPrint(out);
  }
  return 0;
}

// ---- sort -------------------------------------------------------------------------------------

int runSortCommand(const std::vector<std::string>& args, QCoreApplication& app) {
  if (args.empty()) return 2;
  // Made absolute once, because the --cloud paths are built from it and compared as whole paths
  // later.
  const fs::path folder = fs::absolute(args[0]);
  std::optional<fs::path> store;
  Date start = Date::now();
  // Needed beside the value itself, since "--internal unknown" also leaves that empty but still
  // replaces the sorter's own check.
  bool internalGiven = false;
  std::optional<bool> internal;
  bool card = false;
  std::optional<std::string> volumeName;
  std::optional<fs::path> notesFile;
  std::optional<double> describeSeconds;
  std::set<fs::path> cloud;
  std::optional<std::map<std::string, std::string>> brain;
  bool active = false;
  std::optional<std::string> stopAt;
  std::vector<std::string> actions;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool more = i + 1 < args.size();
    if (a == "--store" && more) {
      store = args[++i];
    } else if (a == "--now" && more) {
      const auto date = parseIso8601(args[++i]);
      if (!date) return 2;
      start = *date;
    } else if (a == "--internal" && more) {
      if (!readInternal(args[++i], internal)) return 2;
      internalGiven = true;
    } else if (a == "--card") {
      card = true;
    } else if (a == "--volume-name" && more) {
      volumeName = args[++i];
    } else if (a == "--notes" && more) {
      notesFile = args[++i];
    } else if (a == "--describe-seconds" && more) {
      describeSeconds = seconds(args[++i]);
      if (!describeSeconds) return 2;
    } else if (a == "--cloud" && more) {
      // The name is taken relative to the sorted folder, so "a.jpg" marks folder/a.jpg.
      cloud.insert(folder / args[++i]);
    } else if (a == "--brain" && more) {
      try {
        brain = json::parse(args[++i]).get<std::map<std::string, std::string>>();
      } catch (const std::exception&) {
        return 2;
      }
    } else if (a == "--active") {
      active = true;
    } else if (a == "--stop-at" && more) {
      stopAt = args[++i];
    } else if (a == "--do" && more) {
      actions.push_back(args[++i]);
    } else {
      return 2;
    }
  }

  // Declared ahead of the services and the sorter because they hold its address or a reference to
  // it.
  VirtualClock clock(start);
  FolderSorter::Services services;
  if (notesFile || describeSeconds) {
    std::map<std::string, FileNote> notes;
    if (notesFile) {
      std::ifstream file(*notesFile);
      std::stringstream text;
      text << file.rdbuf();
      if (!file) return failed("cannot read " + notesFile->string());
      for (FileNote& note : LibraryNotes::notesFromCatalogText(text.str()))
        notes.emplace(note.path, std::move(note));
    }
    services.describer =
        std::make_shared<StandInDescriber>(std::move(notes), describeSeconds.value_or(0), clock);
  }
  auto desktop = std::make_shared<SortDesktop>(active);
  services.desktop = desktop;
  services.clock = &clock;
  if (store) services.storeFolder = *store;
  if (internalGiven) services.isInternal = [internal](const fs::path&) { return internal; };
  // Giving --internal also fixes this answer, to no unless --card is present, so neither question
  // is put to the real volume.
  if (card || internalGiven) services.onCard = [card](const fs::path&) { return card; };
  services.isCloudPlaceholder = [cloud](const fs::path& file) { return cloud.count(file) > 0; };
  // Prints the reason while the computer is to be kept awake and false when that ends, which makes
  // the pairing visible in the output.
  services.keepAwake = [&clock](bool hold, const std::string& reason) {
    json::Value out = json::Value::object();
    out["t"] = clock.elapsed();
    out["keepAwake"] = hold ? json::Value(reason) : json::Value(false);
    sortPrint(out);
  };
  FolderSorter sorter(std::move(services));
  // Replaces the volume lookup for every path, so the given name is used wherever the folder
  // really lies.
  if (volumeName)
    sorter.volumeOf = [folder, name = *volumeName](const fs::path&) {
      MountedVolume volume;
      volume.url = folder;
      volume.name = name;
      return std::optional<MountedVolume>(volume);
    };
  agent::VessikAgent agent;
  // Without --brain the default agent stays in place.
  if (brain) agent = agent::VessikAgent(std::make_shared<TableBrain>(*brain));

  // Stamps each line with virtual seconds since the start, so t shows simulated time and not how
  // long the run really took.
  auto line = [&clock](const char* key, json::Value value) {
    json::Value out = json::Value::object();
    out["t"] = clock.elapsed();
    out[key] = std::move(value);
    sortPrint(out);
  };
  QObject::connect(&sorter, &FolderSorter::stateChanged, [&] {
    line("state", toJson(sorter.state()));
    if (!stopAt) return;
    const SortState& s = sorter.state();
    // The offsets 8 and 7 skip "looking:" and "naming:" to reach the number. The test is at least,
    // not equal, so "looking:3" still triggers if the count jumps from 2 to 4.
    const bool reached = (*stopAt == "finding" && s.kind == SortState::Kind::finding) ||
                         (stopAt->starts_with("looking:") && s.kind == SortState::Kind::looking &&
                          s.done >= std::atoi(stopAt->c_str() + 8)) ||
                         (stopAt->starts_with("naming:") && s.kind == SortState::Kind::naming &&
                          s.done >= std::atoi(stopAt->c_str() + 7));
    if (reached) {
      // Cleared so that later state changes don't ask for the stop again.
      stopAt.reset();
      // Deferred to the event loop, so stop() isn't called from within the sorter's own
      // stateChanged signal.
      QTimer::singleShot(0, &sorter, [&sorter] { sorter.stop(); });
    }
  });
  QObject::connect(&sorter, &FolderSorter::folderChanged,
                   [&] { line("folder", sortPathOrNull(sorter.folder())); });
  QObject::connect(&sorter, &FolderSorter::totalChanged, [&] { line("total", sorter.total()); });
  QObject::connect(&sorter, &FolderSorter::inCloudChanged,
                   [&] { line("inCloud", sorter.inCloud()); });
  QObject::connect(&sorter, &FolderSorter::planChanged,
                   [&] { line("plan", planJson(sorter.plan())); });
  QObject::connect(&sorter, &FolderSorter::questionChanged, [&] {
    line("question", sorter.question() ? toJson(*sorter.question()) : json::Value());
  });
  QObject::connect(&sorter, &FolderSorter::problemChanged, [&] {
    line("problem", sorter.problem() ? json::Value(*sorter.problem()) : json::Value());
  });
  QObject::connect(&sorter, &FolderSorter::stoppingChanged,
                   [&] { line("stopping", sorter.stopping()); });
  // Prints null when there is no partial result, so clearing it shows up as a line too.
  QObject::connect(&sorter, &FolderSorter::partialChanged, [&] {
    json::Value value;
    if (sorter.partial()) {
      value = json::Value::object();
      value["looked"] = sorter.partial()->first;
      value["total"] = sorter.partial()->second;
    }
    line("partial", value);
  });
  QObject::connect(&sorter, &FolderSorter::statusLineChanged, [&] {
    line("statusLine", sorter.statusLine() ? json::Value(*sorter.statusLine()) : json::Value());
  });
  QObject::connect(&sorter, &FolderSorter::sortsWritten,
                   [&] { line("sorts", sortsJson(sorter.sorts())); });
  QObject::connect(&sorter, &FolderSorter::notified,
                   [&](const QString& title, const QString& body) {
                     json::Value value = json::Value::object();
                     value["title"] = title.toStdString();
                     value["body"] = body.toStdString();
                     line("notification", value);
                   });
  sorter.landed = [&] { line("landed", true); };
  sorter.open = [&](const SortedShootRef& ref) { line("open", toJson(ref)); };

  int status = 0;
  std::size_t next = 0;
  QTimer settle;
  // Actions run once the sort has settled: nothing under way and no answer still on its way.
  QObject::connect(&settle, &QTimer::timeout, [&] {
    if (sorter.state().busy() || sorter.pendingWork() > 0) return;
    if (next == actions.size()) {
      app.quit();
      return;
    }
    // Advances the index before acting, so each action is performed once.
    const std::string action = actions[next++];
    const auto colon = action.find(':');
    const std::string name = action.substr(0, colon);
    const std::string value = colon == std::string::npos ? std::string() : action.substr(colon + 1);
    // Printed before the action runs, so the lines that follow it can be read as its effects.
    line("do", action);
    if (name == "answer" && value == "month") {
      sorter.answerSplit(Collections::Period::month);
    } else if (name == "answer" && value == "year") {
      sorter.answerSplit(Collections::Period::year);
    } else if (name == "answer" && value == "none") {
      sorter.answerSplit(std::nullopt);
    } else if (name == "rename" && value.find('=') != std::string::npos) {
      // Splits at the first equals sign: "a=b=c" renames a to "b=c".
      const auto eq = value.find('=');
      sorter.rename(value.substr(0, eq), value.substr(eq + 1));
    } else if (action == "save") {
      sorter.save();
    } else if (action == "sort") {
      sorter.sort(folder, agent);
    } else {
      // Prints the error and keeps 1 as the exit status, which is returned once the event loop has
      // ended.
      status = failed("unknown action " + action);
      app.quit();
    }
  });
  // Polls every 5 ms of real time, apart from the virtual clock. It can fire only inside exec(),
  // by which time the first sort has been requested, so it doesn't mistake the state before it for
  // a finished one.
  settle.start(5);
  sorter.sort(folder, agent);
  app.exec();
  return status;
}

}  // namespace vessik::app
