/*
 * Holds the colour tables and the lookups over them. The tables are compile-time constants, so the
 * spans and references handed out stay valid for the whole run, while lookups by name return
 * copies. Outfit colours are the exception: only their base values are written down, and the
 * lighter and darker shades are computed through shiftChannel on first use.
 */
#include "palette.hpp"

#include <algorithm>
#include <cmath>

namespace vessik::app {
namespace {

// Splits 0xRRGGBB by shifting and letting the casts keep the low eight bits: 0xD6B06A becomes 214,
// 176, 106.
constexpr Rgba hex(std::uint32_t v, double alpha = 1.0) {
  return Rgba{static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
              static_cast<std::uint8_t>(v), alpha};
}

// Each row gives the dark variant first, then the light one, matching the field order of
// DynamicColor; swapping them compiles without complaint. The array size is explicit, so removing
// a row without lowering it leaves an entry with an empty name at the end.
constexpr std::array<NamedDynamic, 15> kDynamic = {{
    {"canvas", {hex(0x0B0B0C), hex(0xF4F2EE)}},
    {"surface", {hex(0x151517), hex(0xFFFFFF)}},
    {"surfaceRaised", {hex(0x1F1F22), hex(0xEAE7E1)}},
    {"surfaceHover", {hex(0x29292D), hex(0xDEDAD2)}},
    {"hairline", {hex(0xFFFFFF, 0.08), hex(0x141413, 0.10)}},
    {"lineStrong", {hex(0xFFFFFF, 0.18), hex(0x141413, 0.22)}},
    {"ink", {hex(0xF3F1EC), hex(0x141413)}},
    {"inkDim", {hex(0xA3A09A), hex(0x5F5D57)}},
    {"brassInk", {hex(0xD6B06A), hex(0x806A40)}},
    {"okGreen", {hex(0x3DD68C), hex(0x1A7747)}},
    {"warnAmber", {hex(0xFF9A4D), hex(0xB8560F)}},
    {"badRed", {hex(0xFF6B6B), hex(0xC23030)}},
    {"stampScrim", {hex(0x0B0B0C, 0.86), hex(0xFFFFFF, 0.90)}},
    {"codeCyan", {hex(0x22D3EE), hex(0x0E7490)}},
    {"agentMagenta", {hex(0xF042F5), hex(0xA21CAF)}},
}};

// These ignore the appearance. brass, inkOnDark and inkDimOnDark repeat the dark variants of
// brassInk, ink and inkDim, so a change to one of those has to be made in both tables to keep them
// equal.
constexpr std::array<NamedFixed, 17> kFixed = {{
    {"brass", hex(0xD6B06A)},
    {"brassBright", hex(0xE2BE7B)},
    {"onBrass", hex(0x17140F)},
    {"brassDark", hex(0x8C6E3A)},
    {"paper", hex(0xF1E9D8)},
    {"paperInk", hex(0x1E1B16)},
    {"paperInkDim", hex(0x6F675A)},
    {"paperRule", hex(0xCFC4AE)},
    {"stampGreen", hex(0x1F8A52)},
    {"inkOnDark", hex(0xF3F1EC)},
    {"inkDimOnDark", hex(0xA3A09A)},
    {"screenBlack", hex(0x050506)},
    {"phoneBody", hex(0x1A1A1D)},
    {"phoneTile", hex(0x2A2A2E)},
    {"phoneEdge", hex(0xFFFFFF, 0.16)},
    {"cardBody", hex(0x1A1A1D)},
    {"cardEdge", hex(0xFFFFFF, 0.14)},
}};

// fixedColorNamed searches this table after kFixed, so a name used in both would hide the entry
// here.
constexpr std::array<NamedFixed, 14> kMascot = {{
    {"figureBrass", hex(0xD6B06A)},
    {"skin", hex(0xF2C7A0)},
    {"skinShade", hex(0xE8B48E)},
    {"hairBrown", hex(0x5B3A22)},
    {"featureDark", hex(0x1E1712)},
    {"blush", hex(0xF08E8E)},
    {"mouthRed", hex(0x7A2A2A)},
    {"shadesBlack", hex(0x111111)},
    {"tan", hex(0x8A5A2B)},
    {"darkBrown", hex(0x5E3B1B)},
    {"deepGreen", hex(0x18241E)},
    {"nearBlack", hex(0x0E0E0E)},
    {"offWhite", hex(0xF3F1EC)},
    {"figureShadow", hex(0x000000, 0.3)},
}};

constexpr std::array<Rgba, 4> kTilesA = {hex(0x3D5B4B), hex(0x6B5A44), hex(0x3F4A5E),
                                         hex(0x7A6A4F)};
constexpr std::array<Rgba, 4> kTilesB = {hex(0x5E6B4A), hex(0x44525A), hex(0x6E5440),
                                         hex(0x3A5650)};

// The position is the link to outfitNames: entry i is the base colour of name i, so both lists
// must be reordered together.
constexpr std::array<std::uint32_t, 6> kOutfitBases = {0x1F5A3A, 0x1F3A6B, 0x6E2340,
                                                       0x3A3B42, 0x3D7FB8, 0x5A3A78};

// The narrowing casts lose nothing because shiftChannel returns 0 to 255. The result is opaque
// whatever the alpha of the base.
Rgba shifted(Rgba base, double percent) {
  return Rgba{static_cast<std::uint8_t>(shiftChannel(base.r, percent)),
              static_cast<std::uint8_t>(shiftChannel(base.g, percent)),
              static_cast<std::uint8_t>(shiftChannel(base.b, percent)), 1.0};
}

const std::array<OutfitColors, 6>& outfitTable() {
  // Built once; a function-local static is initialised safely when threads race to it.
  static const std::array<OutfitColors, 6> table = [] {
    std::array<OutfitColors, 6> t{};
    for (std::size_t i = 0; i < t.size(); ++i) {
      const Rgba base = hex(kOutfitBases[i]);
      // For the first base, red 31 becomes 71 (31 + 224 × 0.18 = 71.32) and 20 (31 − 10.85 =
      // 20.15). Green 90 darkens to 58.5, which rounds to 59.
      t[i] = {base, shifted(base, 18), shifted(base, -35)};
    }
    return t;
  }();
  return table;
}

}  // namespace

Appearance appearanceFromName(std::string_view name) {
  return name == "dark" ? Appearance::dark : Appearance::light;
}

std::span<const NamedDynamic> dynamicColors() { return kDynamic; }
std::span<const NamedFixed> fixedColors() { return kFixed; }
std::span<const NamedFixed> mascotColors() { return kMascot; }
const std::array<Rgba, 4>& photoTilesA() { return kTilesA; }
const std::array<Rgba, 4>& photoTilesB() { return kTilesB; }

std::optional<DynamicColor> dynamicColorNamed(std::string_view name) {
  for (const auto& c : kDynamic) {
    if (c.name == name) return c.color;
  }
  return std::nullopt;
}

// Names are compared exactly, including case. Dynamic colours are not searched, since they have no
// single value without an appearance.
std::optional<Rgba> fixedColorNamed(std::string_view name) {
  for (const auto& c : kFixed) {
    if (c.name == name) return c.color;
  }
  for (const auto& c : kMascot) {
    if (c.name == name) return c.color;
  }
  return std::nullopt;
}

// A positive percent covers that share of the distance to 255, a negative one removes that share
// of the channel itself. So 100 gives 255, -100 gives 0, and 0 leaves the channel as it is.
int shiftChannel(int channel, double percent) {
  const double c = channel;
  const double x = percent > 0 ? c + (255.0 - c) * percent / 100.0 : c + c * percent / 100.0;
  const double rounded = std::round(x);  // halves away from zero
  // Both limits are tested while the value is still a double, because converting one that int
  // cannot hold is undefined. The negated comparison also sends NaN to 0.
  if (!(rounded > 0)) return 0;
  if (rounded >= 255) return 255;
  return static_cast<int>(rounded);
}

// An index below 0 gives the first outfit and one above 5 the last, so the lookup stays inside the
// table.
const OutfitColors& outfitColors(int index) {
  return outfitTable()[static_cast<std::size_t>(std::clamp(index, 0, 5))];
}

std::optional<int> outfitIndex(std::string_view name) {
  for (std::size_t i = 0; i < outfitNames.size(); ++i) {
    if (outfitNames[i] == name) return static_cast<int>(i);
  }
  return std::nullopt;
}

}  // namespace vessik::app
