// vessik-app-tool run: builds the run model as start-up does, offscreen, over fixture volumes (a
// made-up mount table naming the given folders), checks a card in and prints one JSON line per
// change. With a replay every engine job is read from files and time is virtual: it jumps to the
// next due event or timer, so a run of minutes takes a moment.

// clang-format off
#include "engine/vessik_engine.hpp"
// clang-format on

#include "run_command.hpp"

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QTemporaryDir>
#include <QTimer>
#include <cmath>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Vessik/devices/drive_use.hpp"
#include "Vessik/devices/phone_watcher.hpp"
#include "Vessik/devices/volume_watcher.hpp"
#include "Vessik/foundation/card_shelf.hpp"
#include "Vessik/foundation/clock.hpp"
#include "Vessik/foundation/demo_trace.hpp"
#include "Vessik/foundation/run_store.hpp"
#include "Vessik/foundation/setup_store.hpp"
#include "Vessik/foundation/sleep_assertion.hpp"
#include "Vessik/run/agent_desk.hpp"
#include "Vessik/run/engine_jobs.hpp"
#include "Vessik/run/run_model.hpp"
#include "Vessik/run/run_services.hpp"
#include "Vessik/run/run_values.hpp"
#include "Vessik/sharing/ticket_share_card.hpp"
#include "engine/backup/camera/archive_scan.hpp"
#include "engine/backup/records/engine_error.hpp"
#include "engine/backup/records/engine_event.hpp"
#include "engine/backup/records/plan_report.hpp"
#include "engine/core/json.hpp"
#include "engine/core/process_end.hpp"
#include "engine/core/text.hpp"
#include "engine/devices/media_capture_dates.hpp"
#include "engine/devices/phone_layer.hpp"
#include "fixture_mounts.hpp"
#include "hash_hold.hpp"
#include "run_after.hpp"
#include "run_carry.hpp"
#include "run_replay.hpp"
#include "tool_args.hpp"
#include "virtual_clock.hpp"

using namespace vessik;
using namespace vessik::app;
using namespace vessik::app::tool;
namespace fs = std::filesystem;

namespace {

// The parsed command line. The runner holds its own copy and the fixture volumes keep a reference
// to that copy, so it has to outlive them.
struct RunOptions {
  std::optional<fs::path> card;
  std::optional<fs::path> phoneFixture;
  std::optional<std::string> cardName, cardUUID;
  std::vector<VolumeArg> drives;
  std::optional<int> copies;
  std::optional<fs::path> store;
  std::optional<std::vector<fs::path>> roots;
  bool autopilot = false;
  bool trace = false;
  DiskAnswers disks;
  std::optional<fs::path> replayPlan;
  std::optional<std::string> replayArchive;
  std::vector<std::pair<double, std::string>> actions;
  std::vector<std::string> watches;
  std::optional<double> forSeconds;
  std::vector<agent::ReplyReading> readings;  // the typed replies' readings, in order
  std::optional<fs::path> folder;             // every folder dialog's answer
  bool go = false;                            // carry once the plan stands
  bool active = false;                        // the app counts as in front
  bool ejectFails = false;                    // every eject fails
  std::optional<fs::path> replayRun, replayFill;
  std::optional<std::string> replayParity;
  std::vector<std::string> corruptWrites, pulledDrives;  // the real engine's fault hooks
  bool holdHash = false;                                 // a worker's first hash waits to leave
  std::string quitIn;                                    // quit in the middle of this file
  AfterRunOptions after;

  // One replay source is enough to put the whole run on virtual time with replayed jobs; the real
  // engine is then not built.
  bool replay() const {
    return replayPlan || replayArchive || replayRun || replayFill || replayParity;
  }
};

RunOptions parseRunOptions(const std::vector<std::string>& args) {
  RunOptions o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& flag = args[i];
    // Moves i onto the value, so the loop's own step then lands on the next flag. flag still
    // refers to the option itself, which is why the error can name it. An option must call this
    // once for each value it takes.
    auto value = [&]() -> std::string {
      if (i + 1 >= args.size()) throw std::invalid_argument(flag + " needs a value");
      return args[++i];
    };
    // The disk overrides look at the flag first and read their value through the same function, so
    // a flag they accept never reaches the chain below.
    if (o.disks.read(flag, value)) continue;
    if (flag == "--card") {
      // Dots are folded away because the last part becomes the default label and the parent may
      // become a root: /m/x/../CARD gives the label CARD and the parent /m.
      o.card = fs::absolute(value()).lexically_normal();
    } else if (flag == "--phone-fixture") {
      o.phoneFixture = fs::absolute(value());
    } else if (flag == "--card-name") {
      o.cardName = value();
    } else if (flag == "--card-uuid") {
      o.cardUUID = value();
    } else if (flag == "--drive") {
      o.drives.push_back(volumeArg(value()));
    } else if (flag == "--copies") {
      o.copies = std::stoi(value());
    } else if (flag == "--store") {
      o.store = fs::absolute(value());
    } else if (flag == "--roots") {
      std::vector<fs::path> roots;
      for (const std::string& r : splitList(value(), ',')) roots.push_back(fs::absolute(r));
      o.roots = roots;
    } else if (flag == "--autopilot") {
      o.autopilot = true;
    } else if (flag == "--trace") {
      o.trace = true;
    } else if (flag == "--replay-plan") {
      o.replayPlan = value();
    } else if (flag == "--replay-archive") {
      o.replayArchive = value();
    } else if (flag == "--at") {
      const std::string text = value();
      // Split at the first colon, so the action keeps its own: "2:choose:1" is the action
      // "choose:1" at 2 seconds.
      const auto colon = text.find(':');
      if (colon == std::string::npos) throw std::invalid_argument("expected S:ACTION: " + text);
      o.actions.emplace_back(secondsArg(text.substr(0, colon)), text.substr(colon + 1));
    } else if (flag == "--watch") {
      o.watches.push_back(value());
    } else if (flag == "--for") {
      o.forSeconds = secondsArg(value());
    } else if (flag == "--reading") {
      // The keys are tried in the order pick, answer, unclear, and the first one present decides.
      // A pick without sure counts as not sure.
      const json::Value reading = json::parse(value());
      json::Object r(reading);
      if (r.has("pick")) {
        o.readings.push_back(
            agent::ReplyReading::pick(r.integer("pick"), r.optBoolean("sure").value_or(false)));
      } else if (r.has("answer")) {
        agent::AgentAnswer answer;
        answer.text = r.string("answer");
        o.readings.push_back(agent::ReplyReading::answer(answer));
      } else if (r.has("unclear")) {
        o.readings.push_back(agent::ReplyReading::unclear(r.string("unclear")));
      } else {
        throw std::invalid_argument("a reading holds pick, answer or unclear");
      }
    } else if (flag == "--folder") {
      o.folder = fs::absolute(value());
    } else if (flag == "--go") {
      o.go = true;
    } else if (flag == "--active") {
      o.active = true;
    } else if (flag == "--eject-fails") {
      o.ejectFails = true;
    } else if (flag == "--replay-run") {
      o.replayRun = value();
    } else if (flag == "--replay-fill") {
      o.replayFill = value();
    } else if (flag == "--replay-parity") {
      o.replayParity = value();
    } else if (flag == "--corrupt-write") {
      o.corruptWrites.push_back(value());
    } else if (flag == "--pull-drive") {
      o.pulledDrives.push_back(value());
    } else if (flag == "--hold-hash") {
      o.holdHash = true;
    } else if (flag == "--quit-in") {
      o.quitIn = value();
    } else if (parseAfterRunOption(flag, value, o.after)) {
    } else {
      throw std::invalid_argument("unknown option " + flag);
    }
  }
  // Comparing the two presence flags catches both mistakes at once: neither source given, and both
  // given.
  if (o.card.has_value() == o.phoneFixture.has_value())
    throw std::invalid_argument("give one of --card and --phone-fixture");
  if (o.replay() && (!o.corruptWrites.empty() || !o.pulledDrives.empty() || !o.quitIn.empty()))
    throw std::invalid_argument(
        "--corrupt-write, --pull-drive and --quit-in need the real engine, not a replay");
  // Called just for what it throws; exec builds the hooks again from the same strings.
  faultHooks(o.corruptWrites, o.pulledDrives);  // a malformed value is a usage error
  return o;
}

// --- Fixture volumes ---

/// The fixture's volumes as a mount table under a temporary folder, and the disk answers the
/// overrides give. Safe to call from any thread.
class RunFixtureVolumes : public VolumeInspector {
 public:
  // An unmounted volume stays in the list with mounted false. Its folder can then still be traced
  // to its label, and its device number is not handed to another volume.
  struct Volume {
    std::string label;
    fs::path dir;
    std::string uuid;
    bool mounted = false;
    int device = 0;
  };

  RunFixtureVolumes(const RunOptions& options, fs::path folder)
      : options_(options), folder_(folder) {
    sources_.mountInfo = folder_ / "mountinfo";
    sources_.sysfs = folder_ / "sys";
    sources_.udevFixture = std::map<std::string, DeviceProperties>();
    std::vector<fs::path> roots;
    if (options.roots) roots = *options.roots;
    sources_.roots = roots;
    // Captures this, so the sources, and copies of them given to the watcher, must not be asked
    // for capacity once the fixture is gone.
    sources_.capacityFixture = [this](const fs::path& point) -> std::optional<Capacity> {
      Capacity capacity;
      std::error_code error;
      const auto space = fs::space(point, error);
      // The folder's real space goes in first, then a number from the disk answers replaces its
      // own half. If the folder cannot be read, a number without such an answer stays at its
      // default.
      if (!error) {
        capacity.freeBytes = static_cast<std::int64_t>(space.available);
        capacity.totalBytes = static_cast<std::int64_t>(space.capacity);
      }
      if (auto f = freeBytes(point)) capacity.freeBytes = *f;
      if (auto t = totalBytes(point)) capacity.totalBytes = *t;
      return capacity;
    };
  }

  /// Adds (or mounts again) a volume; call rewrite() after.
  void add(const std::string& label, const fs::path& dir, const std::string& uuid) {
    std::lock_guard lock(mutex_);
    // The label is the identity. A known label takes the new folder and UUID but keeps its device
    // number; a new one gets the next number, starting at 1.
    for (Volume& v : volumes_) {
      if (v.label == label) {
        v.dir = dir;
        v.uuid = uuid;
        v.mounted = true;
        return;
      }
    }
    volumes_.push_back({label, dir, uuid, true, static_cast<int>(volumes_.size()) + 1});
    if (!options_.roots) {
      // Each folder's parent is a removable root unless --roots names them.
      auto& roots = *sources_.roots;
      // /t/CARD and /t/DISK share the parent /t, which is listed once. A root stays listed after
      // its volume is unmounted.
      if (std::find(roots.begin(), roots.end(), dir.parent_path()) == roots.end())
        roots.push_back(dir.parent_path());
    }
  }
  bool plugged(const std::string& label) const {
    std::lock_guard lock(mutex_);
    for (const Volume& v : volumes_)
      if (v.label == label && v.mounted) return true;
    return false;
  }
  bool unmount(const std::string& label) {
    std::lock_guard lock(mutex_);
    // The assignment yields false and the negation makes it true for success. A volume that is
    // already unmounted does not match and ends in the false below.
    for (Volume& v : volumes_)
      if (v.label == label && v.mounted) return !(v.mounted = false);
    return false;
  }
  void rewrite() {
    // add and unmount change only the list in memory; the table on disk follows here. Unmounted
    // volumes are left out of it, which is how they vanish for a reader of the table.
    std::lock_guard lock(mutex_);
    FixtureMounts mounts;
    for (const Volume& v : volumes_)
      if (v.mounted) mounts.add("vessikfix", v.device, v.label, v.dir, v.uuid, "vfat");
    mounts.writeTo(sources_);
  }
  const DeviceSources& sources() const { return sources_; }
  DeviceSources& sources() { return sources_; }

  // VolumeInspector: a path under a fixture folder belongs to that volume; any other path is on
  // this computer's own disk.
  bool isMounted(const fs::path& folder) const override {
    std::lock_guard lock(mutex_);
    const Volume* v = holding(folder);
    return v ? v->mounted : true;
  }
  std::optional<std::string> deviceID(const fs::path& path) const override {
    return options_.disks.deviceID(labelOf(path));
  }
  std::optional<std::int64_t> freeBytes(const fs::path& path) const override {
    return options_.disks.freeBytes(labelOf(path), path);
  }
  bool isInternal(const fs::path& path) const override {
    return options_.disks.isInternal(labelOf(path));
  }
  std::optional<std::int64_t> totalBytes(const fs::path& path) const override {
    return options_.disks.totalBytes(labelOf(path), path);
  }

 private:
  // The caller holds the mutex, and the pointer is good only while it does: add can move the
  // vector's elements.
  const Volume* holding(const fs::path& path) const {
    return deepestHolding(volumes_, path, [](const Volume& v) -> const fs::path& { return v.dir; });
  }
  std::string labelOf(const fs::path& path) const {
    // Takes the mutex itself, so a caller must not already hold it; std::mutex cannot be locked
    // twice by one thread. The label is returned as a copy and stays valid after the lock is gone.
    std::lock_guard lock(mutex_);
    const Volume* v = holding(path);
    return v ? v->label : thisComputer;
  }

  const RunOptions& options_;
  fs::path folder_;
  DeviceSources sources_;
  mutable std::mutex mutex_;
  std::vector<Volume> volumes_;
};

// --- Engine jobs ---

/// Tells of every job started, then hands it to the real jobs.
class ReportingJobs : public ForwardingJobs {
 public:
  ReportingJobs(std::shared_ptr<EngineJobs> inner, std::function<void(const char*)> started)
      : ForwardingJobs(std::move(inner)), started_(std::move(started)) {}

  EngineEventStream plan(const RunRequest& request, std::shared_ptr<PumpWaker> wake) override {
    // Told before the job starts, so the job's line comes ahead of the lines its events cause. The
    // same order holds for run and fill.
    started_("plan");
    return ForwardingJobs::plan(request, std::move(wake));
  }
  EngineEventStream run(const RunRequest& request, std::shared_ptr<RunControl> control,
                        std::shared_ptr<PumpWaker> wake) override {
    started_("run");
    return ForwardingJobs::run(request, std::move(control), std::move(wake));
  }
  EngineEventStream fill(const Destination& from, const Destination& to,
                         const CameraProfile& profile, const std::string& jobId,
                         std::int64_t chunkSize, std::shared_ptr<RunControl> control,
                         std::shared_ptr<PumpWaker> wake) override {
    started_("fill");
    return ForwardingJobs::fill(from, to, profile, jobId, chunkSize, std::move(control),
                                std::move(wake));
  }

 private:
  std::function<void(const char*)> started_;
};

/// The claim ticket's pictures, without the share clip: a clip takes tens of seconds to encode,
/// so only a run asked to wait for it (--until share) makes one.
class TicketsOnly : public Sharing {
 public:
  explicit TicketsOnly(std::shared_ptr<Sharing> inner) : inner_(std::move(inner)) {}
  std::optional<fs::path> writeTicket(const TicketShareData& data, TicketFormat format) override {
    return inner_->writeTicket(data, format);
  }
  // Answers at once with no video: done runs before this call returns, and the null result leaves
  // the caller no job to hold.
  std::unique_ptr<ShareVideoJob> startVideo(const TicketShareData&, VideoDone done) override {
    if (done) done(std::nullopt);
    return nullptr;
  }

 private:
  std::shared_ptr<Sharing> inner_;
};

/// The desktop of a tool without a screen: notifications are printed, file-manager calls do
/// nothing, an eject answers as told, and the app is in front only with --active.
class RunDesktop : public Desktop {
 public:
  RunDesktop(std::function<void(json::Value)> print, bool active, bool ejectFails)
      : print_(std::move(print)), active_(active), ejectFails_(ejectFails) {}
  void notify(const std::string& title, const std::string& body) override {
    // Goes through post with an empty id and no sound, so both kinds of notification print in the
    // same shape.
    post({"", title, body, false});
  }
  void post(const Notification& note) override {
    json::Value value = json::Value::object();
    value["id"] = note.id;
    value["title"] = note.title;
    value["body"] = note.body;
    value["sound"] = note.sound;
    print_(value);
  }
  void reveal(const std::vector<fs::path>& items) override {
    // show is set after construction; while it is unset the call passes without a line.
    if (show) show("reveal", revealLine(items));
  }
  void open(const fs::path& item) override {
    if (show) show("open", openLine(item));
  }
  std::optional<std::string> eject(const fs::path&) override {
    // A text is the reason an eject failed and none means it worked, so the volume itself is not
    // touched either way.
    return ejectFails_ ? std::optional<std::string>("asked to fail") : std::nullopt;
  }
  bool appActive() const override { return active_; }
  std::optional<fs::path> chooseFolder(const std::string&) override { return folder; }
  std::optional<fs::path> folder;
  std::function<void(const char*, json::Value)> show;  // the file manager's calls

 private:
  std::function<void(json::Value)> print_;
  bool active_;
  bool ejectFails_;
};

/// Prints each ring.
class ToolBell : public Bell {
 public:
  explicit ToolBell(std::function<void(json::Value)> print) : print_(std::move(print)) {}
  void ring(bool stamp, int strikes) override {
    json::Value value = json::Value::object();
    value["stamp"] = stamp;
    value["strikes"] = strikes;
    print_(value);
  }

 private:
  std::function<void(json::Value)> print_;
};

// --- Output ---

json::Value fromQVariant(const QVariant& value) {
  // A null string is told as JSON null, which keeps a word with no value apart from one that is
  // empty.
  if (value.metaType().id() == QMetaType::QString && value.toString().isNull()) return nullptr;
  const QJsonValue jsonValue = QJsonValue::fromVariant(value);
  if (jsonValue.isNull() || jsonValue.isUndefined()) return nullptr;
  // A Qt JSON document holds an object or an array, so a bare value is wrapped for the trip: 5
  // becomes [5], is parsed, and element 0 gives 5 back.
  QJsonDocument document;
  if (jsonValue.isObject())
    document = QJsonDocument(jsonValue.toObject());
  else if (jsonValue.isArray())
    document = QJsonDocument(jsonValue.toArray());
  else
    document = QJsonDocument(QJsonArray{jsonValue});
  json::Value parsed = json::parse(document.toJson(QJsonDocument::Compact).toStdString());
  return jsonValue.isObject() || jsonValue.isArray() ? parsed : parsed[0];
}

const char* runStageName(Stage stage) {
  switch (stage) {
    case Stage::idle:
      return "idle";
    case Stage::checkIn:
      return "checkIn";
    case Stage::plan:
      return "plan";
    case Stage::carry:
      return "carry";
    case Stage::recount:
      return "recount";
    case Stage::done:
      return "done";
    case Stage::blocked:
      return "blocked";
  }
  // Reached only for a value outside the named stages. The switch has no default, so a compiler
  // can warn when a new stage lacks a name here.
  return "idle";
}

// An absent value becomes JSON null. T must convert to json::Value by itself; types that need a
// form of their own have separate functions.
template <class T>
json::Value runOptionalValue(const std::optional<T>& value) {
  if (!value) return nullptr;
  return *value;
}

json::Value targetValue(const CopyTarget& t) {
  json::Value out = json::Value::object();
  out["label"] = t.label;
  out["url"] = t.url.string();
  out["volumeUUID"] = runOptionalValue(t.volumeUUID);
  out["volumeName"] = runOptionalValue(t.volumeName);
  out["relative"] = t.relative;
  return out;
}

json::Value problemValue(const std::optional<RunProblem>& problem) {
  if (!problem) return nullptr;
  json::Value out = json::Value::object();
  out["code"] = problem->code;
  out["message"] = problem->message;
  return out;
}

json::Value chatValue(const PlanChatLine& line) {
  json::Value out = json::Value::object();
  out["role"] = line.role == PlanChatLine::Role::user   ? "user"
                : line.role == PlanChatLine::Role::done ? "done"
                                                        : "vessik";
  out["text"] = line.text;
  out["viaModel"] = line.viaModel;
  return out;
}

/// {"1": value}: a map keyed by copy number.
template <class T, class F>
json::Value byCopy(const std::map<int, T>& values, F form) {
  json::Value out = json::Value::object();
  for (const auto& [copy, value] : values) out[std::to_string(copy)] = form(value);
  return out;
}

json::Value dateValue(const std::optional<Date>& date) {
  return date ? json::Value(iso8601(*date)) : json::Value(nullptr);
}

json::Value adviceValue(const std::optional<AgentAdvice>& advice) {
  if (!advice) return nullptr;
  json::Value out = json::Value::object();
  out["output"] = toJson(advice->output);
  out["source"] = std::string(agent::rawValue(advice->source));
  return out;
}

/// The fields the other tables leave out.
std::optional<json::Value> moreFieldValue(const RunState& s, const std::string& name) {
  auto paths = [](const std::vector<std::string>& list) {
    json::Value out = json::Value::array();
    for (const std::string& path : list) out.push_back(path);
    return out;
  };
  // An empty optional means the name is not in this table, while a known field with nothing in it
  // is JSON null. The end line depends on this: it dereferences the result for ticketImages and
  // shareRunVideo without a check.
  if (name == "phone") return json::Value(s.phone != nullptr);
  if (name == "phonePlaces") {
    if (!s.phonePlaces) return json::Value(nullptr);
    json::Value out = json::Value::object();
    out["done"] = s.phonePlaces->done;
    out["total"] = s.phonePlaces->total;
    return out;
  }
  if (name == "phoneDone") {
    if (!s.phoneDone) return json::Value(nullptr);
    json::Value out = json::Value::object();
    out["verdict"] = toJson(s.phoneDone->verdict);
    out["at"] = iso8601(s.phoneDone->at);
    out["copies"] = s.phoneDone->copies;
    return out;
  }
  if (name == "snapshot") return s.snapshot ? toJson(*s.snapshot) : json::Value(nullptr);
  if (name == "otherNames") {
    json::Value out = json::Value::object();
    for (const auto& [key, value] : s.otherNames) out[key] = value;
    return out;
  }
  if (name == "pickedFolders") {
    json::Value out = json::Value::array();
    for (const CopyTarget& t : s.pickedFolders) out.push_back(targetValue(t));
    return out;
  }
  if (name == "retries")
    return byCopy(s.retries, [](const RetryEvent& retry) { return toJson(retry); });
  if (name == "failed")
    return byCopy(s.failed, [](const std::string& path) { return json::Value(path); });
  if (name == "lost") {
    json::Value out = json::Value::array();
    for (int copy : s.lost) out.push_back(copy);
    return out;
  }
  if (name == "progress") return s.progress ? toJson(*s.progress) : json::Value(nullptr);
  if (name == "cardCheck") return s.cardCheck ? toJson(*s.cardCheck) : json::Value(nullptr);
  if (name == "catchTotal") return json::Value(s.catchTotal);
  if (name == "keptFiles")
    return byCopy(s.keptFiles, [&paths](const FileList& list) { return paths(list.paths()); });
  if (name == "parityFill") {
    if (!s.parityFill) return json::Value(nullptr);
    json::Value out = json::Value::object();
    out["from"] = s.parityFill->from.copy;
    out["to"] = s.parityFill->to.copy;
    out["missing"] = s.parityFill->missing;
    out["bytes"] = s.parityFill->bytes;
    return out;
  }
  if (name == "openPlanRow") {
    // Indexed by the enum's integer value, so the order must follow the enum's declaration, and a
    // new plan row needs its name added here.
    static const char* const rows[] = {"to", "filed", "names", "camera"};
    return s.openPlanRow ? json::Value(rows[static_cast<int>(*s.openPlanRow)])
                         : json::Value(nullptr);
  }
  if (name == "shareVessikOffered") return json::Value(s.shareVessikOffered);
  if (name == "planAdvice") return adviceValue(s.planAdvice);
  if (name == "handBackAdvice") return adviceValue(s.handBackAdvice);
  if (name == "lastChecked") {
    if (!s.lastChecked) return json::Value(nullptr);
    json::Value out = json::Value::object();
    out["copy"] = s.lastChecked->copy;
    out["name"] = s.lastChecked->name;
    out["isNew"] = s.lastChecked->isNew;
    return out;
  }
  if (name == "ticketImages") {
    json::Value out = json::Value::array();
    for (const fs::path& image : s.ticketImages) out.push_back(image.string());
    return out;
  }
  if (name == "shareRunVideo")
    return s.shareRunVideo ? json::Value(s.shareRunVideo->string()) : json::Value(nullptr);
  if (name == "shareRunToken") return json::Value(s.shareRunToken);
  if (name == "fallbackDate") return dateValue(s.fallbackDate);
  if (name == "clockDate") return dateValue(s.clockDate);
  if (name == "keepsClockDates") return json::Value(s.keepsClockDates);
  if (name == "nameFromModel") return json::Value(s.nameFromModel);
  return std::nullopt;
}

/// The model's own words that are plain functions rather than properties.
std::optional<json::Value> modelWordValue(const RunModel& model, const std::string& name) {
  // A missing question is JSON null rather than an empty optional, since empty would send the
  // lookup on to the model's properties.
  if (name == "driveQuestion") {
    const std::optional<DriveQuestion> question = model.driveQuestion();
    if (!question) return json::Value(nullptr);
    json::Value out = json::Value::object();
    out["copy"] = question->copy;
    out["old"] = question->old;
    out["drive"] = question->drive.url.string();
    return out;
  }
  if (name == "filedFolders") {
    json::Value out = json::Value::array();
    for (const FiledFolder& folder : model.filedFolders()) {
      json::Value f = json::Value::object();
      f["folder"] = folder.folder;
      f["files"] = folder.files;
      f["newCount"] = folder.newCount;
      out.push_back(f);
    }
    return out;
  }
  return std::nullopt;
}

/// The state fields a watch can name, in the conventions' JSON forms.
std::optional<json::Value> fieldValue(const RunState& s, const std::string& name) {
  const auto style = json::DateStyle::iso8601;
  if (name == "stage") return json::Value(runStageName(s.stage));
  if (name == "card") return s.card ? json::Value(s.card->url.string()) : json::Value(nullptr);
  if (name == "phoneName") return runOptionalValue(s.phoneName);
  if (name == "isNewCamera") return json::Value(s.isNewCamera);
  if (name == "report") return s.report ? toJson(*s.report, style) : json::Value(nullptr);
  if (name == "preflight") return s.preflight ? toJson(*s.preflight) : json::Value(nullptr);
  if (name == "planning") return json::Value(s.planning);
  if (name == "cameraName") return json::Value(s.cameraName);
  if (name == "prefix") return json::Value(s.prefix);
  if (name == "layout") return json::Value(std::string(rawValue(s.layout)));
  if (name == "monthStyle") return json::Value(std::string(rawValue(s.monthStyle)));
  if (name == "copyCount") return json::Value(s.copyCount);
  if (name == "shootTag") return json::Value(s.shootTag);
  if (name == "remember") return json::Value(s.remember);
  if (name == "mode") return json::Value(std::string(rawValue(s.mode)));
  if (name == "targets") {
    json::Value out = json::Value::array();
    for (const CopyTarget& t : s.targets) out.push_back(targetValue(t));
    return out;
  }
  if (name == "copiesSaved") return json::Value(s.copiesSaved);
  if (name == "editingCopies") return json::Value(s.editingCopies);
  if (name == "userChoseTargets") return json::Value(s.userChoseTargets);
  if (name == "paused") return json::Value(s.paused);
  if (name == "blockedError") return problemValue(s.blockedError);
  if (name == "ejected") return json::Value(s.ejected);
  if (name == "autopilotOffered") return json::Value(s.autopilotOffered);
  if (name == "secondCopySuggested") return json::Value(s.secondCopySuggested);
  if (name == "tipsHidden") return json::Value(s.tipsHidden);
  if (name == "checkInStuck") return json::Value(s.checkInStuck);
  if (name == "progressLine") return runOptionalValue(s.progressLine);
  if (name == "toast") return runOptionalValue(s.toast);
  if (name == "readingPhone") return json::Value(s.readingPhone);
  if (name == "phonePlacesReady") return json::Value(s.phonePlacesReady);
  if (name == "suggestedOption") return runOptionalValue(s.suggestedOption);
  if (name == "readingReply") return json::Value(s.readingReply);
  if (name == "nameQuestion") return runOptionalValue(s.nameQuestion);
  if (name == "cameraNameSuggestion") return runOptionalValue(s.cameraNameSuggestion);
  if (name == "useFileDates") return json::Value(s.useFileDates);
  if (name == "allowLowSpaceOnThisMac") return json::Value(s.allowLowSpaceOnThisMac);
  if (name == "thenCarry") return json::Value(s.thenCarry);
  if (name == "planGeneration") return json::Value(s.planGeneration);
  if (name == "planChat") {
    json::Value out = json::Value::array();
    for (const PlanChatLine& line : s.planChat) out.push_back(chatValue(line));
    return out;
  }
  if (name == "presentCards") {
    json::Value out = json::Value::array();
    for (const DeskCard& c : s.presentCards) out.push_back(c.volume.url.string());
    return out;
  }
  // A JSON null from either table is still an answer. The optional is empty only when the table
  // does not know the name, and then the search goes on.
  if (auto after = afterRunField(s, name)) return after;
  if (auto more = moreFieldValue(s, name)) return more;
  if (name == "archive") {
    if (!s.archive) return json::Value(nullptr);
    json::Value out = json::Value::object();
    // Told by its label and number of files, not by the whole scan.
    out["label"] = s.archive->label;
    out["files"] = s.archive->scan.files;
    return out;
  }
  return std::nullopt;
}

/// A word or field of the model by name; "name:ARG" calls an invokable word with the argument.
// A watch naming nothing the model has: a usage error, reported as the tool's error line.
struct UnknownWatch : std::invalid_argument {
  using std::invalid_argument::invalid_argument;
};

json::Value watchValue(const RunModel& model, const std::string& watch) {
  // Names are tried in this order: notch, the state's fields, the model's plain functions, its Qt
  // properties, then its one-argument invokable methods. A colon rules out fields, functions and
  // properties, so "name:2" calls name(2) even when a field has that name.
  const auto colon = watch.find(':');
  const std::string name = watch.substr(0, colon);
  if (watch == "notch") {
    // The pill's state, with whether the user's close hides it now.
    QVariant notch = notchVariant(model.notchState());
    if (notch.isNull()) return nullptr;
    QVariantMap map = notch.toMap();
    // With these two dropped, a change in them alone leaves the value equal to the last one, and
    // no watch line is printed for it.
    map.remove("copies");
    map.remove("stampText");
    map.insert("visible", model.visibleNotchState().has_value());
    return fromQVariant(map);
  }
  if (auto field = fieldValue(model.state(), name); field && colon == std::string::npos)
    return *field;
  if (auto word = modelWordValue(model, name); word && colon == std::string::npos) return *word;
  const QMetaObject* meta = model.metaObject();
  if (colon == std::string::npos) {
    const int index = meta->indexOfProperty(name.c_str());
    if (index >= 0) return fromQVariant(meta->property(index).read(&model));
  }
  const std::string arg = colon == std::string::npos ? "" : watch.substr(colon + 1);
  // Starts at the model's own methods and leaves out those inherited from its base class.
  for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
    const QMetaMethod method = meta->method(i);
    if (method.name() != QByteArray::fromStdString(name) || method.parameterCount() != 1) continue;
    // invoke takes a non-const object, so the const is cast away. Watches are read from inside the
    // model's own change signals, so a method named in one must leave the model as it is.
    RunModel& mutableModel = const_cast<RunModel&>(model);
    QVariant result;
    bool ok = false;
    // An int argument may return a string or a map, a string argument only a string. Another
    // signature leaves ok false and the search moves to the next method; when none fits, the watch
    // is unknown.
    if (method.parameterType(0) == QMetaType::Int) {
      const int number = std::stoi(arg);
      if (method.returnType() == QMetaType::QString) {
        QString out;
        // A direct call runs before invoke returns, so out is filled when it is read below. A
        // queued call could not give a result back.
        ok = method.invoke(&mutableModel, Qt::DirectConnection, Q_RETURN_ARG(QString, out),
                           Q_ARG(int, number));
        result = out;
      } else if (method.returnType() == QMetaType::QVariantMap) {
        QVariantMap out;
        ok = method.invoke(&mutableModel, Qt::DirectConnection, Q_RETURN_ARG(QVariantMap, out),
                           Q_ARG(int, number));
        result = out;
      }
    } else if (method.parameterType(0) == QMetaType::QString &&
               method.returnType() == QMetaType::QString) {
      QString out;
      ok = method.invoke(&mutableModel, Qt::DirectConnection, Q_RETURN_ARG(QString, out),
                         Q_ARG(QString, QString::fromStdString(arg)));
      result = out;
    }
    if (ok) return fromQVariant(result);
  }
  throw UnknownWatch("nothing to watch named " + watch);
}

// Owns everything one run needs, drives its event loop and prints its changes. Members are
// destroyed in reverse order of declaration: the model goes first, then the notes queue, and later
// the stores, the watcher and the fixture they read. Moving a member can therefore leave a pointer
// to something already gone.
class RunRunner {
 public:
  RunRunner(RunOptions options, QCoreApplication& app) : o_(std::move(options)), app_(app) {}
  // The engine's work reads the fixture and the stores: it ends before they go, however the
  // tool leaves (an error included).
  ~RunRunner() { stopWorkOrExit(status_); }
  RunRunner(const RunRunner&) = delete;
  RunRunner& operator=(const RunRunner&) = delete;

  int exec();

 private:
  // Counts from the moment exec set start_, on whichever clock the run uses, so it means nothing
  // before that.
  double t() const { return clock().now().secondsSince1970 - start_.secondsSince1970; }
  Clock& clock() const { return virtual_ ? static_cast<Clock&>(*virtual_) : Clock::system(); }
  void print(const char* key, json::Value value) {
    json::Value line = json::Value::object();
    // Rounded to milliseconds: 0.50049 s is printed as 0.5.
    line["t"] = std::round(t() * 1000) / 1000;
    line[key] = std::move(value);
    std::printf("%s\n", json::writeLine(line).c_str());
    // Flushed line by line, so a reader at the other end of a pipe sees each change when it
    // happens and keeps the lines if the process ends early.
    std::fflush(stdout);
  }
  void fieldChanged(RunModel::Field field);
  void checkWatches();
  /// The question card when it changes, and every chat line added.
  void checkCards();
  void traceChanged();
  void act(const std::string& action);
  std::optional<MountedVolume> volumeLabelled(const std::string& label) const;
  bool planStands() const;

  RunOptions o_;
  QCoreApplication& app_;
  std::unique_ptr<VirtualClock> virtual_;
  std::shared_ptr<ReplayJobs> replay_;
  Date start_;
  std::unique_ptr<RunFixtureVolumes> fixture_;
  std::unique_ptr<VolumeWatcher> watcher_;
  std::unique_ptr<RunStore> store_;
  std::unique_ptr<SetupStore> setup_;
  std::unique_ptr<CardShelf> shelf_;
  std::unique_ptr<DemoTrace> trace_;
  DriveUse driveUse_;
  std::unique_ptr<PhoneWatcher> phones_;
  SleepAssertion awake_;
  std::unique_ptr<AfterRun> after_;  // outlives the model, which uses its notes queue
  std::unique_ptr<RunModel> model_;
  // The last value printed for each watch, to print only changes.
  std::map<std::string, json::Value> watched_;
  std::map<std::string, bool> moments_;  // id -> live, as printed
  std::optional<json::Value> question_;  // as printed
  // Ids of the chat lines already printed.
  std::set<std::uint64_t> chatted_;
  // The first error raised inside a callback. Exceptions must not pass through Qt's event loop, so
  // the text is kept here, the loop stops on it, and exec throws it afterwards.
  std::optional<std::string> failure_;
  int status_ = 1;              // the tool's status should the work not stop in time
  std::uint64_t activity_ = 0;  // model signals seen, to tell when the loop is quiet
};

std::optional<MountedVolume> RunRunner::volumeLabelled(const std::string& label) const {
  for (const MountedVolume& v : watcher_->volumes())
    if (v.name == label) return v;
  return std::nullopt;
}

bool RunRunner::planStands() const {
  const RunState& s = model_->state();
  // Blocked and done count too, since no plan will follow them and the loop would otherwise wait
  // on. In the plan stage, one that is not planning but has neither report nor error is still on
  // its way.
  if (s.stage == Stage::blocked || s.stage == Stage::done) return true;
  return s.stage == Stage::plan && !s.planning && (s.report || s.blockedError);
}

void RunRunner::fieldChanged(RunModel::Field field) {
  // Counted for every field, printed or not, because the virtual loop compares this number to
  // learn whether the model is still changing. After that AfterRun hears of the change first, then
  // come the field's own line, the cards and the watches, which fixes the order of the lines.
  ++activity_;
  after_->fieldChanged(field);
  const RunState& s = model_->state();
  switch (field) {
    case RunModel::Field::stage:
      print("stage", runStageName(s.stage));
      break;
    case RunModel::Field::progressLine: {
      if (!s.progressLine) {
        print("progress", nullptr);
      } else {
        json::Value value = json::Value::object();
        // The kind is told beside the line and is null when the state has a line without a kind.
        value["kind"] = runOptionalValue(s.progressKind);
        value["line"] = *s.progressLine;
        print("progress", value);
      }
      break;
    }
    case RunModel::Field::toast:
      print("toast", runOptionalValue(s.toast));
      break;
    default:
      break;
  }
  checkCards();
  checkWatches();
}

void RunRunner::checkCards() {
  json::Value question = fromQVariant(model_->currentQuestionValue());
  // An empty map and a non-object both mean there is no question. question_ starts unset, so the
  // first check prints a line even when it is null.
  if (!question.is_object() || question.empty()) question = nullptr;
  if (!question_ || *question_ != question) {
    question_ = question;
    print("question", question);
  }
  for (const PlanChatLine& line : model_->state().planChat) {
    // insert reports whether the id is new. A line whose text changes later under the same id is
    // not printed again.
    if (!chatted_.insert(line.id).second) continue;
    print("chat", chatValue(line));
  }
}

void RunRunner::checkWatches() {
  for (const std::string& name : o_.watches) {
    json::Value value = watchValue(*model_, name);
    auto it = watched_.find(name);
    // A watch not printed before has no entry, so its first value is printed whatever it is. Every
    // watch is read again after each change, since one word can depend on several fields.
    if (it != watched_.end() && it->second == value) continue;
    watched_[name] = value;
    json::Value out = json::Value::object();
    out["name"] = name;
    out["value"] = value;
    print("watch", out);
  }
}

void RunRunner::traceChanged() {
  for (const DemoTrace::Moment& m : trace_->moments()) {
    auto it = moments_.find(m.id);
    // A moment prints when it is new and again when its live flag flips: true, then false gives
    // two lines. A change in its text alone gives none.
    if (it != moments_.end() && it->second == m.live) continue;
    moments_[m.id] = m.live;
    json::Value out = json::Value::object();
    out["worker"] = m.worker == DemoWorker::agent ? "agent" : "code";
    out["text"] = m.text;
    out["live"] = m.live;
    out["key"] = runOptionalValue(m.key);
    print("trace", out);
  }
}

void RunRunner::act(const std::string& action) {
  // Split at the first colon, so the argument keeps later ones: "reply:at 10:30" sends "at 10:30".
  const auto colon = action.find(':');
  const std::string verb = action.substr(0, colon);
  const std::string arg = colon == std::string::npos ? "" : action.substr(colon + 1);
  if (verb == "set") {
    const auto eq = arg.find('=');
    if (eq == std::string::npos) throw std::invalid_argument("expected set:NAME=JSON");
    const std::string name = arg.substr(0, eq);
    // The value is JSON, so text needs its quotes: set:copyCount=2, but set:prefix="A". The split
    // is at the first equals sign, so the value may hold more of them.
    const json::Value value = json::parse(arg.substr(eq + 1));
    RunModel& m = *model_;
    if (name == "copyCount") {
      m.setCopyCount(value.get<int>());
    } else if (name == "cameraName") {
      m.setCameraName(value.get<std::string>());
    } else if (name == "prefix") {
      m.setPrefix(value.get<std::string>());
    } else if (name == "layout") {
      // An unknown name stops the run with an error instead of leaving the old layout in place;
      // month styles and run modes are treated alike.
      auto layout = folderLayoutNamed(value.get<std::string>());
      if (!layout) throw std::invalid_argument("no folder layout " + value.dump());
      m.setLayout(*layout);
    } else if (name == "monthStyle") {
      auto style = monthStyleNamed(value.get<std::string>());
      if (!style) throw std::invalid_argument("no month style " + value.dump());
      m.setMonthStyle(*style);
    } else if (name == "shootTag") {
      m.setShootTag(value.get<std::string>());
    } else if (name == "remember") {
      m.setRemember(value.get<bool>());
    } else if (name == "mode") {
      auto mode = runModeNamed(value.get<std::string>());
      if (!mode) throw std::invalid_argument("no run mode " + value.dump());
      m.setMode(*mode);
    } else if (name == "tipsHidden") {
      m.setTipsHidden(value.get<bool>());
    } else if (name == "stage") {
      throw std::invalid_argument("the stage has no setter for the tool");
    } else {
      throw std::invalid_argument("no setter for " + name);
    }
  } else if (verb == "choose") {
    model_->choose(std::stoi(arg));
  } else if (verb == "reply") {
    model_->sendReply(arg);
  } else if (verb == "rename-place") {
    // The first equals sign ends the found name, so that name cannot hold one, while the new name
    // can.
    const auto eq = arg.find('=');
    if (eq == std::string::npos) throw std::invalid_argument("expected rename-place:FOUND=NAME");
    model_->renamePlace(QString::fromStdString(arg.substr(0, eq)),
                        QString::fromStdString(arg.substr(eq + 1)));
  } else if (verb == "checkin") {
    // Looked up in the watcher's list, so a volume that is not plugged in, or that the watcher
    // does not list, is refused.
    auto volume = volumeLabelled(arg);
    if (!volume) throw std::invalid_argument("no volume labelled " + arg);
    model_->checkIn(*volume, o_.autopilot);
  } else if (verb == "plug") {
    const VolumeArg v = volumeArg(arg);
    // Refused here because add would treat the known label as a remount and quietly change its
    // folder and UUID.
    if (fixture_->plugged(v.label))
      throw std::invalid_argument("a volume labelled " + v.label + " is already plugged in");
    // The order matters: the list changes first, then the table on disk, then the watcher is given
    // the sources and reads them. Refreshing any earlier would show the volumes from before.
    fixture_->add(v.label, v.dir, v.uuid);
    fixture_->rewrite();
    // The watcher reads the changed table, labels, UUIDs and roots from now on.
    watcher_->setSources(fixture_->sources());
    watcher_->refresh();
  } else if (verb == "unplug") {
    // unmount both checks and acts, so a second unplug of the same label is an error.
    if (!fixture_->unmount(arg)) throw std::invalid_argument("no plugged volume labelled " + arg);
    fixture_->rewrite();
    watcher_->setSources(fixture_->sources());
    watcher_->refresh();
  } else if (carryAction(*model_, verb, arg)) {
  } else if (!after_->act(verb, arg)) {
    throw std::invalid_argument("unknown action " + action);
  }
}

int RunRunner::exec() {
  // Removed when exec returns. It holds the mount table and, unless --store names a folder, the
  // stores too, so such a run leaves no records behind.
  QTemporaryDir temp;
  if (!temp.isValid()) throw std::runtime_error("cannot make a temporary folder");
  const fs::path folder = temp.path().toStdString();
  // Chosen before the start time is read: while virtual_ is unset, clock() falls back to the
  // system's clock, and the times would be measured between two different clocks.
  if (o_.replay()) virtual_ = std::make_unique<VirtualClock>();
  start_ = clock().now();

  // The fixture volumes: the card, then the drives, each its own disk unless grouped.
  fixture_ = std::make_unique<RunFixtureVolumes>(o_, folder);
  std::string cardLabel;
  if (o_.card) {
    // For the folder /t/CARD without other options, the label is CARD and the UUID U-CARD, so
    // repeated runs over one store see the same card.
    cardLabel = o_.cardName.value_or(o_.card->filename().string());
    fixture_->add(cardLabel, *o_.card, o_.cardUUID.value_or("U-" + cardLabel));
  }
  for (const VolumeArg& d : o_.drives) fixture_->add(d.label, d.dir, d.uuid);
  // The table has to be on disk before the watcher's first refresh below.
  fixture_->rewrite();

  const fs::path storeFolder = o_.store.value_or(folder / "store");
  fs::create_directories(storeFolder);
  setup_ = SetupStore::load(storeFolder / "setup.json");
  store_ = RunStore::load(storeFolder / "runs.json");
  watcher_ = std::make_unique<VolumeWatcher>(fixture_->sources(), false);
  // Reads the history at each call rather than once, so a copy saved during this run is counted as
  // well. It is set before the first refresh, which can then already use it.
  watcher_->copyVolumeUUIDs = [this] {
    std::set<std::string> uuids;
    for (const SavedCopy& copy : store_->history().copies)
      if (copy.volumeUUID) uuids.insert(*copy.volumeUUID);
    return uuids;
  };
  watcher_->refresh();
  shelf_ = std::make_unique<CardShelf>(clock());
  trace_ = std::make_unique<DemoTrace>(false, clock());
  trace_->setOn(o_.trace);

  // The services start-up gives, over the fixture.
  std::shared_ptr<RunFixtureVolumes> inspector(fixture_.get(), [](RunFixtureVolumes*) {});
  std::shared_ptr<EngineJobs> jobs;
  // Either branch ends in the same kind of jobs, so the rest of the set-up does not care which was
  // chosen. The replays are read here, and a file or text that cannot be read stops the tool
  // before the model exists.
  if (o_.replay()) {
    Replays replays;
    if (o_.replayPlan) replays.plan = readReplay(*o_.replayPlan);
    if (o_.replayRun) replays.run = readReplay(*o_.replayRun);
    if (o_.replayFill) replays.fill = readReplay(*o_.replayFill);
    if (o_.replayArchive) replays.archive = archiveScanFromJson(json::parse(*o_.replayArchive));
    if (o_.replayParity) {
      const json::Value parity = json::parse(*o_.replayParity);
      // JSON null is accepted and leaves the parity replay unset.
      if (!parity.is_null()) replays.parity = parityReportFromJson(parity);
    }
    replay_ = std::make_shared<ReplayJobs>(*virtual_, std::move(replays));
    jobs = replay_;
  } else {
    jobs = EngineJobs::of(std::make_shared<VessikEngine>(
        inspector, std::make_shared<MediaCaptureDates>(), storeFolder / "Journal",
        quitInHooks(faultHooks(o_.corruptWrites, o_.pulledDrives), o_.quitIn)));
  }
  RunModel::Services services;
  services.store = store_.get();
  services.setup = setup_.get();
  services.shelf = shelf_.get();
  services.volumes = watcher_.get();
  services.trace = trace_.get();
  services.jobs = std::make_shared<ReportingJobs>(jobs, [this](const char* kind) {
    json::Value out = json::Value::object();
    out["kind"] = kind;
    // Generation 0 stands in while the model is still being made, because model_ is set only after
    // its constructor returns.
    out["generation"] = model_ ? model_->state().planGeneration : 0;
    print("job", out);
  });
  services.clock = &clock();
  // The pointer has an empty deleter and fixture_ stays the owner, so whatever holds it has to be
  // gone before fixture_ is.
  services.inspector = inspector;
  auto desktop = std::make_shared<RunDesktop>(
      [this](json::Value note) { print("notification", std::move(note)); }, o_.active,
      o_.ejectFails);
  services.desktop = desktop;
  // Both are set on the object the services already share, so it does not matter that
  // services.desktop was assigned first.
  desktop->folder = o_.folder;
  desktop->show = [this](const char* key, json::Value value) { print(key, std::move(value)); };
  services.bell = std::make_shared<ToolBell>([this](json::Value ring) { print("bell", ring); });
  services.sleep = &awake_;
  services.driveUse = &driveUse_;
  if (o_.phoneFixture) {
    phones_ = std::make_unique<PhoneWatcher>(folderPhoneBrowser(*o_.phoneFixture), clock());
    services.phones = phones_.get();
  }
  services.assistant = std::make_shared<AgentDesk>(*setup_);
  services.notes = NotesDescriber::ofThisComputer();
  // The default; AfterRun's provide replaces it when flags were given on the command line.
  services.review = ReviewChecks::ofThisComputer();
  services.sharing =
      o_.after.untilShare ? ticketSharing() : std::make_shared<TicketsOnly>(ticketSharing());
  const DeviceSources& sources = fixture_->sources();
  after_ = std::make_unique<AfterRun>(
      o_.after, clock(),
      [this](const char* key, json::Value value) { print(key, std::move(value)); }, desktop,
      trace_.get(), MountRoots(sources.roots.value_or(std::vector<fs::path>{}), sources.mountInfo));
  // The model takes its services when it is made, so the notes queue and the given flags have to
  // be in them by now. follow comes after, since it connects to the model's signals.
  after_->provide(services);
  model_ = std::make_unique<RunModel>(services);
  after_->follow(*model_);
  if (!o_.readings.empty()) {
    // The given readings in order; once they run out, the reply reads as unclear.
    auto readings =
        std::make_shared<std::deque<agent::ReplyReading>>(o_.readings.begin(), o_.readings.end());
    // The list is shared, so a copy of this function goes on from the same place instead of
    // starting over. done is called before the reader returns.
    model_->setReplyReader(
        [readings](RunModel::ReplyRequest, std::function<void(agent::ReplyReading)> done) {
          agent::ReplyReading reading = agent::ReplyReading::unclear("No more readings.");
          if (!readings->empty()) {
            reading = readings->front();
            readings->pop_front();
          }
          done(reading);
        });
  }

  QObject::connect(model_.get(), &RunModel::fieldChanged, model_.get(),
                   [this](RunModel::Field field) {
                     try {
                       // Caught on the spot because this runs inside a signal. The first error is
                       // kept and later ones are dropped.
                       fieldChanged(field);
                     } catch (const std::exception& error) {
                       if (!failure_) failure_ = error.what();
                     }
                   });
  QObject::connect(model_.get(), &RunModel::wordsChanged, model_.get(), [this] {
    ++activity_;
    try {
      checkCards();
      checkWatches();
    } catch (const std::exception& error) {
      if (!failure_) failure_ = error.what();
    }
  });
  if (o_.trace)
    QObject::connect(trace_.get(), &DemoTrace::momentsChanged, trace_.get(),
                     [this] { traceChanged(); });

  // Prints the starting values before the model does anything. A watch that names nothing throws
  // from here directly, not by way of failure_, so runRun still sees its type and returns 2.
  checkWatches();
  model_->start();
  if (o_.copies) model_->setCopyCount(*o_.copies);
  for (const auto& [at, action] : o_.actions) {
    // Set before the check-in, so the times count from the start of the run and not from the
    // moment the card is read.
    clock().schedule(at, [this, action = action] {
      try {
        act(action);
      } catch (const std::exception& error) {
        // The action's own text goes in front, so the error line tells which of several --at
        // options failed.
        if (!failure_) failure_ = action + ": " + error.what();
      }
    });
  }
  if (o_.card) {
    // The model gets the volume as the watcher lists it, with the name and UUID read back from the
    // fixture's table, not one put together here.
    auto card = volumeLabelled(cardLabel);
    if (!card) throw std::runtime_error("the card at " + o_.card->string() + " is not listed");
    model_->checkIn(*card, o_.autopilot);
  } else {
    // The fixture's phone is checked in as soon as the watcher sees it; the model then follows
    // the watcher through reading and ready.
    auto follow = phones_->onChange;
    // Wraps the handler already in place and calls it last, so the phone is checked in before that
    // handler learns of the change. checkedIn lives in the closure, so later announcements do not
    // check in again. A device without a name yet waits for a later change.
    phones_->onChange = [this, follow, checkedIn = false]() mutable {
      const auto& device = phones_->phone();
      if (!checkedIn && device && device->name()) {
        checkedIn = true;
        model_->checkInPhone(*device->name());
      }
      if (follow) follow();
    };
    // Started only once the wrapper is in place, or the first announcement could pass without a
    // check-in.
    phones_->start({});
  }

  // The loop: for --for seconds, else till the plan stands and half a second more.
  // With --go: carry once the plan stands, then till the run ends and 2.5 s more (the bell's
  // and the toast's timers).
  std::optional<double> end = o_.forSeconds;
  bool carried = false;
  // Runs over and over while the loop turns, but carries at most once and sets end at most once. A
  // plan that stands at 3.0 s without --go gives an end of 3.5 s.
  auto settle = [&] {
    const RunState& s = model_->state();
    // A report is required: a plan that failed has nothing to carry, and the last condition below
    // ends that run instead.
    if (o_.go && !carried && s.stage == Stage::plan && !s.planning && s.report) {
      carried = true;
      model_->carry();
    }
    // A --for time, or an end already set, is not moved again; with --for only the carry above
    // still happens.
    if (end) return;
    if (!o_.go && planStands()) end = t() + 0.5;
    // The stage is read after the carry, through a reference to the live state. Being in the plan
    // stage then means the model did not leave it or came back, and the run ends without the extra
    // 2.5 seconds.
    const bool refused = carried && s.stage == Stage::plan;
    if (o_.go && (s.stage == Stage::done || s.stage == Stage::blocked || refused ||
                  (!carried && planStands() && !s.report)))
      end = t() + (refused ? 0.0 : 2.5);
  };
  if (virtual_) {
    // One day, 86400 virtual seconds: the bound for a run that never reaches an end of its own.
    const double limit = 24 * 3600;
    // Work off the GUI thread that the clock does not drive: time waits for every answer of it.
    // The fixture's phone is always announced, and the layer answers each session it is asked.
    auto working = [this] {
      // While this is true the loop blocks for events and virtual time stands still, so a slow
      // thread cannot make a timer fire before its answer. Work missing from this list would make
      // the output depend on the machine's speed.
      return model_->pendingWork() > 0 || after_->pendingWork() > 0 || model_->makingShareVideo() ||
             (phones_ && (!phones_->phone() || phones_->awaitingLayer()));
    };
    for (;;) {
      // Let the pump, queued calls and background work settle before time moves.
      for (;;) {
        // A pass handles the queued events and waits for the background work. Passes repeat until
        // one brings no model signal, because an answer can set off new calls and new work.
        const std::uint64_t before = activity_;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        while (working()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (activity_ == before) break;
      }
      // Checked before time moves, so a failed action or watch ends the run at the moment it
      // happened.
      if (failure_) break;
      // A replayed job follows its pause and stop once the model has settled.
      if (replay_) {
        // If following the controls made the model signal, everything settles once more before the
        // next timer runs.
        const std::uint64_t before = activity_;
        replay_->followControls();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (activity_ != before) continue;
      }
      settle();
      // With an end of 3.5 s this gives 3.5, and the one-day limit while the notes or the share
      // video hold the end. The floor at the present time matters once such a hold is over and the
      // end already lies in the past.
      const double until = std::max(after_->holdsEnd() ? limit : end.value_or(limit), t());
      if (!virtual_->runNext(Date{start_.secondsSince1970 + until})) {
        // When nothing more is due by then, the clock is moved to the end itself, so the closing
        // line carries that time and not the time of the last timer.
        virtual_->set(Date{start_.secondsSince1970 + until});
        break;
      }
    }
  } else {
    // On the real clock nothing jumps: a timer looks at the run every 10 ms, so the end can come a
    // little after its time.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &app_, [&] {
      settle();
      if (failure_ || (end && t() >= *end && !after_->holdsEnd())) app_.quit();
    });
    poll.start(10);
    // Also returns when something else asks the application to quit, as the --quit-in hook does.
    // The code below then reports whatever stage was reached.
    app_.exec();
  }
  // Thrown before the closing line, so a failed run ends with an error line and has no end line.
  if (failure_) throw std::runtime_error(*failure_);

  const RunState& s = model_->state();
  json::Value out = json::Value::object();
  out["stage"] = runStageName(s.stage);
  // Three counts stand for the report here; a watch on report gives it whole.
  if (s.report) {
    json::Value report = json::Value::object();
    report["media"] = s.report->media;
    report["wouldCopy"] = s.report->wouldCopy;
    report["alreadySafe"] = s.report->alreadySafe;
    out["report"] = report;
  } else {
    out["report"] = nullptr;
  }
  out["blockedError"] = problemValue(s.blockedError);
  // summary is left out when there is none, unlike report and blockedError, which are then null.
  if (s.summary) out["summary"] = toJson(*s.summary);
  out["ticketImages"] = *moreFieldValue(s, "ticketImages");
  out["shareRunVideo"] = *moreFieldValue(s, "shareRunVideo");
  print("end", out);
  // The model goes while its services and the temporary folder still exist; the folder is removed
  // as soon as this function returns.
  model_.reset();
  // Set last, so a run that leaves early by an error keeps 1 for the destructor to pass on.
  status_ = 0;
  return 0;
}

}  // namespace

int runRun(const std::vector<std::string>& args, QCoreApplication& app) {
  RunOptions options;
  try {
    // Parsed in a block of its own, so a bad argument goes to stderr with status 2 before anything
    // is built, while errors of the run go to stdout as a JSON line.
    options = parseRunOptions(args);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "vessik-app-tool run: %s\n", error.what());
    return 2;
  }
  // Called before the runner exists, so it is in force before the engine's work can start.
  if (options.holdHash) holdFirstWorkerHash();
  try {
    // Lives inside the try block, so its destructor has stopped the work before a handler below
    // prints the error line.
    RunRunner runner(std::move(options), app);
    return runner.exec();
  } catch (const std::exception& error) {
    json::Value out = json::Value::object();
    out["error"] = error.what();
    std::printf("%s\n", json::writeLine(out).c_str());
    // A watch that names nothing is a usage error and gives 2. An error kept during the loop
    // arrives as a plain runtime error and gives 1.
    return dynamic_cast<const UnknownWatch*>(&error) ? 2 : 1;
  }
}
