/*
 * Each image, a photo's reduced copy or one frame of a clip, goes through lookWithVision into a
 * Tally, and finishLook turns the complete Tally into the note's labels, text and faces. Facts
 * from the header are written before that, so a file whose pixels cannot be decoded can still keep
 * its size or running time. For clips, brightness and sharpness are measured on the same frames.
 * lookAtPhoto and lookAtClip swallow exceptions, so a note can come back partly filled. keepsText
 * needs a finished note, because it reads the labels finishLook wrote.
 */
#include "engine/notes/look.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>

#include "engine/backup/camera/camera_names.hpp"
#include "engine/core/text.hpp"
#include "engine/media/clip_reader.hpp"
#include "engine/media/image_measures.hpp"
#include "engine/media/image_metadata.hpp"
#include "engine/notes/review_check.hpp"

namespace vessik::LibraryNotes {

namespace fs = std::filesystem;

namespace {

double roundedTo(double value, double places) {
  const double factor = std::pow(10.0, places);
  return std::round(value * factor) / factor;
}

// clipLook writes three of these phrases itself, so a changed wording has to change there too, or
// photos and clips would be flagged in different words.
std::string flagText(const ReviewFlag& flag) {
  switch (flag.reason) {
    case ReviewFlag::Reason::empty:
      return "empty file";
    case ReviewFlag::Reason::tooShort:
      return "very short";
    case ReviewFlag::Reason::black:
      return "all black";
    case ReviewFlag::Reason::blurry:
      return "out of focus";
    case ReviewFlag::Reason::nearDuplicate:
      return "same shot as " + flag.detail;
  }
  return {};
}

int letterCount(std::string_view text) {
  int letters = 0;
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  for (int32_t i = 0; i < length;) {
    UChar32 c;
    U8_NEXT(s, i, length, c);
    // U8_NEXT moves i past a whole character and gives a negative c for malformed bytes, which
    // then count as no letter.
    if (c >= 0 && u_isalpha(c)) ++letters;
  }
  return letters;
}

std::string replaced(std::string text, char from, char to) {
  std::replace(text.begin(), text.end(), from, to);
  return text;
}

void photoLook(const fs::path& file, FileNote& note, const media::Recogniser& recogniser) {
  if (auto metadata = media::readImageMetadata(file)) {
    note.width = metadata->width;
    note.height = metadata->height;
    if (metadata->make || metadata->model) {
      const auto preset = CameraNames::preset(metadata->make, metadata->model);
      note.camera = CameraNames::displayName(metadata->make, metadata->model,
                                             preset ? *preset : CameraPreset::other());
    }
  }
  auto image = ReviewCheck::thumbnail(file);
  if (!image) return;
  Tally tally;
  lookWithVision(*image, tally, recogniser);
  finishLook(tally, note);
  if (auto flag = ReviewCheck::stillFlag(*image, file)) note.flags.push_back(flagText(*flag));
}

void clipLook(const fs::path& file, FileNote& note, const media::Recogniser& recogniser) {
  auto info = media::readClipInfo(file);
  if (!info) return;
  const double d = info->seconds;
  // The note gets one decimal, 12.34 as 12.3, while the short-clip test and the frame times use
  // the exact d.
  note.seconds = roundedTo(d, 1);
  if (info->width && info->height) {
    note.width = info->width;
    note.height = info->height;
  }
  note.audio = info->audioTracks > 0;
  if (d < ReviewCheck::shortClipSeconds) note.flags.emplace_back("very short");

  Tally tally;
  std::vector<double> brightness;
  std::vector<double> sharpness;
  if (info->hasVideo) {
    media::FrameGrabber grabber(file, 1024);
    for (double at : clipFrameTimes(d)) {
      auto frame = grabber.grab(at);
      if (!frame) continue;
      lookWithVision(*frame, tally, recogniser);
      brightness.push_back(media::brightness(*frame));
      sharpness.push_back(media::sharpness(*frame));
    }
  }
  finishLook(tally, note);
  // all_of is true for an empty list, so without this return a clip with no readable frame would
  // be flagged all black.
  if (brightness.empty()) return;
  if (std::all_of(brightness.begin(), brightness.end(),
                  [](double b) { return b < ReviewCheck::blackBrightness; })) {
    note.flags.emplace_back("all black");
  } else if (std::all_of(sharpness.begin(), sharpness.end(),
                         [](double s) { return s < ReviewCheck::blurSharpness; })) {
    note.flags.emplace_back("out of focus");
  }
}

}  // namespace

const std::set<std::string>& ignoredLabels() {
  static const std::set<std::string> set = {"structure", "material", "container", "object",
                                            "other"};
  return set;
}

const std::set<std::string>& textLabels() {
  static const std::set<std::string> set = {"screenshot",  "document", "printed page", "receipt",
                                            "handwriting", "currency", "money"};
  return set;
}

// Picks more frames for longer clips: 2 below 10 s, 3 below 60 s, then 4 at 60 s rising to the cap
// of 8 at 180 s. An infinite, NaN or negative length gives none.
std::vector<double> clipFrameTimes(double d) {
  if (!std::isfinite(d) || d < 0) return {};
  int n = 2;
  if (d >= 60) {
    n = static_cast<int>(std::min(8.0, std::floor(d / 30) + 2));
  } else if (d >= 10) {
    n = 3;
  }
  std::vector<double> times;
  // Each time is the middle of one of n equal parts: 12 s in 3 parts gives 2, 6 and 10 s.
  for (int k = 0; k < n; ++k) {
    // Times are asked in units of 1/600 s, as a clip's own clock counts them.
    times.push_back(std::round((k + 0.5) * d / n * 600) / 600);
  }
  return times;
}

void lookAtPhoto(const fs::path& file, FileNote& note, const media::Recogniser& recogniser) {
  try {
    photoLook(file, note, recogniser);
  } catch (...) {
    // Whatever a decoder throws, the note keeps what the look had written so far.
  }
}

// A throw between frames skips finishLook, so the labels and text gathered so far are lost, while
// running time, size and sound stay in the note.
void lookAtClip(const fs::path& file, FileNote& note, const media::Recogniser& recogniser) {
  try {
    clipLook(file, note, recogniser);
  } catch (...) {
  }
}

bool keepsText(const FileNote& note) {
  const std::string name = lowercased(note.name);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && name.substr(dot + 1) == "png") return false;
  if (startsWith(name, "screenshot") || startsWith(name, "screen shot")) return false;
  // Scores were already rounded to two decimals by finishLook, so a label recognised at 0.297
  // counts as 0.3 here.
  return std::none_of(note.labels.begin(), note.labels.end(), [](const FileNote::Label& label) {
    return textLabels().count(label.name) && label.score >= 0.3;
  });
}

// Adds exactly one entry to faceAreas per call, also when the recogniser threw, since finishLook
// divides by that list's length.
void lookWithVision(const media::Image& image, Tally& tally, const media::Recogniser& recogniser) {
  media::Recognition found;
  try {
    found = recogniser.recognise(image);
  } catch (...) {
    // A failed perform counts as no results.
  }
  for (const auto& label : found.labels) {
    if (!(label.confidence >= 0.2)) continue;
    const std::string name = replaced(label.identifier, '_', ' ');
    if (ignoredLabels().count(name)) continue;
    double& score = tally.labels[name];
    score = std::max(score, label.confidence);
  }
  for (const auto& line : found.texts) {
    if (!(line.confidence >= 0.6f)) continue;
    // Masking comes before the length, letter and duplicate tests, so they judge what will be
    // stored: "Tel 555-123-4567" becomes "Tel ••••4567" and stays, while a bare number has no
    // letters and is dropped.
    const std::string text = maskDigits(trimWhitespace(replaced(line.text, '"', '\'')));
    const std::size_t length = graphemeCount(text);
    if (length < 3 || length > 60 || letterCount(text) < 2) continue;
    if (std::find(tally.texts.begin(), tally.texts.end(), text) != tally.texts.end()) continue;
    tally.texts.push_back(text);
  }
  tally.faces = std::max(tally.faces, static_cast<int>(found.faces.size()));
  double largest = 0;
  for (const auto& face : found.faces) {
    const double area = face.width * face.height;
    if (std::isfinite(area)) largest = std::max(largest, area);
  }
  tally.faceAreas.push_back(largest);
}

void finishLook(const Tally& tally, FileNote& note) {
  // The map yields labels by name, and the stable sort keeps that order for equal scores, so ties
  // at the cut to 8 fall the same way in each run.
  std::vector<std::pair<std::string, double>> labels(tally.labels.begin(), tally.labels.end());
  std::stable_sort(labels.begin(), labels.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  if (labels.size() > 8) labels.resize(8);
  note.labels.clear();
  for (const auto& [name, score] : labels) note.labels.push_back({name, roundedTo(score, 2)});
  note.text.assign(tally.texts.begin(),
                   tally.texts.begin() +
                       static_cast<std::ptrdiff_t>(std::min<std::size_t>(6, tally.texts.size())));
  note.faces = tally.faces;
  std::vector<double> positive;
  for (double area : tally.faceAreas) {
    if (area > 0) positive.push_back(area);
  }
  if (positive.empty()) return;
  std::sort(positive.begin(), positive.end());
  // The middle of the sorted areas, the upper one for an even count: 0.02, 0.05, 0.1 and 0.3 give
  // 0.1. Images without a face are left out here but count in faceFrames, where 3 of 4 gives 0.75.
  note.faceArea = roundedTo(positive[positive.size() / 2], 3);
  note.faceFrames = roundedTo(
      static_cast<double>(positive.size()) / static_cast<double>(tally.faceAreas.size()), 2);
}

std::string maskDigits(std::string_view text) {
  struct Char {
    UChar32 c;
    std::size_t start;
    std::size_t end;
  };
  std::vector<Char> chars;
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  for (int32_t i = 0; i < length;) {
    const auto start = static_cast<std::size_t>(i);
    UChar32 c;
    U8_NEXT(s, i, length, c);
    chars.push_back({c, start, static_cast<std::size_t>(i)});
  }
  const auto isDigit = [](UChar32 c) { return c >= 0 && u_isdigit(c); };
  const auto isSeparator = [](UChar32 c) { return c == ' ' || c == '-' || c == '.'; };

  std::string out;
  std::size_t copied = 0;  // bytes of text already in out
  for (std::size_t i = 0; i < chars.size();) {
    if (!isDigit(chars[i].c)) {
      ++i;
      continue;
    }
    // The longest run from here: digits, each after at most one separator.
    std::vector<std::size_t> digits = {i};
    std::size_t j = i + 1;
    while (j < chars.size()) {
      if (isDigit(chars[j].c)) {
        digits.push_back(j);
        ++j;
      } else if (isSeparator(chars[j].c) && j + 1 < chars.size() && isDigit(chars[j + 1].c)) {
        // The separator is taken only with the digit behind it, so a run ends on a digit and two
        // separators in a row break it: "123--456" is two runs of three and stays.
        digits.push_back(j + 1);
        j += 2;
      } else {
        break;
      }
    }
    if (digits.size() >= 6) {
      out.append(text.substr(copied, chars[i].start - copied));
      out += "••••";
      for (std::size_t k = digits.size() - 4; k < digits.size(); ++k) {
        const Char& d = chars[digits[k]];
        out.append(text.substr(d.start, d.end - d.start));
      }
      copied = chars[j - 1].end;
    }
    // A shorter run is stepped over whole and stays in the text, because copied has not moved.
    i = j;
  }
  out.append(text.substr(copied));
  return out;
}

}  // namespace vessik::LibraryNotes
