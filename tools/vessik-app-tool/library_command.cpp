/*
 * Runs a list of text ops against one sorted library and prints a JSON line for each that
 * succeeds. The options are read first and set up a clock, a desktop and device sources, which go
 * into a folder sorter and the library's services. The ops then run in order on the same library,
 * so what one op opens, checks or forgets is seen by the next. Folder ops work on the model that
 * the latest in: chose, and fail without one. The first op to fail prints an error line and ends
 * the run.
 */
#include "library_command.hpp"

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <sstream>

#include "Vessik/foundation/clock.hpp"
#include "Vessik/library/sorted_library.hpp"
#include "Vessik/sorting/folder_sorter.hpp"
#include "engine/core/json.hpp"
#include "engine/notes/catalog.hpp"

namespace vessik::app {

namespace {

namespace fs = std::filesystem;

// Flushed at once so that a reader on a pipe gets the line while later ops are still running.
void libraryPrint(const json::Value& value) {
  std::printf("%s\n", json::writeLine(value).c_str());
  std::fflush(stdout);
}

// Wraps a value under one key, so "place" with the text T prints as {"place": T}.
json::Value libraryLine(const char* key, json::Value value) {
  json::Value out = json::Value::object();
  out[key] = std::move(value);
  return out;
}

// An absent path becomes JSON null, so the key is still there for the reader.
json::Value libraryPathOrNull(const std::optional<fs::path>& path) {
  return path ? json::Value(path->string()) : json::Value();
}

json::Value strings(const std::vector<std::string>& list) {
  json::Value out = json::Value::array();
  for (const std::string& item : list) out.push_back(item);
  return out;
}

// Takes any container whose elements can make an fs::path, so lists of paths and of strings share
// it.
template <class Paths>
json::Value pathList(const Paths& paths) {
  json::Value out = json::Value::array();
  for (const auto& path : paths) out.push_back(fs::path(path).string());
  return out;
}

// Gives the number of paths as "items" rather than the paths themselves, which keeps a line short
// for a large collection.
json::Value picksJson(const std::vector<LibraryPick>& picks) {
  json::Value out = json::Value::array();
  for (const LibraryPick& pick : picks) {
    json::Value item = json::Value::object();
    item["id"] = pick.id();
    item["name"] = pick.collection.name;
    item["folder"] = pick.sort.ref.displayName();
    item["items"] = static_cast<int>(pick.collection.paths.size());
    out.push_back(item);
  }
  return out;
}

// Lists the picks by id alone; picksJson is the one that writes them out in full.
json::Value kindsJson(const std::vector<LibraryKind>& kinds) {
  json::Value out = json::Value::array();
  for (const LibraryKind& kind : kinds) {
    json::Value item = json::Value::object();
    item["id"] = kind.id();
    item["name"] = kind.name;
    item["items"] = kind.items();
    item["folders"] = strings(kind.folders());
    json::Value picks = json::Value::array();
    for (const LibraryPick& pick : kind.picks) picks.push_back(pick.id());
    item["picks"] = picks;
    out.push_back(item);
  }
  return out;
}

/// Shows nothing; prints the files it is asked to reveal.
class LibraryDesktop : public Desktop {
 public:
  void notify(const std::string&, const std::string&) override {}
  void reveal(const std::vector<fs::path>& items) override {
    libraryPrint(libraryLine("reveal", pathList(items)));
  }
  void open(const fs::path&) override {}
  // Ejects nothing and returns no message.
  std::optional<std::string> eject(const fs::path&) override { return std::nullopt; }
  bool appActive() const override { return true; }
};

// Empty parts are dropped: "a,,b" gives a and b, and an empty text gives an empty list.
std::vector<fs::path> commaList(const std::string& text) {
  std::vector<fs::path> out;
  std::stringstream parts(text);
  std::string part;
  while (std::getline(parts, part, ','))
    if (!part.empty()) out.emplace_back(part);
  return out;
}

}  // namespace

// Options and ops may be mixed in any order, since whatever is not a known option with a value is
// collected as an op.
int runLibraryCommand(const std::vector<std::string>& args) {
  std::optional<fs::path> store, mountinfo, apps;
  // Kept optional so that "not given" stays apart from "given but empty": the device sources' own
  // roots are replaced only when the option was there.
  std::optional<std::vector<fs::path>> roots;
  Date start = Date::now();
  std::vector<std::string> ops;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // An option that comes last has no value, so it is taken for an op and later reported as an
    // unknown one.
    const bool more = i + 1 < args.size();
    if (a == "--store" && more) {
      store = args[++i];
    } else if (a == "--now" && more) {
      const auto date = parseIso8601(args[++i]);
      if (!date) return 2;
      start = *date;
    } else if (a == "--roots" && more) {
      roots = commaList(args[++i]);
    } else if (a == "--mountinfo" && more) {
      mountinfo = args[++i];
    } else if (a == "--apps" && more) {
      apps = args[++i];
    } else {
      ops.push_back(a);
    }
  }
  if (ops.empty()) return 2;

  // The sorter and the library both get this one clock, so --now sets the time for the two of
  // them.
  ManualClock clock(start);
  // Shared by the sorter and the library, so a reveal asked by either is printed the same way.
  auto desktop = std::make_shared<LibraryDesktop>();
  FolderSorter::Services sorterServices;
  sorterServices.clock = &clock;
  sorterServices.desktop = desktop;
  if (store) sorterServices.storeFolder = *store;
  // Replaced by a function that does nothing, so a run of this tool does not keep the computer
  // awake.
  sorterServices.keepAwake = [](bool, const std::string&) {};
  FolderSorter sorter(std::move(sorterServices));

  // Counted in the two loaders below and printed by "reads", which shows whether an op went to the
  // disk again or used what was already loaded. The loaders hold these by reference, so they must
  // outlive the library.
  int collectionReads = 0, catalogReads = 0;
  LibraryServices services;
  services.loadCollections = [&](const fs::path& root, const std::optional<fs::path>& notes) {
    ++collectionReads;
    return ShootCollections::load(root, notes);
  };
  services.readCatalog = [&](const fs::path& root, const std::optional<fs::path>& notes) {
    ++catalogReads;
    return LibraryNotes::readCatalog(root, notes);
  };
  DeviceSources sources;
  // Without the option the sources keep their default mount table.
  if (mountinfo) sources.mountInfo = *mountinfo;
  if (roots) sources.roots = *roots;
  services.isPresent = LibraryServices::presenceOver(sources);
  services.desktop = desktop;
  // The folder is copied into the function, which looks for the editor's entry there alone.
  // Without --apps the service is left as it was.
  if (apps) services.editor = [apps = *apps] { return defaultEntryFor(fcpxmlType, {apps}, {}); };
  // The tool starts nothing: it says what it would run.
  services.launch = [](const Command& command) {
    json::Value out = json::Value::object();
    out["program"] = command.program;
    out["args"] = strings(command.args);
    libraryPrint(libraryLine("launch", out));
    return true;
  };
  services.clock = &clock;

  // What the models' handlers touch is declared before the library: the library destroys its
  // models when it goes, and their destroyed handlers still run then.
  SortedShootModel* model = nullptr;
  std::optional<std::string> dialogAnswer;  // the save dialog's answer for the next export
  bool exported = false;
  // Models whose signals are already connected, so that choosing a folder twice does not connect
  // it twice.
  std::set<SortedShootModel*> connected;
  // The library holds a pointer to the sorter, which is declared earlier and so is destroyed
  // later.
  SortedLibrary library(&sorter, std::move(services));
  // The folder ops get their model through here. With none chosen it throws, and the loop below
  // turns that into an error line and status 1.
  auto needModel = [&]() -> SortedShootModel& {
    if (!model) throw std::invalid_argument("no folder: use in:PATH first");
    return *model;
  };
  // Returns a copy, so the sort can still be used after the library has dropped its own entry.
  auto findSort = [&](const std::string& key) {
    const std::optional<RecentSort> sort = library.recent(key);
    if (!sort) throw std::invalid_argument("no sort of " + key);
    return *sort;
  };
  auto collectionOf = [&](const std::string& id) {
    const std::optional<FootageCollection> c = needModel().shoot().collection(id);
    if (!c) throw std::invalid_argument("no collection " + id);
    return *c;
  };
  // Shared by the ops that change the checks, so they all report the same two keys; lastClicked is
  // null when nothing was clicked.
  auto checkedLine = [&] {
    json::Value out = json::Value::object();
    out["checked"] = pathList(needModel().checked());
    out["lastClicked"] =
        needModel().lastClicked() ? json::Value(*needModel().lastClicked()) : json::Value();
    return out;
  };
  auto connectModel = [&](SortedShootModel& m) {
    // The library drops a model when its drive goes or its sort is forgotten.
    QObject::connect(&m, &QObject::destroyed, [&, gone = &m] {
      connected.erase(gone);
      if (model == gone) model = nullptr;
    });
    // Stands in for the save dialog. It prints what the dialog would be opened with, then answers
    // from dialogAnswer: a path is passed on as the chosen file, while "cancel" or no answer at
    // all cancels.
    QObject::connect(&m, &SortedShootModel::exportAsked, &m,
                     [&](const QString& name, const QString& folder, const QString& title) {
                       json::Value out = json::Value::object();
                       out["name"] = name.toStdString();
                       out["folder"] = folder.toStdString();
                       out["title"] = title.toStdString();
                       libraryPrint(libraryLine("dialog", out));
                       if (dialogAnswer && *dialogAnswer != "cancel")
                         exported = m.answerExport(QString::fromStdString(*dialogAnswer));
                       else
                         m.cancelExport();
                     });
  };

  for (const std::string& op : ops) {
    // The first colon splits, so a value may contain more: "open:/a:b" gives the name "open" and
    // the value "/a:b". Without a colon the name is the whole op.
    const auto colon = op.find(':');
    const std::string name = op.substr(0, colon);
    const std::string value = colon == std::string::npos ? std::string() : op.substr(colon + 1);
    try {
      json::Value out = json::Value::object();
      // Ops without a value are compared by op and those with one by name, so "sorts:x" is unknown
      // rather than taken as "sorts".
      if (op == "sorts") {
        // sortsText gives JSON as text; parsing it puts a real value in the line instead of a
        // quoted string.
        out = libraryLine("sorts", json::parse(sortsText(library.sorts())));
      } else if (name == "open") {
        // "open:/a?beach" opens /a with the query "beach". The first '?' splits, so later ones
        // belong to the query.
        const auto mark = value.find('?');
        if (mark == std::string::npos)
          library.open(value);
        else
          library.open(value.substr(0, mark), value.substr(mark + 1));
        out["place"] = library.placeText().toStdString();
        out["models"] = static_cast<int>(library.modelCount());
      } else if (op == "place") {
        out = libraryLine("place", library.placeText().toStdString());
      } else if (name == "query") {
        library.setQuery(value);
        out = libraryLine("query", library.query());
      } else if (op == "picks") {
        out = libraryLine("picks", picksJson(library.picks()));
      } else if (op == "trips") {
        out = libraryLine("trips", picksJson(library.trips()));
      } else if (op == "kinds") {
        out = libraryLine("kinds", kindsJson(library.kinds()));
      } else if (op == "hits") {
        out = libraryLine("hits", picksJson(library.hits()));
      } else if (op == "away") {
        json::Value keys = json::Value::array();
        for (const RecentSort& sort : library.awaySorts()) keys.push_back(sort.id());
        out = libraryLine("away", keys);
      } else if (name == "cover") {
        out = libraryLine("cover", libraryPathOrNull(library.cover(findSort(value))));
      } else if (op == "refresh") {
        library.refresh();
        out = libraryLine("mounts", library.mounts());
      } else if (op == "volumes-changed") {
        // This may destroy the model in use. Its destroyed handler then sets model to null, and
        // folder ops need a new in: first.
        library.volumesChanged();
        out["mounts"] = library.mounts();
        out["models"] = static_cast<int>(library.modelCount());
      } else if (name == "forget") {
        // Looked up before anything is removed, so an unknown path fails here with the library
        // unchanged.
        const RecentSort sort = findSort(value);
        library.forget(sort);
        out["place"] = library.placeText().toStdString();
        out["sorts"] = json::parse(sortsText(library.sorts()));
      } else if (op == "reads") {
        out["collections"] = collectionReads;
        out["catalog"] = catalogReads;
        // The argument is copied before out is assigned, so the two counts end up nested under
        // "reads".
        out = libraryLine("reads", out);
      } else if (name == "clock-text") {
        char* end = nullptr;
        const double seconds = std::strtod(value.c_str(), &end);
        // "12x" stops at the x and is refused. Empty text needs its own test, because there strtod
        // stops on the closing zero and would look like a full read of 0.
        if (value.empty() || *end != '\0') throw std::invalid_argument("not seconds: " + value);
        out = libraryLine("clockText", clockText(seconds));
      } else if (name == "in") {
        const RecentSort sort = findSort(value);
        model = &library.model(sort);
        // insert reports false for a model already connected. Connecting again would print the
        // dialog line twice and answer one export twice.
        if (connected.insert(model).second) connectModel(*model);
        out["in"] = sort.id();
        out["root"] = libraryPathOrNull(model->root());
      } else if (op == "title") {
        out = libraryLine("title", needModel().title());
      } else if (name == "q") {
        needModel().setQuery(value);
        out = libraryLine("query", needModel().query());
      } else if (op == "visible") {
        SortedShootModel& m = needModel();
        json::Value rows = json::Value::array();
        // Rows follow the current query; order and count come from the model itself, so the three
        // can be compared.
        for (const FootageCollection& c : m.visibleCollections()) {
          json::Value row = json::Value::object();
          row["id"] = c.id;
          row["paths"] = strings(m.visiblePaths(c));
          rows.push_back(row);
        }
        out["rows"] = rows;
        out["order"] = strings(m.visibleOrder());
        out["count"] = m.visibleCount();
      } else if (name == "click") {
        // "click:a.mov+shift" clicks a.mov with shift held; the 6 taken off is the length of
        // "+shift".
        const bool shift = value.ends_with("+shift");
        needModel().click(shift ? value.substr(0, value.size() - 6) : value, shift);
        out = checkedLine();
      } else if (name == "toggle") {
        needModel().toggle(collectionOf(value));
        out = checkedLine();
      } else if (op == "check-all") {
        needModel().checkAllVisible();
        out = checkedLine();
      } else if (op == "clear") {
        needModel().clearChecked();
        out = checkedLine();
      } else if (name == "hover") {
        // "hover:" with nothing after it means that no file is hovered.
        needModel().setHovered(value.empty() ? std::nullopt : std::optional<std::string>(value));
        out = libraryLine("hovered", value.empty() ? json::Value() : json::Value(value));
      } else if (op == "preview") {
        needModel().togglePreview();
        out = libraryLine("preview", libraryPathOrNull(needModel().preview()));
      } else if (op == "checked-urls") {
        out = libraryLine("checkedURLs", pathList(needModel().checkedURLs()));
      } else if (op == "texts") {
        SortedShootModel& m = needModel();
        out["awayLine"] = m.awayLine();
        out["headline"] = m.headline();
        json::Value rows = json::Value::array();
        // Goes over the whole shoot, not just the collections that match the query.
        for (const FootageCollection& c : m.shoot().collections) {
          json::Value row = json::Value::object();
          const auto [part, dates] = m.nameParts(c);
          row["id"] = c.id;
          row["name"] = part;
          row["dates"] = dates ? json::Value(*dates) : json::Value();
          row["summary"] = m.summary(c);
          rows.push_back(row);
        }
        out["rows"] = rows;
        out["checkedSummary"] = m.checkedSummary();
        out["checkedDetail"] = m.checkedDetail();
      } else if (name == "rename") {
        // The first '=' splits, so "rename:A=B=C" gives collection A the name "B=C".
        const auto eq = value.find('=');
        if (eq == std::string::npos) throw std::invalid_argument("rename:ID=NAME");
        needModel().renameCollection(value.substr(0, eq), value.substr(eq + 1));
        json::Value rows = json::Value::array();
        for (const FootageCollection& c : needModel().shoot().collections) {
          json::Value row = json::Value::object();
          row["id"] = c.id;
          row["name"] = c.name;
          row["code"] = c.code;
          rows.push_back(row);
        }
        out = libraryLine("collections", rows);
      } else if (name == "export") {
        const auto eq = value.find('=');
        // "export:xmeml" has no '=', so the whole value is the form and the dialog gets no answer;
        // "export:xmeml=/tmp/x" also sets the answer /tmp/x.
        const std::string form = value.substr(0, eq);
        if (form != "fcpxml" && form != "xmeml") throw std::invalid_argument("export:fcpxml|xmeml");
        dialogAnswer = eq == std::string::npos ? std::nullopt
                                               : std::optional<std::string>(value.substr(eq + 1));
        // Cleared first, so a cancelled export cannot report the success of an earlier one.
        exported = false;
        needModel().exportProject(form == "xmeml");
        // An answer serves one export and must not be left for the next.
        dialogAnswer.reset();
        out = libraryLine("exported", exported);
      } else if (op == "open-editor") {
        // Read before opening, so the line names the entry as it was when the editor was asked
        // for.
        const auto entry = needModel().finalCutURL();
        needModel().openInFinalCut();
        out = libraryLine("editor", libraryPathOrNull(entry));
      } else if (op == "reveal") {
        needModel().showInFinder();
        out = libraryLine("revealed", needModel().root().has_value());
      } else if (op == "share") {
        SortedShootModel& m = needModel();
        // Starts the work only. The results are read after the loop below has seen makingClip turn
        // false.
        m.makeShareClip();
        // The clip and the picture come back through the event loop.
        while (m.makingClip()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        out["shareClip"] = libraryPathOrNull(m.shareClip());
        out["shareStill"] = libraryPathOrNull(m.shareStill());
        out["shareRequest"] = m.shareRequest();
        out["makingClip"] = m.makingClip();
      } else {
        throw std::invalid_argument("unknown op " + op);
      }
      // Printed after the op has run, so launch, reveal and dialog lines that it caused come
      // before its own line.
      libraryPrint(out);
    } catch (const std::exception& error) {
      libraryPrint(libraryLine("error", op + ": " + error.what()));
      // The remaining ops are skipped, since they may depend on the one that failed.
      return 1;
    }
  }
  return 0;
}

}  // namespace vessik::app
