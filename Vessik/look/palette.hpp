#pragma once

#include <QColor>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace vessik::app {

// The appearance a view is drawn in. Anything that is not dark resolves to the light variants.
enum class Appearance { light, dark };

// "dark" gives dark; every other text (including "light", "", "Dark") gives light.
Appearance appearanceFromName(std::string_view name);

struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0;
  double alpha = 1.0;
  QColor toQColor() const { return QColor::fromRgbF(r / 255.0f, g / 255.0f, b / 255.0f, alpha); }
  bool operator==(const Rgba&) const = default;
};

struct DynamicColor {
  Rgba dark;
  Rgba light;
  bool operator==(const DynamicColor&) const = default;
};

// Picks one of two variants: dark for the dark appearance, light for everything else.
template <typename T>
const T& appearanceVariant(Appearance appearance, const T& dark, const T& light) {
  return appearance == Appearance::dark ? dark : light;
}

inline const Rgba& resolve(const DynamicColor& color, Appearance appearance) {
  return appearanceVariant(appearance, color.dark, color.light);
}

struct NamedDynamic {
  std::string_view name;
  DynamicColor color;
};
struct NamedFixed {
  std::string_view name;
  Rgba color;
};

// The fifteen dynamic colours, in table order.
std::span<const NamedDynamic> dynamicColors();
// Fixed colours of the interface (brass … cardEdge), then separately the mascot's.
std::span<const NamedFixed> fixedColors();
std::span<const NamedFixed> mascotColors();
const std::array<Rgba, 4>& photoTilesA();
const std::array<Rgba, 4>& photoTilesB();

// Looks a colour up by name in any of the three tables; nothing when the name is unknown.
std::optional<DynamicColor> dynamicColorNamed(std::string_view name);
std::optional<Rgba> fixedColorNamed(std::string_view name);

// Moves a 0-255 channel by percent (positive toward 255, negative toward 0), rounding halves
// away from zero and clamping to 0…255.
int shiftChannel(int channel, double percent);

// The six outfits in case order: forest, navy, burgundy, charcoal, sky, plum.
inline constexpr std::array<std::string_view, 6> outfitNames = {"forest",   "navy", "burgundy",
                                                                "charcoal", "sky",  "plum"};
struct OutfitColors {
  Rgba color;
  Rgba lighter;  // 18 % toward 255
  Rgba darker;   // 35 % toward 0
};
// Colours of the outfit at `index` (0…5); index is clamped into range.
const OutfitColors& outfitColors(int index);
std::optional<int> outfitIndex(std::string_view name);

}  // namespace vessik::app
