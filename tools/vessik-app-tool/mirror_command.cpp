// `vessik-app-tool mirror`: builds the mirror model as the front desk does, over a made-up mount
// table naming the given folders, does the actions in order and prints one JSON line per change.
// With a replay the comparison and the mirror are read from files and time is virtual: it moves
// to the next due line or timer once everything else has settled.

#include "mirror_command.hpp"

#include <QDBusConnection>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>

#include "Vessik/devices/drive_use.hpp"
#include "Vessik/devices/volume_watcher.hpp"
#include "Vessik/foundation/demo_trace.hpp"
#include "Vessik/foundation/run_store.hpp"
#include "Vessik/foundation/sleep_assertion.hpp"
#include "Vessik/mirror/mirror_model.hpp"
#include "Vessik/mirrorwords/drive_facts.hpp"
#include "Vessik/runwords/progress_text.hpp"
#include "engine/backup/records/run_control.hpp"
#include "engine/backup/sources/no_embedded_dates.hpp"
#include "engine/backup/sources/volume_inspector.hpp"
#include "engine/core/json.hpp"
#include "engine/core/process_end.hpp"
#include "engine/vessik_engine.hpp"
#include "event_turns.hpp"
#include "fixture_mounts.hpp"
#include "mirror_replay.hpp"
#include "tool_args.hpp"
#include "virtual_clock.hpp"

using namespace vessik;
using namespace vessik::app;
using namespace vessik::app::tool;
namespace fs = std::filesystem;

namespace {

/// LABEL=VALUE split at the first "=".
std::pair<std::string, std::string> labelled(const std::string& text) {
  // Only the first "=" splits, so "A=b=c" gives "A" and "b=c". An empty label is refused, while
  // "A=" is accepted with an empty value.
  const auto eq = text.find('=');
  if (eq == std::string::npos || eq == 0) throw std::invalid_argument("expected LABEL=…: " + text);
  return {text.substr(0, eq), text.substr(eq + 1)};
}

// One --do step. Without a delay the runner waits for earlier work to settle first; with one it
// acts while that work may still be going on.
struct MirrorAction {
  std::optional<double> after;  // seconds after the action before, not waiting for it to settle
  std::string text;
};

// In free and total a missing label and an empty value differ: a missing label means the real disk
// is asked, an empty value means the answer is "cannot be read". When a label is repeated, the
// last value wins.
struct MirrorOptions {
  std::vector<VolumeArg> drives;
  std::optional<fs::path> store;
  std::map<std::string, std::optional<std::int64_t>> free, total;  // none: cannot be read
  std::optional<std::pair<std::string, std::string>> carrier;      // label, job name
  std::optional<std::string> brainWords, brainFails;
  bool active = false, hidden = false, trace = false;
  std::optional<fs::path> replayCompare, replayMirror;
  std::vector<MirrorAction> actions;
  bool replay() const { return replayCompare || replayMirror; }
};

// Bad input leaves as an exception, from the checks here or from the standard number conversions,
// and runMirror turns it into exit status 2.
MirrorOptions parseMirrorOptions(const std::vector<std::string>& args) {
  MirrorOptions o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& flag = args[i];
    // Captures the loop index by reference and moves it on, so the loop does not take the value
    // for the next flag. A flag at the very end throws instead of reading past the list.
    auto value = [&]() -> std::string {
      if (i + 1 >= args.size()) throw std::invalid_argument(flag + " needs a value");
      return args[++i];
    };
    // The word "none" gives an empty optional, which stands for an unreadable size and is not the
    // same as 0 bytes.
    auto bytes = [](const std::string& text) -> std::optional<std::int64_t> {
      if (text == "none") return std::nullopt;
      return std::stoll(text);
    };
    if (flag == "--drive") {
      o.drives.push_back(volumeArg(value()));
    } else if (flag == "--store") {
      o.store = fs::absolute(value());
    } else if (flag == "--free") {
      auto [label, text] = labelled(value());
      o.free[label] = bytes(text);
    } else if (flag == "--total") {
      auto [label, text] = labelled(value());
      o.total[label] = bytes(text);
    } else if (flag == "--carrier") {
      o.carrier = labelled(value());
    } else if (flag == "--brain") {
      o.brainWords = value();
    } else if (flag == "--brain-fails") {
      o.brainFails = value();
    } else if (flag == "--active") {
      o.active = true;
    } else if (flag == "--hidden") {
      o.hidden = true;
    } else if (flag == "--trace") {
      o.trace = true;
    } else if (flag == "--replay-compare") {
      o.replayCompare = value();
    } else if (flag == "--replay-mirror") {
      o.replayMirror = value();
    } else if (flag == "--do") {
      std::string text = value();
      MirrorAction action;
      // "+1.5:first:Disk" becomes a delay of 1.5 and the action "first:Disk", because only the
      // first colon ends the delay. A lone "+" is kept as action text and fails later as an
      // unknown action.
      if (text.size() > 1 && text[0] == '+') {
        const auto colon = text.find(':');
        if (colon == std::string::npos) throw std::invalid_argument("expected +S:ACTION: " + text);
        action.after = std::stod(text.substr(1, colon - 1));
        if (*action.after < 0) throw std::invalid_argument("a delay is never negative: " + text);
        text = text.substr(colon + 1);
      }
      action.text = text;
      o.actions.push_back(action);
    } else {
      throw std::invalid_argument("unknown option " + flag);
    }
  }
  if (o.brainWords && o.brainFails)
    throw std::invalid_argument("--brain and --brain-fails exclude each other");
  return o;
}

/// The fixture drives as a mount table with udev answers, and the disk answers the options give:
/// a path under a drive's folder belongs to that drive; any other lies on this computer's disk.
class FixtureDrives : public VolumeInspector {
 public:
  // Keeps a reference to the options, so they must outlive this object. The capacity callback
  // stored below captures this, so the object must also stay at one address; the runner holds it
  // by unique_ptr.
  FixtureDrives(const MirrorOptions& options, const fs::path& folder) : options_(options) {
    sources_.mountInfo = folder / "mountinfo";
    sources_.sysfs = folder / "sys";
    sources_.udevFixture = std::map<std::string, DeviceProperties>();
    std::vector<fs::path> roots;
    FixtureMounts mounts;
    int device = 0;
    for (const VolumeArg& d : options.drives) {
      mounts.add("vessikfix", ++device, d.label, d.dir, d.uuid, "ext4");
      // Drives that share a parent add it once: /m/A and /m/B give the single root /m.
      if (std::find(roots.begin(), roots.end(), d.dir.parent_path()) == roots.end())
        roots.push_back(d.dir.parent_path());
    }
    sources_.roots = roots;
    sources_.capacityFixture = [this](const fs::path& point) -> std::optional<Capacity> {
      Capacity capacity;
      // Capacity holds plain numbers here, so an unreadable size is reported as 0 on this route,
      // while freeBytes and totalBytes can still answer "none".
      capacity.freeBytes = freeBytes(point).value_or(0);
      capacity.totalBytes = totalBytes(point).value_or(0);
      return capacity;
    };
    mounts.writeTo(sources_);
  }
  const DeviceSources& sources() const { return sources_; }

  /// The drive folder holding path, or none.
  const VolumeArg* holding(const fs::path& path) const {
    return deepestHolding(options_.drives, path,
                          [](const VolumeArg& d) -> const fs::path& { return d.dir; });
  }

  bool isMounted(const fs::path& folder) const override {
    // The error_code form does not throw on a failing lookup; a folder that is gone or cannot be
    // read simply counts as not mounted.
    std::error_code error;
    return fs::is_directory(folder, error);
  }
  std::optional<std::string> deviceID(const fs::path& path) const override {
    const VolumeArg* d = holding(path);
    // The identity comes from the label, not from the real file system. Folders A and B on one
    // real disk therefore count as two disks, "disk:A" and "disk:B", and a path outside the drives
    // belongs to "disk:this-computer".
    return "disk:" + (d ? d->label : std::string("this-computer"));
  }
  std::optional<std::int64_t> freeBytes(const fs::path& path) const override {
    // Uses available, not free: the space an ordinary process may use, which leaves out blocks
    // reserved for the system.
    return answer(options_.free, path, [](const fs::space_info& s) { return s.available; });
  }
  bool isInternal(const fs::path& path) const override { return holding(path) == nullptr; }
  std::optional<std::int64_t> totalBytes(const fs::path& path) const override {
    return answer(options_.total, path, [](const fs::space_info& s) { return s.capacity; });
  }

 private:
  // Shared by freeBytes and totalBytes, which differ in the override map and in the field that
  // pick takes. An override applies to any path on its drive; without one the real disk is
  // measured.
  template <class Pick>
  std::optional<std::int64_t> answer(
      const std::map<std::string, std::optional<std::int64_t>>& overrides, const fs::path& path,
      Pick pick) const {
    if (const VolumeArg* d = holding(path)) {
      auto it = overrides.find(d->label);
      // Returned even when empty, so "none" on the command line is not replaced by the real disk's
      // figure.
      if (it != overrides.end()) return it->second;
    }
    std::error_code error;
    fs::path existing = path;
    // Asking for the space of a missing path fails, so this climbs to the nearest folder that
    // exists: for /m/A/new/x with only /m/A present, it measures /m/A. The root is its own parent,
    // which ends the climb; a relative path can run out to empty, and then "/" is measured.
    while (!existing.empty() && !fs::exists(existing, error) && existing != existing.parent_path())
      existing = existing.parent_path();
    const auto space = fs::space(existing.empty() ? fs::path("/") : existing, error);
    if (error) return std::nullopt;
    return static_cast<std::int64_t>(pick(space));
  }

  const MirrorOptions& options_;
  DeviceSources sources_;
};

/// Stops a mirror from the engine's thread once the asked number of files is placed.
class StoppingJobs : public ForwardingJobs {
 public:
  using ForwardingJobs::ForwardingJobs;
  // Atomic because act sets it on the runner's side while mirror reads it on the engine's thread.
  std::atomic<int> stopAfter = 0;  // 0: never; used by the next mirror only

  MirrorSummary mirror(const MirrorPlan& plan, const std::string& jobId, std::int64_t chunkSize,
                       RunControl& control,
                       const std::function<void(const EngineEvent&)>& events) override {
    // Reads the limit and clears it in one step, so a later copy without copy-stop runs to its
    // end.
    const int limit = stopAfter.exchange(0);
    int placed = 0;
    return inner().mirror(plan, jobId, chunkSize, control, [&](const EngineEvent& event) {
      // The event is passed on before the stop, so the listener hears of the file that reached the
      // limit.
      if (events) events(event);
      // The count goes up only when the earlier tests hold, so failed files do not count. With a
      // limit of 2 and the results ok, failed, ok, the stop comes at the third file. Testing for
      // equality makes the stop happen once, even if more files still finish.
      if (limit > 0 && event.kind() == EngineEvent::Kind::file &&
          event.get<EngineEvent::Kind::file>().check == CopyCheck::ok && ++placed == limit)
        control.stop();
    });
  }
};

/// The model's words, scripted: the given words, or a failure with the given text.
class ToolBrain : public agent::AgentBrain {
 public:
  ToolBrain(std::optional<std::string> words, std::optional<std::string> failure)
      : words_(std::move(words)), failure_(std::move(failure)) {}
  agent::AgentOutput advise(const agent::AgentFacts&, agent::AgentTask, std::stop_token) override {
    return {};
  }
  std::string mirrorWords(const agent::MirrorFacts&, std::stop_token) override {
    // The failure is thrown, not returned, so the caller meets it the way it would meet a model
    // that breaks down.
    if (failure_) throw std::runtime_error(*failure_);
    return words_.value_or("");
  }

 private:
  std::optional<std::string> words_, failure_;
};

class ToolAssistant : public Assistant {
 public:
  // A null brain stands for a computer without a model: brainName then answers none. A scripted
  // brain goes by a fixed name, whatever words it was given.
  explicit ToolAssistant(std::shared_ptr<agent::AgentBrain> brain) : brain_(std::move(brain)) {}
  agent::VessikAgent agent() const override { return agent::VessikAgent(brain_); }
  std::optional<std::string> brainName() const override {
    return brain_ ? std::optional<std::string>("Ollama") : std::nullopt;
  }
  void warmUp() override {}

 private:
  std::shared_ptr<agent::AgentBrain> brain_;
};

/// Notifications printed as lines; the app is in front when the options say so.
class MirrorDesktop : public Desktop {
 public:
  MirrorDesktop(bool active, std::function<void(const Notification&)> posted)
      : active_(active), posted_(std::move(posted)) {}
  void notify(const std::string& title, const std::string& body) override {
    // Goes through the same callback as post, with an empty id, so both kinds of notification come
    // out as the same sort of line.
    posted_({"", title, body, false});
  }
  void post(const Notification& note) override { posted_(note); }
  void reveal(const std::vector<fs::path>&) override {}
  void open(const fs::path&) override {}
  std::optional<std::string> eject(const fs::path&) override { return std::nullopt; }
  bool appActive() const override { return active_; }

 private:
  bool active_;
  std::function<void(const Notification&)> posted_;
};

// An absent text becomes an empty JSON value instead of "", so a line shows whether the model had
// no text or an empty one.
json::Value mirrorOptionalText(const std::optional<std::string>& text) {
  return text ? json::Value(*text) : json::Value();
}

json::Value targetJson(const std::optional<CopyTarget>& target) {
  if (!target) return json::Value();
  json::Value out = json::Value::object();
  out["label"] = target->label;
  out["url"] = target->url.string();
  out["volumeUUID"] = mirrorOptionalText(target->volumeUUID);
  out["volumeName"] = mirrorOptionalText(target->volumeName);
  out["relative"] = target->relative;
  return out;
}

json::Value answerJson(const std::optional<agent::AgentAnswer>& answer) {
  if (!answer) return json::Value();
  json::Value out = json::Value::object();
  out["text"] = answer->text;
  out["source"] = std::string(agent::rawValue(answer->source));
  out["rejected"] = answer->rejected;
  return out;
}

json::Value progressJson(const MirrorProgress& p) {
  json::Value out = json::Value::object();
  out["label"] = p.label;
  out["bytesRead"] = p.bytesRead;
  out["bytesToRead"] = p.bytesToRead;
  out["filesRead"] = p.filesRead;
  out["filesToRead"] = p.filesToRead;
  return out;
}

json::Value roomJson(const RoomLine& room) {
  json::Value out = json::Value::object();
  out["fits"] = room.fits;
  out["line"] = mirrorOptionalText(room.line);
  return out;
}

// Owns everything the model uses. exec builds the services, then the model, then connects their
// signals to printing and runs the actions. Members are destroyed in reverse order of declaration:
// the model goes before the services it points to, and the options go after the fixture that
// refers to them. Keep that order when adding a member.
class MirrorRunner {
 public:
  MirrorRunner(MirrorOptions options, QCoreApplication& app) : o_(std::move(options)), app_(app) {}
  // The mirror's work reads the fixture drives and the model: it ends before they go, however
  // the command leaves (an error included).
  ~MirrorRunner() { stopWorkOrExit(status_); }
  // Callbacks given to the services and signals capture this, so a copy would leave them pointing
  // at the wrong runner.
  MirrorRunner(const MirrorRunner&) = delete;
  MirrorRunner& operator=(const MirrorRunner&) = delete;
  int exec();

 private:
  // The choice follows virtual_, which exec sets before it first asks for the time and leaves
  // alone afterwards. Timestamps, timers and the model therefore share one clock.
  Clock& clock() const { return virtual_ ? static_cast<Clock&>(*virtual_) : Clock::system(); }
  double t() const { return clock().now().secondsSince1970 - start_.secondsSince1970; }
  void print(const std::string& key, json::Value value) {
    json::Value line = json::Value::object();
    // Rounded to whole milliseconds: 1.23456 prints as 1.235.
    line["t"] = std::round(t() * 1000) / 1000;
    line[key] = std::move(value);
    std::printf("%s\n", json::writeLine(line).c_str());
    // Flushed line by line, so a reader on a pipe sees a change when it happens and no line is
    // left in the buffer if the process ends early.
    std::fflush(stdout);
  }
  void fieldChanged(MirrorModel::Field field);
  void traceChanged();
  void act(const std::string& action);
  void printWords();
  /// Runs the loop until the model has no work and no words on their way; on virtual time,
  /// moves time on whenever the only work left waits for it. False when nothing can move.
  bool settle();
  /// One turn: events, then time when everything waits for it. False when nothing can move.
  bool turn(bool wantTime);

  MirrorOptions o_;
  QCoreApplication& app_;
  // Stays 1 until exec has finished, so a run left by an exception does not report success from
  // the destructor.
  int status_ = 1;  // the tool's status should the work not stop in time
  std::unique_ptr<VirtualClock> virtual_;
  std::shared_ptr<MirrorReplayJobs> replay_;
  std::shared_ptr<StoppingJobs> jobs_;
  Date start_;
  // Holds the fixture's mount table, and also the run store when no --store is given; it is
  // removed with the runner.
  std::unique_ptr<QTemporaryDir> scratch_;
  std::unique_ptr<FixtureDrives> fixture_;
  std::unique_ptr<VolumeWatcher> watcher_;
  std::unique_ptr<RunStore> store_;
  std::unique_ptr<DemoTrace> trace_;
  std::unique_ptr<DriveUse> driveUse_;
  std::unique_ptr<SleepAssertion> sleep_;
  std::unique_ptr<MirrorModel> model_;
  std::map<std::string, bool> moments_;  // id -> live, as printed
};

// The signal names the field and not its value, so the value is read from the state when the
// signal is handled.
void MirrorRunner::fieldChanged(MirrorModel::Field field) {
  const MirrorState& s = model_->state();
  using F = MirrorModel::Field;
  switch (field) {
    case F::stage:
      print("stage", stageName(s.stage));
      break;
    case F::first:
      print("first", targetJson(s.first));
      break;
    case F::second:
      print("second", targetJson(s.second));
      break;
    case F::reading:
      print("reading", s.reading ? progressJson(*s.reading) : json::Value());
      break;
    case F::thorough:
      print("thorough", s.thorough);
      break;
    case F::shown:
      print("shown", s.shown);
      break;
    case F::plan:
      print("plan", s.plan ? toJson(*s.plan) : json::Value());
      break;
    case F::copying: {
      // Left empty when no copy is under way, so the end of a copy shows as a line without counts.
      json::Value copying;
      if (s.copying) {
        copying = json::Value::object();
        copying["done"] = s.copying->done;
        copying["total"] = s.copying->total;
      }
      print("copying", copying);
      break;
    }
    case F::summary:
      print("summary", s.summary ? toJson(*s.summary) : json::Value());
      break;
    case F::problem:
      print("problem", mirrorOptionalText(s.problem));
      break;
    case F::direction:
      print("direction", directionName(s.direction));
      break;
    case F::explanation:
      print("explanation", answerJson(s.explanation));
      break;
    case F::waitingFor:
      print("waitingFor", mirrorOptionalText(s.waitingFor));
      break;
    case F::stopping:
      print("stopping", s.stopping);
      break;
    case F::writerWait:
      print("writerWait", mirrorOptionalText(s.writerWait ? std::optional<std::string>(
                                                                writerWaitLine(*s.writerWait))
                                                          : std::nullopt));
      break;
  }
}

// The signal does not say which moment changed, so the whole list is compared with what was
// printed before. A moment prints when it is new and again when its live flag flips: one that
// starts live and then ends gives two lines.
void MirrorRunner::traceChanged() {
  for (const DemoTrace::Moment& m : trace_->moments()) {
    auto it = moments_.find(m.id);
    if (it != moments_.end() && it->second == m.live) continue;
    moments_[m.id] = m.live;
    json::Value moment = json::Value::object();
    moment["worker"] = m.worker == DemoWorker::agent ? "agent" : "code";
    moment["text"] = m.text;
    moment["live"] = m.live;
    moment["key"] = mirrorOptionalText(m.key);
    print("trace", moment);
  }
}

// Prints answers the model works out on request, which fieldChanged does not cover. It asks and
// changes nothing, so "words" can stand between any two actions.
void MirrorRunner::printWords() {
  const MirrorModel& m = *model_;
  print("canCompare", m.canCompare());
  json::Value choices = json::Value::array();
  for (const CopyTarget& c : m.driveChoices()) choices.push_back(targetJson(c));
  print("driveChoices", choices);
  print("deskLine", m.deskLine());
  print("progress", m.progress());
  print("readingLine", m.readingLine());
  print("readyLine", mirrorOptionalText(m.readyLine()));
  const auto active = m.activePlan();
  print("activePlan", active ? toJson(*active) : json::Value());
  json::Value directions = json::Value::array();
  for (MirrorDirection d : m.directionChoices()) directions.push_back(directionName(d));
  print("directionChoices", directions);
  // Asks for the label of each direction, including those that directionChoices does not offer at
  // the moment.
  for (MirrorDirection d :
       {MirrorDirection::both, MirrorDirection::toFirst, MirrorDirection::toSecond})
    print("directionLabel:" + directionName(d), m.directionLabel(d));
  print("roomLine:1", roomJson(m.roomLine(1)));
  print("roomLine:2", roomJson(m.roomLine(2)));
  print("hasRoom", m.hasRoom());
  if (m.state().plan) {
    // Sides count from 1: side 1 goes with the plan's A list and side 2 with its B list.
    for (int side : {1, 2}) {
      json::Value skips = json::Value::array();
      for (const MirrorSkip& skip :
           leftAloneSkips(side == 1 ? m.state().plan->skippedOnA : m.state().plan->skippedOnB))
        skips.push_back(json::encode(skip));
      print("leftAloneSkips:" + std::to_string(side), skips);
      // One drive is wrapped in a facts object to reuse its JSON form, and the single entry is
      // taken out again.
      agent::MirrorFacts facts{{driveFacts(side, *m.state().plan)}};
      print("driveFacts:" + std::to_string(side), toJson(facts)["drives"][0]);
    }
  }
  print("leftAloneLine", mirrorOptionalText(m.leftAloneLine()));
  print("resultLine", m.resultLine());
}

// Returns a copy, since the list of choices is a temporary that ends with the loop. If two choices
// share a label, the first wins.
std::optional<CopyTarget> choiceLabelled(const MirrorModel& model, const std::string& label) {
  for (const CopyTarget& c : model.driveChoices())
    if (c.label == label) return c;
  return std::nullopt;
}

// Runs one action at once, without waiting for the work it starts. An unknown verb or a bad
// argument throws, which ends the run.
void MirrorRunner::act(const std::string& action) {
  const auto colon = action.find(':');
  // Splits at the first colon, so "first:Disk:A" has the argument "Disk:A". Actions without an
  // argument are compared whole below, so "compare:x" is unknown.
  const std::string verb = action.substr(0, colon);
  const std::string arg = colon == std::string::npos ? "" : action.substr(colon + 1);
  if (verb == "first" || verb == "second") {
    auto choice = choiceLabelled(*model_, arg);
    if (!choice) throw std::invalid_argument("no drive choice labelled " + arg);
    if (verb == "first")
      model_->setFirst(choice);
    else
      model_->setSecond(choice);
    // Comes after the new drive is in place, for either side.
    model_->reset();
  } else if (verb == "set") {
    auto [name, text] = labelled(arg);
    // The value is parsed as JSON: set:thorough=true works as it stands, but a direction must be a
    // quoted JSON string.
    const json::Value value = json::parse(text);
    if (name == "thorough") {
      model_->setThorough(value.get<bool>());
    } else if (name == "shown") {
      model_->setShown(value.get<bool>());
    } else if (name == "direction") {
      auto direction = directionNamed(value.get<std::string>());
      if (!direction) throw std::invalid_argument("no direction " + text);
      model_->setDirection(*direction);
    } else {
      throw std::invalid_argument("cannot set " + name);
    }
  } else if (action == "compare") {
    model_->compare();
  } else if (action == "copy") {
    model_->copy();
  } else if (verb == "copy-stop") {
    const int n = std::stoi(arg);
    // Zero must be refused, because in StoppingJobs it means no limit.
    if (n < 1) throw std::invalid_argument("copy-stop needs a count of at least 1");
    // Set before the copy starts, since mirror takes the limit as it begins.
    jobs_->stopAfter = n;
    model_->copy();
  } else if (action == "stop") {
    model_->stop();
    // A replayed job may be waiting for virtual time instead of running, so after the stop it is
    // poked to notice it.
    if (replay_) replay_->poke();
  } else if (action == "words") {
    printWords();
  } else {
    throw std::invalid_argument("unknown action " + action);
  }
}

// With wantTime the clock may move even when the model has no work, which a delayed action needs;
// without it an idle model ends the turn and time stands still.
bool MirrorRunner::turn(bool wantTime) {
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  const int pending = model_->pendingWork();
  if (!virtual_) {
    if (pending == 0 && !wantTime) return true;
    // On the system clock time passes by itself, so it is enough to wait briefly for events. This
    // branch does not report being stuck.
    handleEventsWithin(50);
    return true;
  }
  const int waiting = replay_->quietJobs();
  // With 2 pieces of work pending and 1 replay job waiting for time, something is still running
  // for real. Moving the clock now would give its result too late a time, so this turn waits for
  // events instead.
  if (pending > waiting) {
    // Work the clock does not drive (the assistant, a job between lines) runs on.
    handleEventsWithin(20);
    return true;
  }
  // A job posts what it saw before it waits again: handle that at the time it was seen, before
  // the clock moves on.
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  // The events just handled finished or started work, so the counts above are stale; the next turn
  // takes them afresh.
  if (model_->pendingWork() != pending) return true;
  if (pending == 0 && !wantTime) return true;
  // Everything left waits for time: move it to whatever falls due first.
  std::optional<Date> due = virtual_->nextDue();
  // Takes the earlier of the clock's next timer and the next replay line. With a timer at 3 s and
  // a line at 2 s, time moves to 2 s; on a tie the timer's date is kept.
  if (auto line = replay_->nextDue();
      line && (!due || line->secondsSince1970 < due->secondsSince1970))
    due = line;
  // Work is pending or time is wanted, yet no timer or line is due, so further turns would not
  // help. The caller decides whether that is an error.
  if (!due) return false;
  // If runNext returns false, the clock is set to the due time directly. In both cases the replay
  // is then told the time the clock really shows.
  if (!virtual_->runNext(*due)) virtual_->set(*due);
  replay_->advanced(virtual_->now());
  return true;
}

bool MirrorRunner::settle() {
  while (true) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (model_->pendingWork() == 0) {
      // Finished work can leave queued events that start more work, so a count of zero is believed
      // only if it is still zero after one more round of events.
      QCoreApplication::processEvents(QEventLoop::AllEvents);
      if (model_->pendingWork() == 0) return true;
    }
    if (!turn(false)) return false;
  }
}

int MirrorRunner::exec() {
  scratch_ = std::make_unique<QTemporaryDir>();
  const fs::path storeFolder = o_.store ? *o_.store : fs::path(scratch_->path().toStdString());
  fs::create_directories(storeFolder);
  // Must come before the start time is taken: clock() would otherwise give the system clock, and
  // the times printed would mix two clocks.
  if (o_.replay()) virtual_ = std::make_unique<VirtualClock>();
  start_ = clock().now();

  fixture_ = std::make_unique<FixtureDrives>(o_, scratch_->path().toStdString());
  watcher_ = std::make_unique<VolumeWatcher>(fixture_->sources(), false);
  store_ = RunStore::load(storeFolder / "runs.json");
  trace_ = std::make_unique<DemoTrace>(false, clock());
  trace_->setOn(o_.trace);
  // Names the drive a path lies on: its folder, or "/" for anything outside the fixture drives.
  // Two folders on one drive thus get the same name and count as the same drive.
  driveUse_ = std::make_unique<DriveUse>([this](const fs::path& path) {
    const VolumeArg* d = fixture_->holding(path);
    return d ? d->dir.string() : std::string("/");
  });
  // Marks the drive as used by the named job before the model exists, so the model finds it busy
  // from the start. A label that matches no --drive is an error.
  if (o_.carrier) {
    const auto it = std::find_if(o_.drives.begin(), o_.drives.end(),
                                 [&](const VolumeArg& d) { return d.label == o_.carrier->first; });
    if (it == o_.drives.end())
      throw std::invalid_argument("--carrier names no drive: " + o_.carrier->first);
    driveUse_->mark(o_.carrier->second, {it->dir});
  }
  sleep_ = std::make_unique<SleepAssertion>();

  std::shared_ptr<EngineJobs> inner;
  if (o_.replay()) {
    std::optional<std::vector<MirrorReplayLine>> compare, mirror;
    // One replay file is enough to choose replayed jobs for the whole run; the part without a file
    // is passed on empty, and the real engine is not built.
    if (o_.replayCompare) compare = readCompareReplay(*o_.replayCompare);
    if (o_.replayMirror) mirror = readMirrorReplay(*o_.replayMirror);
    replay_ = std::make_shared<MirrorReplayJobs>(start_, std::move(compare), std::move(mirror));
    inner = replay_;
  } else {
    // The empty deleter lets the engine share the inspector without owning it, as fixture_ does.
    // This holds because the destructor waits for the work before the fixture goes.
    inner = EngineJobs::of(std::make_shared<VessikEngine>(
        std::shared_ptr<const VolumeInspector>(fixture_.get(), [](const VolumeInspector*) {}),
        std::make_shared<NoEmbeddedDates>(), storeFolder / "Journal"));
  }
  // Wraps the replayed jobs as well as the real engine, so copy-stop works the same with both.
  jobs_ = std::make_shared<StoppingJobs>(inner);

  // Stays null unless --brain or --brain-fails is given, and ToolAssistant then reports no model.
  std::shared_ptr<agent::AgentBrain> brain;
  if (o_.brainWords || o_.brainFails)
    brain = std::make_shared<ToolBrain>(o_.brainWords, o_.brainFails);

  MirrorModel::Services services;
  services.volumes = watcher_.get();
  services.store = store_.get();
  services.trace = trace_.get();
  services.jobs = jobs_;
  services.clock = &clock();
  services.sleep = sleep_.get();
  services.driveUse = driveUse_.get();
  // Borrowed as for the engine: fixture_ remains the owner, so the deleter does nothing.
  services.inspector =
      std::shared_ptr<VolumeInspector>(fixture_.get(), [](const VolumeInspector*) {});
  services.desktop =
      std::make_shared<MirrorDesktop>(o_.active, [this](const Desktop::Notification& n) {
        json::Value note = json::Value::object();
        note["id"] = n.id;
        note["title"] = n.title;
        note["body"] = n.body;
        print("notification", note);
      });
  services.assistant = std::make_shared<ToolAssistant>(brain);
  model_ = std::make_unique<MirrorModel>(services);
  QObject::connect(model_.get(), &MirrorModel::fieldChanged,
                   [this](MirrorModel::Field field) { fieldChanged(field); });
  QObject::connect(trace_.get(), &DemoTrace::momentsChanged, [this] { traceChanged(); });

  const MirrorState& s = model_->state();
  // The model was built before its signal was connected, so these starting values would not be
  // printed otherwise.
  print("stage", stageName(s.stage));
  print("first", targetJson(s.first));
  print("second", targetJson(s.second));
  // Done after connecting, so that the change can show up in the output like any other.
  if (o_.hidden) model_->setShown(false);

  for (const MirrorAction& action : o_.actions) {
    if (action.after) {
      bool done = false;
      std::exception_ptr error;
      // The delay counts from now, the moment the action before was given. With "compare" and then
      // "+2:stop", the stop arrives 2 seconds into the comparison, finished or not.
      clock().schedule(*action.after, [&] {
        try {
          act(action.text);
        } catch (...) {
          // Kept and rethrown below, because an exception must not pass through Qt's event
          // handling. done is set in this case too, or the loop would go on waiting.
          error = std::current_exception();
        }
        done = true;
      });
      // Keeps turning until the timer has run. Passing true lets virtual time move even when the
      // model is idle.
      while (!done)
        if (!turn(true)) throw std::runtime_error("nothing moves before " + action.text);
      if (error) std::rethrow_exception(error);
    } else {
      // A plain action sees the finished result of the one before, so "compare" followed by "copy"
      // copies from a complete comparison.
      if (!settle()) throw std::runtime_error("the work never settles before " + action.text);
      act(action.text);
    }
  }
  if (!settle()) {
    // Nothing of ours runs after the tool returns: work still waiting is stopped and waited for.
    model_->stop();
    if (replay_) replay_->poke();
    settle();
  }
  // Set last, so the destructor passes on success only after the whole list of actions has run.
  status_ = 0;
  return 0;
}

}  // namespace

// Ends with 2 and a message on stderr for bad options, with 1 and a JSON error line on stdout when
// the run fails, and with 0 otherwise.
int runMirror(const std::vector<std::string>& args, QCoreApplication& app) {
  MirrorOptions options;
  try {
    options = parseMirrorOptions(args);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "vessik-app-tool mirror: %s\n", error.what());
    return 2;
  }
  try {
    // Lives inside the try, so when exec throws, its destructor stops the work before the error
    // line is printed.
    MirrorRunner runner(std::move(options), app);
    return runner.exec();
  } catch (const std::exception& error) {
    json::Value line = json::Value::object();
    line["error"] = std::string(error.what());
    std::printf("%s\n", json::writeLine(line).c_str());
    return 1;
  }
}
