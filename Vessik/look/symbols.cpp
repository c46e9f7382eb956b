/*
 * Draws named icons from vector outlines. A table maps each name to a function that strokes, fills
 * and cuts paths in design units through a small pen object. Drawing looks the name up, runs its
 * function on a transparent layer sized for the painter's scale, then lays that layer centred in
 * the caller's box. The table is built on first use and only read afterwards; the one state that
 * changes later is the locked set of unknown names already reported.
 */
#include "symbols.hpp"

#include <QHash>
#include <QImage>
#include <QMutex>
#include <QPainterPath>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "continuous_corners.hpp"

namespace vessik::app {
namespace {

// Outlines live in a 24 × 24 design box. `stroke` is the line width for the weight asked for.
struct Pen {
  // Borrowed, so a Pen must not outlive its painter. The painter is expected to carry the scaling
  // from design units to pixels already.
  QPainter& p;
  QColor color;
  double stroke;

  void line(const QPainterPath& path) {
    // Round caps reach half a stroke past the end points, so outlines keep clear of the box edge:
    // with stroke 1.7, a line at x = 2.5 paints out to 1.65.
    QPen pen(color, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.strokePath(path, pen);
  }
  void fill(const QPainterPath& path) { p.fillPath(path, color); }
  // Punches a shape out of what was filled before (for knocked-out marks on filled symbols).
  void cut(const QPainterPath& path, double width = 0) {
    // The composition mode is restored afterwards, so a fill or line that follows a cut paints
    // normally again.
    p.save();
    // This mode erases by the source's alpha alone; black serves only because it is opaque.
    p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    // A positive width cuts along the path as a stroke; zero cuts out the area the path encloses.
    if (width > 0) {
      p.strokePath(path, QPen(Qt::black, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    } else {
      p.fillPath(path, Qt::black);
    }
    p.restore();
  }
};

// The path is left open, so stroking it puts round caps at both ends. An empty list gives an empty
// path.
QPainterPath poly(std::initializer_list<QPointF> points) {
  QPainterPath path;
  bool first = true;
  for (const QPointF& pt : points) {
    if (first) {
      path.moveTo(pt);
      first = false;
    } else {
      path.lineTo(pt);
    }
  }
  return path;
}

QPainterPath closedPoly(std::initializer_list<QPointF> points) {
  QPainterPath path = poly(points);
  // Closing gives the first corner a proper join and draws the last side, so callers need not
  // repeat the first point.
  path.closeSubpath();
  return path;
}

QPainterPath circle(QPointF c, double r) {
  QPainterPath path;
  path.addEllipse(c, r, r);
  return path;
}

// A four-pointed star of radius `r`, its sides curving in towards the centre.
QPainterPath sparkle(QPointF c, double r) {
  const double k = 0.18 * r;
  QPainterPath path;
  path.moveTo(c.x(), c.y() - r);
  path.quadTo(c.x() + k, c.y() - k, c.x() + r, c.y());
  path.quadTo(c.x() + k, c.y() + k, c.x(), c.y() + r);
  path.quadTo(c.x() - k, c.y() + k, c.x() - r, c.y());
  path.quadTo(c.x() - k, c.y() - k, c.x(), c.y() - r);
  path.closeSubpath();
  return path;
}

// A gear of outer radius `r` with `teeth` square teeth.
QPainterPath gear(QPointF c, double r, int teeth) {
  QPainterPath path;
  const double inner = r * 0.72;
  const double step = 2 * M_PI / teeth;
  for (int i = 0; i < teeth; ++i) {
    const double a = i * step;
    const double angles[] = {a - step * 0.5, a - step * 0.22, a - step * 0.16, a + step * 0.16,
                             a + step * 0.22};
    const double radii[] = {inner, inner, r, r, inner};
    for (int j = 0; j < 5; ++j) {
      const QPointF pt(c.x() + radii[j] * std::cos(angles[j]),
                       c.y() + radii[j] * std::sin(angles[j]));
      if (i == 0 && j == 0) {
        path.moveTo(pt);
      } else {
        path.lineTo(pt);
      }
    }
  }
  path.closeSubpath();
  return path;
}

// The braces at the call sites are x, y, width and height, not two corners: {2.5, 6.5, 19, 11}
// ends at (21.5, 17.5).
QPainterPath rounded(QRectF r, double radius) { return continuousRoundedRect(r, radius); }

/// A seal of 12 points around (12, 12): tips at outer, notches at inner.
QPainterPath seal(double inner, double outer) {
  QPainterPath path;
  const int points = 24;
  // Even steps are tips and odd ones notches. The loop includes step 24, a full turn, which comes
  // back to the first tip and closes the outline.
  for (int i = 0; i <= points; ++i) {
    const double angle = 2 * M_PI * i / points;
    const double r = i % 2 ? inner : outer;
    const QPointF at(12 + r * std::cos(angle), 12 + r * std::sin(angle));
    if (i == 0)
      path.moveTo(at);
    else
      path.lineTo(at);
  }
  return path;
}

using Drawer = std::function<void(Pen&)>;

// A function-local static is built once, on the first call, even when threads race for it, and the
// returned reference stays good afterwards. The drawers capture nothing from outside; what varies
// reaches them through the Pen.
const QHash<QString, Drawer>& table() {
  static const QHash<QString, Drawer> drawers = {
      {"checkmark",
       [](Pen& d) {
         d.line(poly({{4, 12.5}, {9.5, 18}, {20, 6}}));
       }},
      {"power",
       [](Pen& d) {
         QPainterPath ring;
         ring.arcMoveTo(QRectF(3.5, 3.5, 17, 17), 120);
         // Qt measures arc angles in degrees counterclockwise from three o'clock. From 120 a sweep
         // of 300 ends at 420, that is 60, leaving a gap of 60 degrees centred on the top for the
         // bar.
         ring.arcTo(QRectF(3.5, 3.5, 17, 17), 120, 300);  // open at the top
         d.line(ring);
         d.line(poly({{12, 2.5}, {12, 11.5}}));
       }},
      {"circle",
       [](Pen& d) {
         d.line(circle({12, 12}, 9.5));
       }},
      {"largecircle.fill.circle",
       [](Pen& d) {
         d.line(circle({12, 12}, 9.5));
         d.fill(circle({12, 12}, 5));
       }},
      {"circle.fill",
       [](Pen& d) {
         // Larger than the 9.5 of the stroked circles, because a stroke adds half its width
         // outside: 9.5 + 0.85 = 10.35 at regular weight, so both kinds look about equally big.
         d.fill(circle({12, 12}, 10.5));
       }},
      {"info.circle",
       [](Pen& d) {
         d.line(circle({12, 12}, 9.5));
         // The dot grows with the weight so it keeps pace with the stem: a stroke of 1.7 gives a
         // radius of 1.275.
         d.fill(circle({12, 7.6}, d.stroke * 0.75));
         d.line(poly({{12, 11}, {12, 17}}));
       }},
      {"folder.badge.gearshape",
       [](Pen& d) {
         // Left open at the lower right, from (21.5, 12) round to (12, 18.5), to make room for the
         // gear.
         QPainterPath path = poly(
             {{12, 18.5}, {2.5, 18.5}, {2.5, 5.5}, {9, 5.5}, {11, 7.5}, {21.5, 7.5}, {21.5, 12}});
         d.line(path);
         d.line(poly({{2.5, 10}, {21.5, 10}}));
         // The gear: a ring with six teeth.
         d.line(circle({18, 18}, 2.6));
         for (int i = 0; i < 6; ++i) {
           const double a = i * 3.14159265358979 / 3;
           // Each tooth is a short spoke from radius 3.4 to 4.6, 60 degrees after the last; the
           // first runs from (21.4, 18) to (22.6, 18).
           d.line(poly({{18 + 3.4 * std::cos(a), 18 + 3.4 * std::sin(a)},
                        {18 + 4.6 * std::cos(a), 18 + 4.6 * std::sin(a)}}));
         }
       }},
      {"xmark",
       [](Pen& d) {
         d.line(poly({{5.5, 5.5}, {18.5, 18.5}}));
         d.line(poly({{18.5, 5.5}, {5.5, 18.5}}));
       }},
      {"exclamationmark",
       [](Pen& d) {
         d.line(poly({{12, 3.5}, {12, 14.5}}));
         // Even at the heaviest stroke, 2.8, the stem ends at 15.9 with its cap and the dot begins
         // at about 17.7, so they never merge.
         d.fill(circle({12, 19.5}, d.stroke * 0.65));
       }},
      {"questionmark",
       [](Pen& d) {
         QPainterPath path;
         path.moveTo(7.5, 8);
         // A cubic does not reach its control points: with ends at y = 8 and controls at 2.5, the
         // hook's top lies at 3.875.
         path.cubicTo(7.5, 2.5, 16.5, 2.5, 16.5, 8);
         path.cubicTo(16.5, 11, 12, 11.5, 12, 15);
         d.line(path);
         d.fill(circle({12, 20}, d.stroke * 0.65));
       }},
      {"exclamationmark.triangle.fill",
       [](Pen& d) {
         QPainterPath tri = poly({{12, 2.5}, {22.5, 21}, {1.5, 21}});
         tri.closeSubpath();
         // The fixed pen rounds the corners and grows the triangle by 1.25 all round. Since the
         // cuts have fixed widths too, this symbol looks the same at every weight.
         QPen pen(d.color, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
         d.p.strokePath(tri, pen);
         d.fill(tri);
         // The mark has to come after both the stroke and the fill, since a cut removes only what
         // is already on the layer.
         d.cut(poly({{12, 8.5}, {12, 14}}), 2.2);
         d.cut(circle({12, 17.6}, 1.3));
       }},
      {"externaldrive",
       [](Pen& d) {
         d.line(rounded({2.5, 6.5, 19, 11}, 3));
         d.line(poly({{2.5, 12}, {21.5, 12}}));
         d.fill(circle({17.5, 14.8}, 1.1));
       }},
      {"lock.fill",
       [](Pen& d) {
         // The legs run to y = 11, half a unit below the top of the body, so no gap shows between
         // them.
         QPainterPath shackle = poly({{7.5, 11}, {7.5, 7.5}});
         shackle.cubicTo(7.5, 1.5, 16.5, 1.5, 16.5, 7.5);
         shackle.lineTo(16.5, 11);
         d.line(shackle);
         d.fill(rounded({4.5, 10.5, 15, 11.5}, 2.5));
       }},
      {"checkmark.shield",
       [](Pen& d) {
         QPainterPath shield = poly({{12, 2.5}, {20, 5.5}});
         // The two curves mirror each other about x = 12: 20 pairs with 4 and 17 with 7. Change
         // one side and the other must follow.
         shield.cubicTo(20, 14, 17, 19, 12, 21.5);
         shield.cubicTo(7, 19, 4, 14, 4, 5.5);
         shield.closeSubpath();
         d.line(shield);
         d.line(poly({{8.5, 12}, {11, 14.5}, {15.5, 9.5}}));
       }},
      {"cpu",
       [](Pen& d) {
         d.line(rounded({6.5, 6.5, 11, 11}, 2));
         d.fill(rounded({9.5, 9.5, 5, 5}, 1));
         // Each value serves as x for the top and bottom pins and as y for the left and right
         // ones, so three values give twelve pins. Their inner ends lie on the body's outline at
         // 6.5 and 17.5.
         for (double t : {9.5, 12.0, 14.5}) {
           d.line(poly({{t, 3}, {t, 6.5}}));
           d.line(poly({{t, 17.5}, {t, 21}}));
           d.line(poly({{3, t}, {6.5, t}}));
           d.line(poly({{17.5, t}, {21, t}}));
         }
       }},
      {"dice",
       [](Pen& d) {
         d.line(rounded({4, 4, 16, 16}, 3.5));
         // QPointF is spelled out because a range-for cannot deduce an element type from nested
         // braces.
         for (QPointF c : {QPointF(8.5, 8.5), QPointF(15.5, 8.5), QPointF(12, 12),
                           QPointF(8.5, 15.5), QPointF(15.5, 15.5)})
           d.fill(circle(c, 1.3));
       }},
      {"sdcard",
       [](Pen& d) {
         QPainterPath card = poly({{9, 2.5}, {17, 2.5}});
         card.cubicTo(18.4, 2.5, 19, 3.1, 19, 4.5);
         card.lineTo(19, 19.5);
         card.cubicTo(19, 20.9, 18.4, 21.5, 17, 21.5);
         card.lineTo(7, 21.5);
         card.cubicTo(5.6, 21.5, 5, 20.9, 5, 19.5);
         card.lineTo(5, 6.5);
         // The closing line is the card's slanted corner, from (5, 6.5) up to (9, 2.5).
         card.closeSubpath();
         d.line(card);
         for (double x : {9.5, 12.5, 15.5}) d.line(poly({{x, 5.5}, {x, 8.5}}));
       }},
      {"lock.shield",
       [](Pen& d) {
         QPainterPath shield = poly({{12, 2.5}, {20, 5.5}});
         shield.cubicTo(20, 14, 17, 19, 12, 21.5);
         shield.cubicTo(7, 19, 4, 14, 4, 5.5);
         shield.closeSubpath();
         d.line(shield);
         d.fill(rounded({9, 11, 6, 5}, 1));
         QPainterPath shackle = poly({{10, 11}, {10, 9.5}});
         shackle.cubicTo(10, 7, 14, 7, 14, 9.5);
         shackle.lineTo(14, 11);
         // The small shackle would clog at full width, so it bypasses line() with a pen of its
         // own: 1.7 becomes 1.02.
         QPen thin(d.color, d.stroke * 0.6, Qt::SolidLine, Qt::RoundCap);
         d.p.strokePath(shackle, thin);
       }},
      {"chevron.up",
       [](Pen& d) {
         d.line(poly({{5, 15.5}, {12, 8.5}, {19, 15.5}}));
       }},
      {"chevron.down",
       [](Pen& d) {
         d.line(poly({{5, 8.5}, {12, 15.5}, {19, 8.5}}));
       }},
      {"chevron.left",
       [](Pen& d) {
         d.line(poly({{15.5, 5}, {8.5, 12}, {15.5, 19}}));
       }},
      {"chevron.right",
       [](Pen& d) {
         d.line(poly({{8.5, 5}, {15.5, 12}, {8.5, 19}}));
       }},
      {"plus",
       [](Pen& d) {
         d.line(poly({{12, 4}, {12, 20}}));
         d.line(poly({{4, 12}, {20, 12}}));
       }},
      {"ellipsis",
       [](Pen& d) {
         // The centres are 7 apart, so even at the heaviest stroke, where the radius is 2.24, a
         // gap of about 2.5 remains between dots.
         for (double x : {5.0, 12.0, 19.0}) d.fill(circle({x, 12}, d.stroke * 0.8));
       }},
      {"folder",
       [](Pen& d) {
         QPainterPath path =
             closedPoly({{2.5, 18.5}, {2.5, 5.5}, {9, 5.5}, {11, 7.5}, {21.5, 7.5}, {21.5, 18.5}});
         d.line(path);
         d.line(poly({{2.5, 10}, {21.5, 10}}));
       }},
      {"house",
       [](Pen& d) {
         QPainterPath path = poly({{3, 11}, {12, 3.5}, {21, 11}});
         d.line(path);
         // The walls start at y = 9.5, just under the roof line, which passes x = 5.5 at about
         // 8.9, so the strokes meet while the eaves overhang to 3 and 21.
         QPainterPath body = poly({{5.5, 9.5}, {5.5, 20.5}, {18.5, 20.5}, {18.5, 9.5}});
         d.line(body);
         d.line(poly({{10, 20.5}, {10, 14.5}, {14, 14.5}, {14, 20.5}}));
       }},
      {"arrow.up.right",
       [](Pen& d) {
         d.line(poly({{6, 18}, {18, 6}}));
         d.line(poly({{8.5, 6}, {18, 6}, {18, 15.5}}));
       }},
      {"arrow.up.circle.fill",
       [](Pen& d) {
         d.fill(circle({12, 12}, 10.5));
         d.cut(poly({{12, 17.5}, {12, 6.5}}), 2.4);
         // The head's tip repeats the shaft's end at (12, 6.5), so the two cuts join into one
         // arrow.
         d.cut(poly({{7.5, 11}, {12, 6.5}, {16.5, 11}}), 2.4);
       }},
      {"sparkles",
       [](Pen& d) {
         d.fill(sparkle({10, 14}, 8));
         d.fill(sparkle({18.5, 5.5}, 3.5));
         d.fill(sparkle({19, 18.5}, 2.5));
       }},
      {"gearshape.2",
       [](Pen& d) {
         d.fill(gear({9, 14.5}, 7.5, 8));
         d.cut(circle({9, 14.5}, 2.6));
         d.fill(gear({18, 6.5}, 5, 6));
         d.cut(circle({18, 6.5}, 1.8));
       }},
      {"checkmark.circle.fill",
       [](Pen& d) {
         d.fill(circle({12, 12}, 10.5));
         d.cut(poly({{7, 12.5}, {10.5, 16}, {17, 8.5}}), 2.4);
       }},
      {"checkmark.circle",
       [](Pen& d) {
         d.line(circle({12, 12}, 9.5));
         d.line(poly({{7.5, 12.5}, {10.5, 15.5}, {16.5, 8.5}}));
       }},
      {"exclamationmark.triangle",
       [](Pen& d) {
         QPainterPath tri = poly({{12, 3}, {21.5, 20}, {2.5, 20}});
         tri.closeSubpath();
         d.line(tri);
         d.line(poly({{12, 9}, {12, 13.5}}));
         d.fill(circle({12, 16.8}, d.stroke * 0.6));
       }},
      {"arrow.down.circle",
       [](Pen& d) {
         d.line(circle({12, 12}, 9.5));
         d.line(poly({{12, 7}, {12, 16.5}}));
         d.line(poly({{8, 12.5}, {12, 16.5}, {16, 12.5}}));
       }},
      {"arrow.right",
       [](Pen& d) {
         d.line(poly({{4, 12}, {20, 12}}));
         d.line(poly({{14, 6}, {20, 12}, {14, 18}}));
       }},
      {"arrow.left",
       [](Pen& d) {
         d.line(poly({{20, 12}, {4, 12}}));
         d.line(poly({{10, 6}, {4, 12}, {10, 18}}));
       }},
      {"arrow.left.arrow.right",
       [](Pen& d) {
         d.line(poly({{4, 8.5}, {20, 8.5}}));
         d.line(poly({{16, 4.5}, {20, 8.5}, {16, 12.5}}));
         d.line(poly({{20, 15.5}, {4, 15.5}}));
         d.line(poly({{8, 11.5}, {4, 15.5}, {8, 19.5}}));
       }},
      {"shippingbox",
       [](Pen& d) {
         QPainterPath box =
             poly({{12, 2.5}, {20.5, 7}, {20.5, 17}, {12, 21.5}, {3.5, 17}, {3.5, 7}});
         box.closeSubpath();
         d.line(box);
         d.line(poly({{3.5, 7}, {12, 11.5}, {20.5, 7}}));
         d.line(poly({{12, 11.5}, {12, 21.5}}));
         // The tape runs across the lid between the midpoints of two opposite edges: (3.5, 7) to
         // (12, 2.5) gives (7.75, 4.75), and (12, 11.5) to (20.5, 7) gives (16.25, 9.25).
         d.line(poly({{7.75, 4.75}, {16.25, 9.25}}));
       }},
      {"xmark.circle.fill",
       [](Pen& d) {
         d.fill(circle({12, 12}, 10.5));
         d.cut(poly({{8.5, 8.5}, {15.5, 15.5}}), 2.4);
         d.cut(poly({{15.5, 8.5}, {8.5, 15.5}}), 2.4);
       }},
      {"arrow.right.circle",
       [](Pen& d) {
         d.line(circle({12, 12}, 9.5));
         d.line(poly({{7, 12}, {16.5, 12}}));
         d.line(poly({{12.5, 8}, {16.5, 12}, {12.5, 16}}));
       }},
      {"clock",
       [](Pen& d) {
         d.line(circle({12, 12}, 9.5));
         // Both hands are one path, so they meet at the centre in a round join.
         d.line(poly({{12, 6.5}, {12, 12}, {16, 14.5}}));
       }},
      {"pause.fill",
       [](Pen& d) {
         d.fill(rounded({6, 4, 4, 16}, 1));
         d.fill(rounded({14, 4, 4, 16}, 1));
       }},
      {"play.fill",
       [](Pen& d) {
         // The triangle extends further right than left, which keeps its centre of mass near the
         // middle, at x of about 11.2.
         QPainterPath triangle = poly({{7, 4}, {19.5, 12}, {7, 20}});
         triangle.closeSubpath();
         d.fill(triangle);
       }},
      {"camera",
       [](Pen& d) {
         QPainterPath body = closedPoly({{2.5, 8},
                                         {7, 8},
                                         {8.5, 5.5},
                                         {15.5, 5.5},
                                         {17, 8},
                                         {21.5, 8},
                                         {21.5, 19},
                                         {2.5, 19}});
         d.line(body);
         d.line(circle({12, 13}, 3.5));
       }},
      {"camera.on.rectangle",
       [](Pen& d) {
         d.line(rounded({2.5, 4.5, 19, 15}, 2.5));
         d.line(rounded({7, 9.5, 8, 6}, 1));
         // Left open, because its two ends rest on the right edge of the inner rectangle at x =
         // 15.
         d.line(poly({{15, 11.5}, {17.5, 10}, {17.5, 15}, {15, 13.5}}));
       }},
      {"square.and.arrow.up",
       [](Pen& d) {
         // The box stays open between x = 8.5 and 15.5 at the top, where the arrow's shaft passes
         // through.
         d.line(poly({{8.5, 9.5}, {5, 9.5}, {5, 21}, {19, 21}, {19, 9.5}, {15.5, 9.5}}));
         d.line(poly({{12, 14.5}, {12, 2.5}}));
         d.line(poly({{8, 6.5}, {12, 2.5}, {16, 6.5}}));
       }},
      {"text.book.closed",
       [](Pen& d) {
         d.line(rounded({4.5, 2.5, 15, 19}, 2));
         d.line(poly({{7.5, 2.5}, {7.5, 21.5}}));
         d.line(poly({{10.5, 7.5}, {16.5, 7.5}}));
         d.line(poly({{10.5, 11}, {16.5, 11}}));
       }},
      {"eject",
       [](Pen& d) {
         QPainterPath tri = poly({{12, 4}, {20, 13}, {4, 13}});
         tri.closeSubpath();
         d.line(tri);
         d.line(poly({{4, 18.5}, {20, 18.5}}));
       }},
      {"bell",
       [](Pen& d) {
         QPainterPath dome = poly({{4.5, 17}, {6, 15}, {6, 10.5}});
         dome.cubicTo(6, 6.5, 8.5, 4, 12, 4);
         // Mirrors the curve before it about x = 12; the two meet level at the top, where the
         // short stem ends.
         dome.cubicTo(15.5, 4, 18, 6.5, 18, 10.5);
         dome.lineTo(18, 15);
         dome.lineTo(19.5, 17);
         dome.closeSubpath();
         d.line(dome);
         d.line(poly({{12, 2.5}, {12, 4}}));
         QPainterPath clapper;
         clapper.moveTo(10, 19.5);
         clapper.cubicTo(10.5, 21.5, 13.5, 21.5, 14, 19.5);
         d.line(clapper);
       }},
      {"gearshape.2",
       [](Pen& d) {
         // Two gears: a large one low on the left, a small one high on the right.
         auto gear = [&](QPointF c, double r, int teeth) {
           QPainterPath path;
           // Corners alternate between the full radius and 0.74 of it, two for each tooth. With 8
           // teeth that is 16 corners, 22.5 degrees apart.
           for (int i = 0; i < teeth * 2; ++i) {
             const double angle = M_PI * i / teeth;
             const double radius = (i % 2 == 0) ? r : r * 0.74;
             const QPointF pt(c.x() + radius * std::cos(angle), c.y() + radius * std::sin(angle));
             if (i == 0) {
               path.moveTo(pt);
             } else {
               path.lineTo(pt);
             }
           }
           path.closeSubpath();
           d.line(path);
           d.line(circle(c, r * 0.32));
         };
         gear({9, 14.5}, 7, 8);
         // The centres are about 12.4 apart and the radii add up to 11.2, so the teeth keep
         // roughly 1.2 between them before the stroke's width is counted.
         gear({18, 6}, 4.2, 6);
       }},
      {"sparkles",
       [](Pen& d) {
         auto star = [&](QPointF c, double r) {
           QPainterPath path;
           path.moveTo(c.x(), c.y() - r);
           // With the control point at the star's centre the sides bend deeply inwards: for radius
           // 8, the middle of this side lies only 2 right of and 2 above the centre.
           path.quadTo(c.x(), c.y(), c.x() + r, c.y());
           path.quadTo(c.x(), c.y(), c.x(), c.y() + r);
           path.quadTo(c.x(), c.y(), c.x() - r, c.y());
           path.quadTo(c.x(), c.y(), c.x(), c.y() - r);
           d.fill(path);
         };
         star({10, 13.5}, 8);
         star({18.5, 5}, 3.8);
         star({19, 18.5}, 2.8);
       }},
      {"film",
       [](Pen& d) {
         d.line(rounded({3.5, 2.5, 17, 19}, 2));
         d.line(poly({{7.5, 2.5}, {7.5, 21.5}}));
         d.line(poly({{16.5, 2.5}, {16.5, 21.5}}));
         for (double y : {7.0, 12.0, 17.0}) {
           d.line(poly({{3.5, y}, {7.5, y}}));
           d.line(poly({{16.5, y}, {20.5, y}}));
         }
       }},
      {"ticket",
       [](Pen& d) {
         QPainterPath path = poly({{3, 6}, {21, 6}, {21, 10}});
         // The notch is a half circle about (21, 12). It starts at its top, where the path already
         // stands, and turns counterclockwise through (19, 12), so it bites into the ticket.
         path.arcTo(19, 10, 4, 4, 90, 180);
         path.lineTo(21, 18);
         path.lineTo(3, 18);
         path.lineTo(3, 14);
         // The left notch works the same way about (3, 12), from bottom to top through (5, 12).
         // Closing the path then draws the remaining piece of the left side.
         path.arcTo(1, 10, 4, 4, -90, 180);
         path.closeSubpath();
         d.line(path);
         d.line(poly({{15, 7.5}, {15, 16.5}}));
       }},
      {"person.crop.square",
       [](Pen& d) {
         d.line(rounded({3, 3, 18, 18}, 3.5));
         d.line(circle({12, 10}, 3));
         QPainterPath shoulders;
         shoulders.moveTo(6.5, 19);
         shoulders.cubicTo(7.5, 15.5, 16.5, 15.5, 17.5, 19);
         d.line(shoulders);
       }},
      {"arrow.counterclockwise",
       [](Pen& d) {
         QPainterPath arc;
         arc.arcMoveTo(4, 4, 16, 16, 150);
         // The negative sweep runs clockwise from 150 to -150 degrees, leaving a gap of 60 degrees
         // on the left.
         arc.arcTo(4, 4, 16, 16, 150, -300);
         d.line(arc);
         // The middle point of the arrowhead sits where the arc starts, at about (5.1, 8).
         d.line(poly({{3.5, 4.5}, {5.1, 8}, {8.8, 7}}));
       }},
      {"doc",
       [](Pen& d) {
         d.line(poly({{5.5, 2.5}, {14, 2.5}, {18.5, 7}, {18.5, 21.5}, {5.5, 21.5}, {5.5, 2.5}}));
         // The fold touches the outline at both ends of the slanted corner, (14, 2.5) and (18.5,
         // 7).
         d.line(poly({{14, 2.5}, {14, 7}, {18.5, 7}}));
       }},
      {"timer",
       [](Pen& d) {
         // Centred one unit low, so the circle's top at y = 5 leaves room for the button above it.
         d.line(circle({12, 13}, 8));
         d.line(poly({{10, 2.5}, {14, 2.5}}));
         d.line(poly({{12, 13}, {15, 9.5}}));
       }},
      {"moon.fill",
       [](Pen& d) {
         d.fill(circle({11, 12.5}, 8.5));
         // The bite reaches beyond the disc, which does no harm: the layer holds nothing else
         // there to erase.
         d.cut(circle({16.5, 8.5}, 7));
       }},
      {"camera.metering.unknown",
       [](Pen& d) {
         d.line(rounded({2.5, 5, 19, 14}, 2.5));
         QPainterPath mark;
         mark.moveTo(9.8, 10);
         mark.cubicTo(9.8, 7.2, 14.2, 7.2, 14.2, 10);
         mark.cubicTo(14.2, 11.8, 12, 11.6, 12, 13.5);
         d.line(mark);
         d.fill(circle({12, 16}, 0.9));
       }},
      {"square.on.square",
       [](Pen& d) {
         d.line(rounded({8, 8, 13, 13}, 2.5));
         // Only the visible part of the rear square is drawn. It stops at 5.5, which leaves 2.5
         // units before the front square's edges at 8.
         d.line(poly({{5.5, 16}, {3, 16}, {3, 3}, {16, 3}, {16, 5.5}}));
       }},
      {"tray",
       [](Pen& d) {
         d.line(poly({{2.5, 13}, {6, 5}, {18, 5}, {21.5, 13}, {21.5, 19}, {2.5, 19}, {2.5, 13}}));
         d.line(poly({{2.5, 13}, {8, 13}, {9.5, 15.5}, {14.5, 15.5}, {16, 13}, {21.5, 13}}));
       }},
      {"iphone",
       [](Pen& d) {
         d.line(rounded({6.5, 2, 11, 20}, 2.5));
         d.line(poly({{10.5, 18.5}, {13.5, 18.5}}));
       }},
      {"photo.on.rectangle",
       [](Pen& d) {
         d.line(rounded({2.5, 4.5, 19, 15}, 2.5));
         d.line(poly({{5, 17}, {10, 11}, {13, 14}, {15, 12}, {19, 17}}));
         d.fill(circle({16, 8.5}, 1.5));
       }},
      {"checkmark.seal",
       [](Pen& d) {
         d.line(seal(8.8, 10.3));
         d.line(poly({{8, 12.5}, {11, 15.5}, {16.5, 9}}));
       }},
      {"checkmark.seal.fill",
       [](Pen& d) {
         // A little larger than the outlined seal, whose stroke adds to its size: 10.3 + 0.85 is
         // about 11.15 at regular weight.
         d.fill(seal(9.4, 11));
         d.cut(poly({{8, 12.5}, {11, 15.5}, {16.5, 9}}), 2.4);
       }},
      {"xmark.octagon.fill",
       [](Pen& d) {
         QPainterPath octagon;
         for (int i = 0; i <= 8; ++i) {
           // Starting an eighth of a half turn round puts flat sides, not corners, at the top and
           // bottom. The first corner is at about (22.2, 16.2), and step 8 returns to it.
           const double angle = M_PI / 8 + 2 * M_PI * i / 8;
           const QPointF at(12 + 11 * std::cos(angle), 12 + 11 * std::sin(angle));
           if (i == 0)
             octagon.moveTo(at);
           else
             octagon.lineTo(at);
         }
         d.fill(octagon);
         d.cut(poly({{8.5, 8.5}, {15.5, 15.5}}), 2.4);
         d.cut(poly({{15.5, 8.5}, {8.5, 15.5}}), 2.4);
       }},
      {"questionmark.circle",
       [](Pen& d) {
         d.line(circle({12, 12}, 9.5));
         QPainterPath hook;
         hook.moveTo(9.3, 9.6);
         hook.cubicTo(9.3, 6.2, 14.7, 6.2, 14.7, 9.6);
         hook.cubicTo(14.7, 11.6, 12, 11.8, 12, 14);
         d.line(hook);
         d.fill(circle({12, 17.2}, d.stroke * 0.6));
       }},
      {"tag",
       [](Pen& d) {
         QPainterPath tag = poly({{3, 3}, {11.5, 3}, {21, 12.5}, {12.5, 21}, {3, 11.5}});
         tag.closeSubpath();
         d.line(tag);
         d.fill(circle({7.5, 7.5}, 1.5));
       }},
      {"mappin",
       [](Pen& d) {
         d.line(circle({12, 7}, 4));
         // The needle begins at y = 11, exactly the bottom of the head's circle.
         d.line(poly({{12, 11}, {12, 21.5}}));
       }},
      {"desktopcomputer",
       [](Pen& d) {
         d.line(rounded({2.5, 3.5, 19, 13}, 2));
         d.line(poly({{12, 16.5}, {12, 20}}));
         d.line(poly({{8, 20.5}, {16, 20.5}}));
       }},
      {"livephoto",
       [](Pen& d) {
         d.fill(circle({12, 12}, 2.5));
         d.line(circle({12, 12}, 6));
         for (int i = 0; i < 16; ++i) {
           const double angle = 2 * M_PI * i / 16;
           // Neighbouring centres are about 3.9 apart and each dot is 1.8 wide, so the ring stays
           // visibly dotted.
           d.fill(circle({12 + 10 * std::cos(angle), 12 + 10 * std::sin(angle)}, 0.9));
         }
       }},
      {"square.grid.2x2",
       [](Pen& d) {
         // Cells of 7 with a gap of 3 fill 3.5 to 20.5, which centres the grid on 12.
         for (double x : {3.5, 13.5})
           for (double y : {3.5, 13.5}) d.line(rounded({x, y, 7, 7}, 1.5));
       }},
      {"square.grid.3x2",
       [](Pen& d) {
         // Here cells of 5 with gaps of 2 span 2.5 to 21.5 across and 5.5 to 17.5 down.
         for (double x : {2.5, 9.5, 16.5})
           for (double y : {5.5, 12.5}) d.line(rounded({x, y, 5, 5}, 1.2));
       }},
      {"mappin.and.ellipse",
       [](Pen& d) {
         QPainterPath pin;
         pin.moveTo(12, 17);
         pin.cubicTo(8, 12.5, 7, 10.5, 7, 8);
         // The sweep is negative to go from the left side over the top to the right; a positive
         // one would pass underneath.
         pin.arcTo(QRectF(7, 3, 10, 10), 180, -180);
         pin.cubicTo(17, 10.5, 16, 12.5, 12, 17);
         d.line(pin);
         d.fill(circle({12, 8}, 1.6));
         QPainterPath ground;
         ground.addEllipse(QRectF(3.5, 16, 17, 5.5));
         d.line(ground);
       }},
      {"folder.badge.questionmark",
       [](Pen& d) {
         d.line(poly(
             {{13, 18.5}, {2.5, 18.5}, {2.5, 5.5}, {9, 5.5}, {11, 7.5}, {21.5, 7.5}, {21.5, 11}}));
         d.line(poly({{2.5, 10}, {14, 10}}));
         QPainterPath mark;
         mark.moveTo(16, 14);
         // The arc begins at (16, 14), where the path was moved to, so no stray line is drawn. It
         // turns 250 degrees clockwise over the top and ends at about (19.4, 16.4).
         mark.arcTo(QRectF(16, 11.5, 5, 5), 180, -250);
         mark.lineTo(18.5, 18);
         d.line(mark);
         d.fill(circle({18.5, 20.8}, 0.9));
       }},
      {"magnifyingglass",
       [](Pen& d) {
         d.line(circle({10.5, 10.5}, 6.5));
         // The handle starts at the lens's lower right rim, which at 45 degrees lies at about 15.1
         // on both axes.
         d.line(poly({{15.2, 15.2}, {20.5, 20.5}}));
       }},
  };
  return drawers;
}

double strokeFor(QFont::Weight weight) {
  // Line widths in design units, from light to black, close to a symbol font's weights.
  if (weight <= QFont::Light) return 1.3;
  // Each limit is inclusive, and a weight between two named ones takes the heavier stroke: 450
  // gets 1.9.
  if (weight <= QFont::Normal) return 1.7;
  if (weight <= QFont::Medium) return 1.9;
  if (weight <= QFont::DemiBold) return 2.15;
  if (weight <= QFont::Bold) return 2.4;
  return 2.8;
}

void logUnknownOnce(const QString& name) {
  static QMutex mutex;
  static QSet<QString> logged;
  // Held through the print as well, so the check and the insert are one step and two threads
  // cannot both report a name.
  QMutexLocker lock(&mutex);
  if (logged.contains(name)) return;
  logged.insert(name);
  // The temporary byte array lives until the end of this statement, so its data pointer is good
  // for the call.
  std::fprintf(stderr, "Vessik: unknown symbol %s\n", name.toUtf8().constData());
}

}  // namespace

QStringList symbolNames() {
  QStringList names = table().keys();
  // A hash has no dependable order; sorting gives callers the same list each time.
  names.sort();
  return names;
}

bool symbolKnown(const QString& name) { return table().contains(name); }

// The design box is larger than the point size: 10 points give a side of 12.
double symbolBoxSide(double pointSize) { return pointSize * 1.2; }

// False means only that the name is unknown. A known symbol returns true even when its size or box
// leaves nothing to paint.
bool drawSymbol(QPainter& painter, const QString& name, const QRectF& box, double pointSize,
                QFont::Weight weight, const QColor& color) {
  const auto it = table().find(name);
  if (it == table().end()) {
    logUnknownOnce(name);
    return false;
  }
  // Written as a negation so that a NaN size stops here too.
  if (!(pointSize > 0) || !box.isValid()) return true;
  const double side = symbolBoxSide(pointSize);
  // Filled symbols knock marks out of themselves; drawing on a layer of their own keeps those
  // cuts from reaching whatever lies beneath.
  const QTransform world = painter.combinedTransform();
  // The root of the determinant is the average scale of both axes: doubling each gives 4, hence 2.
  // A mirrored painter has a negative one, so its sign is dropped, and shrinking never takes the
  // layer below one pixel per unit.
  const double scale = std::max(1.0, std::sqrt(std::abs(world.determinant())));
  const int pixels = static_cast<int>(std::ceil(side * scale));
  // Caps the layer at 4096 pixels a side, 64 MiB at four bytes a pixel; a larger symbol is not
  // painted.
  if (pixels <= 0 || pixels > 4096) return true;
  QImage layer(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
  layer.fill(Qt::transparent);
  {
    // Lives in an inner block so that painting on the layer has ended before the layer is drawn.
    QPainter lp(&layer);
    lp.setRenderHint(QPainter::Antialiasing);
    // Scaled by the rounded-up pixel count, so the design fills the layer exactly: 16 points at
    // scale 2 need 38.4 pixels and get 39.
    lp.scale(pixels / 24.0, pixels / 24.0);
    Pen pen{lp, color, strokeFor(weight)};
    (*it)(pen);
  }
  painter.save();
  // The layer seldom matches its target pixel for pixel, because of that rounding and any
  // rotation, so it is resampled smoothly.
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  // The box gives only the centre; the size comes from the point size, so a symbol may reach
  // beyond a small box.
  painter.drawImage(QRectF(box.center().x() - side / 2, box.center().y() - side / 2, side, side),
                    layer);
  painter.restore();
  return true;
}

}  // namespace vessik::app
