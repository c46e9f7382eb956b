#pragma once
// One frame of the sort's board: the folder as a hub in the middle with its progress, a dashed
// lane curving out to each destination, a disc with a label and a count at each destination,
// and the planes flying along the lanes. A plain value drawn with QPainter; it knows nothing of
// the board, so a view draws it live and a share draws it frame by frame on its own clock.

#include <QPointF>
#include <QSizeF>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Vessik/sortwords/hub_layout.hpp"
#include "palette.hpp"

class QPainter;

namespace vessik::app {

/// How a text sits on its point: the point is the centre of its box, or the middle of its
/// leading or trailing edge. The point's y is always the text's vertical centre.
enum class HubAnchor { centre, leading, trailing };

/// Where one destination's label and count go.
struct HubLabelPlace {
  QPointF disc;       // the destination's centre
  double radius = 0;  // its disc's radius
  HubAnchor anchor = HubAnchor::centre;
  double x = 0;                    // the anchor's x for every line and the count
  double firstLine = 0;            // the first line's y
  double room = 0;                 // the width a line may take before it splits
  std::vector<std::string> lines;  // one or two
  double countY = 0;
};

struct HubScene {
  std::vector<HubDestination> destinations;             // drawn in order
  std::vector<std::pair<std::string, double>> flights;  // (destination, start in seconds)
  int seen = 0;
  int total = 0;
  bool landed = false;
  std::string folder;  // may be empty

  static constexpr double flightSeconds = 1.1;

  /// Draws one frame for a canvas of size at time now (the flights' time base). animate false
  /// draws no planes. Leaves the painter as it found it.
  void draw(QPainter& painter, QSizeF size, double now, bool animate, Appearance appearance) const;

  /// Above 0 and at most 1; the square root of the destination's share of the largest count,
  /// so a disc's area grows with its count.
  double weight(const HubDestination& destination) const;
  /// The text written at a destination: "+3 more" for the overflow; a trip's place without its
  /// country; the part after the last " · "; cut to 27 characters and "…" from 29 on.
  static std::string label(const HubDestination& destination);
  /// The folder's name in the hub: "HUB" when empty, cut to 11 characters and "…" past 12.
  static std::string hubName(const std::string& folder);
  /// The status under the hub name: "SORTED" once landed, else "seen / total" (grouped).
  std::string status() const;

  // Geometry (view coordinates, y down).
  static QPointF position(QSizeF size, int slot);
  static QPointF laneControl(QPointF centre, QPointF point);
  static QPointF lanePoint(QPointF centre, QPointF control, QPointF point, double t);
  /// Where a flight's plane is at now: its point and heading (radians), and its scale; none when
  /// it is not in the air or its destination is not on the board.
  struct Plane {
    QPointF at;
    double heading = 0;
    double scale = 1;
  };
  std::vector<Plane> planes(QSizeF size, double now) const;

  /// Where each destination's text goes; width measures a line in the label font.
  std::vector<HubLabelPlace> labelPlaces(
      QSizeF size, const std::function<double(const std::string&)>& width) const;
  /// A label wider than room that holds two words or more splits into the first half of its
  /// words (rounded up) and the rest.
  static std::vector<std::string> splitLabel(
      const std::string& label, double room,
      const std::function<double(const std::string&)>& width);

 private:
  double laneWidth(const HubDestination& destination) const;
  void drawLanes(QPainter& painter, QSizeF size, Appearance appearance) const;
  void strokeLanes(QPainter& painter, QSizeF size, Appearance appearance) const;
};

/// The plane's outline, nose along +x; made once.
const std::vector<QPointF>& hubPlaneShape();

}  // namespace vessik::app
