#pragma once
// The mascot's look and the assistant's tone, as the user picks them and "setup.json" stores them.
// Every part is stored as its case name; a look is read with all four keys required.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/json.hpp"

namespace vessik::app {

enum class VessikHat { bellhop, beanie, ballCap, none };
enum class VessikFace { mustache, grin, wink, shades };
enum class VessikHair { sidePart, curly, buzz, swoop };
enum class VessikOutfit { forest, navy, burgundy, charcoal, sky, plum };
enum class VessikTone { calm, hype, facts };

inline constexpr std::array<VessikHat, 4> allHats{VessikHat::bellhop, VessikHat::beanie,
                                                  VessikHat::ballCap, VessikHat::none};
inline constexpr std::array<VessikFace, 4> allFaces{VessikFace::mustache, VessikFace::grin,
                                                    VessikFace::wink, VessikFace::shades};
inline constexpr std::array<VessikHair, 4> allHair{VessikHair::sidePart, VessikHair::curly,
                                                   VessikHair::buzz, VessikHair::swoop};
inline constexpr std::array<VessikOutfit, 6> allOutfits{
    VessikOutfit::forest,   VessikOutfit::navy, VessikOutfit::burgundy,
    VessikOutfit::charcoal, VessikOutfit::sky,  VessikOutfit::plum};
inline constexpr std::array<VessikTone, 3> allTones{VessikTone::calm, VessikTone::hype,
                                                    VessikTone::facts};

/// The stored value (the case name).
std::string_view rawValue(VessikHat value);
std::string_view rawValue(VessikFace value);
std::string_view rawValue(VessikHair value);
std::string_view rawValue(VessikOutfit value);
std::string_view rawValue(VessikTone value);

/// The case whose stored value is text; nullopt for any other text.
std::optional<VessikHat> hatNamed(std::string_view text);
std::optional<VessikFace> faceNamed(std::string_view text);
std::optional<VessikHair> hairNamed(std::string_view text);
std::optional<VessikOutfit> outfitNamed(std::string_view text);
std::optional<VessikTone> toneNamed(std::string_view text);

struct VessikLook {
  VessikHat hat = VessikHat::bellhop;
  VessikFace face = VessikFace::mustache;
  VessikHair hair = VessikHair::sidePart;
  VessikOutfit outfit = VessikOutfit::forest;

  bool operator==(const VessikLook&) const = default;
};

json::Value toJson(const VessikLook& look);
/// All four keys required; a missing key, a wrong type or a value that is no case throws
/// json::DecodeError.
VessikLook vessikLookFromJson(const json::Value& value, const json::Path& path = {});

json::Value toJson(VessikTone tone);
/// Throws json::DecodeError for anything but one of the three names.
VessikTone vessikToneFromJson(const json::Value& value, const json::Path& path = {});

}  // namespace vessik::app
