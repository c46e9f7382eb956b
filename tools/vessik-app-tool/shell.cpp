// vessik-app-tool shell: builds the app as `vessik` does, offscreen, and prints one JSON line per
// operation. Log lines go to stderr as in the app.

#include <QApplication>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Vessik/app/app_commands.hpp"
#include "Vessik/app/app_windows.hpp"
#include "Vessik/app/qml_plugins.hpp"
#include "Vessik/app/vessik_app.hpp"
#include "Vessik/library/sorted_library.hpp"
#include "engine/core/json.hpp"

using namespace vessik;
using namespace vessik::app;

namespace {

void shellPrint(const json::Value& value) { std::printf("%s\n", json::writeLine(value).c_str()); }

// Usage goes to stderr, which leaves stdout to the JSON lines.
int shellUsage() {
  std::fprintf(stderr,
               "usage: vessik-app-tool shell [--store DIR] [--resources DIR] OP...\n"
               "  ops: screen | commands | replay-setup | sorted | providers\n");
  return 2;
}

json::Value screenLine(const VessikApp& app) {
  json::Value out = json::Value::object();
  out["screen"] = app.screen().toStdString();
  return out;
}

json::Value stringMap(const std::map<std::string, std::string>& map) {
  json::Value out = json::Value::object();
  for (const auto& [key, value] : map) out[key] = value;
  return out;
}

}  // namespace

int runShell(int argc, char** argv) {
  std::vector<std::string> args(argv + 2, argv + argc);
  std::optional<std::string> store;
  std::optional<std::string> resources;
  std::vector<std::string> ops;
  for (std::size_t i = 0; i < args.size(); ++i) {
    // A flag that is the last word fails the bounds test and falls through to the usage answer.
    if ((args[i] == "--store" || args[i] == "--resources") && i + 1 < args.size()) {
      (args[i] == "--store" ? store : resources) = args[i + 1];
      ++i;
    } else if (args[i] == "screen" || args[i] == "commands" || args[i] == "replay-setup" ||
               args[i] == "sorted" || args[i] == "providers") {
      ops.push_back(args[i]);
    } else {
      // All words are checked before the app is built, so a mistyped last op prevents the earlier
      // ones from running too.
      return shellUsage();
    }
  }
  if (ops.empty()) return shellUsage();

  // Qt reads these variables while the application starts, so they must be set before it is
  // constructed.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // An existing choice of backend is respected. The software one draws without a GPU.
  if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
  QApplication application(argc, argv);
  // Qt derives settings and data locations from these names, so they are set before any part of
  // the app is created.
  QCoreApplication::setOrganizationName("Vessik");
  QCoreApplication::setApplicationName("Vessik");

  StartupParts parts =
      StartupParts::system(application.arguments(), resources ? QString::fromStdString(*resources)
                                                              : QString(VESSIK_BUILD_RESOURCES));
  // Must happen before parts is moved into the app. The folder is copied into the function, which
  // can then be called at any later time.
  if (store) parts.storeFolder = [folder = *store] { return std::filesystem::path(folder); };
  VessikApp app(std::move(parts));
  // Built on app and declared after it, so it is destroyed first.
  AppWindows windows(app);

  // The ops share one app and run in order, so each sees what the earlier ones changed:
  // "replay-setup screen" prints the screen as it is after the replay. This loop does not enter
  // the event loop between them.
  for (const std::string& op : ops) {
    if (op == "screen") {
      shellPrint(screenLine(app));
    } else if (op == "commands") {
      json::Value list = json::Value::array();
      for (const AppCommand& c : windows.commands().list()) {
        json::Value entry = json::Value::object();
        entry["menu"] = c.menu.toStdString();
        entry["title"] = c.title.toStdString();
        entry["shortcut"] = c.shortcut.toStdString();
        entry["enabled"] = c.enabled;
        list.push_back(entry);
      }
      json::Value out = json::Value::object();
      out["commands"] = list;
      shellPrint(out);
    } else if (op == "replay-setup") {
      const bool ran = windows.commands().trigger("replaySetup");
      // Read after the trigger, so the line shows the resulting screen rather than the one before.
      json::Value out = screenLine(app);
      out["ran"] = ran;
      shellPrint(out);
    } else if (op == "sorted") {
      const bool ran = windows.commands().trigger("sorted");
      json::Value out = json::Value::object();
      out["ran"] = ran;
      out["place"] = SortedLibrary::shared().placeText().toStdString();
      out["raised"] = windows.raises("sorted");
      shellPrint(out);
    } else if (op == "providers") {
      json::Value uuids = json::Value::array();
      for (const std::string& uuid : app.copyVolumeUUIDs()) uuids.push_back(uuid);
      json::Value out = json::Value::object();
      out["copyVolumeUUIDs"] = uuids;
      out["historyPlaceNames"] = stringMap(app.historyPlaceNames());
      out["savedPrefixes"] = stringMap(app.savedPrefixes());
      shellPrint(out);
    }
  }
  return 0;
}
