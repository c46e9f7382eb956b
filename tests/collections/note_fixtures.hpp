#pragma once
// Small builders of library notes for the collections tests.

#include <string>
#include <vector>

#include "engine/core/dates.hpp"
#include "engine/notes/file_note.hpp"

namespace vessik::test {

/// A date from ISO 8601 text ("2024-03-09T10:00:00Z").
inline Date at(const char* iso) { return *parseIso8601(iso); }

inline FileNote photoNote(std::string path) {
  return FileNote(std::move(path), FileNote::Kind::photo, 1000, Date{0});
}

inline FileNote clipNote(std::string path, std::optional<double> seconds = 10.0) {
  FileNote note(std::move(path), FileNote::Kind::clip, 1000, Date{0});
  note.seconds = seconds;
  return note;
}

inline FileNote takenAt(FileNote note, Date taken) {
  note.taken = taken;
  return note;
}

inline FileNote labelled(FileNote note, std::vector<FileNote::Label> labels) {
  note.labels = std::move(labels);
  return note;
}

/// A clip that passes the talking-head test with room to spare.
inline FileNote talkingHead(std::string path) {
  FileNote note = clipNote(std::move(path), 30.0);
  note.audio = true;
  note.faces = 1;
  note.faceArea = 0.2;
  note.faceFrames = 0.9;
  return note;
}

/// count photos a minute apart from start, named "<stem><n>.jpg" under folder.
inline std::vector<FileNote> photoRun(const std::string& prefix, Date start, int count,
                                      double step = 60) {
  std::vector<FileNote> notes;
  for (int i = 0; i < count; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "%04d", i + 1);
    notes.push_back(
        takenAt(photoNote(prefix + name + ".jpg"), Date{start.secondsSince1970 + step * i}));
  }
  return notes;
}

inline std::vector<FileNote> joined(std::vector<FileNote> a, const std::vector<FileNote>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace vessik::test
