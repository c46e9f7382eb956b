// vessik-app-tool desk: the front desk's model as start-up makes it, over fixture volumes (a
// made-up mount table naming the given folders) and the real engine. Time is virtual: it moves to
// the next timer or action only once no count, comparison or fill has answers still to come.

// clang-format off
#include "engine/vessik_engine.hpp"
#include "desk_command.hpp"
// clang-format on

#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Vessik/deskwords/front_desk_lines.hpp"
#include "Vessik/deskwords/guest_rules.hpp"
#include "Vessik/devices/volume_watcher.hpp"
#include "Vessik/foundation/card_shelf.hpp"
#include "Vessik/foundation/clock.hpp"
#include "Vessik/foundation/demo_trace.hpp"
#include "Vessik/foundation/run_store.hpp"
#include "Vessik/foundation/setup_store.hpp"
#include "Vessik/frontdesk/front_desk_model.hpp"
#include "engine/backup/sources/volume_inspector.hpp"
#include "engine/core/json.hpp"
#include "engine/core/process_end.hpp"
#include "engine/devices/media_capture_dates.hpp"
#include "engine/tidy/folder_look.hpp"
#include "fixture_mounts.hpp"
#include "tool_args.hpp"
#include "virtual_clock.hpp"

using namespace vessik;
using namespace vessik::app;
using namespace vessik::app::tool;
namespace fs = std::filesystem;

namespace {

// Times are virtual seconds. The multimap sorts the actions by time and keeps those given for the
// same second in the order of the command line. roots and forSeconds are optional because leaving
// them out means something else than giving an empty or zero value.
struct DeskOptions {
  std::vector<VolumeArg> cards, drives;
  std::optional<fs::path> store;
  std::optional<std::vector<fs::path>> roots;
  bool trace = false;
  std::multimap<double, std::string> actions;
  std::optional<double> forSeconds;
  bool fill = false;
};

// Throws on the first argument it can't use; runDesk prints the message and returns 2 before any
// fixture is made.
DeskOptions parseDeskOptions(const std::vector<std::string>& args) {
  DeskOptions o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& flag = args[i];
    auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw std::invalid_argument(flag + " needs a value");
      return args[++i];
    };
    if (flag == "--card") {
      o.cards.push_back(volumeArg(value()));
    } else if (flag == "--drive") {
      o.drives.push_back(volumeArg(value()));
    } else if (flag == "--store") {
      o.store = fs::absolute(value());
    } else if (flag == "--roots") {
      std::vector<fs::path> roots;
      std::string list = value();
      // Splits at commas and skips empty pieces. For "/a,,/b" (length 6) start goes 0, 3, 4, 7 and
      // keeps "/a" and "/b"; min() turns a failed find into the end of the text, so the last piece
      // needs no case of its own.
      for (std::size_t start = 0; start <= list.size();) {
        const std::size_t comma = std::min(list.find(',', start), list.size());
        if (comma > start) roots.push_back(fs::absolute(list.substr(start, comma - start)));
        start = comma + 1;
      }
      // Set even if no piece was kept. The fixture then treats the roots as fixed and doesn't add
      // the volumes' parent folders.
      o.roots = roots;
    } else if (flag == "--trace") {
      o.trace = true;
    } else if (flag == "--at") {
      const std::string& at = value();
      // Only the first colon splits, since an action may hold its own: "2:unplug:EOS" is the
      // action "unplug:EOS" at second 2.
      const auto colon = at.find(':');
      if (colon == std::string::npos) throw std::invalid_argument("expected S:ACTION: " + at);
      o.actions.emplace(secondsArg(at.substr(0, colon)), at.substr(colon + 1));
    } else if (flag == "--for") {
      o.forSeconds = secondsArg(value());
    } else if (flag == "--fill") {
      o.fill = true;
    } else {
      throw std::invalid_argument("unknown option " + flag);
    }
  }
  return o;
}

/// The fixture's volumes as a mount table and udev answers under a folder, and the engine's disk
/// answers: a path inside a fixture volume is on a disk of that volume's own, any other path on
/// this computer's. Safe to ask from any thread.
class Fixture : public VolumeInspector {
 public:
  Fixture(const fs::path& folder, const std::optional<std::vector<fs::path>>& roots)
      : fixedRoots_(roots.has_value()) {
    sources.mountInfo = folder / "mountinfo";
    sources.sysfs = folder / "sys";
    sources.udevFixture = std::map<std::string, DeviceProperties>();
    // Always given a list, though perhaps an empty one, because plug goes through the optional
    // without testing it.
    sources.roots = roots.value_or(std::vector<fs::path>{});
  }
  void plug(const VolumeArg& volume) {
    std::lock_guard lock(mutex_);
    // The label is a volume's identity. Plugging a known label again reuses its entry and device
    // number but takes over the new folder and UUID.
    auto same = std::find_if(volumes_.begin(), volumes_.end(),
                             [&](const Entry& e) { return e.arg.label == volume.label; });
    if (same != volumes_.end()) {
      same->arg = volume;
      same->mounted = true;
    } else {
      // Entries are never removed, so the size plus one is a device number no other entry has: the
      // first three volumes get 1, 2 and 3.
      volumes_.push_back({volume, true, static_cast<int>(volumes_.size()) + 1});
    }
    // Each folder's parent is a removable root unless --roots names them.
    if (!fixedRoots_ && std::find(sources.roots->begin(), sources.roots->end(),
                                  volume.dir.parent_path()) == sources.roots->end())
      sources.roots->push_back(volume.dir.parent_path());
    // The table is written while the lock is still held, so two changes can't mix. A watcher must
    // be refreshed after this to pick up the change.
    rewrite();
  }
  bool unplug(const std::string& label) {
    std::lock_guard lock(mutex_);
    for (Entry& e : volumes_)
      if (e.arg.label == label && e.mounted) {
        // The entry is kept and only marked. Were it removed, isMounted would take its folder for
        // a part of this computer's disk and answer true. False is returned for a label that is
        // unknown or already unplugged.
        e.mounted = false;
        rewrite();
        return true;
      }
    return false;
  }

  bool isMounted(const fs::path& folder) const override {
    std::lock_guard lock(mutex_);
    const Entry* e = holding(folder);
    // A path in no fixture volume belongs to this computer's disk, which counts as mounted at all
    // times.
    return e ? e->mounted : true;
  }
  std::optional<std::string> deviceID(const fs::path& path) const override {
    std::lock_guard lock(mutex_);
    // An unplugged volume still matches here, so its paths keep their own disk ID and aren't taken
    // for this computer's.
    const Entry* e = holding(path);
    return "disk:" + (e ? e->arg.label : std::string("this computer"));
  }
  std::optional<std::int64_t> freeBytes(const fs::path& path) const override {
    std::error_code error;
    // The figure is that of the real file system under the folder, so fixture volumes on one disk
    // report the same space. No member is read, hence no lock.
    const auto space = fs::space(existing(path), error);
    if (error) return std::nullopt;
    return static_cast<std::int64_t>(space.available);
  }
  bool isInternal(const fs::path& path) const override {
    std::lock_guard lock(mutex_);
    return holding(path) == nullptr;
  }
  std::optional<std::int64_t> totalBytes(const fs::path& path) const override {
    std::error_code error;
    const auto space = fs::space(existing(path), error);
    if (error) return std::nullopt;
    return static_cast<std::int64_t>(space.capacity);
  }

  /// Writes the mount table of the plugged volumes; the caller holds the lock.
  void rewrite() {
    // Builds the whole table anew from the entries, so an unplugged volume vanishes simply by
    // being left out.
    FixtureMounts mounts;
    for (const Entry& e : volumes_)
      if (e.mounted) mounts.add("vessikdesk", e.device, e.arg.label, e.arg.dir, e.arg.uuid, "vfat");
    mounts.writeTo(sources);
  }
  DeviceSources sources;

 private:
  struct Entry {
    VolumeArg arg;
    bool mounted = false;
    int device = 0;
  };
  /// The volume whose folder holds path, the deepest one.
  const Entry* holding(const fs::path& path) const {
    // Looks at unplugged entries too; a caller that cares tests mounted on the result. The pointer
    // is into volumes_, so it may be used only while the lock is held.
    return deepestHolding(volumes_, path,
                          [](const Entry& e) -> const fs::path& { return e.arg.dir; });
  }
  static fs::path existing(fs::path path) {
    std::error_code error;
    // Climbs to the nearest folder that exists, so space can be asked for a destination not made
    // yet: with only /tmp present, /tmp/a/b gives /tmp. The root is its own parent and a relative
    // path runs out to empty; both end the loop.
    while (!path.empty() && !fs::exists(path, error) && path != path.parent_path())
      path = path.parent_path();
    return path;
  }
  // Mutable so that the const answers can lock it. It isn't recursive: holding and rewrite run
  // under the caller's lock and must not take it again.
  mutable std::mutex mutex_;
  bool fixedRoots_;
  std::vector<Entry> volumes_;
};

/// Ejecting a fixture volume unplugs it; nothing reaches the system.
class DeskDesktop : public Desktop {
 public:
  // Filled in by exec after the desk is built; until then each eject is answered with the refusal
  // below.
  std::function<bool(const fs::path&)> unplug;
  void notify(const std::string&, const std::string&) override {}
  void reveal(const std::vector<fs::path>&) override {}
  void open(const fs::path&) override {}
  // No value means the eject worked; a string is the reason it didn't.
  std::optional<std::string> eject(const fs::path& root) override {
    if (unplug && unplug(root)) return std::nullopt;
    return "not a fixture volume";
  }
  bool appActive() const override { return true; }
};

// A missing value is printed as null and its key stays, so a reader finds the same keys on each
// line.
json::Value deskOptionalValue(const std::optional<std::string>& value) {
  return value ? json::Value(*value) : json::Value(nullptr);
}

json::Value deskOptionalValue(const std::optional<int>& value) {
  return value ? json::Value(*value) : json::Value(nullptr);
}

json::Value doneValue(const std::optional<DeskDone>& done) {
  if (!done) return nullptr;
  json::Value out = json::Value::object();
  out["verdict"] = toJson(done->verdict);
  out["at"] = iso8601(done->at);
  out["copies"] = done->copies;
  return out;
}

// Used for the "guest" lines and for the list in the "end" line, so a guest has the same shape in
// both.
json::Value guestValue(const DeskGuest& g) {
  json::Value out = json::Value::object();
  out["volume"] = g.id();
  out["title"] = g.title;
  out["make"] = g.make;
  out["isNew"] = g.isNew;
  out["counting"] = g.counting;
  out["newCount"] = deskOptionalValue(g.newCount);
  out["alreadySafe"] = deskOptionalValue(g.alreadySafe);
  out["type"] = g.type;
  out["autopilot"] = g.autopilot;
  out["volumeLine"] = deskOptionalValue(g.volumeLine);
  out["done"] = doneValue(g.done);
  out["maybeName"] = deskOptionalValue(g.maybeName);
  return out;
}

// Owns one run of the desk. exec builds the members in the order they are declared, each from
// those before it, and destruction goes the other way, so the desk goes first and the fixture and
// clock outlive what points to them.
class DeskRunner {
 public:
  DeskRunner(DeskOptions options) : o_(std::move(options)) {}
  // The desk's work reads the fixture and the stores: it ends before they go, however the
  // command leaves (an error included).
  ~DeskRunner() { stopWorkOrExit(status_); }
  DeskRunner(const DeskRunner&) = delete;
  DeskRunner& operator=(const DeskRunner&) = delete;
  int exec();

 private:
  double t() const { return clock_.now().secondsSince1970 - start_; }
  void print(const char* key, json::Value value) {
    json::Value line = json::Value::object();
    // Rounded to milliseconds, so that floating-point remainders don't show in the output:
    // 0.30000000000000004 prints as 0.3.
    line["t"] = std::round(t() * 1000) / 1000;
    line[key] = std::move(value);
    std::printf("%s\n", json::writeLine(line).c_str());
    // Flushed line by line, so a reader on a pipe sees each event at once and has the lines so far
    // if the process ends early.
    std::fflush(stdout);
  }
  void guestsChanged();
  void act(const std::string& action);

  DeskOptions o_;
  int status_ = 1;  // the tool's status should the work not stop in time
  VirtualClock clock_;
  double start_ = 0;
  std::unique_ptr<Fixture> fixture_;
  std::unique_ptr<SetupStore> setup_;
  std::unique_ptr<RunStore> store_;
  std::unique_ptr<VolumeWatcher> watcher_;
  std::unique_ptr<CardShelf> shelf_;
  std::unique_ptr<DemoTrace> trace_;
  std::unique_ptr<FrontDeskModel> desk_;
  // The last printed value of each guest by ID. It is what guestsChanged compares against, so it
  // must change only together with a printed line.
  std::map<std::string, DeskGuest> shown_;
  // How many of the trace's moments have been printed.
  std::size_t tracePrinted_ = 0;
  bool fillAsked_ = false;
};

// The signal doesn't say what changed, so the desk's guests are compared with the ones last
// printed. If A and B were shown and the desk now has a changed B and a new C, this prints "guest"
// for B and C, then "left" for A.
void DeskRunner::guestsChanged() {
  std::set<std::string> present;
  for (const DeskGuest& guest : desk_->guests()) {
    present.insert(guest.id());
    auto it = shown_.find(guest.id());
    if (it != shown_.end() && it->second == guest) continue;
    shown_[guest.id()] = guest;
    print("guest", guestValue(guest));
  }
  for (auto it = shown_.begin(); it != shown_.end();) {
    if (present.count(it->first)) {
      ++it;
      continue;
    }
    // Printed before the erase, which destroys the key; erase returns the next entry, so the loop
    // goes on without touching the removed one.
    print("left", it->first);
    it = shown_.erase(it);
  }
}

void DeskRunner::act(const std::string& action) {
  // Without a colon the position is npos, so the verb is the whole text and the argument stays
  // empty, as for "ring". Later colons remain in the argument for volumeArg to read.
  const auto colon = action.find(':');
  const std::string verb = action.substr(0, colon);
  const std::string arg = colon == std::string::npos ? "" : action.substr(colon + 1);
  if (verb == "plug") {
    fixture_->plug(volumeArg(arg));
    // plug only rewrites the fixture's table; the refresh makes the watcher look at it, in this
    // same action and at the same virtual time.
    watcher_->refresh();
  } else if (verb == "unplug") {
    if (!fixture_->unplug(arg)) throw std::invalid_argument("no plugged volume labelled " + arg);
    watcher_->refresh();
  } else if (verb == "ring") {
    desk_->ringBell();
  } else if (verb == "start") {
    desk_->start();
  } else if (verb == "eject") {
    // Finds the volume by name, as the desk wants its folder. It returns straight after the call,
    // because ejecting can refresh the watcher and change the list being walked. Ending the loop
    // without a match means that no such volume is plugged.
    for (const MountedVolume& volume : watcher_->volumes())
      if (volume.name == arg) return desk_->eject(volume.url);
    throw std::invalid_argument("no plugged volume labelled " + arg);
  } else if (verb == "fill") {
    desk_->fillMissing();
  } else {
    throw std::invalid_argument("unknown action " + action);
  }
}

int DeskRunner::exec() {
  QTemporaryDir temp;
  if (!temp.isValid()) throw std::runtime_error("cannot make a temporary folder");
  const fs::path folder = temp.path().toStdString();
  // Taken before anything can print, since each line's "t" is measured from here.
  start_ = clock_.now().secondsSince1970;

  fixture_ = std::make_unique<Fixture>(folder, o_.roots);
  // Plugged before the watcher's first refresh, so these volumes are there when the desk starts
  // instead of arriving later.
  for (const VolumeArg& card : o_.cards) fixture_->plug(card);
  for (const VolumeArg& drive : o_.drives) fixture_->plug(drive);

  // Without --store the stores live in the temporary folder and go with it when exec ends; with
  // it, a later run can load the same set-up and history.
  const fs::path storeFolder = o_.store.value_or(folder / "store");
  setup_ = SetupStore::load(storeFolder / "setup.json");
  store_ = RunStore::load(storeFolder / "runs.json");
  watcher_ = std::make_unique<VolumeWatcher>(fixture_->sources, false);
  // Set before the first refresh. It reads the history on each call, so copies saved during the
  // run count too; copies without a UUID are passed over and duplicates fall together in the set.
  watcher_->copyVolumeUUIDs = [this] {
    std::set<std::string> uuids;
    for (const SavedCopy& copy : store_->history().copies)
      if (copy.volumeUUID) uuids.insert(*copy.volumeUUID);
    return uuids;
  };
  watcher_->refresh();
  shelf_ = std::make_unique<CardShelf>(clock_);
  trace_ = std::make_unique<DemoTrace>(false, clock_);
  trace_->setOn(o_.trace);

  FrontDeskModel::Services services;
  services.volumes = watcher_.get();
  services.store = store_.get();
  services.setup = setup_.get();
  services.shelf = shelf_.get();
  services.trace = trace_.get();
  services.clock = &clock_;
  // The engine wants shared ownership, but fixture_ already owns the fixture. The empty deleter
  // keeps it from being deleted twice, which also means that the engine must not outlive fixture_.
  services.jobs = EngineJobs::of(std::make_shared<VessikEngine>(
      std::shared_ptr<Fixture>(fixture_.get(), [](Fixture*) {}),
      std::make_shared<MediaCaptureDates>(), storeFolder / "Journal"));
  auto desktop = std::make_shared<DeskDesktop>();
  services.desktop = desktop;
  // The eject answers on the GUI thread so the unplug and the watcher stay on it.
  services.background = [](std::function<void()> work) { work(); };
  desk_ = std::make_unique<FrontDeskModel>(services);
  // The desk ejects by folder while the fixture unplugs by label, so the watcher's list translates
  // one into the other. It returns right after the refresh, which may replace the list being
  // walked.
  desktop->unplug = [this](const fs::path& root) {
    for (const MountedVolume& volume : watcher_->volumes())
      if (volume.url == root && fixture_->unplug(volume.name)) {
        watcher_->refresh();
        return true;
      }
    return false;
  };

  FrontDeskModel& d = *desk_;
  // All signals are connected before d.start(), so the changes made by starting are printed as
  // well.
  QObject::connect(&d, &FrontDeskModel::asleepChanged, [&] { print("asleep", d.asleep()); });
  QObject::connect(&d, &FrontDeskModel::guestsChanged, [this] { guestsChanged(); });
  QObject::connect(&d, &FrontDeskModel::copiesVisibleChanged,
                   [&] { print("copiesVisible", d.copiesVisible()); });
  // Starts as two empty strings, so nothing is printed until there is some text. Both signals call
  // printLine, and comparing the pair keeps the second one silent when the first has already
  // printed both new values.
  std::pair<std::string, std::string> shownLines;
  auto printLine = [&] {
    if (std::pair{d.line(), d.sub()} == shownLines) return;
    shownLines = {d.line(), d.sub()};
    json::Value out = json::Value::object();
    out["line"] = d.line();
    out["sub"] = d.sub();
    print("line", out);
  };
  QObject::connect(&d, &FrontDeskModel::lineChanged, printLine);
  QObject::connect(&d, &FrontDeskModel::subChanged, printLine);
  std::optional<OutOfStep> shownGap;
  QObject::connect(&d, &FrontDeskModel::outOfStepChanged, [&] {
    // The signal may come again with an equal gap, which prints nothing; a gap that closes is a
    // change and prints null.
    if (d.outOfStep() == shownGap) return;
    shownGap = d.outOfStep();
    if (!shownGap) return print("outOfStep", nullptr);
    json::Value out = json::Value::object();
    out["title"] = deskOptionalValue(d.outOfStepTitle());
    out["sentence"] = deskOptionalValue(d.outOfStepSentence());
    print("outOfStep", out);
  });
  QObject::connect(&d, &FrontDeskModel::fillingChanged, [&] {
    if (!d.filling()) return print("filling", nullptr);
    print("filling", json::Value::array({d.filling()->first, d.filling()->second}));
  });
  QObject::connect(&d, &FrontDeskModel::fillResultChanged,
                   [&] { print("fillResult", deskOptionalValue(d.fillResult())); });
  QObject::connect(trace_.get(), &DemoTrace::momentsChanged, [&] {
    const auto& moments = trace_->moments();
    // The min covers a list that has become shorter: with 5 printed and 2 left the loop starts at
    // 2 and prints nothing, and the count then drops to 2, so the next moment is printed.
    for (std::size_t i = std::min(tracePrinted_, moments.size()); i < moments.size(); ++i) {
      json::Value out = json::Value::object();
      out["worker"] = moments[i].worker == DemoWorker::code ? "code" : "agent";
      out["text"] = moments[i].text;
      out["live"] = moments[i].live;
      print("trace", out);
    }
    tracePrinted_ = moments.size();
  });

  // Scheduled before the desk starts, so even an action at second 0 is already waiting. The action
  // is copied into the lambda by name because a structured binding can't be captured directly in
  // C++17.
  for (const auto& [at, action] : o_.actions)
    clock_.schedule(at, [this, action = action] { act(action); });
  d.start();

  bool filled = false;
  // Each turn lets the pending work finish, then sees to the fill, and only then lets the clock
  // run what is due next. The run ends when the fill has its result, nothing is due, or the next
  // item lies beyond --for.
  for (;;) {
    // Time waits for every answer still to come.
    for (int quiet = 0; quiet < 3;) {
      QCoreApplication::processEvents(QEventLoop::AllEvents);
      // Work must be absent in three passes in a row, since an event handled in one pass can queue
      // another or start new work; any pending work sets the count back to 0. The waiting call
      // blocks until an event comes, so it doesn't spin.
      if (d.pendingWork() > 0) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        quiet = 0;
      } else {
        ++quiet;
      }
    }
    // Asked once, and only when the desk has started, finished scanning and found a gap. The
    // continue goes back to the quiet loop, so the fill's work is waited for before time moves.
    if (o_.fill && !fillAsked_ && d.started() && !d.scanning() && d.outOfStep()) {
      fillAsked_ = true;
      d.fillMissing();
      continue;
    }
    // With --fill the run ends here, even if actions are still scheduled for later.
    if (o_.fill && fillAsked_ && !d.filling() && d.fillResult()) {
      filled = true;
      break;
    }
    const std::optional<Date> due = clock_.nextDue();
    if (!due) break;
    // The test is strict: an item due exactly at the limit still runs, and the first one after it
    // ends the run without being run.
    if (o_.forSeconds && due->secondsSince1970 - start_ > *o_.forSeconds) break;
    clock_.runNext(*due);
  }
  (void)filled;
  // Moves time on to the limit when the run ended early: with --for 60 and a last item at 12, the
  // "end" line has t 60. The max keeps the clock from going back if the run has already passed the
  // limit.
  if (o_.forSeconds) clock_.set(Date{start_ + std::max(*o_.forSeconds, t())});

  json::Value end = json::Value::object();
  json::Value guests = json::Value::array();
  // Taken in the desk's display order, while the "guest" lines above came in the order of the
  // changes.
  for (const DeskGuest& guest : d.orderedGuests()) guests.push_back(guestValue(guest));
  end["guests"] = guests;
  end["primary"] = deskOptionalValue(d.primaryGuest());
  json::Value rows = json::Value::array();
  for (const CopyRow& row : d.copyRows()) {
    json::Value r = json::Value::object();
    r["label"] = row.label;
    r["name"] = row.name;
    r["free"] = deskOptionalValue(row.free);
    r["pluggedIn"] = row.pluggedIn;
    rows.push_back(r);
  }
  end["copyRows"] = rows;
  json::Value spares = json::Value::array();
  for (const SpareDrive& drive : d.spareDrives()) {
    json::Value s = json::Value::object();
    s["volume"] = drive.id();
    s["free"] = deskOptionalValue(drive.free);
    s["canAdd"] = drive.canAdd;
    json::Value replaces = json::Value::array();
    for (const SpareDrive::Replace& r : drive.replaces) {
      json::Value one = json::Value::object();
      one["index"] = r.index;
      one["name"] = r.name;
      replaces.push_back(one);
    }
    s["replaces"] = replaces;
    spares.push_back(s);
  }
  end["spareDrives"] = spares;
  end["drivesSentence"] = deskOptionalValue(d.drivesSentence());
  if (d.outOfStep()) {
    json::Value gap = json::Value::object();
    gap["title"] = deskOptionalValue(d.outOfStepTitle());
    gap["sentence"] = deskOptionalValue(d.outOfStepSentence());
    end["outOfStep"] = gap;
  } else {
    end["outOfStep"] = nullptr;
  }
  print("end", end);
  // The connected lambdas refer to locals of exec, so the desk is destroyed while those still
  // exist and can't signal into them afterwards.
  desk_.reset();
  // Set only now that the run is complete. If an exception leaves exec earlier, the destructor
  // still passes on 1.
  status_ = 0;
  return 0;
}

std::optional<DeskDone> doneFromJson(const json::Value& value) {
  // Absent is written as null or false. Anything else, such as true or an object, counts as done
  // with the same fixed verdict, date and single copy; its contents aren't read.
  if (value.is_null() || (value.is_boolean() && !value.get<bool>())) return std::nullopt;
  return DeskDone{RunVerdict::clearCard(1), Date{0}, 1};
}

}  // namespace

int runDesk(const std::vector<std::string>& args, QCoreApplication&) {
  DeskOptions options;
  try {
    // Argument errors go to stderr with 2, while errors of the run itself are printed as a JSON
    // line on stdout with 1, so a reader of the output sees them in place.
    options = parseDeskOptions(args);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "vessik-app-tool desk: %s\n", error.what());
    return 2;
  }
  try {
    // The runner lives inside the try, so on an error its destructor has stopped the desk's work
    // before the handler prints the "error" line.
    DeskRunner runner(std::move(options));
    return runner.exec();
  } catch (const std::exception& error) {
    json::Value out = json::Value::object();
    out["error"] = error.what();
    std::printf("%s\n", json::writeLine(out).c_str());
    return 1;
  }
}

// Feeds the desk's wording functions straight from one JSON argument, without a desk, fixture or
// clock, so the result depends only on that input.
int runDeskLines(const std::vector<std::string>& args) {
  if (args.size() != 1) return 2;
  try {
    const json::Value in = json::parse(args[0]);
    std::vector<DeskGuest> guests;
    for (const json::Value& g : in.value("guests", json::Value::array())) {
      DeskGuest guest;
      // "path" wins over "volume", and the name is the last part of whichever is used:
      // "/media/EOS" gives "EOS".
      guest.volume.url = g.value("path", g.value("volume", std::string()));
      guest.volume.name = guest.volume.url.filename().string();
      guest.title = g.value("title", std::string());
      guest.isNew = g.value("isNew", false);
      guest.counting = g.value("counting", false);
      // An absent or null count leaves newCount unset, which isn't the same as a count of 0. The
      // null test is needed because get<int> would throw on it.
      if (g.contains("newCount") && !g["newCount"].is_null())
        guest.newCount = g["newCount"].get<int>();
      guest.autopilot = g.value("autopilot", false);
      if (g.contains("done")) guest.done = doneFromJson(g["done"]);
      if (g.contains("maybeName") && !g["maybeName"].is_null())
        guest.maybeName = g["maybeName"].get<std::string>();
      guests.push_back(std::move(guest));
    }
    std::optional<PhoneGuest> phone;
    // A null phone is the same as none, while an empty object is a phone without a name and counts
    // as an arrival below.
    if (in.contains("phone") && !in["phone"].is_null()) {
      const json::Value& p = in["phone"];
      phone = PhoneGuest{p.value("name", std::string()), p.value("needsTrust", false),
                         p.contains("done") ? doneFromJson(p["done"]) : std::nullopt};
    }
    std::vector<MountedVolume> drives;
    for (const json::Value& d : in.value("drives", json::Value::array())) {
      MountedVolume drive;
      drive.name = d.value("name", std::string());
      if (d.contains("freeBytes") && !d["freeBytes"].is_null())
        drive.freeBytes = d["freeBytes"].get<std::int64_t>();
      drives.push_back(std::move(drive));
    }
    // Seconds since 1970, or 0 when left out; it is used only to choose the greeting.
    const Date now{in.value("now", 0.0)};
    json::Value out = json::Value::object();
    // While scanning, line and sub are null, but the arrivals, drives, order and primary guest
    // below are still worked out.
    if (in.value("scanning", false)) {
      out["line"] = nullptr;
      out["sub"] = nullptr;
    } else {
      const DeskLines lines = deskLines(guests, phone, greetingAt(now));
      out["line"] = lines.line;
      out["sub"] = lines.sub;
    }
    out["arrivals"] = deskOptionalValue(arrivalsLabel(guests.size(), phone.has_value()));
    // Only whether there are copies matters here, so 1 and 5 give the same sentence for the same
    // drives.
    out["drivesSentence"] = deskOptionalValue(drivesSentence(in.value("copies", 0) > 0, drives));
    json::Value order = json::Value::array();
    for (const DeskGuest& guest : orderedGuests(guests)) order.push_back(guest.id());
    out["order"] = order;
    out["primary"] = deskOptionalValue(primaryGuest(guests));
    std::printf("%s\n", json::writeLine(out).c_str());
    return 0;
  } catch (const std::exception& error) {
    json::Value out = json::Value::object();
    out["error"] = error.what();
    std::printf("%s\n", json::writeLine(out).c_str());
    return 1;
  }
}

int runFolderLook(const std::vector<std::string>& args) {
  if (args.size() != 1) return 2;
  // A relative path is resolved against the working directory before the look is taken.
  const FolderLook look = FolderLook::of(fs::absolute(args[0]));
  json::Value out = json::Value::object();
  out["files"] = look.files;
  out["folders"] = look.folders;
  out["loose"] = look.loose;
  out["overlapping"] = look.overlapping;
  out["summary"] = deskOptionalValue(look.summary());
  std::printf("%s\n", json::writeLine(out).c_str());
  return 0;
}
