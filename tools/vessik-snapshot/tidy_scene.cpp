// The "tidy" scene's model: a Tidier loaded from a fixture, with services that run nothing.

#include "tidy_scene.hpp"

#include <QDBusConnection>
#include <QJsonDocument>
#include <algorithm>
#include <map>

#include "Vessik/foundation/clock.hpp"
#include "engine/collections/footage_collection.hpp"
#include "engine/core/json.hpp"
#include "engine/tidy/tidy_scan_records.hpp"

namespace vessik::app::snapshot {
namespace {

/// Answers what the fixture says and nothing else.
class QuietDesktop : public Desktop {
 public:
  // Set from the fixture's "active" after the Tidier has been made, through the pointer that
  // tidierFromFixture keeps.
  bool active = false;
  void notify(const std::string&, const std::string&) override {}
  void reveal(const std::vector<std::filesystem::path>&) override {}
  void open(const std::filesystem::path&) override {}
  std::optional<std::string> eject(const std::filesystem::path&) override { return std::nullopt; }
  bool appActive() const override { return active; }
};

std::filesystem::path pathOf(const json::Value& value) {
  std::string text = value.get<std::string>();
  if (text.starts_with("file://")) text = text.substr(7);
  return text;
}

/// The path without "." or ".." steps and without a trailing "/", as text.
std::string cleanText(const std::filesystem::path& path) {
  // "/media/./card/" becomes "/media/card". The size check below keeps "/" itself from being
  // trimmed to nothing.
  std::string text = path.lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

/// Whether path is folder or lies under it (both clean).
bool tidyWithin(const std::string& path, const std::string& folder) {
  // The character after the prefix decides: "/media/card/a" lies under "/media/card", but
  // "/media/card2" does not. Equality is tested first, so a path that gets past it and starts with
  // the folder is longer, and the index is in range. "/" needs its own case because it already
  // ends in the separator.
  return path == folder ||
         (path.starts_with(folder) && (folder == "/" || path[folder.size()] == '/'));
}

/// Free bytes from the fixture's {path: bytes}, for that path and the paths under it (the longest
/// listed path wins); everything else unknown.
class FixtureVolumes : public VolumeInspector {
 public:
  // The keys have to be clean already, since freeBytes cleans only the path it is asked about.
  explicit FixtureVolumes(std::map<std::string, std::int64_t> free) : free_(std::move(free)) {}
  bool isMounted(const std::filesystem::path&) const override { return true; }
  std::optional<std::string> deviceID(const std::filesystem::path&) const override {
    return std::nullopt;
  }
  std::optional<std::int64_t> freeBytes(const std::filesystem::path& path) const override {
    std::optional<std::int64_t> found;
    std::size_t longest = 0;
    const std::string text = cleanText(path);
    for (const auto& [root, bytes] : free_) {
      // With "/media" at 10 and "/media/card" at 5, the path "/media/card/a" gets 5, in whichever
      // order the entries come. A path under no entry stays nullopt, which is different from 0
      // bytes free.
      if (tidyWithin(text, root) && (!found || root.size() > longest)) {
        found = bytes;
        longest = root.size();
      }
    }
    return found;
  }
  bool isInternal(const std::filesystem::path&) const override { return false; }
  std::optional<std::int64_t> totalBytes(const std::filesystem::path&) const override {
    return std::nullopt;
  }

 private:
  std::map<std::string, std::int64_t> free_;
};

/// given laid over defaults, member by member: a record's missing fields keep their empty values.
json::Value tidyOver(json::Value defaults, const json::Value& given) {
  // The merge is one level deep: a nested object or list in the fixture replaces the default one
  // whole, which is why overEach treats list elements separately. If either side is not an object,
  // the given value is used as it is, and the decoder has to deal with it.
  if (!given.is_object() || !defaults.is_object()) return given;
  for (auto it = given.begin(); it != given.end(); ++it) defaults[it.key()] = it.value();
  return defaults;
}

/// Each element of list[key] laid over defaults.
void overEach(json::Value& record, const char* key, const json::Value& defaults) {
  // A missing key or a value that is not a list is left untouched.
  if (!record.contains(key) || !record[key].is_array()) return;
  for (auto& element : record[key]) element = tidyOver(defaults, element);
}

/// The path at key (a path or a file URL), else fallback; the key is taken out of record.
std::filesystem::path takePath(json::Value& record, const char* key,
                               const std::filesystem::path& fallback) {
  // The key is erased because the path moves into the defaults. Left in the record, a raw file URL
  // would be laid over the converted path by tidyOver. A value that is not a string is erased too,
  // and the fallback is used.
  if (!record.is_object() || !record.contains(key)) return fallback;
  std::filesystem::path path = record[key].is_string() ? pathOf(record[key]) : fallback;
  record.erase(key);
  return path;
}

// The record is taken by value since takePath removes keys from it. The root has to be taken
// before the merge, so that the defaults already carry it when they are encoded.
TidyScan scanOf(json::Value given, const std::filesystem::path& root) {
  TidyScan defaults;
  defaults.root = takePath(given, "root", root);
  json::Value value = tidyOver(toJson(defaults), given);
  overEach(value, "files", toJson(TidyFile{}));
  overEach(value, "skipped", toJson(TidySkip{}));
  return tidyScanFromJson(value);
}

// The source is settled first because the target falls back to it: a plan with only the source
// "/media/card" gets that folder as its target too.
TidyPlan planOf(json::Value given, const std::filesystem::path& source) {
  TidyPlan defaults;
  defaults.source = takePath(given, "source", source);
  defaults.target = takePath(given, "target", defaults.source);
  json::Value value = tidyOver(toJson(defaults), given);
  overEach(value, "moves", toJson(TidyMove{}));
  overEach(value, "skipped", toJson(TidySkip{}));
  return tidyPlanFromJson(value);
}

TidySummary summaryOf(json::Value given, const std::filesystem::path& target) {
  TidySummary defaults;
  defaults.target = takePath(given, "target", target);
  json::Value value = tidyOver(json::encode(defaults), given);
  overEach(value, "skipped", toJson(TidySkip{}));
  return json::decode<TidySummary>(value);
}

// An empty T supplies the fields the fixture leaves out, so a record may name only those that
// matter to the scene.
template <class T>
T recordOf(const json::Value& given) {
  return json::decode<T>(tidyOver(json::encode(T{}), given));
}

// Treats an explicit null like a key left out.
bool present(const json::Value& f, const char* key) { return f.contains(key) && !f[key].is_null(); }

}  // namespace

// Works in three steps: fill the services, make the Tidier from them, then build a complete
// TidyState and hand it over in one restore. Values that throw inside the try blocks, including
// the names rejected below, end in a null result with the reason in error.
std::unique_ptr<Tidier> tidierFromFixture(const QVariant& fixture, QString& error) {
  const json::Value f =
      json::parse(QJsonDocument::fromVariant(fixture).toJson(QJsonDocument::Compact).toStdString());
  TidyServices services;
  auto desktop = std::make_shared<QuietDesktop>();
  services.desktop = desktop;
  // Refers to a connection by a name that nothing here opens, so the assertion gets no session bus
  // to talk to.
  services.sleep = std::make_shared<SleepAssertion>(QDBusConnection("no-bus"));
  services.mounts =
      std::make_shared<MountRoots>(std::vector<std::filesystem::path>{}, "/proc/self/mountinfo");
  const json::Value volumes = f.value("volumes", json::Value::object());
  // Works on its own copy of the entries, since it is called after this function has returned.
  // When several keys match a folder, a later one overwrites only the fields it holds.
  services.volumeFacts = [volumes](const std::filesystem::path& folder) {
    TidyServices::VolumeFacts facts;
    for (auto it = volumes.begin(); it != volumes.end(); ++it) {
      const std::string root = it.key();
      if (folder.string().rfind(root, 0) != 0) continue;
      const json::Value& v = it.value();
      if (v.contains("name") && v["name"].is_string()) facts.name = v["name"];
      if (v.contains("format") && v["format"].is_string()) facts.format = v["format"];
      if (v.contains("free") && v["free"].is_number()) facts.freeBytes = v["free"];
    }
    return facts;
  };
  // The answer is read once here and is the same for whichever folder is asked about.
  services.writable = [writable = f.value("writable", true)](const std::filesystem::path&) {
    return writable;
  };
  try {
    // Keys may be paths or file URLs; they are cleaned here because tidyWithin compares clean
    // text.
    std::map<std::string, std::int64_t> free;
    if (present(f, "free"))
      for (auto it = f["free"].begin(); it != f["free"].end(); ++it)
        free[cleanText(pathOf(json::Value(it.key())))] = it.value().get<std::int64_t>();
    services.volumes = std::make_shared<FixtureVolumes>(std::move(free));
    // A folder is on a camera card when it is one of "cameraCards" or lies under one.
    std::vector<std::string> cards;
    if (present(f, "cameraCards"))
      for (const json::Value& card : f["cameraCards"]) cards.push_back(cleanText(pathOf(card)));
    services.cameraCard = [cards](const std::filesystem::path& folder) {
      const std::string text = cleanText(folder);
      return std::any_of(cards.begin(), cards.end(),
                         [&](const std::string& card) { return tidyWithin(text, card); });
    };
  } catch (const std::exception& caught) {
    error = QString("tidier: ") + caught.what();
    return nullptr;
  }
  // The scene's clock stands at the fixture's "now"; it lasts as long as the tool.
  static ManualClock clock;
  // The services hold just an address, so the clock must outlive the returned Tidier; a local one
  // would be gone by then.
  services.clock = &clock;
  try {
    if (present(f, "now")) clock.set(json::asDate(f["now"], {}, json::DateStyle::iso8601));
  } catch (const std::exception& caught) {
    error = QString("tidier: ") + caught.what();
    return nullptr;
  }
  // The services are moved away here. From now on the desktop is reached through the separate
  // shared pointer.
  auto tidier = std::make_unique<Tidier>(std::move(services));
  try {
    TidyState state;
    if (present(f, "stage")) {
      auto stage = tidyStageFromString(f["stage"].get<std::string>());
      if (!stage) throw std::invalid_argument("no stage " + f["stage"].dump());
      state.stage = *stage;
    }
    if (present(f, "source")) {
      state.source = pathOf(f["source"]);
      // The name is the last step of the path: "/media/card" gives "card".
      state.sourceName = state.source->filename().string();
    }
    // The fallback "/" serves only the scan, plan and summary below; state.source itself stays
    // empty when the fixture gives none.
    const std::filesystem::path source = state.source.value_or("/");
    if (present(f, "scan"))
      state.scan = Shared<TidyScan>(std::make_shared<const TidyScan>(scanOf(f["scan"], source)));
    if (present(f, "reading")) state.reading = recordOf<TidyProgress>(f["reading"]);
    if (present(f, "plan"))
      state.plan = Shared<TidyPlan>(std::make_shared<const TidyPlan>(planOf(f["plan"], source)));
    state.planning = f.value("planning", false);
    if (present(f, "carrying")) state.carrying = recordOf<TidyProgress>(f["carrying"]);
    if (present(f, "started"))
      state.started = json::asDate(f["started"], {}, json::DateStyle::iso8601);
    state.paused = f.value("paused", false);
    if (present(f, "summary")) state.summary = summaryOf(f["summary"], source);
    if (present(f, "undoneCount")) state.undoneCount = f["undoneCount"].get<int>();
    state.undoing = f.value("undoing", false);
    if (present(f, "problem")) state.problem = f["problem"].get<std::string>();
    if (present(f, "recents")) {
      for (const json::Value& recent : f["recents"])
        state.recents.push_back(recordOf<TidyRecent>(recent));
    }
    // The root is read first because the scan, the plan and the finished summary in here fall back
    // to it, not to the outer source.
    if (present(f, "refining")) {
      const json::Value& r = f["refining"];
      TidyRefining refining;
      if (present(r, "root")) refining.root = pathOf(r["root"]);
      if (present(r, "scan"))
        refining.scan =
            Shared<TidyScan>(std::make_shared<const TidyScan>(scanOf(r["scan"], refining.root)));
      if (present(r, "reading")) refining.reading = recordOf<TidyProgress>(r["reading"]);
      if (present(r, "folder")) refining.folder = r["folder"].get<std::string>();
      if (present(r, "split")) {
        auto split = tidySplitFromString(r["split"].get<std::string>());
        // Throwing here joins the path that decoding failures take, so a misspelt name is reported
        // with its value.
        if (!split) throw std::invalid_argument("no split " + r["split"].dump());
        refining.split = *split;
      }
      if (present(r, "plan"))
        refining.plan =
            Shared<TidyPlan>(std::make_shared<const TidyPlan>(planOf(r["plan"], refining.root)));
      refining.working = r.value("working", false);
      if (present(r, "done")) refining.done = summaryOf(r["done"], refining.root);
      refining.before = r.value("before", 0);
      if (present(r, "problem")) refining.problem = r["problem"].get<std::string>();
      // The earlier sort's collections, as its collections file holds them.
      if (present(r, "collections"))
        for (const json::Value& collection : r["collections"])
          refining.collections.push_back(json::decode<FootageCollection>(collection));
      state.refining = refining;
    }
    if (present(f, "layout")) {
      auto layout = tidyLayoutFromString(f["layout"].get<std::string>());
      if (!layout) throw std::invalid_argument("no layout " + f["layout"].dump());
      state.layout = *layout;
    }
    state.monthNumbers = f.value("monthNumbers", false);
    state.keepNames = f.value("keepNames", false);
    if (present(f, "prefixes"))
      state.prefixes = f["prefixes"].get<std::map<std::string, std::string>>();
    if (present(f, "mode")) state.mode = tidyModeFromJson(f["mode"]);
    if (present(f, "undated")) {
      // Just these two answers are accepted; the check comes first so that the choice below can
      // treat whatever is not "folder" as "fileDate".
      const auto answer = f["undated"].get<std::string>();
      if (answer != "folder" && answer != "fileDate")
        throw std::invalid_argument("no undated answer " + f["undated"].dump());
      state.undated =
          answer == "folder" ? TidyOptions::Undated::folder : TidyOptions::Undated::fileDate;
    }
    if (present(f, "target")) state.target = pathOf(f["target"]);
    desktop->active = f.value("active", false);
    // The names are decoded while the lambda is being made, so a malformed value throws inside
    // this try and not later, when the Tidier asks. Each call returns a copy.
    tidier->savedPrefixes =
        [saved = f.value("savedPrefixes", json::Value::object()).get<Tidier::Names>()] {
          return saved;
        };
    tidier->placeNames = [names =
                              f.value("placeNames", json::Value::object()).get<Tidier::Names>()] {
      return names;
    };
    // Comes last, so the desktop's answer and both name lookups are in place before the Tidier
    // takes on the state.
    tidier->restore(std::move(state));
  } catch (const std::exception& caught) {
    error = QString("tidier: ") + caught.what();
    return nullptr;
  }
  return tidier;
}

}  // namespace vessik::app::snapshot
