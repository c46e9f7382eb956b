// vessik-app-tool hub-scene JSON: what one frame of the sort's board writes, without drawing:
// the hub's name and status, and for each destination its label, weight, disc radius, text
// anchor and lines as the label font measures them.

#include <QFontMetricsF>
#include <QGuiApplication>
#include <algorithm>
#include <cstdio>

#include "engine/core/json.hpp"
#include "look/fonts.hpp"
#include "look/hub_scene.hpp"
#include "look/type_styles.hpp"

namespace {

using namespace vessik;
using namespace vessik::app;

const char* anchorName(HubAnchor anchor) {
  switch (anchor) {
    case HubAnchor::leading:
      return "leading";
    case HubAnchor::trailing:
      return "trailing";
    // Leaves the switch for the return below it, so the function has a result on every path.
    case HubAnchor::centre:
      break;
  }
  return "centre";
}

}  // namespace

int runHubScene(int argc, char** argv) {
  // Qt picks its platform plugin while the application is constructed, so this must come first;
  // offscreen lets the command run with no display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  // Exactly one argument may follow the command name; main answers the 2 with the usage text.
  if (argc != 3) return 2;
  json::Value in;
  try {
    in = json::parse(argv[2]);
    // The keys are looked up by name further down, so valid JSON such as an array or a number is
    // turned away here.
    if (!in.is_object()) throw std::runtime_error("not an object");
  } catch (const std::exception& error) {
    std::fprintf(stderr, "vessik-app-tool: hub-scene needs a JSON object: %s\n", error.what());
    return 2;
  }
  // Must come before the metrics are made, or the widths could be those of a substitute font.
  registerFonts(VESSIK_BUILD_RESOURCES, [](const QString&) {});
  HubScene scene;
  try {
    for (const json::Value& d : in.value("destinations", json::Value::array())) {
      // A missing field takes the default beside it. The slot is forced into range: -3 becomes 0,
      // and slotCount or more becomes the last slot.
      scene.destinations.push_back(HubDestination{
          d.value("id", ""), d.value("code", ""), d.value("name", ""), d.value("count", 0),
          std::clamp(d.value("slot", 0), 0, hub::slotCount - 1)});
    }
    for (const json::Value& f : in.value("flights", json::Value::array()))
      scene.flights.emplace_back(f.value("destination", ""), f.value("start", 0.0));
    scene.seen = in.value("seen", 0);
    scene.total = in.value("total", 0);
    scene.landed = in.value("landed", false);
    scene.folder = in.value("folder", "");
  } catch (const std::exception& error) {
    std::fprintf(stderr, "vessik-app-tool: hub-scene: %s\n", error.what());
    return 2;
  }
  const QSizeF size(in.value("width", 1080.0), in.value("height", 340.0));
  const QFontMetricsF metrics(fontFor(TypeStyle{"", "system", 15, QFont::DemiBold}));
  // The scene asks for text widths through this callback, so the lines it returns follow the label
  // font set up above.
  const auto places = scene.labelPlaces(size, [&](const std::string& text) {
    return metrics.horizontalAdvance(QString::fromStdString(text));
  });
  json::Value out = json::Value::object();
  out["hubName"] = HubScene::hubName(scene.folder);
  out["status"] = scene.status();
  json::Value list = json::Value::array();
  // places[i] is written together with destinations[i], so this relies on labelPlaces keeping the
  // order of the destinations.
  for (std::size_t i = 0; i < places.size(); ++i) {
    const HubDestination& d = scene.destinations[i];
    json::Value item = json::Value::object();
    item["id"] = d.id;
    item["label"] = HubScene::label(d);
    item["weight"] = scene.weight(d);
    item["radius"] = places[i].radius;
    item["anchor"] = anchorName(places[i].anchor);
    item["lines"] = places[i].lines;
    list.push_back(std::move(item));
  }
  out["destinations"] = std::move(list);
  std::printf("%s\n", out.dump().c_str());
  return 0;
}
