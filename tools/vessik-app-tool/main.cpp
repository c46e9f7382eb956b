// vessik-app-tool: drives the app's stores and platform services without a window. Every printed
// line is one JSON value. A developer aid, not a user feature.

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "Vessik/foundation/run_store.hpp"
#include "Vessik/foundation/setup_store.hpp"
#include "Vessik/foundation/sleep_assertion.hpp"
#include "brain_command.hpp"
#include "desk_command.hpp"
#include "engine/backup/camera/camera_preset.hpp"
#include "engine/core/json.hpp"
#include "engine/core/open_files.hpp"
#include "engine/core/process_end.hpp"
#include "engine/core/user_locale.hpp"
#include "library_command.hpp"
#include "look/fonts.hpp"
#include "mirror_command.hpp"
#include "onboarding_command.hpp"
#include "phones_command.hpp"
#include "run_command.hpp"
#include "settings_command.hpp"
#include "share_command.hpp"
#include "sort_command.hpp"
#include "text_command.hpp"
#include "thumb_command.hpp"
#include "tidy_command.hpp"

using namespace vessik;
using namespace vessik::app;

int runShell(int argc, char** argv);               // shell.cpp
int runHubScene(int argc, char** argv);            // hub_scene_command.cpp
int runShareTicketCommand(int argc, char** argv);  // share_ticket_command.cpp
int runMeetCard(int argc, char** argv);            // meet_card_command.cpp

namespace vessik::app {
int runNotesCommand(const std::vector<std::string>& args, QCoreApplication& app);
}

namespace {

using Args = std::vector<std::string>;

void print(const json::Value& value) { std::printf("%s\n", json::writeLine(value).c_str()); }

// Prints the error as a JSON line on stdout and returns 1, so a caller can end with "return
// fail(...)".
int fail(const std::string& message) {
  json::Value error = json::Value::object();
  error["error"] = message;
  print(error);
  return 1;
}

// Writes to stderr, so stdout still carries nothing but JSON lines, and returns 2 so that callers
// can return its result directly.
int usage() {
  std::fprintf(stderr,
               "usage: vessik-app-tool setup FILE [KEY=JSON]...\n"
               "       vessik-app-tool history FILE OP...\n"
               "         ops: show | add-run JSON | streak CAMERAID | bytes | copies-line INDEX |\n"
               "              match JSON | saved KEY | edit KEY name|prefix|layout|mode VALUE\n"
               "       vessik-app-tool awake REASON SECONDS\n"
               "       vessik-app-tool shell [--store DIR] [--resources DIR] OP...\n"
               "         ops: screen | commands | replay-setup | sorted | providers\n"
               "       vessik-app-tool notes --job LABEL=DIR[,LABEL=DIR]... [--describe-seconds S] "
               "[--active]\n");
  std::fprintf(stderr, "%s", textUsage);
  std::fprintf(stderr, "%s", runUsage);
  std::fprintf(stderr, "%s", deskUsage);
  std::fprintf(stderr, "%s", phonesUsage);
  std::fprintf(stderr, "%s", mirrorUsage);
  std::fprintf(stderr, "%s", tidyUsage);
  std::fprintf(stderr, "%s", tidyStateUsage);
  std::fprintf(stderr, "%s", brainUsage);
  std::fprintf(stderr, "%s", sortUsage);
  std::fprintf(stderr, "%s", libraryUsage);
  std::fprintf(stderr, "%s", onboardingUsage);
  std::fprintf(stderr, "%s", settingsUsage);
  std::fprintf(stderr,
               "       vessik-app-tool hub-scene JSON  (the hub scene's keys: destinations,\n"
               "         flights, seen, total, landed, folder, width, height)\n"
               "       vessik-app-tool meet-card --setup JSON [--pictures DIR]\n"
               "                                 (--save-to PATH | --cancel)\n");
  std::fprintf(stderr, "%s", thumbUsage);
  std::fprintf(stderr, "%s", shareUsage);
  std::fprintf(stderr,
               "       vessik-app-tool share ticket --run JSON | save FILE (--to PATH|--cancel) |\n"
               "         menu FILE... [--saves JSON]\n");
  return 2;
}

// Applies the KEY=JSON arguments one at a time, left to right. When one fails, those before it
// have already been set on the store.
int runSetup(const Args& args) {
  if (args.empty()) return usage();
  auto store = SetupStore::load(args[0]);
  for (std::size_t i = 1; i < args.size(); ++i) {
    // The first '=' splits, so the JSON may contain more of them. An argument with none is a usage
    // error, while bad JSON gives an error line.
    auto eq = args[i].find('=');
    if (eq == std::string::npos) return usage();
    // The setup is changed in its JSON form, so no code per key is needed. It is read again for
    // each argument; otherwise a second change would undo the first.
    json::Value value = toJson(store->setup());
    try {
      value[args[i].substr(0, eq)] = json::parse(args[i].substr(eq + 1));
      // Going back through vessikSetupFromJson means that a value it refuses throws before the
      // store is touched.
      store->setSetup(vessikSetupFromJson(value));
    } catch (const std::exception& error) {
      return fail(args[i] + ": " + error.what());
    }
  }
  json::Value out = json::Value::object();
  out["displayName"] = store->setup().displayName();
  out["setup"] = toJson(store->setup());
  out["writes"] = store->writes();
  print(out);
  return 0;
}

json::Value writesLine(const RunStore& store) {
  json::Value out = json::Value::object();
  out["writes"] = store.writes();
  return out;
}

// Fills in only the volume and camera fields that the JSON names and leaves the rest at their
// defaults. An unknown preset throws, which runHistory reports as an error line.
PlanMatch match(const RunStore& store, const json::Value& value) {
  json::Object o(value);
  MountedVolume volume;
  volume.uuid = o.optString("uuid");
  CardCamera camera;
  const CameraPreset* preset = CameraPreset::withId(o.string("preset"));
  if (!preset) throw std::runtime_error("no camera preset " + o.string("preset"));
  camera.preset = *preset;
  camera.serial = o.optString("serial");
  camera.model = o.optString("model");
  return store.planMatch(volume, camera, o.integer("sameModelCards"));
}

// Runs the ops in order on one loaded store, so "add-run" followed by "streak" counts the new run.
// The first failure ends the command, with earlier changes already made.
int runHistory(const Args& args) {
  if (args.empty()) return usage();
  auto store = RunStore::load(args[0]);
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& op = args[i];
    // Takes the argument after the op and moves i on, so the loop does not read that value as an
    // op. It throws when nothing is left, and the catch below reports it.
    auto next = [&]() -> std::string {
      if (i + 1 >= args.size()) throw std::invalid_argument(op + " needs a value");
      return args[++i];
    };
    try {
      if (op == "show") {
        print(toJson(store->history()));
      } else if (op == "add-run") {
        // The history is copied, extended and set as a whole; a record that cannot be parsed
        // throws before setHistory, so the store keeps what it had.
        RunHistory history = store->history();
        history.runs.push_back(runRecordFromJson(json::parse(next())));
        store->setHistory(history);
        print(writesLine(*store));
      } else if (op == "streak") {
        print(store->cleanStreak(next()));
      } else if (op == "bytes") {
        print(store->totalBytesCopied());
      } else if (op == "copies-line") {
        // Text that is not a number makes stoul throw, which ends in the same error line. By the
        // time of the message below, args[i] is the index, since next has moved i onto it.
        std::size_t index = std::stoul(next());
        if (index >= store->history().runs.size()) throw std::out_of_range("no run " + args[i]);
        print(store->history().runs[index].copiesLine());
      } else if (op == "match") {
        print(toJson(match(*store, json::parse(next()))));
      } else if (op == "saved") {
        std::string key = next();
        json::Value out = json::Value::object();
        out["layout"] = std::string(rawValue(store->savedLayout(key)));
        out["mode"] = std::string(rawValue(store->savedMode(key)));
        out["name"] = store->savedName(key);
        out["prefix"] = store->savedPrefix(key);
        print(out);
      } else if (op == "edit") {
        // Three separate statements fix the order of reading; as arguments of one call they could
        // be evaluated in any order.
        std::string key = next();
        std::string field = next();
        std::string value = next();
        if (field == "name") {
          store->renameCamera(key, value);
        } else if (field == "prefix") {
          store->setPrefix(key, value);
        } else if (field == "layout") {
          auto layout = folderLayoutNamed(value);
          // An unknown layout name gives no value and is refused before the store is changed; mode
          // does the same below.
          if (!layout) throw std::invalid_argument("no folder layout " + value);
          store->setLayout(key, *layout);
        } else if (field == "mode") {
          auto mode = runModeNamed(value);
          if (!mode) throw std::invalid_argument("no run mode " + value);
          store->setMode(key, *mode);
        } else {
          throw std::invalid_argument("no field " + field);
        }
        print(writesLine(*store));
      } else {
        return usage();
      }
    } catch (const std::exception& error) {
      return fail(op + ": " + error.what());
    }
  }
  return 0;
}

// Holds the assertion while the event loop runs for the given seconds, then releases it. The held
// line is printed at the start, so a caller can look at the system's state during the wait.
int runAwake(const Args& args, QCoreApplication& app) {
  if (args.size() != 2) return usage();
  char* end = nullptr;
  double seconds = std::strtod(args[1].c_str(), &end);
  // "abc" leaves end at the start and "5x" leaves it at the x, so both are refused, as are
  // negative times.
  if (end == args[1].c_str() || *end != '\0' || seconds < 0) return usage();
  SleepAssertion sleep;
  sleep.hold(QString::fromStdString(args[0]));
  json::Value out = json::Value::object();
  out["held"] = sleep.held();
  print(out);
  // The process now waits for the whole time. On a pipe the buffered line would otherwise arrive
  // only at exit.
  std::fflush(stdout);
  // 1.5 seconds becomes 1500 ms. The timer fires inside exec, so even 0 seconds ends it; a quit
  // called before exec would have no effect.
  QTimer::singleShot(static_cast<int>(seconds * 1000), &app, &QCoreApplication::quit);
  app.exec();
  sleep.release();
  return 0;
}

// Picks the command by its first argument and returns the process status. Most commands report bad
// arguments as 2, which is turned into the usage text here.
int runCommand(QCoreApplication& app, int argc, char** argv) {
  if (argc < 2) return usage();
  std::string command = argv[1];
  // The argument count was tested above; with fewer than two, argv + 2 would lie beyond argv +
  // argc.
  Args args(argv + 2, argv + argc);
  if (command == "setup") return runSetup(args);
  if (command == "history") return runHistory(args);
  if (command == "awake") return runAwake(args, app);
  if (command == "phones") {
    // A status of 2 means bad arguments: usage prints the help and returns 2 itself, so the exit
    // status stays the same. The commands below follow this pattern.
    const int status = runPhones(args, app);
    return status == 2 ? usage() : status;
  }
  // main calls this with a QGuiApplication for "run", because that command paints pictures; the
  // reference to the base class hides the difference.
  if (command == "run") {
    const int status = runRun(args, app);
    return status == 2 ? usage() : status;
  }
  if (command == "desk") {
    const int status = runDesk(args, app);
    return status == 2 ? usage() : status;
  }
  if (command == "desk-lines") {
    const int status = runDeskLines(args);
    return status == 2 ? usage() : status;
  }
  if (command == "folder-look") {
    const int status = runFolderLook(args);
    return status == 2 ? usage() : status;
  }
  if (command == "text") {
    const int status = runText(args);
    return status == 2 ? usage() : status;
  }
  // Passed back as it is, with no usage text added for a 2.
  if (command == "notes") return runNotesCommand(args, app);
  if (command == "mirror") {
    const int status = runMirror(args, app);
    return status == 2 ? usage() : status;
  }
  if (command == "tidy") {
    const int status = runTidy(args, app);
    return status == 2 ? usage() : status;
  }
  if (command == "tidy-state") {
    const int status = runTidyState(args);
    return status == 2 ? usage() : status;
  }
  if (command == "onboarding") {
    const int status = runOnboarding(args, app);
    return status == 2 ? usage() : status;
  }
  if (command == "settings") {
    const int status = runSettings(args, app);
    return status == 2 ? usage() : status;
  }
  if (command == "brain") {
    const int status = runBrain(args, app);
    return status == 2 ? usage() : status;
  }
  if (command == "sorts") {
    const int status = runSortsCommand(args);
    return status == 2 ? usage() : status;
  }
  if (command == "hub") {
    const int status = runHubCommand(args);
    return status == 2 ? usage() : status;
  }
  if (command == "sort") {
    const int status = runSortCommand(args, app);
    return status == 2 ? usage() : status;
  }
  if (command == "library") {
    const int status = runLibraryCommand(args);
    return status == 2 ? usage() : status;
  }
  if (command == "thumb") {
    const int status = runThumbCommand(args, app);
    return status == 2 ? usage() : status;
  }
  if (command == "place") {
    const int status = runPlaceCommand(args);
    return status == 2 ? usage() : status;
  }
  // Reached by a name that matches none of the above.
  return usage();
}

}  // namespace

// Chooses the kind of Qt application from the command before making one, since a process can have
// only one at a time. Commands that need their own setup are handled first, and the rest go to
// runCommand.
int main(int argc, char** argv) {
  raiseOpenFileLimit();
  followUserLocale();
  // The shell needs a full application (windows, the tray) before anything else is made.
  if (argc >= 2 && std::string(argv[1]) == "shell") return leaveProcess(runShell(argc, argv));
  // Text is measured with the app's fonts, which needs a GUI application.
  if (argc >= 3 && std::string(argv[1]) == "share" &&
      (std::string(argv[2]) == "ticket" || std::string(argv[2]) == "save" ||
       std::string(argv[2]) == "menu")) {
    // These three must be tested before the general "share" below, which would otherwise take
    // them. The whole argv is passed on, with the command names still in it.
    const int status = runShareTicketCommand(argc, argv);
    return leaveProcess(status == 2 ? usage() : status);
  }
  if (argc >= 2 && std::string(argv[1]) == "hub-scene") {
    // Gets argc and argv untouched because it makes its own application, so none may exist here
    // yet.
    const int status = runHubScene(argc, argv);
    return leaveProcess(status == 2 ? usage() : status);
  }
  // The share cards are painted with the app's fonts.
  if (argc >= 2 && std::string(argv[1]) == "share") {
    // Set before the application is made, as Qt reads it during construction; no display is then
    // needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    registerFonts(VESSIK_BUILD_RESOURCES, [](const QString&) {});
    // With "share" alone argv + 2 equals argv + argc, so the command gets an empty list.
    const int status = runShareCommand(std::vector<std::string>(argv + 2, argv + argc));
    return leaveProcess(status == 2 ? usage() : status);
  }
  // The card is painted with the app's fonts.
  if (argc >= 2 && std::string(argv[1]) == "meet-card") {
    // No application is made in this branch; the command gets the full argv.
    const int status = runMeetCard(argc, argv);
    return leaveProcess(status == 2 ? usage() : status);
  }
  // A run's end paints the claim ticket's pictures, which needs a GUI application and the app's
  // fonts; no window is shown.
  if (argc >= 2 && std::string(argv[1]) == "run") {
    // The same order as for the share cards: platform first, then the application, then the fonts,
    // which must be registered before text is painted.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    registerFonts(VESSIK_BUILD_RESOURCES, [](const QString&) {});
    return leaveProcess(runCommand(app, argc, argv));
  }
  // The remaining commands get an application without a GUI, so they need neither a display nor a
  // platform plugin.
  QCoreApplication app(argc, argv);
  // The application is still here while the work is stopped and waited for.
  return leaveProcess(runCommand(app, argc, argv));
}
