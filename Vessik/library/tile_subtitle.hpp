#pragma once
// The line under a tile's file name. No Qt.

#include <string>

#include "engine/notes/file_note.hpp"

namespace vessik::app {

/// The capture time (time of day only, the locale's short hour and minute, in the current zone)
/// and "~ " with the first two labels joined by ", ", the parts joined by " · "; "" for no note
/// or a note with neither.
std::string tileSubtitle(const FileNote* note);

}  // namespace vessik::app
