// vessik-app-tool tidy: a Tidier with this computer's services (its store in --store or a
// temporary folder, a desktop that answers the folder dialogs from the actions), fed actions in
// order. Each action waits until no job runs (held jobs aside); pause, resume and stop act at
// once. One JSON line per change.

#include "tidy_command.hpp"

#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QMetaObject>
#include <QTemporaryDir>
#include <QUrl>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "Vessik/tidy/tidier.hpp"
#include "engine/core/json.hpp"
#include "engine/core/process_end.hpp"
#include "tools/vessik-snapshot/tidy_scene.hpp"

namespace vessik::app {
namespace {

void tidyPrint(const json::Value& value) {
  std::printf("%s\n", json::writeLine(value).c_str());
  // Flushed per line, so a program reading through a pipe sees each change when it happens and not
  // when the buffer fills.
  std::fflush(stdout);
}

// Wraps a value as an object with one key, so a reader can tell the kind of line from that key:
// {"paused":true}.
json::Value tidyLine(const char* key, json::Value value) {
  json::Value out = json::Value::object();
  out[key] = std::move(value);
  return out;
}

/// Answers the folder dialogs with the path the next action gives; records notifications.
class TidyDesktop : public Desktop {
 public:
  bool active = false;
  // Set by the choose and target actions just before the tidier asks; nullopt stands for a
  // cancelled dialog.
  std::optional<std::filesystem::path> answer;

  void notify(const std::string& title, const std::string& body) override {
    // Goes through post with an empty id, so both kinds of notification print in the same shape.
    post({"", title, body, false});
  }
  void post(const Notification& note) override {
    json::Value out = json::Value::object();
    out["id"] = note.id;
    out["title"] = note.title;
    out["body"] = note.body;
    tidyPrint(tidyLine("notification", out));
  }
  void reveal(const std::vector<std::filesystem::path>& items) override {
    json::Value uris = json::Value::array();
    for (const std::filesystem::path& item : items)
      uris.push_back(QUrl::fromLocalFile(QString::fromStdString(item.string()))
                         .toString(QUrl::FullyEncoded)
                         .toStdString());
    json::Value out = json::Value::object();
    out["uris"] = uris;
    tidyPrint(tidyLine("reveal", out));
  }
  // Opening and ejecting have no effect here and print nothing, so a run does not touch the real
  // desktop.
  void open(const std::filesystem::path&) override {}
  std::optional<std::string> eject(const std::filesystem::path&) override { return std::nullopt; }
  bool appActive() const override { return active; }
  // The question is ignored: whatever folder it asks about, the stored answer is returned.
  std::optional<std::filesystem::path> askFolder(const FolderQuestion&) override { return answer; }
};

/// Jobs held on their own thread until the tool lets them go, oldest (lowest number) first per
/// kind.
class Holds {
 public:
  // Filled while the arguments are read, before the tidier exists. Job threads then read it
  // without the lock, so it must not change once jobs can run.
  std::set<std::string> kinds;

  /// On a job's thread: waits while the job's kind is held.
  void enter(std::string_view kind, int number, QCoreApplication& app) {
    if (!kinds.contains(std::string(kind))) return;
    std::unique_lock lock(mutex_);
    // The ticket is shared with the queue, so this thread still owns a valid flag after release
    // has erased the queue's entry.
    auto ticket = std::make_shared<bool>(false);
    waiting_[std::string(kind)][number] = ticket;
    // Counted before the wake-up is posted, so the loop finds the new count when it looks again.
    // Without the wake-up it could sleep on, as a job that starts to wait sends no event of its
    // own.
    ++held_;
    // Wakes the tool's loop, which counts held jobs.
    QMetaObject::invokeMethod(
        &app, [] {}, Qt::QueuedConnection);
    // The wait gives up the mutex, which lets release and held get in. The ticket is tested again
    // on each wake, so a job stays put when another one was let go.
    released_.wait(lock, [&] { return *ticket; });
  }
  /// Lets the oldest held job of kind go; false when none is held.
  bool release(const std::string& kind) {
    std::lock_guard lock(mutex_);
    auto& queue = waiting_[kind];
    if (queue.empty()) return false;
    *queue.begin()->second = true;
    // The map is ordered by job number, so its first entry is the oldest: with 4 and 7 held, 4
    // goes first.
    queue.erase(queue.begin());
    // The count drops here and not when the job ends. From this moment the job counts as running,
    // and the next action waits for it to finish.
    --held_;
    // All waiting jobs share one condition variable. Waking just one could pick a thread whose
    // ticket is still false, and the released job would sleep on.
    released_.notify_all();
    return true;
  }
  // Lets go every job that is waiting at this moment, of whatever kind; the tool calls it before
  // its final wait.
  void releaseAll() {
    std::lock_guard lock(mutex_);
    for (auto& [kind, queue] : waiting_) {
      for (auto& [number, ticket] : queue) *ticket = true;
      queue.clear();
    }
    held_ = 0;
    released_.notify_all();
  }
  int held() const {
    // Read from the tool's loop while job threads change the count, hence the lock and the mutable
    // mutex.
    std::lock_guard lock(mutex_);
    return held_;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable released_;
  // Kind, then job number, then the flag that the waiting thread watches.
  std::map<std::string, std::map<int, std::shared_ptr<bool>>> waiting_;
  int held_ = 0;
};

// Null keeps "no text" apart from an empty text in the output.
json::Value tidyOptionalText(const std::optional<std::string>& text) {
  return text ? json::Value(*text) : json::Value();
}

json::Value pathValue(const std::optional<std::filesystem::path>& path) {
  return path ? json::Value(path->string()) : json::Value();
}

// A short form of the scan with counts in place of file lists; the "scan" watch gives the full
// one.
json::Value scanLine(const TidyState& state) {
  if (!state.scan) return json::Value();
  json::Value out = json::Value::object();
  out["files"] = state.scan->files.size();
  out["skipped"] = state.scan->skipped.size();
  out["undated"] = state.scan->undatedFiles().size();
  out["folders"] = state.scan->folders;
  json::Value cameras = json::Value::array();
  for (const TidyCamera& camera : state.scan->cameras()) cameras.push_back(camera.name);
  out["cameras"] = cameras;
  return out;
}

// Sums the plan up in counts and the first destination. The full list of from and to pairs is
// added just when moves is set, which --plan-moves does.
json::Value planLine(const TidyState& state, bool moves) {
  if (!state.plan) return json::Value();
  const TidyPlan& plan = *state.plan;
  json::Value out = json::Value::object();
  out["mode"] = vessik::toString(plan.mode);
  out["moves"] = plan.moves.size();
  out["foldersBefore"] = plan.foldersBefore;
  out["foldersAfter"] = plan.foldersAfter;
  out["alreadyThere"] = plan.alreadyThere.size();
  // front on an empty list is undefined, so a plan without moves gives null.
  out["first"] = plan.moves.empty() ? json::Value() : json::Value(plan.moves.front().to);
  if (moves) {
    json::Value list = json::Value::array();
    for (const TidyMove& move : plan.moves)
      list.push_back(json::Value::array({move.from, move.to}));
    out["list"] = list;
  }
  return out;
}

json::Value summaryValue(const TidyState& state) {
  return state.summary ? json::encode(*state.summary) : json::Value();
}

// Flattens the refining state into one object, which also lets runTidy compare it with the last
// one printed. Without a plan, moves and landings are 0; done, folder and problem are null until
// set.
json::Value refiningLine(const TidyState& state) {
  if (!state.refining) return json::Value();
  const TidyRefining& r = *state.refining;
  json::Value out = json::Value::object();
  out["state"] = refiningStateName(r);
  out["root"] = r.root.string();
  out["folder"] = tidyOptionalText(r.folder);
  out["split"] = toString(r.split);
  out["moves"] = r.plan ? r.plan->moves.size() : 0;
  out["landings"] = r.plan ? r.plan->landings(0).size() : 0;
  out["before"] = r.before;
  out["done"] = r.done ? json::Value(r.done->placed) : json::Value();
  out["problem"] = tidyOptionalText(r.problem);
  return out;
}

/// A field or derived value by its name, as JSON.
json::Value watched(const Tidier& tidier, const std::string& name) {
  const TidyState& s = tidier.state();
  if (name.starts_with("prefixFor:")) {
    // The prefix is 10 characters long. "prefixFor:" with nothing after it asks for the prefix
    // without an id.
    const std::string id = name.substr(10);
    return tidier.prefixFor(id.empty() ? std::nullopt : std::optional<std::string>(id));
  }
  if (name.starts_with("layoutTemplate:")) {
    // Expects LAYOUT:BOOL after the 15 characters of the prefix. Without a second colon the whole
    // rest is tried as the layout, and the check below refuses it either way. Just the exact word
    // "true" counts as true.
    const std::string rest = name.substr(15);
    const auto colon = rest.find(':');
    const auto layout = tidyLayoutFromString(rest.substr(0, colon));
    if (!layout || colon == std::string::npos) throw std::invalid_argument("no watch " + name);
    return layoutTemplate(rest.substr(colon + 1) == "true", *layout);
  }
  // From here on names must match exactly. Values come from the state or are worked out by the
  // tidier on the spot, and an unset optional gives null.
  if (name == "stage") return toString(s.stage);
  if (name == "source") return pathValue(s.source);
  if (name == "scan") return s.scan ? toJson(*s.scan) : json::Value();
  if (name == "reading") return s.reading ? json::encode(*s.reading) : json::Value();
  if (name == "plan") return s.plan ? toJson(*s.plan) : json::Value();
  if (name == "planning") return s.planning;
  if (name == "carrying") return s.carrying ? json::encode(*s.carrying) : json::Value();
  if (name == "started") return s.started ? json::Value(iso8601(*s.started)) : json::Value();
  if (name == "paused") return s.paused;
  if (name == "summary") return summaryValue(s);
  if (name == "undoneCount") return s.undoneCount ? json::Value(*s.undoneCount) : json::Value();
  if (name == "undoing") return s.undoing;
  if (name == "problem") return tidyOptionalText(s.problem);
  if (name == "recents") return json::encode(s.recents);
  if (name == "refining") return refiningLine(s);
  if (name == "layout") return toString(s.layout);
  if (name == "monthNumbers") return s.monthNumbers;
  if (name == "keepNames") return s.keepNames;
  if (name == "prefixes") return json::encode(s.prefixes);
  if (name == "mode") return vessik::toString(s.mode);
  if (name == "undated")
    return s.undated ? json::Value(vessik::toString(*s.undated)) : json::Value();
  if (name == "target") return pathValue(s.target);
  if (name == "planGeneration") return tidier.planGeneration();
  if (name == "isBusy") return tidier.isBusy();
  if (name == "sourceName") return s.sourceName;
  if (name == "needsUndatedAnswer") return tidier.needsUndatedAnswer();
  if (name == "canReorganizeInPlace") return tidier.canReorganizeInPlace();
  if (name == "canUndo") return tidier.canUndo();
  if (name == "canCarry") return canCarry(s);
  if (name == "stageLine") return stageLine(s);
  if (name == "planSentence") return planSentence(s);
  if (name == "options") return toJson(tidier.options());
  // One object per folder, while splitSuggestions below packs the same three figures into plain
  // arrays.
  if (name == "splittableFolders") {
    json::Value list = json::Value::array();
    for (const SplittableFolder& folder : tidier.splittableFolders()) {
      json::Value item = json::Value::object();
      item["folder"] = folder.folder;
      item["files"] = folder.files;
      item["days"] = folder.days;
      list.push_back(item);
    }
    return list;
  }
  if (name == "splitSuggestions") {
    json::Value list = json::Value::array();
    for (const SplittableFolder& folder : tidier.splitSuggestions())
      list.push_back(json::Value::array({folder.folder, folder.files, folder.days}));
    return list;
  }
  if (name == "receipt") return tidier.receiptText();
  if (name == "suggestedRefineFolder") return tidyOptionalText(tidier.suggestedRefineFolder());
  if (name == "refineCollections") {
    json::Value list = json::Value::array();
    for (const FootageCollection& collection : tidier.refineCollections())
      list.push_back(collection.id);
    return list;
  }
  // An unknown name throws, so a misspelt watch ends in an error line and is not taken for a null
  // value.
  throw std::invalid_argument("no watch " + name);
}

/// Sets an option field (or the recents) from its JSON value.
void setField(Tidier& tidier, const std::string& name, const json::Value& value) {
  if (name == "layout") {
    auto layout = tidyLayoutFromString(value.get<std::string>());
    if (!layout) throw std::invalid_argument("no layout " + value.dump());
    tidier.setLayout(*layout);
  } else if (name == "monthNumbers") {
    tidier.setMonthNumbers(value.get<bool>());
  } else if (name == "keepNames") {
    tidier.setKeepNames(value.get<bool>());
  } else if (name == "prefixes") {
    tidier.setPrefixes(value.get<std::map<std::string, std::string>>());
  } else if (name == "mode") {
    tidier.setMode(tidyModeFromJson(value));
  } else if (name == "undated") {
    // Null takes the answer back, which differs from both answers; other values than the two words
    // are refused.
    if (value.is_null())
      tidier.setUndated(std::nullopt);
    else if (value == "folder")
      tidier.setUndated(TidyOptions::Undated::folder);
    else if (value == "fileDate")
      tidier.setUndated(TidyOptions::Undated::fileDate);
    else
      throw std::invalid_argument("no undated answer " + value.dump());
  } else if (name == "target") {
    // Null clears the chosen target; otherwise the value must be a string with the path.
    if (value.is_null())
      tidier.setTarget(std::nullopt);
    else
      tidier.setTarget(std::filesystem::path(value.get<std::string>()));
  } else if (name == "recents") {
    tidier.setRecents(json::decode<std::vector<TidyRecent>>(value));
  } else {
    throw std::invalid_argument("no field " + name);
  }
}

// One action from the command line with its @N suffix already cut off; afterReports holds N, or
// nothing when there was no suffix.
struct TidyAction {
  std::string text;
  std::optional<int> afterReports;
};

}  // namespace

// Reads the arguments, builds the tidier, connects the printed lines, then feeds the actions in
// order and waits for the remaining work. Returns 0, 1 after an error line, or 2 for bad
// arguments.
int runTidy(const std::vector<std::string>& args, QCoreApplication& app) {
  std::optional<std::filesystem::path> store;
  bool active = false;
  bool lockstep = false;
  bool planMoves = false;
  auto holds = std::make_shared<Holds>();
  Tidier::Names savedPrefixes;
  Tidier::Names placeNames;
  std::vector<std::string> watches;
  std::vector<TidyAction> actions;
  try {
    for (std::size_t i = 0; i < args.size(); ++i) {
      const std::string& arg = args[i];
      // Takes the argument after the current option and moves i past it, so the loop does not read
      // it again as an action. A missing value throws out_of_range, which ends as exit code 2.
      auto value = [&]() -> const std::string& {
        if (i + 1 >= args.size()) throw std::out_of_range(arg);
        return args[++i];
      };
      if (arg == "--store") {
        store = value();
      } else if (arg == "--active") {
        active = true;
      } else if (arg == "--lockstep") {
        lockstep = true;
      } else if (arg == "--plan-moves") {
        planMoves = true;
      } else if (arg == "--hold") {
        const std::string kind = value();
        static const std::set<std::string> kinds = {
            "scan", "plan", "carry", "undo", "refine-scan", "refine-apply", "refine-undo"};
        // Checked against the known kinds, as a misspelt one would match no job and the run would
        // go on without holding anything.
        if (!kinds.contains(kind)) return 2;
        holds->kinds.insert(kind);
      } else if (arg == "--saved-prefixes") {
        // Broken JSON throws here and ends as an error line with exit code 1, unlike an unknown
        // option, which gives 2.
        savedPrefixes = json::parse(value()).get<Tidier::Names>();
      } else if (arg == "--place-names") {
        placeNames = json::parse(value()).get<Tidier::Names>();
      } else if (arg == "--watch") {
        watches.push_back(value());
      } else if (arg.starts_with("--")) {
        return 2;
      } else {
        TidyAction action{arg, std::nullopt};
        // "ACTION@N": a trailing @ and digits.
        const auto at = arg.rfind('@');
        // "carry@3" becomes "carry" after 3 reports, while "checkin:/a@b" stays whole because b is
        // not a digit. A lone @ at the end is left in the text too.
        if (at != std::string::npos && at + 1 < arg.size() &&
            arg.find_first_not_of("0123456789", at + 1) == std::string::npos) {
          action.text = arg.substr(0, at);
          // A number too large for int makes stoi throw out_of_range, so it counts as a bad
          // argument.
          action.afterReports = std::stoi(arg.substr(at + 1));
        }
        actions.push_back(action);
      }
    }
  } catch (const std::out_of_range&) {
    return 2;
  } catch (const std::exception& error) {
    tidyPrint(tidyLine("error", std::string(error.what())));
    return 1;
  }

  // Deletes its folder when it goes. It is declared before the tidier and so outlives it, which
  // keeps the store in place until the tidier is gone.
  QTemporaryDir temporary;
  TidyServices services = TidyServices::ofThisComputer();
  services.storeFolder = store ? *store : std::filesystem::path(temporary.path().toStdString());
  auto desktop = std::make_shared<TidyDesktop>();
  desktop->active = active;
  services.desktop = desktop;
  services.lockstep = lockstep;
  // Runs on the job's own thread, so a held job blocks there and the tool's loop stays free. The
  // lambda shares ownership of holds.
  services.beforeJob = [holds, &app](std::string_view kind, int number) {
    holds->enter(kind, number, app);
  };
  // The services are moved in, so they must be complete by this line; desktop stays reachable
  // through its shared pointer.
  Tidier tidier(std::move(services));
  // The tidier's work reads the folders and its stores: it ends before the tidier goes, however
  // the command leaves (an error included).
  int leaving = 1;
  struct StopWorkFirst {
    // A reference, so the destructor sees what leaving holds at that moment: 1 on an early return,
    // the real status once the end is reached.
    const int& status;
    ~StopWorkFirst() { stopWorkOrExit(status); }
  } stopWorkFirst{leaving};
  // Both lookups answer from the maps given on the command line, and from empty ones when the
  // options are absent.
  tidier.savedPrefixes = [savedPrefixes] { return savedPrefixes; };
  tidier.placeNames = [placeNames] { return placeNames; };

  // Lines for the fields the tool follows, each when it changes.
  json::Value lastRefining;
  QObject::connect(&tidier, &Tidier::fieldChanged, [&](Tidier::Field field) {
    const TidyState& s = tidier.state();
    switch (field) {
      case Tidier::Field::stage:
        tidyPrint(tidyLine("stage", toString(s.stage)));
        break;
      case Tidier::Field::problem:
        tidyPrint(tidyLine("problem", tidyOptionalText(s.problem)));
        break;
      case Tidier::Field::planning:
        tidyPrint(tidyLine("planning", s.planning));
        break;
      case Tidier::Field::paused:
        tidyPrint(tidyLine("paused", s.paused));
        break;
      case Tidier::Field::undoing:
        tidyPrint(tidyLine("undoing", s.undoing));
        break;
      case Tidier::Field::undoneCount:
        tidyPrint(
            tidyLine("undoneCount", s.undoneCount ? json::Value(*s.undoneCount) : json::Value()));
        break;
      case Tidier::Field::target:
        tidyPrint(tidyLine("target", pathValue(s.target)));
        break;
      case Tidier::Field::scan:
        tidyPrint(tidyLine("scan", scanLine(s)));
        break;
      case Tidier::Field::plan:
        tidyPrint(tidyLine("plan", planLine(s, planMoves)));
        break;
      case Tidier::Field::summary:
        tidyPrint(tidyLine("summary", summaryValue(s)));
        break;
      case Tidier::Field::recents:
        tidyPrint(tidyLine("recents", json::encode(s.recents)));
        break;
      case Tidier::Field::refining: {
        json::Value value = refiningLine(s);
        // The signal can come without a visible difference, so the line is printed just when its
        // JSON changed. lastRefining starts as null, so a first null prints nothing.
        if (value != lastRefining) tidyPrint(tidyLine("refining", value));
        lastRefining = value;
        break;
      }
      default:
        // Fields without a case print nothing by themselves; --watch can follow them.
        break;
    }
  });
  // Builds a printing slot for each of the two job signals. The key is kept as a bare pointer,
  // which is fine for string literals as they live as long as the program.
  auto job = [](const char* key) {
    return [key](const QString& kind, int generation) {
      json::Value out = json::Value::object();
      out["kind"] = kind.toStdString();
      out["generation"] = generation;
      tidyPrint(tidyLine(key, out));
    };
  };
  QObject::connect(&tidier, &Tidier::jobStarted, job("job"));
  QObject::connect(&tidier, &Tidier::jobDropped, job("dropped"));
  QObject::connect(&tidier, &Tidier::keepAwake, [](bool held, const QString& reason) {
    json::Value out = json::Value::object();
    out["held"] = held;
    // The reason is printed just while the computer is kept awake; letting go gives null.
    out["reason"] = held ? json::Value(reason.toStdString()) : json::Value();
    tidyPrint(tidyLine("sleep", out));
  });
  // The last value printed per watch. A name not in it yet is printed whatever its value, so each
  // watch shows its starting value.
  std::map<std::string, json::Value> shown;
  auto showWatches = [&] {
    for (const std::string& name : watches) {
      json::Value value = watched(tidier, name);
      auto it = shown.find(name);
      if (it != shown.end() && it->second == value) continue;
      shown[name] = value;
      json::Value out = json::Value::object();
      out["name"] = name;
      out["value"] = value;
      tidyPrint(tidyLine("watch", out));
    }
  };
  QObject::connect(&tidier, &Tidier::stateChanged, showWatches);
  QObject::connect(&tidier, &Tidier::planGenerationChanged, showWatches);
  try {
    // Prints the starting values, and refuses an unknown watch name before an action has run.
    showWatches();
  } catch (const std::exception& error) {
    tidyPrint(tidyLine("error", std::string(error.what())));
    return 1;
  }

  auto waitUntil = [&](const std::function<bool()>& done) {
    while (!done()) app.processEvents(QEventLoop::WaitForMoreEvents);
  };
  // Held jobs still count as pending, so the tidier is idle when nothing else is pending. With two
  // jobs pending and one held, 2 <= 1 fails and the tool waits; when the other ends, 1 <= 1 lets
  // the next action run.
  auto idle = [&] { return tidier.pendingWork() <= holds->held(); };

  int status = 0;
  try {
    for (const TidyAction& action : actions) {
      const std::string& text = action.text;
      // These three act on a job in progress, so waiting for idle first would leave them nothing
      // to act on.
      const bool atOnce = text == "pause" || text == "resume" || text == "stop";
      if (action.afterReports) {
        const int reports = *action.afterReports;
        // Waits for the Nth report so an action can land in the middle of a job. The idle test
        // ends the wait when the work finishes with fewer reports. A suffix also applies to pause,
        // resume and stop.
        waitUntil([&] { return tidier.reports() >= reports || idle(); });
      } else if (!atOnce) {
        waitUntil(idle);
      }
      // Splits at the first colon, so "target:/a:b" gives the verb "target" and the rest "/a:b".
      // Without a colon the verb is the whole text and the rest is empty.
      const auto colon = text.find(':');
      const std::string verb = text.substr(0, colon);
      const std::string rest = colon == std::string::npos ? "" : text.substr(colon + 1);
      auto answer = [&] {
        // Must run before chooseFolder or chooseTarget, which ask the desktop for its answer. An
        // empty rest plays a cancelled dialog.
        desktop->answer = rest.empty() ? std::nullopt : std::optional<std::filesystem::path>(rest);
      };
      if (verb == "checkin") {
        tidier.checkIn(std::filesystem::path(rest));
      } else if (verb == "choose") {
        answer();
        tidier.chooseFolder();
      } else if (verb == "target") {
        answer();
        tidier.chooseTarget();
      } else if (verb == "set") {
        // The first = ends the name, so the JSON after it may contain more of them.
        const auto eq = rest.find('=');
        if (eq == std::string::npos) throw std::invalid_argument("set needs NAME=JSON: " + text);
        setField(tidier, rest.substr(0, eq), json::parse(rest.substr(eq + 1)));
      } else if (verb == "prefix") {
        const auto eq = rest.find('=');
        if (eq == std::string::npos) throw std::invalid_argument("prefix needs CAMERA=TEXT");
        tidier.setPrefix(QString::fromStdString(rest.substr(0, eq)),
                         QString::fromStdString(rest.substr(eq + 1)));
      } else if (text == "carry") {
        // Actions without an argument compare the whole text, so "carry:x" matches nothing and is
        // refused at the end of the chain.
        tidier.carry();
      } else if (text == "pause") {
        tidier.pause();
      } else if (text == "resume") {
        tidier.resume();
      } else if (text == "stop") {
        tidier.stop();
      } else if (text == "undo") {
        tidier.undo();
      } else if (text == "start-over") {
        tidier.startOver();
      } else if (verb == "refine") {
        const auto eq = rest.find('=');
        std::optional<std::string> folder;
        // "refine:/a" passes no folder and "refine:/a=b" passes "b". "refine:/a=" passes an empty
        // text, which is not the same as none.
        if (eq != std::string::npos) folder = rest.substr(eq + 1);
        tidier.startRefining(std::filesystem::path(rest.substr(0, eq)), folder);
      } else if (verb == "refine-folder") {
        tidier.chooseRefineFolder(QString::fromStdString(rest));
      } else if (verb == "refine-split") {
        // Checked here so an unknown split becomes an error line before the tidier is called.
        if (!tidySplitFromString(rest)) throw std::invalid_argument("no split " + rest);
        tidier.chooseRefineSplit(QString::fromStdString(rest));
      } else if (text == "refine-apply") {
        tidier.applyRefining();
      } else if (text == "refine-undo") {
        tidier.undoRefining();
      } else if (verb == "receipt") {
        // The save dialog answers rest; empty: cancelled.
        tidier.saveReceipt(QString::fromStdString(rest));
      } else if (text == "show") {
        tidier.revealTidied();
      } else if (text == "refine-show") {
        tidier.revealRefined();
      } else if (text == "refine-close") {
        tidier.setRefining(std::nullopt);
      } else if (verb == "release") {
        // The wait before this action has already let pending jobs reach their hold, so a job of
        // this kind that is due can be found. With none held, the run ends in an error.
        if (!holds->release(rest)) throw std::invalid_argument("no " + rest + " job is held");
      } else {
        throw std::invalid_argument("no action " + text);
      }
    }
  } catch (const std::exception& error) {
    // The first failing action ends the list, yet the run still goes through the final wait and
    // prints its end line.
    tidyPrint(tidyLine("error", std::string(error.what())));
    status = 1;
  }
  // Has to come before the wait below: a held job stays pending, and the count could not reach 0.
  holds->releaseAll();
  waitUntil([&] { return tidier.pendingWork() == 0; });

  // Read after the work has ended, so the end line shows the settled state, also when an action
  // failed.
  const TidyState& s = tidier.state();
  json::Value end = json::Value::object();
  end["stage"] = toString(s.stage);
  end["problem"] = tidyOptionalText(s.problem);
  end["summary"] = summaryValue(s);
  end["recents"] = json::encode(s.recents);
  tidyPrint(tidyLine("end", end));
  // Tells the guard the real exit status; it is set last, so leaving earlier by an exception keeps
  // 1.
  leaving = status;
  return status;
}

// Builds a tidier from a fixture and prints the named watches, one line each, without running an
// action. The first argument is the fixture and the others are names that watched knows.
int runTidyState(const std::vector<std::string>& args) {
  if (args.empty()) return 2;
  QByteArray text = QByteArray::fromStdString(args[0]);
  // Text that starts with a brace, after spaces, is the JSON itself; otherwise the argument is the
  // path of a file that holds it.
  if (!text.trimmed().startsWith('{')) {
    QFile file(QString::fromStdString(args[0]));
    if (!file.open(QIODevice::ReadOnly)) {
      tidyPrint(tidyLine("error", "cannot read the fixture " + args[0]));
      return 1;
    }
    text = file.readAll();
  }
  QJsonParseError parseError;
  const QJsonDocument document = QJsonDocument::fromJson(text, &parseError);
  // Covers both text that fails to parse and valid JSON of another kind, such as an array.
  if (!document.isObject()) {
    tidyPrint(tidyLine(
        "error", "the fixture is not a JSON object: " + parseError.errorString().toStdString()));
    return 1;
  }
  QString error;
  // A null result means failure, and the reason comes back through error.
  std::unique_ptr<Tidier> tidier = snapshot::tidierFromFixture(document.toVariant(), error);
  if (!tidier) {
    tidyPrint(tidyLine("error", error.toStdString()));
    return 1;
  }
  for (std::size_t i = 1; i < args.size(); ++i) {
    try {
      // The watch's name is the key of its line. The first name that fails ends the run with 1,
      // after the lines before it have been printed.
      tidyPrint(tidyLine(args[i].c_str(), watched(*tidier, args[i])));
    } catch (const std::exception& caught) {
      tidyPrint(tidyLine("error", caught.what()));
      return 1;
    }
  }
  return 0;
}

}  // namespace vessik::app
