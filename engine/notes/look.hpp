#pragma once
// Looking inside one photo or clip: fills a note's size, camera, running time, sound, labels,
// text, faces and flags from the file's own contents. Looks never throw and only read the file.

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/media/image.hpp"
#include "engine/media/recogniser.hpp"
#include "engine/notes/file_note.hpp"

namespace vessik::LibraryNotes {

/// What one look has gathered so far, over one image or all frames of a clip.
struct Tally {
  std::map<std::string, double> labels;  // best confidence per label name
  std::vector<std::string> texts;        // distinct, in the order found
  int faces = 0;                         // most faces in one image
  std::vector<double> faceAreas;         // per image: the largest face's share, 0 without one
};

/// Labels never kept, and labels that make a note drop its text (names with spaces).
const std::set<std::string>& ignoredLabels();
const std::set<std::string>& textLabels();

/// Photo look: pixel size and camera from the header, then the 1024-pixel copy through the
/// recogniser, then "all black" or "out of focus".
void lookAtPhoto(const std::filesystem::path& file, FileNote& note,
                 const media::Recogniser& recogniser);

/// Clip look: running time, display size, sound, "very short", 2 to 8 frames through the
/// recogniser, then "all black" or "out of focus" when every frame is.
void lookAtClip(const std::filesystem::path& file, FileNote& note,
                const media::Recogniser& recogniser);

/// The times (seconds) of the frames a clip of d seconds is looked at.
std::vector<double> clipFrameTimes(double d);

/// False for a PNG, a screenshot's name, or a text label scoring at least 0.3: the run then
/// empties the note's text.
bool keepsText(const FileNote& note);

/// One image through the recogniser into the tally.
void lookWithVision(const media::Image& image, Tally& tally, const media::Recogniser& recogniser);

/// Writes labels (best 8, two decimals), text (first 6), faces, faceArea and faceFrames.
void finishLook(const Tally& tally, FileNote& note);

/// Runs of six or more digits (single spaces, hyphens or dots between them allowed) become
/// "••••" and their last four digits.
std::string maskDigits(std::string_view text);

}  // namespace vessik::LibraryNotes
