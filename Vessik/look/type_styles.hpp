#pragma once

#include <QFont>
#include <optional>
#include <span>
#include <string_view>

namespace vessik::app {

// One named type style: a font at a fixed size in layout units (Qt pixel sizes).
struct TypeStyle {
  std::string_view name;
  std::string_view font;  // a PostScript name, or "system" for the interface font
  double size = 0;
  QFont::Weight weight = QFont::Normal;  // used for the system font only
  bool operator==(const TypeStyle&) const = default;
};

// The 24 styles in table order. Aliases (lead, ghostLabel, rowTitle, buttonLabel,
// ghostLabelSmall, buttonLabelSmall) carry their base's value under their own name.
std::span<const TypeStyle> typeStyles();
std::optional<TypeStyle> typeStyleNamed(std::string_view name);
// The style an alias is bound to; the name itself when it is no alias.
std::string_view typeStyleBase(std::string_view name);

// The QFont of a style: the application font named by its PostScript name, or the system
// font at the style's weight. Sizes are pixel sizes.
QFont fontFor(const TypeStyle& style);

}  // namespace vessik::app
