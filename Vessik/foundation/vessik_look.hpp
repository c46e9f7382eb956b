#pragma once
// The mascot's look and the assistant's tone, as the user picks them and "setup.json" stores them.
// Every part is stored as its case name; a look is read with all four keys required.

#include <QMetaType>
#include <QObject>
#include <QString>
#include <array>
#include <concepts>
#include <optional>
#include <random>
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
  Q_GADGET
  // For QML: each part as its stored value; a value that is no case is ignored.
  Q_PROPERTY(QString hat READ hatName WRITE setHatName)
  Q_PROPERTY(QString face READ faceName WRITE setFaceName)
  Q_PROPERTY(QString hair READ hairName WRITE setHairName)
  Q_PROPERTY(QString outfit READ outfitName WRITE setOutfitName)

 public:
  VessikHat hat = VessikHat::bellhop;
  VessikFace face = VessikFace::mustache;
  VessikHair hair = VessikHair::sidePart;
  VessikOutfit outfit = VessikOutfit::forest;

  bool operator==(const VessikLook&) const = default;

  QString hatName() const;
  void setHatName(const QString& name);
  QString faceName() const;
  void setFaceName(const QString& name);
  QString hairName() const;
  void setHairName(const QString& name);
  QString outfitName() const;
  void setOutfitName(const QString& name);
};

/// The text shown for each case ("Ball cap", "Just the facts", "Charcoal" …).
std::string_view title(VessikHat value);
std::string_view title(VessikFace value);
std::string_view title(VessikHair value);
std::string_view title(VessikOutfit value);
std::string_view title(VessikTone value);

/// Outfits and tones are identified by their stored value.
inline std::string_view id(VessikOutfit value) { return rawValue(value); }
inline std::string_view id(VessikTone value) { return rawValue(value); }

/// The three parts the user picks from a list: hat, face and hair.
template <class T>
concept VessikPart =
    std::same_as<T, VessikHat> || std::same_as<T, VessikFace> || std::same_as<T, VessikHair>;

template <VessikPart T>
constexpr const auto& allCases() {
  if constexpr (std::same_as<T, VessikHat>) {
    return allHats;
  } else if constexpr (std::same_as<T, VessikFace>) {
    return allFaces;
  } else {
    return allHair;
  }
}

/// A number uniformly in [0, count) from 64-bit draws, without bias: the draw times count,
/// redrawn only in the rare range that would favour low results.
std::size_t uniformIndex(std::mt19937_64& engine, std::size_t count);

/// A look drawn part by part, in the order hat, face, hair, outfit, each uniformly.
VessikLook randomLook(std::mt19937_64& engine);
/// The same from a generator seeded once per thread from std::random_device.
VessikLook randomLook();

json::Value toJson(const VessikLook& look);
/// All four keys required; a missing key, a wrong type or a value that is no case throws
/// json::DecodeError.
VessikLook vessikLookFromJson(const json::Value& value, const json::Path& path = {});

json::Value toJson(VessikTone tone);
/// Throws json::DecodeError for anything but one of the three names.
VessikTone vessikToneFromJson(const json::Value& value, const json::Path& path = {});

}  // namespace vessik::app
