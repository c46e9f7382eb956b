/*
 * Draws the sorting board: a central hub, dashed lanes to destination discs, and planes flying
 * along them. draw is the entry point and works from the scene's own fields plus the size, time
 * and appearance passed in, changing none of them. position fixes each disc, and the lanes, planes
 * and labels all start from it; laneControl gives lanes and planes the same curve. The one thing
 * kept between frames is a small store of lane pictures, shared by all scenes and guarded by a
 * mutex.
 */
#include "hub_scene.hpp"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <deque>
#include <mutex>
#include <numbers>

#include "continuous_corners.hpp"
#include "engine/core/locale_text.hpp"
#include "engine/core/regex.hpp"
#include "engine/core/text.hpp"
#include "type_styles.hpp"

namespace vessik::app {

namespace {

// Dereferences the lookup unchecked, so name must be a colour that dynamicColorNamed knows.
QColor colour(std::string_view name, Appearance appearance) {
  return resolve(*dynamicColorNamed(name), appearance).toQColor();
}

QFont labelFont() { return fontFor(TypeStyle{"", "system", 15, QFont::DemiBold}); }
QFont statusFont() { return fontFor(TypeStyle{"", "JetBrainsMono-Regular", 10}); }
QFont countFont() { return fontFor(TypeStyle{"", "JetBrainsMono-Regular", 11}); }

QString qs(const std::string& text) { return QString::fromStdString(text); }

/// Writes text with its anchor on point, the point's y at the text's vertical centre.
void write(QPainter& painter, const QString& text, QPointF point, HubAnchor anchor) {
  // Measures with the painter's current font, so the caller has to set the font first.
  const QFontMetricsF metrics(painter.font());
  const double width = metrics.horizontalAdvance(text);
  double x = point.x();
  if (anchor == HubAnchor::centre) x -= width / 2;
  if (anchor == HubAnchor::trailing) x -= width;
  // With ascent 12 and descent 4 the baseline falls 4 below the point, and the text spans from 8
  // above it to 8 below.
  const double baseline = point.y() + (metrics.ascent() - metrics.descent()) / 2;
  painter.drawText(QPointF(x, baseline), text);
}

/// The first count characters of text.
std::string firstCharacters(const std::string& text, std::size_t count) {
  std::string out;
  std::size_t taken = 0;
  // Counting grapheme clusters rather than bytes keeps an accented letter or a joined emoji from
  // being cut apart.
  for (std::string_view cluster : graphemeClusters(text)) {
    if (taken++ == count) break;
    out += cluster;
  }
  return out;
}

std::string afterLast(const std::string& text, const std::string& separator) {
  const std::size_t at = text.rfind(separator);
  return at == std::string::npos ? text : text.substr(at + separator.size());
}

}  // namespace

const std::vector<QPointF>& hubPlaneShape() {
  // The nose lies at (7, 0) and the outline mirrors about the x axis, so a heading of 0 points
  // right and needs no turn.
  static const std::vector<QPointF> shape = {
      {7, 0},    {-1, -2},  {-3, -7},  {-5, -7},  {-3.5, -2}, {-6, -1.6}, {-7.5, -4}, {-8.5, -4},
      {-7.5, 0}, {-8.5, 4}, {-7.5, 4}, {-6, 1.6}, {-3.5, 2},  {-5, 7},    {-3, 7},    {-1, 2}};
  return shape;
}

double HubScene::weight(const HubDestination& destination) const {
  int largest = 0;
  for (const HubDestination& d : destinations) largest = std::max(largest, d.count);
  // With no files at all the divisor is 1, which avoids dividing by zero.
  const double m = largest < 2 ? 1.0 : largest;
  // The square root lifts small counts: 25 files beside a largest of 100 give a share of 0.25 but
  // a weight of 0.5. The clamp covers a destination passed in with a larger count than any in the
  // list.
  const double share = std::clamp(destination.count / m, 0.0, 1.0);
  // A destination of no files still gets a disc: the weight stays above 0.
  return std::max(std::sqrt(share), 1e-3);
}

std::string HubScene::label(const HubDestination& destination) {
  if (destination.id == hub::moreID) return destination.code + " more";
  std::string text = destination.name;
  static const std::optional<Regex> monthDay = Regex::make("^[A-Z][a-z]{2} \\d");
  // A trip name loses everything from its first comma, so "Lisbon, Portugal" becomes "Lisbon". One
  // that opens with a month and day, such as "Mar 3, 2021", keeps its comma part.
  if (startsWith(destination.id, "trip-") && !(monthDay && monthDay->found(text))) {
    const std::size_t comma = text.find(", ");
    if (comma != std::string::npos) text.resize(comma);
  }
  text = afterLast(text, " · ");
  // A label of 28 characters stays whole. One of 29 or more keeps 27, loses any blanks at the cut
  // and gains the ellipsis, so it never exceeds 28.
  if (graphemeCount(text) >= 29) text = std::string(trimBlanks(firstCharacters(text, 27))) + "…";
  return text;
}

std::string HubScene::hubName(const std::string& folder) {
  if (folder.empty()) return "HUB";
  // Twelve characters pass unchanged; thirteen become eleven and an ellipsis, which is twelve
  // again.
  if (graphemeCount(folder) > 12) return firstCharacters(folder, 11) + "…";
  return folder;
}

std::string HubScene::status() const {
  if (landed) return "SORTED";
  return groupedInteger(seen) + " / " + groupedInteger(total);
}

QPointF HubScene::position(QSizeF size, int slot) {
  const auto& angles = hubSlotAngles();
  // A slot out of range is clamped to the first or last angle, so it cannot read past the table.
  const double a = angles[static_cast<std::size_t>(std::clamp(slot, 0, hub::slotCount - 1))];
  const QPointF c(size.width() / 2, size.height() / 2);
  return {c.x() + std::cos(a) * size.width() * 0.32, c.y() + std::sin(a) * size.height() * 0.31};
}

// The midpoint of c and p, pushed sideways by 0.22 of their distance: from (0, 0) to (100, 0) it
// gives (50, 22). Swapping the arguments would bend the lane to the other side.
QPointF HubScene::laneControl(QPointF c, QPointF p) {
  return {(p.x() + c.x()) * 0.5 - (p.y() - c.y()) * 0.22,
          (p.x() - c.x()) * 0.22 + (p.y() + c.y()) * 0.5};
}

// The quadratic Bézier formula, the same curve quadTo draws, so a plane stays on its lane. t runs
// from 0 at the hub to 1 at the disc.
QPointF HubScene::lanePoint(QPointF c, QPointF q, QPointF p, double t) {
  const double u = 1 - t;
  return c * (u * u) + q * (2 * u * t) + p * (t * t);
}

std::vector<HubScene::Plane> HubScene::planes(QSizeF size, double now) const {
  std::vector<Plane> out;
  if (destinations.empty()) return out;
  const QPointF c(size.width() / 2, size.height() / 2);
  for (const auto& [destination, start] : flights) {
    const double f = (now - start) / flightSeconds;
    // Also refuses a start that is not a number.
    if (!(f > 0 && f < 1)) continue;
    const auto to = std::find_if(destinations.begin(), destinations.end(),
                                 [&](const HubDestination& d) { return d.id == destination; });
    // A flight whose destination is no longer listed has nowhere to land and is skipped.
    if (to == destinations.end()) continue;
    // Eases in and out: f = 0.25 gives 0.125, 0.5 gives 0.5 and 0.75 gives 0.875.
    const double e = f < 0.5 ? 2 * f * f : 1 - (2 - 2 * f) * (2 - 2 * f) / 2;
    const QPointF p = position(size, to->slot);
    const QPointF q = laneControl(c, p);
    const QPointF at = lanePoint(c, q, p, e);
    // The heading is the direction to a point slightly further on; the limit of 1 keeps that point
    // from running past the disc.
    const QPointF ahead = lanePoint(c, q, p, std::min(e + 0.01, 1.0));
    const double heading = std::atan2(ahead.y() - at.y(), ahead.x() - at.x());
    // The plane grows from about 0.975 at the hub to 1.56 halfway and shrinks again before
    // landing.
    out.push_back({at, heading, (std::sin(std::numbers::pi * f) * 0.45 + 0.75) * 1.3});
  }
  return out;
}

std::vector<std::string> HubScene::splitLabel(
    const std::string& label, double room, const std::function<double(const std::string&)>& width) {
  if (width(label) <= room) return {label};
  std::vector<std::string> words;
  // Split on the space character alone; runs of spaces leave no empty words.
  for (std::size_t at = 0; at <= label.size();) {
    const std::size_t space = label.find(' ', at);
    const std::size_t end = space == std::string::npos ? label.size() : space;
    if (end > at) words.push_back(label.substr(at, end - at));
    at = end + 1;
  }
  // A single word has no space to break at, so it stays on one line even when wider than room.
  if (words.size() < 2) return {label};
  // Splits by word count, not width, and an odd word goes to the first line: five words become
  // three and two.
  const std::size_t half = (words.size() + 1) / 2;
  std::string first, second;
  for (std::size_t i = 0; i < words.size(); ++i) {
    std::string& line = i < half ? first : second;
    if (!line.empty()) line += ' ';
    line += words[i];
  }
  return {first, second};
}

std::vector<HubLabelPlace> HubScene::labelPlaces(
    QSizeF size, const std::function<double(const std::string&)>& width) const {
  std::vector<HubLabelPlace> places;
  const QPointF c(size.width() / 2, size.height() / 2);
  for (const HubDestination& d : destinations) {
    HubLabelPlace place;
    place.disc = position(size, d.slot);
    // The radius runs from just over 7 to 17, which the largest count reaches.
    place.radius = 7 + 10 * weight(d);
    const QPointF p = place.disc;
    const double o = place.radius + 7;
    // Labels sit on the side away from the hub. Discs within 20 of the middle line get centred
    // text above or below instead. On a board 400 wide, a disc at x = 328 with radius 17 puts its
    // label at 352 with 48 of room.
    if (p.x() < c.x() - 20) {
      place.anchor = HubAnchor::trailing;
      place.x = p.x() - o;
      place.firstLine = p.y() - 12;
      place.room = place.x;
    } else if (p.x() > c.x() + 20) {
      place.anchor = HubAnchor::leading;
      place.x = p.x() + o;
      place.firstLine = p.y() - 12;
      place.room = size.width() - place.x;
    } else {
      place.anchor = HubAnchor::centre;
      place.x = p.x();
      place.firstLine = p.y() > c.y() ? p.y() + o + 8 : p.y() - (o + 30);
      place.room = size.width();
    }
    place.lines = splitLabel(label(d), place.room, width);
    // The count stands 15 below the last label line. The step of 18 has to match the one draw uses
    // between lines.
    place.countY = place.firstLine + 18.0 * static_cast<double>(place.lines.size() - 1) + 15;
    places.push_back(std::move(place));
  }
  return places;
}

double HubScene::laneWidth(const HubDestination& destination) const {
  // In sixteenths of a point: a count that grows by one redraws its lane only when that shows.
  return std::round((1.4 + 2.6 * weight(destination)) * 16) / 16;
}

void HubScene::strokeLanes(QPainter& painter, QSizeF size, Appearance appearance) const {
  const QPointF c(size.width() / 2, size.height() / 2);
  QColor faded = colour("ink", appearance);
  faded.setAlphaF(0.35f);
  for (const HubDestination& d : destinations) {
    const QPointF p = position(size, d.slot);
    QPainterPath lane(c);
    lane.quadTo(laneControl(c, p), p);
    // The dash lengths are divided by this width to stay fixed in points: at width 4 the pattern
    // is 0.5 and 1.5, so 2 on and 6 off. The round caps then lengthen each dash by 2 at both ends.
    const double width = laneWidth(d);
    QPen pen(faded, width, Qt::CustomDashLine, Qt::RoundCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    // Qt measures dashes in pen widths.
    pen.setDashPattern({2 / width, 6 / width});
    pen.setDashOffset(0);
    painter.strokePath(lane, pen);
  }
}

namespace {

// The dashed lanes cost most of a frame and change only with the board's size, scale, look and
// destinations, not as planes fly: they are drawn once into a picture that later frames copy.
struct LaneLayer {
  QSizeF size;
  double scale = 0;
  Appearance appearance = Appearance::light;
  std::vector<std::pair<int, double>> lanes;  // slot and width
  QImage image;

  // Leaves the image out, so a key without a picture can be compared with a stored layer. The
  // lanes are compared in order, so the same destinations rearranged count as different.
  bool sameAs(const LaneLayer& other) const {
    return size == other.size && scale == other.scale && appearance == other.appearance &&
           lanes == other.lanes;
  }
};

std::mutex laneLayersMutex;
// The canvas's board and a share card painted on a worker may be drawn at the same time.
std::deque<LaneLayer> laneLayers;
// New layers enter at the front and the one at the back is dropped. A hit does not move a layer,
// so age decides, not last use.
constexpr std::size_t laneLayersKept = 2;

}  // namespace

void HubScene::drawLanes(QPainter& painter, QSizeF size, Appearance appearance) const {
  // Copied only where the copy lands on whole pixels at the picture's own scale.
  const QTransform device = painter.deviceTransform();
  const double scale = device.m11();
  // A turned, unevenly scaled or fractionally shifted picture would be resampled and blur, so
  // those cases stroke the lanes directly, as do very large boards.
  const bool copyable = device.type() <= QTransform::TxScale && scale > 0 && scale <= 4 &&
                        device.m22() == scale && device.dx() == std::round(device.dx()) &&
                        device.dy() == std::round(device.dy()) && size.width() > 0 &&
                        size.height() > 0 && size.width() * size.height() <= 4096.0 * 4096.0;
  if (!copyable) {
    strokeLanes(painter, size, appearance);
    return;
  }
  LaneLayer wanted{size, scale, appearance, {}, {}};
  for (const HubDestination& d : destinations) wanted.lanes.emplace_back(d.slot, laneWidth(d));
  // Held until the picture has been copied to the painter, so another thread cannot drop the layer
  // while it is being read.
  std::lock_guard lock(laneLayersMutex);
  auto layer = std::find_if(laneLayers.begin(), laneLayers.end(),
                            [&](const LaneLayer& kept) { return kept.sameAs(wanted); });
  if (layer == laneLayers.end()) {
    // Rounded up so that a fractional size loses no edge: 100.5 at scale 1.5 needs 151 pixels. The
    // pixel ratio then lets strokeLanes draw in board units.
    wanted.image = QImage(static_cast<int>(std::ceil(size.width() * scale)),
                          static_cast<int>(std::ceil(size.height() * scale)),
                          QImage::Format_ARGB32_Premultiplied);
    wanted.image.setDevicePixelRatio(scale);
    wanted.image.fill(Qt::transparent);
    QPainter layerPainter(&wanted.image);
    layerPainter.setRenderHint(QPainter::Antialiasing);
    strokeLanes(layerPainter, size, appearance);
    layerPainter.end();
    if (laneLayers.size() == laneLayersKept) laneLayers.pop_back();
    laneLayers.push_front(std::move(wanted));
    // Adding to the deque invalidates its iterators, so layer has to be taken anew.
    layer = laneLayers.begin();
  }
  painter.drawImage(QPointF(0, 0), layer->image);
}

void HubScene::draw(QPainter& painter, QSizeF size, double now, bool animate,
                    Appearance appearance) const {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  const QColor ink = colour("ink", appearance);
  const QPointF c(size.width() / 2, size.height() / 2);

  // 1. Lanes.
  drawLanes(painter, size, appearance);

  // 2. Planes.
  if (animate) {
    static const QPolygonF shape(QList<QPointF>(hubPlaneShape().begin(), hubPlaneShape().end()));
    painter.setPen(Qt::NoPen);
    painter.setBrush(fixedColorNamed("brass")->toQColor());
    for (const Plane& plane : planes(size, now)) {
      painter.save();
      painter.translate(plane.at);
      // Qt turns in degrees while the heading is in radians. The outline is scaled first, then
      // turned, then moved to its place.
      painter.rotate(plane.heading * 180 / std::numbers::pi);
      painter.scale(plane.scale, plane.scale);
      painter.drawPolygon(shape);
      painter.restore();
    }
  }

  // 3. Runways.
  static const QPainterPath runway = continuousRoundedRect(QRectF(-60, -5, 120, 10), 2);
  // Each strip reaches 60 from the centre and the hub's disc, drawn over it, covers 40, so 20
  // shows at either end.
  for (double degrees : {-28.0, 32.0}) {
    painter.save();
    painter.translate(c);
    painter.rotate(degrees);
    painter.fillPath(runway, colour("surfaceHover", appearance));
    painter.restore();
  }

  // 4. Hub.
  painter.setPen(QPen(colour("lineStrong", appearance), 1));
  painter.setBrush(colour("surface", appearance));
  painter.drawEllipse(c, 40, 40);

  // 5, 6. Hub name and status.
  painter.setFont(labelFont());
  painter.setPen(ink);
  write(painter, qs(hubName(folder)), {c.x(), c.y() - 6}, HubAnchor::centre);
  painter.setFont(statusFont());
  painter.setPen(colour(landed ? "brassInk" : "inkDim", appearance));
  write(painter, qs(status()), {c.x(), c.y() + 10}, HubAnchor::centre);

  // 7. Destinations.
  const QFont label = labelFont();
  // Measured in the font the labels are written in, so the room test agrees with what appears.
  const QFontMetricsF metrics(label);
  const auto places = labelPlaces(
      size, [&](const std::string& text) { return metrics.horizontalAdvance(qs(text)); });
  const QColor page = colour("canvas", appearance);
  const QColor dim = colour("inkDim", appearance);
  // labelPlaces returns one place per destination in the same order, which is why i can index
  // both.
  for (std::size_t i = 0; i < places.size(); ++i) {
    const HubLabelPlace& place = places[i];
    // Pen, brush and font are set anew each round, because the previous one ended with the
    // count's. The page-coloured fill hides the end of the lane under the disc.
    painter.setPen(QPen(ink, 1.5));
    painter.setBrush(page);
    painter.drawEllipse(place.disc, place.radius, place.radius);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    painter.drawEllipse(place.disc, 3, 3);
    painter.setFont(label);
    painter.setPen(ink);
    for (std::size_t line = 0; line < place.lines.size(); ++line)
      write(painter, qs(place.lines[line]), {place.x, place.firstLine + 18.0 * line}, place.anchor);
    painter.setFont(countFont());
    painter.setPen(dim);
    write(painter, QString::number(destinations[i].count), {place.x, place.countY}, place.anchor);
  }
  painter.restore();
}

}  // namespace vessik::app
