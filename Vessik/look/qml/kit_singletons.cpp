/*
 * Gives QML its colours and fonts by name. Names arrive as QString, are turned to UTF-8 and looked
 * up in the kit's tables; an unknown one yields an invalid QColor or a default QFont, not an
 * error. Dynamic colours are resolved against the appearance current at the call, so a caller must
 * ask again after appearanceChanged. Each singleton is created once and shared by every engine
 * that asks.
 */
#include "kit_singletons.hpp"

#include <QGuiApplication>
#include <QQmlEngine>
#include <cmath>
#include <cstdio>

#include "look/fonts.hpp"
#include "look/type_styles.hpp"
#include "qml/appearance.hpp"

namespace vessik::app {
namespace {

QVariantList tiles(const std::array<Rgba, 4>& colors) {
  QVariantList list;
  for (const Rgba& c : colors) list.append(c.toQColor());
  return list;
}

// Each T has its own static instance, made at the first call without a parent, so no QObject
// parent deletes it either.
template <typename T>
T* shared(QQmlEngine* engine) {
  static T* instance = new T(nullptr);
  // The engine must not delete a process-wide singleton.
  if (engine) QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
  return instance;
}

}  // namespace

PaletteSingleton::PaletteSingleton(QObject* parent) : QObject(parent) {
  // Passes the change on as this object's own signal, so users of the palette need not know
  // AppearanceSingleton.
  connect(AppearanceSingleton::instance(), &AppearanceSingleton::darkChanged, this,
          &PaletteSingleton::appearanceChanged);
}

PaletteSingleton* PaletteSingleton::create(QQmlEngine* engine, QJSEngine*) {
  return shared<PaletteSingleton>(engine);
}

QColor PaletteSingleton::dynamic(std::string_view name) const {
  const auto color = dynamicColorNamed(name);
  return color ? resolve(*color, AppearanceSingleton::instance()->appearance()).toQColor()
               : QColor();
}

QColor PaletteSingleton::fixed(std::string_view name) const {
  const auto color = fixedColorNamed(name);
  return color ? color->toQColor() : QColor();
}

QVariantList PaletteSingleton::photoTilesA() const { return tiles(vessik::app::photoTilesA()); }
QVariantList PaletteSingleton::photoTilesB() const { return tiles(vessik::app::photoTilesB()); }

QColor PaletteSingleton::named(const QString& name) const {
  const QByteArray utf8 = name.toUtf8();
  // The view points into utf8, which must therefore stay a named local for as long as the view is
  // used.
  const std::string_view view(utf8.constData(), static_cast<std::size_t>(utf8.size()));
  if (const auto d = dynamicColorNamed(view)) return dynamic(view);
  if (const auto f = fixedColorNamed(view)) return f->toQColor();
  // Tables come first, so a plain colour name wins over the outfit form. That form is split at the
  // first dot: "a.lighter" asks outfit() for "a" and "lighter". A dot at the start, index 0, or
  // none at all, index -1, is refused.
  const auto dot = name.indexOf('.');
  if (dot > 0) return outfit(name.left(dot), name.mid(dot + 1));
  return QColor();
}

// Resolves for the dark appearance whatever the current one is. Fixed colours come back unchanged,
// and outfit names with a dot are not understood here, unlike in named().
QColor PaletteSingleton::dark(const QString& name) const {
  const QByteArray utf8 = name.toUtf8();
  const std::string_view view(utf8.constData(), static_cast<std::size_t>(utf8.size()));
  if (const auto d = dynamicColorNamed(view)) return resolve(*d, Appearance::dark).toQColor();
  if (const auto f = fixedColorNamed(view)) return f->toQColor();
  return QColor();
}

QColor PaletteSingleton::outfit(const QString& outfit, const QString& variant) const {
  const QByteArray utf8 = outfit.toUtf8();
  const auto index = outfitIndex(std::string_view(utf8.constData(), utf8.size()));
  if (!index) return QColor();
  const OutfitColors& colors = outfitColors(*index);
  if (variant == "color") return colors.color.toQColor();
  if (variant == "lighter") return colors.lighter.toQColor();
  if (variant == "darker") return colors.darker.toQColor();
  return QColor();
}

TypeSingleton::TypeSingleton(QObject* parent) : QObject(parent) {}

TypeSingleton* TypeSingleton::create(QQmlEngine* engine, QJSEngine*) {
  return shared<TypeSingleton>(engine);
}

QFont TypeSingleton::style(const QString& name) const {
  const QByteArray utf8 = name.toUtf8();
  return styleNamed(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

QFont TypeSingleton::styleNamed(std::string_view name) const {
  const auto s = typeStyleNamed(name);
  return s ? fontFor(*s) : QFont();
}

// The weight counts only for "system"; any other font is taken as its PostScript name gives it.
QFont TypeSingleton::font(const QString& postScriptName, double pixelSize, double tracking,
                          int weight) const {
  QFont font;
  if (postScriptName == "system") {
    font = QGuiApplication::font();
    font.setWeight(static_cast<QFont::Weight>(weight));
  } else {
    font = fontForPostScriptName(postScriptName);
  }
  // The fraction is cut off, so 13.7 becomes 13. Sizes below 1 or not finite leave the font's own
  // size, since Qt takes only pixel sizes above zero.
  if (std::isfinite(pixelSize) && pixelSize >= 1) font.setPixelSize(static_cast<int>(pixelSize));
  if (tracking != 0) font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
  return font;
}

void TypeSingleton::log(const QString& line) const {
  std::fprintf(stderr, "Vessik: %s\n", line.toUtf8().constData());
}

}  // namespace vessik::app
