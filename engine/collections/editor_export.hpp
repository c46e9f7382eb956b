#pragma once
// Handing a sorted folder's collections to a video editor: the folder's files as clips, and the
// project text in FCPXML 1.10 (one event, a keyword per collection) or XMEML 4 (a bin per
// collection). Pure functions: they read no files and never fail.

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/collections/shoot_collections.hpp"

namespace vessik {
struct FileNote;
}

namespace vessik::EditorExport {

/// Length given to a clip without one, and to a photo on an FCPXML timeline.
inline constexpr double defaultSeconds = 5.0;

struct Clip {
  std::filesystem::path url;      // the folder's location joined with the note's relative path
  std::optional<double> seconds;  // absent for photos and for files without a note
  std::optional<int> width;
  std::optional<int> height;
  bool audio = false;
  std::vector<std::string> collections;  // names of the collections holding the file, in order

  bool operator==(const Clip&) const = default;
};

/// One clip per file of the collections, in collection order, each file once at its first
/// collection. With chosen paths, only those files (an empty set gives none). A path that would
/// leave the folder (absolute, or with an empty, "." or ".." component) gives no clip.
std::vector<Clip> gatherClips(const ShootCollections& collections,
                              const std::vector<FileNote>& notes,
                              const std::filesystem::path& folder,
                              const std::optional<std::set<std::string>>& chosen = std::nullopt);

/// The FCPXML 1.10 project text, ending in a line feed.
std::string exportFCPXML(const std::vector<Clip>& clips, std::string_view projectName);
/// The XMEML 4 project text, ending in a line feed. Clips without collections are left out.
std::string exportXMEML(const std::vector<Clip>& clips, std::string_view projectName);

/// Frames at 30 a second times 100, over 3000: 5.0 seconds is "15000/3000s"; at least one frame.
/// A length that is not finite or too large to count is written as the default length.
std::string fcpxmlTime(double seconds);

/// Text escaped for XML: & < > " ' as entities, in that order. Bytes that are not UTF-8 and
/// characters XML 1.0 forbids (control characters other than tab, line feed and carriage return;
/// U+FFFE, U+FFFF) become U+FFFD, so the project stays readable; other text is unchanged.
std::string xmlEscaped(std::string_view text);
/// xmlEscaped, then line feed, tab and carriage return as the references "&#10;", "&#9;" and
/// "&#13;": the form for an attribute's value, which a reader would otherwise read as blanks.
std::string xmlAttributeEscaped(std::string_view text);

/// "file://localhost" followed by the file's absolute path, percent-encoded except for the
/// characters a URL path allows.
std::string pathURL(const std::filesystem::path& url);

}  // namespace vessik::EditorExport
