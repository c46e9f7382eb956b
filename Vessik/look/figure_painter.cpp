/*
 * Draws the mascot by filling and stroking fixed outlines in view-box units. Both public painters
 * go through paintGroups, which checks the width, scales the painter once and runs the group
 * functions from back to front, so a later group covers an earlier one where they overlap. The
 * groups share one painter through Layers; those that turn it or change its opacity save and
 * restore it, so the next group starts from the same state. Nothing is remembered between paints.
 */
#include "figure_painter.hpp"

#include <QPainterPath>
#include <cmath>
#include <initializer_list>

#include "continuous_corners.hpp"
#include "palette.hpp"
#include "path_data.hpp"
#include "path_painter.hpp"

namespace vessik::app {
namespace {

struct Box {
  double x, y, w, h;
};

QString fromView(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The lookup result is dereferenced unchecked, so name must be one that fixedColorNamed knows.
QColor mascot(std::string_view name) { return fixedColorNamed(name)->toQColor(); }

// Only the sign of shade counts: above 0 picks lighter, below 0 darker, and 0 the plain outfit
// colour.
QColor outfitColor(const VessikLook& look, int shade) {
  const OutfitColors& c = outfitColors(static_cast<int>(look.outfit));
  return (shade > 0 ? c.lighter : shade < 0 ? c.darker : c.color).toQColor();
}

// Draws outlines authored in view-box units on a painter already scaled by u.
class Layers {
 public:
  Layers(QPainter& p, double u) : p_(p), u_(u) {}

  void fill(const char* data, const QColor& color) { p_.fillPath(parsed(data), color); }
  void fill(const QPainterPath& path, const QColor& color) { p_.fillPath(path, color); }

  void stroke(const char* data, const QColor& color, double width, Qt::PenCapStyle cap) {
    // Stroke widths are in points; the painter is scaled by u, so width in units stays width.
    QPen pen(color, width, Qt::SolidLine, cap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    p_.strokePath(parsed(data), pen);
  }

  static QPainterPath rounded(std::initializer_list<Box> boxes, double r) {
    QPainterPath path;
    // Winding fill keeps boxes that overlap solid; with Qt's default odd-even rule their shared
    // area would become a hole.
    path.setFillRule(Qt::WindingFill);
    for (const Box& b : boxes) path.addPath(continuousRoundedRect({b.x, b.y, b.w, b.h}, r));
    return path;
  }
  static QPainterPath ellipses(std::initializer_list<Box> boxes) {
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    for (const Box& b : boxes) path.addEllipse(QRectF(b.x, b.y, b.w, b.h));
    return path;
  }

  QPainter& painter() { return p_; }
  double unit() const { return u_; }

 private:
  // The outline text is parsed again on every call. Winding fill is set here so that outlines
  // follow the same rule as the rounded and ellipse paths.
  static QPainterPath parsed(const char* data) {
    QPainterPath path = toPainterPath(parsePathData(data));
    path.setFillRule(Qt::WindingFill);
    return path;
  }
  QPainter& p_;
  double u_;
};

// The order is the layering: the shadow lies under the legs, and the shapes at the leg ends, the
// coat outline and the brass follow. The handle stroke comes after the tan case, and the skin
// circle last, so that it lies over both.
void figureBody(Layers& l, const VessikLook& look) {
  l.fill(Layers::ellipses({{26, 150.5, 68, 9}}), mascot("figureShadow"));
  l.fill(Layers::rounded({{44, 118, 12, 32}, {64, 118, 12, 32}}, 3), mascot("deepGreen"));
  l.fill(Layers::rounded({{40, 146, 18, 7}, {62, 146, 18, 7}}, 3), mascot("nearBlack"));
  l.fill("M34 78Q60 66 86 78L90 124Q60 132 30 124Z", outfitColor(look, 0));
  l.fill("M52 72L60 85L68 72Z", mascot("offWhite"));
  QPainterPath brass =
      Layers::ellipses({{57.4, 90.4, 5.2, 5.2}, {57.4, 101.4, 5.2, 5.2}, {57.4, 112.4, 5.2, 5.2}});
  // The two rounded bars join the three circles in one path, so all the brass is filled in a
  // single call.
  brass.addPath(Layers::rounded({{30, 76, 14, 4}, {76, 76, 14, 4}}, 2));
  l.fill(brass, mascot("figureBrass"));
  l.fill("M34 80Q24 100 28 118L36 118Q34 100 40 86Z", outfitColor(look, 0));
  l.fill(Layers::rounded({{6, 118, 32, 23}}, 4), mascot("tan"));
  l.stroke("M15 118Q22 107 29 118", mascot("darkBrown"), 3, Qt::FlatCap);
  l.fill(Layers::rounded({{19, 125, 6, 7}}, 1.5), mascot("figureBrass"));
  l.fill(Layers::ellipses({{26, 114, 10, 10}}), mascot("skin"));
}

void rightArm(Layers& l, const VessikLook& look, double angle) {
  QPainter& p = l.painter();
  p.save();
  // About the shoulder, view-box point (84, 82).
  p.translate(84, 82);
  // Qt applies the last transform to a point first: the shoulder moves to the origin, the turn
  // happens there, and the first translate moves it back. At −160° the hand's centre (88, 120)
  // lands near (93.2, 44.9), beside the head.
  p.rotate(angle);
  p.translate(-84, -82);
  l.fill("M84 80Q96 100 92 118L84 118Q86 100 80 86Z", outfitColor(look, 0));
  l.fill(Layers::ellipses({{83, 115, 10, 10}}), mascot("skin"));
  p.restore();
}

void head(Layers& l) {
  l.fill(Layers::ellipses({{34, 50, 8, 8}, {78, 50, 8, 8}}), mascot("skinShade"));
  l.fill(Layers::ellipses({{38, 30, 44, 44}}), mascot("skin"));
}

void hair(Layers& l, VessikHair hair) {
  const QColor brown = mascot("hairBrown");
  switch (hair) {
    case VessikHair::sidePart:
      l.fill("M39 47Q39 31 57 30Q75 30 81 46Q74 37 52 40Q44 41 39 47Z", brown);
      break;
    case VessikHair::curly:
      l.fill(Layers::ellipses({{34, 37, 14, 14},
                               {40.5, 27.5, 15, 15},
                               {52, 23, 16, 16},
                               {64.5, 27.5, 15, 15},
                               {72, 37, 14, 14}}),
             brown);
      break;
    case VessikHair::buzz: {
      QPainter& p = l.painter();
      p.save();
      // Multiplies the painter's present opacity instead of replacing it, so a figure that is
      // already fading stays in proportion: 0.5 becomes 0.275. The restore below keeps the fainter
      // setting from reaching the hat and face.
      p.setOpacity(p.opacity() * 0.55);
      l.fill("M40 45Q42 31 60 30Q78 31 80 45Q71 38 60 38Q49 38 40 45Z", brown);
      p.restore();
      break;
    }
    case VessikHair::swoop:
      l.fill("M37 50Q34 27 62 27Q86 29 82 47Q74 33 55 40Q45 44 37 50Z", brown);
      break;
  }
}

void hat(Layers& l, const VessikLook& look, const FigurePose& pose) {
  if (look.hat == VessikHat::none) return;
  QPainter& p = l.painter();
  p.save();
  // The tip: offset in units, then a turn about the crown of the head, view-box (60, 30).
  p.translate(60, 30);
  p.rotate(pose.tipAngle);
  p.translate(-60, -30);
  // Being the last transform set, the offset acts on the outlines first and is then turned with
  // them. With tipAngle 90 and tipX 10 the hat therefore moves 10 units down, not right.
  p.translate(pose.tipX, pose.tipY);
  const QColor brass = mascot("figureBrass");
  switch (look.hat) {
    case VessikHat::bellhop: {
      l.fill(Layers::rounded({{40, 20, 40, 18}}, 3), outfitColor(look, 0));
      QPainterPath band;
      band.addRect(40, 31, 40, 5);
      l.fill(band, brass);
      l.fill(Layers::ellipses({{40, 16, 40, 8}}), outfitColor(look, 1));
      l.fill("M37 38Q60 45 83 38L83 41Q60 48 37 41Z", outfitColor(look, -1));
      l.fill(Layers::ellipses({{57.5, 24.5, 5, 5}}), brass);
      break;
    }
    case VessikHat::beanie:
      l.fill("M38 41Q38 17 60 17Q82 17 82 41Z", outfitColor(look, 0));
      l.fill(Layers::rounded({{36, 36, 48, 8}}, 4), outfitColor(look, -1));
      l.fill(Layers::ellipses({{55, 9, 10, 10}}), brass);
      break;
    case VessikHat::ballCap:
      l.fill("M40 41Q40 20 60 20Q80 20 80 41Z", outfitColor(look, 0));
      l.fill("M76 39Q94 38 101 44Q87 47 76 43Z", outfitColor(look, -1));
      l.fill(Layers::ellipses({{58, 20, 4, 4}}), brass);
      l.stroke("M56 34h8", brass, 2.4, Qt::RoundCap);
      break;
    // Not reached, because a look without a hat returned before the painter was saved.
    case VessikHat::none:
      break;
  }
  p.restore();
}

// Sleep overrides the eyes of every face, shades included, and leaves the mouth out. The blush and
// the mustache are drawn either way.
void face(Layers& l, const VessikLook& look, bool asleep) {
  const QColor dark = mascot("featureDark");
  const auto plain = [&](const char* data) { l.stroke(data, dark, 2, Qt::RoundCap); };
  const QPainterPath leftEye = Layers::ellipses({{49.4, 50.8, 5.2, 6.4}});
  if (asleep) {
    plain("M48 55Q52 58 56 55M64 55Q68 58 72 55");
  } else {
    switch (look.face) {
      case VessikFace::mustache:
      case VessikFace::grin:
        l.fill(Layers::ellipses({{49.4, 50.8, 5.2, 6.4}, {65.4, 50.8, 5.2, 6.4}}), dark);
        break;
      case VessikFace::wink:
        l.fill(leftEye, dark);
        l.stroke("M64 55Q68 51 72 55", dark, 2.2, Qt::RoundCap);
        break;
      case VessikFace::shades:
        l.fill("M44 50h14q1 9-7 9q-8 0-7-9zM62 50h14q1 9-7 9q-8 0-7-9z", mascot("shadesBlack"));
        l.stroke("M58 52h4", mascot("shadesBlack"), 2, Qt::FlatCap);
        l.stroke("M47 52l4 0", QColor::fromRgbF(1, 1, 1, 0.6f), 1.4, Qt::FlatCap);
        break;
    }
  }
  QColor blush = mascot("blush");
  // Half transparent, so the skin drawn earlier shows through the cheeks.
  blush.setAlphaF(0.5f);
  l.fill(Layers::ellipses({{42, 57, 8, 8}, {70, 57, 8, 8}}), blush);
  // Stands before the asleep return so that a sleeping figure keeps its mustache, and before the
  // mouth so that the smile is drawn over it.
  if (look.face == VessikFace::mustache) {
    l.fill("M50 63Q55 59 60 63Q65 59 70 63Q65 66 60 64Q55 66 50 63Z", mascot("hairBrown"));
  }
  if (asleep) return;
  switch (look.face) {
    case VessikFace::mustache:
    case VessikFace::shades:
      plain("M55 68.5Q60 72 65 68.5");
      break;
    case VessikFace::grin:
      l.fill("M51 63Q60 76 69 63Z", mascot("mouthRed"));
      l.stroke("M52 64h16", Qt::white, 2.4, Qt::FlatCap);
      break;
    case VessikFace::wink:
      plain("M53 67Q61 71 67 65");
      break;
  }
}

void paintGroups(QPainter& painter, const VessikLook& look, const FigurePose& pose, double width,
                 bool whole) {
  // The negated comparison also refuses NaN, for which width > 0 is false. Widths above a million
  // are refused too. The return comes before save, so the painter is left untouched.
  if (!(width > 0) || !std::isfinite(width) || width > 1e6) return;
  // A width of 240 gives u = 2: the box becomes 240 × 320, and a stroke 2 units wide is drawn 4
  // wide.
  const double u = width / 120;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.scale(u, u);  // the frame is 3 : 4, so both axes scale by u
  Layers layers(painter, u);
  if (whole) {
    figureBody(layers, look);
    rightArm(layers, look, pose.armAngle);
  }
  // The hair goes over the head and the hat over the hair. The face comes last, so no hair or hat
  // outline can cover the eyes.
  head(layers);
  hair(layers, look.hair);
  hat(layers, look, pose);
  face(layers, look, pose.asleep);
  painter.restore();
}

}  // namespace

void paintFigure(QPainter& painter, const VessikLook& look, const FigurePose& pose, double width) {
  paintGroups(painter, look, pose, width, true);
}

void paintFigureHead(QPainter& painter, const VessikLook& look, double width) {
  // A default pose is awake with no hat tip. The scale still comes from the full 120-unit frame,
  // so the space below the head stays empty.
  paintGroups(painter, look, FigurePose(), width, false);
}

// The sleeping label leaves out the clothes; the waking one names the hat and outfit but not the
// hair or face.
QString figureAccessibleLabel(const VessikLook& look, bool asleep) {
  if (asleep) return "Vessik dozing at the front desk";
  return "Vessik the bellhop, " + fromView(title(look.hat)).toLower() + ", " +
         fromView(title(look.outfit)).toLower() + " outfit";
}

}  // namespace vessik::app
