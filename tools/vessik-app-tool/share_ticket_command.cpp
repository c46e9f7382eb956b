// `vessik-app-tool share ticket|save|menu`: the claim ticket's data and pictures, the share
// menu's save step and its entries, without a window.

#include <QGuiApplication>
#include <QUrl>
#include <cstdio>
#include <string>
#include <vector>

#include "Vessik/run/ticket_share_data.hpp"
#include "Vessik/sharing/qml/share_picker_coordinator.hpp"
#include "Vessik/sharing/share_services.hpp"
#include "Vessik/sharing/ticket_share_card.hpp"
#include "Vessik/sharing/ticket_share_json.hpp"
#include "engine/core/json.hpp"
#include "look/fonts.hpp"

using namespace vessik;
using namespace vessik::app;
namespace fs = std::filesystem;

namespace {

void ticketPrint(const json::Value& value) { std::printf("%s\n", json::writeLine(value).c_str()); }

int ticketFail(const std::string& message) {
  json::Value error = json::Value::object();
  error["error"] = message;
  ticketPrint(error);
  return 1;
}

// The match is exact and case-sensitive. An unknown name gives nullopt, so ticket() can report it
// instead of falling back to a default stage.
std::optional<Stage> stageNamed(const std::string& name) {
  static const std::pair<const char*, Stage> names[] = {
      {"idle", Stage::idle},      {"checkIn", Stage::checkIn}, {"plan", Stage::plan},
      {"carry", Stage::carry},    {"recount", Stage::recount}, {"done", Stage::done},
      {"blocked", Stage::blocked}};
  for (const auto& [text, stage] : names)
    if (name == text) return stage;
  return std::nullopt;
}

// Builds the facts from one JSON object in which a missing key leaves a default, then derives the
// ticket from them. Wrong words return 2, while wrong content in the JSON prints an error and
// returns 1.
int ticket(const std::vector<std::string>& args) {
  if (args.size() != 2 || args[0] != "--run") return 2;
  TicketFacts facts;
  try {
    const json::Value run = json::parse(args[1]);
    const json::Object o(run);
    if (auto stage = o.optString("stage")) {
      const std::optional<Stage> named = stageNamed(*stage);
      if (!named) return ticketFail("no stage " + *stage);
      facts.stage = *named;
    }
    if (const json::Value* summary = o.optional("summary"))
      facts.summary = runSummaryFromJson(*summary, o.pathTo("summary"));
    facts.runs = o.optInteger("runs").value_or(0);
    facts.camera = o.optString("camera").value_or("");
    if (o.has("nouns")) {
      const std::vector<std::string> nouns = o.strings("nouns");
      // Both forms are read by index below, so any other length has to be refused first.
      if (nouns.size() != 2) return ticketFail("nouns are [singular, plural]");
      facts.mediaNouns = {nouns[0], nouns[1]};
    }
    facts.phoneName = o.optString("phoneName");
    if (const json::Value* look = o.optional("look"))
      facts.look = vessikLookFromJson(*look, o.pathTo("look"));
    // The real time is used and no key overrides it, so output that depends on the date can differ
    // between runs.
    facts.now = Date::now();
  } catch (const std::exception& error) {
    return ticketFail(std::string("--run: ") + error.what());
  }
  const std::optional<TicketShareData> data = ticketShareDataOf(facts);
  json::Value out = json::Value::object();
  out["data"] = data ? toJson(*data) : json::Value(nullptr);
  out["images"] = json::Value::array();
  // Facts that yield no ticket print null data and an empty image list, still with status 0. A
  // format whose picture can't be written is left out, so the list can hold fewer than two paths,
  // with story ahead of square.
  if (data) {
    const auto sharing = ticketSharing();
    for (TicketFormat format : {TicketFormat::story, TicketFormat::square})
      if (auto image = sharing->writeTicket(*data, format))
        out["images"].push_back(image->string());
  }
  ticketPrint(out);
  return 0;
}

// Records what the save step reveals instead of asking the file manager.
class RecordingServices : public ShareServices {
 public:
  void copy(const std::vector<fs::path>&) override {}
  // Keeps only the first file of the latest non-empty call, which is enough for save() since it
  // offers a single file.
  void reveal(const std::vector<fs::path>& files) override {
    if (!files.empty()) revealed = files.front();
  }
  bool portalAnswers() override { return false; }
  void openWith(const fs::path&) override {}
  void email(const std::vector<fs::path>&) override {}
  std::optional<fs::path> revealed;
};

// Plays the part of the save dialog. update() offers one entry, choose() picks it, the saveAsked
// handler answers with the target or a cancel, and saveFinished brings the path back.
int save(const std::vector<std::string>& args) {
  if (args.size() < 2) return 2;
  const fs::path file = fs::absolute(args[0]);
  std::optional<fs::path> to;
  // Each form fixes its exact word count, so "--to" without a path or "--cancel" with an extra
  // word returns 2.
  if (args[1] == "--to" && args.size() == 3)
    to = fs::absolute(args[2]);
  else if (args[1] != "--cancel" || args.size() != 2)
    return 2;
  auto services = std::make_shared<RecordingServices>();
  SharePickerCoordinator coordinator(services);
  // The extension is compared exactly, so "clip.mp4" maps to movies and any other extension to
  // pictures.
  const QString folder = file.extension() == ".mp4" ? "movies" : "pictures";
  coordinator.update(1, {QVariantMap{{"title", "Save…"},
                                     {"symbol", ""},
                                     {"file", QString::fromStdString(file.string())},
                                     {"folder", folder}}});
  std::optional<fs::path> saved;
  // Both handlers must be connected before choose() is called. Connected without a context object,
  // they run directly when the signal is emitted.
  QObject::connect(&coordinator, &SharePickerCoordinator::saveAsked, [&] {
    if (to)
      coordinator.saveChosen(QUrl::fromLocalFile(QString::fromStdString(to->string())));
    else
      coordinator.saveCancelled();
  });
  QObject::connect(&coordinator, &SharePickerCoordinator::saveFinished,
                   [&](const QString& path, bool) {
                     if (!path.isEmpty()) saved = path.toStdString();
                   });
  // No event loop runs here, and the results are read right after this call. value(0) yields an
  // empty variant instead of failing if there are no entries.
  coordinator.choose(coordinator.entries({}).value(0).toMap(), {});
  json::Value out = json::Value::object();
  out["saved"] = saved ? json::Value(saved->string()) : json::Value(nullptr);
  out["revealed"] =
      services->revealed ? json::Value(services->revealed->string()) : json::Value(nullptr);
  ticketPrint(out);
  return 0;
}

// Words are files to share, except that "--saves" takes the next word as a JSON list. Repeating it
// adds to the saves already collected.
int menu(const std::vector<std::string>& args) {
  QVariantList items, saves;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] != "--saves") {
      items << QString::fromStdString(fs::absolute(args[i]).string());
      continue;
    }
    if (++i >= args.size()) return 2;
    try {
      const json::Value list = json::parse(args[i]);
      if (!list.is_array()) return ticketFail("--saves takes a list");
      for (const json::Value& s : list) {
        // Title and file are read without a fallback, while a missing symbol or folder becomes an
        // empty text.
        const json::Object o(s);
        saves << QVariantMap{
            {"title", QString::fromStdString(o.string("title"))},
            {"symbol", QString::fromStdString(o.optString("symbol").value_or(""))},
            {"file", QString::fromStdString(o.string("file"))},
            {"folder", QString::fromStdString(o.optString("folder").value_or(""))}};
      }
    } catch (const std::exception& error) {
      return ticketFail(std::string("--saves: ") + error.what());
    }
  }
  SharePickerCoordinator coordinator(ShareServices::ofThisComputer(nullptr));
  coordinator.update(1, saves);
  json::Value out = json::Value::array();
  for (const QVariant& entry : coordinator.entries(items))
    out.push_back(entry.toMap().value("title").toString().toStdString());
  ticketPrint(out);
  return 0;
}

}  // namespace

int runShareTicketCommand(int argc, char** argv) {
  // Has to precede the application object, whose constructor loads the platform plugin. Offscreen
  // lets the command run without a display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // The constructor may remove Qt's own options and lower argc, so the count is checked after it.
  QGuiApplication application(argc, argv);
  if (argc < 3) return 2;
  registerFonts(VESSIK_BUILD_RESOURCES, [](const QString&) {});
  const std::string op = argv[2];
  // With exactly three words this is an empty range, which is valid because of the check above.
  const std::vector<std::string> args(argv + 3, argv + argc);
  if (op == "ticket") return ticket(args);
  if (op == "save") return save(args);
  if (op == "menu") return menu(args);
  return 2;
}
