// vessik-app-tool meet-card: the meet card's save as the run window does it, with the save
// dialog's answer given on the command line.

#include <QDir>
#include <QGuiApplication>
#include <cstdio>
#include <optional>
#include <string>

#include "Vessik/foundation/vessik_setup.hpp"
#include "Vessik/run/meet_card_save.hpp"
#include "engine/core/json.hpp"
#include "look/fonts.hpp"
#include "look/meet_card.hpp"

namespace {

using namespace vessik;
using namespace vessik::app;

// An absent path becomes JSON null, so a reader of the output can tell it from an empty string.
json::Value meetPathOrNull(const std::optional<QString>& path) {
  return path ? json::Value(path->toStdString()) : json::Value(nullptr);
}

}  // namespace

// Options start at index 2, after the tool's name and the subcommand. An unknown option, or a flag
// whose value is missing, ends with 2 before anything is saved.
int runMeetCard(int argc, char** argv) {
  // Qt picks its platform plugin when the application object is built, so this must be set first.
  // With offscreen the command needs no display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  std::optional<std::string> setupText;
  std::optional<QString> pictures;
  std::optional<QString> saveTo;
  bool cancel = false;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    if (a == "--setup" && hasValue) {
      setupText = argv[++i];
    } else if (a == "--pictures" && hasValue) {
      pictures = QString::fromLocal8Bit(argv[++i]);
    } else if (a == "--save-to" && hasValue) {
      saveTo = QDir::current().absoluteFilePath(QString::fromLocal8Bit(argv[++i]));
    } else if (a == "--cancel") {
      cancel = true;
    } else {
      return 2;
    }
  }
  // Exactly one answer must be given: with both --save-to and --cancel the two sides are true,
  // with neither they are false, and either way the command refuses.
  if (!setupText || saveTo.has_value() == cancel) return 2;
  VessikSetup setup;
  try {
    setup = vessikSetupFromJson(json::parse(*setupText));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "vessik-app-tool: meet-card: --setup: %s\n", error.what());
    return 2;
  }
  registerFonts(VESSIK_BUILD_RESOURCES, [](const QString&) {});

  MeetCardSave save(meetCardPng, pictures);
  // The question comes first and is then answered by cancel or saveTo. After a cancel, saved stays
  // empty and prints as null.
  const MeetCardAsk ask = save.ask(setup);
  std::optional<QString> saved;
  if (cancel)
    save.cancel();
  else
    saved = save.saveTo(*saveTo);

  json::Value out = json::Value::object();
  out["suggested"] =
      (ask.folder.isEmpty() ? ask.suggestedName : QDir(ask.folder).filePath(ask.suggestedName))
          .toStdString();
  out["saved"] = meetPathOrNull(saved);
  std::printf("%s\n", json::writeLine(out).c_str());
  return 0;
}
