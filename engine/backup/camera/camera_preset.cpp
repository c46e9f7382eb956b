/*
 * Holds the fixed catalog of camera presets and sorts file names into media, helper files and
 * junk. Each preset is a function-local static, and the list of all presets is built from copies
 * of them for lookup by id. Classification works on lower-cased text against lower-case sets, with
 * the preset's own extensions tested before the junk rules shared by all presets. Whole paths
 * first pass a GoPro-only test on their top-level piece, and then only the last component counts.
 */
#include "engine/backup/camera/camera_preset.hpp"

#include "engine/backup/camera/file_names.hpp"
#include "engine/core/text.hpp"

namespace vessik {

namespace {

// Lookups lower-case the name they test but not the set, so an upper-case element would never
// match.
ExtensionSet lowerSet(const std::vector<std::string>& list) {
  ExtensionSet out;
  for (const auto& element : list) out.insert(lowercased(element));
  return out;
}

// Stores the strings as given, so the literals passed in must already be lower case.
ExtensionSet setOf(std::initializer_list<const char*> list) {
  return ExtensionSet(list.begin(), list.end());
}

/// "mdb" [a-z0-9_]* "." ("db" | "bk" | "log"), the whole (lower-cased) name.
bool isGoproIndexName(std::string_view name) {
  // The name must arrive lower-cased. "mdb12.db" has its last dot at 5, leaving "12" as the
  // middle; "mdb.db" has an empty middle and also passes, while "mdb.a.db" fails on the inner dot.
  if (!startsWith(name, "mdb")) return false;
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot < 3) return false;
  for (char c : name.substr(3, dot - 3)) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  }
  std::string_view ext = name.substr(dot + 1);
  return ext == "db" || ext == "bk" || ext == "log";
}

}  // namespace

CameraPreset::CameraPreset(std::string id_, std::string make_, std::string prefix_,
                           const std::vector<std::string>& keep_,
                           const std::vector<std::string>& helpers_)
    : id(std::move(id_)),
      make(std::move(make_)),
      prefix(std::move(prefix_)),
      keep(lowerSet(keep_)),
      helpers(lowerSet(helpers_)) {}

// Function-local statics: built once on first use, thread-safe, no initialisation-order issues.
#define VESSIK_PRESET(member, ...)                 \
  const CameraPreset& CameraPreset::member() {     \
    static const CameraPreset preset(__VA_ARGS__); \
    return preset;                                 \
  }

// The arguments are id, make, prefix, media extensions and helper extensions. Braces do not shield
// commas from the preprocessor, so the lists arrive as many macro arguments and __VA_ARGS__ joins
// them again.
VESSIK_PRESET(gopro, "gopro", "GoPro", "GPMP_", {"mp4", "jpg", "360", "gpr", "wav"}, {"lrv", "thm"})
VESSIK_PRESET(iphone, "iphone", "iPhone", "IPH_", {"heic", "jpg", "jpeg", "mov", "png", "dng"},
              {"aae"})
VESSIK_PRESET(sony, "sony", "Sony", "SONY_", {"mp4", "arw", "jpg", "xml"}, {})
VESSIK_PRESET(dji, "dji", "DJI", "DJI_", {"mp4", "dng", "jpg", "srt"}, {"lrf"})
VESSIK_PRESET(insta360, "insta360", "Insta360", "INS_", {"insv", "insp", "dng"}, {})
VESSIK_PRESET(canon, "canon", "Canon", "CAN_", {"cr3", "cr2", "jpg", "mp4"}, {})
VESSIK_PRESET(nikon, "nikon", "Nikon", "NIK_", {"jpg", "nef", "nrw", "mov", "mp4"}, {})
VESSIK_PRESET(fujifilm, "fujifilm", "Fujifilm", "FUJI_", {"jpg", "raf", "hif", "mov", "mp4"}, {})
VESSIK_PRESET(panasonic, "panasonic", "Panasonic", "PANA_", {"jpg", "rw2", "mp4", "mov"}, {})
VESSIK_PRESET(olympus, "olympus", "Olympus", "OM_", {"jpg", "orf", "mov", "mp4"}, {})
VESSIK_PRESET(pentax, "pentax", "Pentax", "PTX_", {"jpg", "pef", "dng", "mov"}, {})
VESSIK_PRESET(ricoh, "ricoh", "Ricoh", "RIC_", {"jpg", "dng", "mov", "mp4"}, {})
VESSIK_PRESET(sigma, "sigma", "Sigma", "SIG_", {"jpg", "x3f", "dng", "mov"}, {})
VESSIK_PRESET(leica, "leica", "Leica", "LEI_", {"jpg", "dng", "mp4", "mov"}, {})
VESSIK_PRESET(avchd, "avchd", "AVCHD", "", {"mts", "m2ts"}, {})
VESSIK_PRESET(canonCinema, "canoncinema", "Canon", "", {"mxf", "mp4", "xml"}, {})
VESSIK_PRESET(blackmagic, "blackmagic", "Blackmagic", "", {"braw", "mov", "sidecar"}, {})
VESSIK_PRESET(red, "red", "RED", "", {"r3d", "rmd", "mov"}, {})
VESSIK_PRESET(arri, "arri", "ARRI", "", {"mxf", "mov", "ari"}, {})
VESSIK_PRESET(zoom, "zoom", "Zoom", "", {"wav", "mp3"}, {})
VESSIK_PRESET(recorder, "recorder", "Audio recorder", "", {"wav", "mp3"}, {})
VESSIK_PRESET(other, "other", "Camera", "",
              {"jpg", "jpeg", "heic", "png",  "dng",  "tif", "tiff", "arw", "cr2",
               "cr3", "nef",  "raf",  "orf",  "rw2",  "mp4", "mov",  "m4v", "avi",
               "mts", "m2ts", "mxf",  "insv", "insp", "360", "wav"},
              {"lrv", "thm", "lrf", "aae"})

#undef VESSIK_PRESET

const std::vector<CameraPreset>& CameraPreset::all() {
  // A preset has to be listed here by hand as well as defined above, or withId cannot find it. The
  // elements are copies, so compare presets by id or value, not by address.
  static const std::vector<CameraPreset> catalog{
      gopro(),      iphone(),  sony(),   dji(),   insta360(), canon(), nikon(), fujifilm(),
      panasonic(),  olympus(), pentax(), ricoh(), sigma(),    leica(), avchd(), canonCinema(),
      blackmagic(), red(),     arri(),   zoom(),  recorder(), other()};
  return catalog;
}

const CameraPreset* CameraPreset::withId(std::string_view id) {
  // The pointer leads into the static catalog, so it stays valid while the program runs and the
  // caller must not delete it.
  for (const auto& preset : all()) {
    if (preset.id == id) return &preset;
  }
  return nullptr;
}

const ExtensionSet& CameraPreset::junkNames() {
  static const ExtensionSet names = setOf({"version.txt"});
  return names;
}

const ExtensionSet& CameraPreset::junkExtensions() {
  static const ExtensionSet extensions = setOf({"sav", "ctg", "url", "sys"});
  return extensions;
}

CameraPreset::Kind CameraPreset::kindOfName(std::string_view name) const {
  const std::string ext = lowercased(fileExtension(name));
  // The order decides: an extension in keep stays media even if a junk rule would match it.
  // "version.txt" is in neither set under the Sony preset and so becomes junk, while an unknown
  // "clip.xyz" falls through to media.
  if (keep.find(ext) != keep.end()) return Kind::media;
  if (helpers.find(ext) != helpers.end()) return Kind::helper;
  if (isJunkName(name)) return Kind::junk;
  return Kind::media;
}

CameraPreset::Kind CameraPreset::kindOfPath(std::string_view path) const {
  // Has to run first, since a photo inside a GoPro's MISC folder would count as media by its name
  // alone.
  if (isIgnored(path)) return Kind::junk;
  return kindOfName(lastPathComponent(path));
}

bool CameraPreset::isIgnored(std::string_view path) const {
  // The path must be relative to the top of the card, because its first piece is taken as the
  // top-level entry.
  if (id != "gopro") return false;
  // Only the first piece and the number of pieces matter.
  std::string_view first;
  int pieces = 0;
  std::size_t start = 0;
  // Empty pieces are skipped, so "/MISC//a.jpg" has MISC as its first piece and counts as two.
  // Counting stops at two because deeper levels change nothing.
  while (start <= path.size() && pieces < 2) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) {
      if (pieces == 0) first = path.substr(start, end - start);
      ++pieces;
    }
    start = end + 1;
  }
  if (pieces == 0) return false;
  const std::string lower = lowercased(first);
  // A single piece is a top-level entry, tested as an index file; a bare "MISC" is therefore not
  // ignored, and neither is "DCIM/mdb1.db", whose first piece is DCIM.
  if (pieces == 1) return isGoproIndexName(lower);
  return lower == "misc";
}

bool CameraPreset::isJunkName(std::string_view name) {
  const std::string lower = lowercased(name);
  if (junkNames().find(lower) != junkNames().end()) return true;
  const auto& extensions = junkExtensions();
  return extensions.find(fileExtension(lower)) != extensions.end();
}

bool CameraPreset::keeps(std::string_view name) const {
  // Stricter than kindOfName: an unknown extension is media there but is not kept here.
  return keep.find(lowercased(fileExtension(name))) != keep.end();
}

const char* toString(CameraPreset::Kind kind) {
  switch (kind) {
    case CameraPreset::Kind::media:
      return "media";
    case CameraPreset::Kind::helper:
      return "helper";
    case CameraPreset::Kind::junk:
      return "junk";
  }
  // Reached only by a value outside the enum, such as one made by a cast.
  return "media";
}

// Keys and their order come from the json::codec record in the header, which decoding uses too, so
// a field added there takes part in both directions.
json::Value toJson(const CameraPreset& preset) { return json::encode(preset); }

CameraPreset cameraPresetFromJson(const json::Value& value, const json::Path& path) {
  return json::decode<CameraPreset>(value, path);
}

}  // namespace vessik
