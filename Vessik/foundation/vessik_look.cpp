/*
 * Turns the look and tone enums into stored names and display titles and back, and draws random
 * looks. One table per enum serves both directions: rawValue and toJson go from value to name,
 * while the ...Named functions and the JSON decoders go from name to value. The two kinds of
 * reader treat an unknown name differently: a lookup gives nullopt, a decoder reports corrupted
 * data. Random looks go through uniformIndex, which picks each part with equal chance.
 */
#include "Vessik/foundation/vessik_look.hpp"

#include <utility>

namespace vessik::app {

namespace {

// N must equal the number of entries listed. A larger N would still compile and leave a last entry
// with an empty name, which caseOf would then match to empty text.
template <class E, std::size_t N>
using Names = std::array<std::pair<E, std::string_view>, N>;

constexpr Names<VessikHat, 4> hatNames{{{VessikHat::bellhop, "bellhop"},
                                        {VessikHat::beanie, "beanie"},
                                        {VessikHat::ballCap, "ballCap"},
                                        {VessikHat::none, "none"}}};
constexpr Names<VessikFace, 4> faceNames{{{VessikFace::mustache, "mustache"},
                                          {VessikFace::grin, "grin"},
                                          {VessikFace::wink, "wink"},
                                          {VessikFace::shades, "shades"}}};
constexpr Names<VessikHair, 4> hairNames{{{VessikHair::sidePart, "sidePart"},
                                          {VessikHair::curly, "curly"},
                                          {VessikHair::buzz, "buzz"},
                                          {VessikHair::swoop, "swoop"}}};
constexpr Names<VessikOutfit, 6> outfitNames{{{VessikOutfit::forest, "forest"},
                                              {VessikOutfit::navy, "navy"},
                                              {VessikOutfit::burgundy, "burgundy"},
                                              {VessikOutfit::charcoal, "charcoal"},
                                              {VessikOutfit::sky, "sky"},
                                              {VessikOutfit::plum, "plum"}}};
constexpr Names<VessikTone, 3> toneNames{
    {{VessikTone::calm, "calm"}, {VessikTone::hype, "hype"}, {VessikTone::facts, "facts"}}};

// The returned view points at a string literal, so it stays valid for the whole run. A value that
// is not in the table gives an empty view.
template <class E, std::size_t N>
std::string_view nameOf(const Names<E, N>& names, E value) {
  for (const auto& [e, name] : names)
    if (e == value) return name;
  return {};
}

// The match is exact and case-sensitive: "ballCap" is found, "ballcap" and the title "Ball cap"
// are not.
template <class E, std::size_t N>
std::optional<E> caseOf(const Names<E, N>& names, std::string_view text) {
  for (const auto& [e, name] : names)
    if (name == text) return e;
  return std::nullopt;
}

// The path goes into the error, so a bad name is reported with its place in the document.
template <class E, std::size_t N>
E decodeCase(const Names<E, N>& names, const json::Value& value, const json::Path& path,
             const char* typeName) {
  std::string text = json::asString(value, path);
  if (auto found = caseOf(names, text)) return *found;
  json::throwCorrupted(
      path, "Cannot initialize " + std::string(typeName) + " from invalid String value " + text);
}

}  // namespace

// These names are what toJson stores and the decoders look for, so renaming one makes files that
// hold the old name undecodable.
std::string_view rawValue(VessikHat value) { return nameOf(hatNames, value); }
std::string_view rawValue(VessikFace value) { return nameOf(faceNames, value); }
std::string_view rawValue(VessikHair value) { return nameOf(hairNames, value); }
std::string_view rawValue(VessikOutfit value) { return nameOf(outfitNames, value); }
std::string_view rawValue(VessikTone value) { return nameOf(toneNames, value); }

std::optional<VessikHat> hatNamed(std::string_view text) { return caseOf(hatNames, text); }
std::optional<VessikFace> faceNamed(std::string_view text) { return caseOf(faceNames, text); }
std::optional<VessikHair> hairNamed(std::string_view text) { return caseOf(hairNames, text); }
std::optional<VessikOutfit> outfitNamed(std::string_view text) { return caseOf(outfitNames, text); }
std::optional<VessikTone> toneNamed(std::string_view text) { return caseOf(toneNames, text); }

json::Value toJson(const VessikLook& look) {
  json::Value out = json::Value::object();
  out["hat"] = std::string(rawValue(look.hat));
  out["face"] = std::string(rawValue(look.face));
  out["hair"] = std::string(rawValue(look.hair));
  out["outfit"] = std::string(rawValue(look.outfit));
  return out;
}

VessikLook vessikLookFromJson(const json::Value& value, const json::Path& path) {
  json::Object object(value, path);
  VessikLook look;
  // All four fields are required; there is no default for a missing one.
  look.hat = decodeCase(hatNames, object.required("hat"), object.pathTo("hat"), "VessikHat");
  look.face = decodeCase(faceNames, object.required("face"), object.pathTo("face"), "VessikFace");
  look.hair = decodeCase(hairNames, object.required("hair"), object.pathTo("hair"), "VessikHair");
  look.outfit =
      decodeCase(outfitNames, object.required("outfit"), object.pathTo("outfit"), "VessikOutfit");
  return look;
}

json::Value toJson(VessikTone tone) { return std::string(rawValue(tone)); }

VessikTone vessikToneFromJson(const json::Value& value, const json::Path& path) {
  return decodeCase(toneNames, value, path, "VessikTone");
}

// Titles are for display and may differ from the stored names, as "No hat" does from "none", so
// they can be reworded without touching saved data. The same holds for the overloads below.
std::string_view title(VessikHat value) {
  switch (value) {
    case VessikHat::bellhop:
      return "Bellhop cap";
    case VessikHat::beanie:
      return "Beanie";
    case VessikHat::ballCap:
      return "Ball cap";
    case VessikHat::none:
      return "No hat";
  }
  return {};
}

std::string_view title(VessikFace value) {
  switch (value) {
    case VessikFace::mustache:
      return "Mustache";
    case VessikFace::grin:
      return "Big grin";
    case VessikFace::wink:
      return "Wink";
    case VessikFace::shades:
      return "Shades";
  }
  return {};
}

std::string_view title(VessikHair value) {
  switch (value) {
    case VessikHair::sidePart:
      return "Side part";
    case VessikHair::curly:
      return "Curly";
    case VessikHair::buzz:
      return "Buzz";
    case VessikHair::swoop:
      return "Swoop";
  }
  return {};
}

std::string_view title(VessikOutfit value) {
  switch (value) {
    case VessikOutfit::forest:
      return "Forest";
    case VessikOutfit::navy:
      return "Navy";
    case VessikOutfit::burgundy:
      return "Burgundy";
    case VessikOutfit::charcoal:
      return "Charcoal";
    case VessikOutfit::sky:
      return "Sky";
    case VessikOutfit::plum:
      return "Plum";
  }
  return {};
}

std::string_view title(VessikTone value) {
  switch (value) {
    case VessikTone::calm:
      return "Calm";
    case VessikTone::hype:
      return "Hype";
    case VessikTone::facts:
      return "Just the facts";
  }
  return {};
}

// Multiplies a 64-bit draw by count and takes the upper 64 bits as the index, which lies in 0 to
// count - 1. With count 4, a draw of 3 * 2^62 gives 3 * 2^64, so index 3. A count of 0 returns 0,
// which is no valid index, so callers must pass at least 1.
std::size_t uniformIndex(std::mt19937_64& engine, std::size_t count) {
  const std::uint64_t n = count;
  unsigned __int128 product = static_cast<unsigned __int128>(engine()) * n;
  auto low = static_cast<std::uint64_t>(product);
  if (low < n) {
    // This is 2^64 mod n, computed in 64 bits by wrapping. Draws whose low half falls below it are
    // repeated, or some indexes would come up slightly more often. For n = 6 it is 4: a draw of
    // 2^63 gives low 0 and is repeated, while 2^63 + 1 gives low 6 and index 3. For n = 4 it is 0,
    // so nothing is repeated.
    const std::uint64_t threshold = (0 - n) % n;
    while (low < threshold) {
      product = static_cast<unsigned __int128>(engine()) * n;
      low = static_cast<std::uint64_t>(product);
    }
  }
  return static_cast<std::size_t>(product >> 64);
}

// The order of the draws is part of the result: an engine with a given seed gives the same look
// only while the fields are drawn in this order and the arrays keep theirs.
VessikLook randomLook(std::mt19937_64& engine) {
  VessikLook look;
  look.hat = allHats[uniformIndex(engine, allHats.size())];
  look.face = allFaces[uniformIndex(engine, allFaces.size())];
  look.hair = allHair[uniformIndex(engine, allHair.size())];
  look.outfit = allOutfits[uniformIndex(engine, allOutfits.size())];
  return look;
}

VessikLook randomLook() {
  // Each thread seeds its own engine once, on its first call, so calls from several threads need
  // no lock.
  thread_local std::mt19937_64 engine{std::random_device{}()};
  return randomLook(engine);
}

namespace {
QString qstring(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
}  // namespace

QString VessikLook::hatName() const { return qstring(rawValue(hat)); }
// A name that is not in the table leaves the field as it was; the three setters below do the same.
void VessikLook::setHatName(const QString& name) {
  if (auto value = hatNamed(name.toStdString())) hat = *value;
}
QString VessikLook::faceName() const { return qstring(rawValue(face)); }
void VessikLook::setFaceName(const QString& name) {
  if (auto value = faceNamed(name.toStdString())) face = *value;
}
QString VessikLook::hairName() const { return qstring(rawValue(hair)); }
void VessikLook::setHairName(const QString& name) {
  if (auto value = hairNamed(name.toStdString())) hair = *value;
}
QString VessikLook::outfitName() const { return qstring(rawValue(outfit)); }
void VessikLook::setOutfitName(const QString& name) {
  if (auto value = outfitNamed(name.toStdString())) outfit = *value;
}

}  // namespace vessik::app
