#pragma once
// What the engine knows about one kind of camera or recorder: which files on its card are media,
// which are helper files the device writes beside them, its maker name and its default prefix.
// The catalog is fixed; records that remember a camera store the preset's id.

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/json_fields.hpp"

namespace vessik {

/// Lower-case extensions without the dot. Transparent, so lookups take string_views.
using ExtensionSet = std::set<std::string, std::less<>>;

struct CameraPreset {
  enum class Kind { media, helper, junk };

  std::string id;        // stable, lower-case, unique in the catalog
  std::string make;      // maker or device name for display
  std::string prefix;    // default file-name prefix ("GPMP_"), possibly empty
  ExtensionSet keep;     // media extensions
  ExtensionSet helpers;  // helper extensions: recognised and counted, never backed up

  CameraPreset() = default;
  /// Lower-cases every element of keep and helpers.
  CameraPreset(std::string id, std::string make, std::string prefix,
               const std::vector<std::string>& keep, const std::vector<std::string>& helpers);

  bool operator==(const CameraPreset&) const = default;

  // The catalog, each built once on first use (safe from any thread).
  static const CameraPreset& gopro();
  static const CameraPreset& iphone();
  static const CameraPreset& sony();
  static const CameraPreset& dji();
  static const CameraPreset& insta360();
  static const CameraPreset& canon();
  static const CameraPreset& nikon();
  static const CameraPreset& fujifilm();
  static const CameraPreset& panasonic();
  static const CameraPreset& olympus();
  static const CameraPreset& pentax();
  static const CameraPreset& ricoh();
  static const CameraPreset& sigma();
  static const CameraPreset& leica();
  static const CameraPreset& avchd();
  static const CameraPreset& canonCinema();
  static const CameraPreset& blackmagic();
  static const CameraPreset& red();
  static const CameraPreset& arri();
  static const CameraPreset& zoom();
  static const CameraPreset& recorder();
  static const CameraPreset& other();  // the catch-all for cameras not recognised

  /// The 22 presets in catalog order, gopro first and other last.
  static const std::vector<CameraPreset>& all();
  /// The catalog preset with this id; nullptr when there is none.
  static const CameraPreset* withId(std::string_view id);

  /// Whole file names that are junk under every preset ("version.txt").
  static const ExtensionSet& junkNames();
  /// Extensions that are junk under every preset ("sav", "ctg", "url", "sys").
  static const ExtensionSet& junkExtensions();

  /// media when the lower-cased extension is in keep, else helper when in helpers, else junk for a
  /// junk name, else media (unknown extensions and names without one count as media).
  Kind kindOfName(std::string_view name) const;
  /// junk when isIgnored(path), else kindOfName of the last component.
  Kind kindOfPath(std::string_view path) const;
  /// Files a GoPro writes for itself: top-level mdb*.db/.bk/.log and everything under a top-level
  /// MISC folder (any case). Always false for other presets.
  bool isIgnored(std::string_view path) const;
  /// The name (lower-cased) is a junk name or has a junk extension.
  static bool isJunkName(std::string_view name);
  /// The name's lower-cased extension is in keep.
  bool keeps(std::string_view name) const;
};

const char* toString(CameraPreset::Kind kind);

/// {"id", "make", "prefix", "keep", "helpers"} in that order; the sets as arrays.
template <>
inline constexpr auto json::codec<CameraPreset> = json::record(
    json::field("id", &CameraPreset::id), json::field("make", &CameraPreset::make),
    json::field("prefix", &CameraPreset::prefix), json::field("keep", &CameraPreset::keep),
    json::field("helpers", &CameraPreset::helpers));

json::Value toJson(const CameraPreset& preset);
/// All five keys required; the sets are kept exactly as stored. Throws json::DecodeError.
CameraPreset cameraPresetFromJson(const json::Value& value, const json::Path& path = {});

}  // namespace vessik
