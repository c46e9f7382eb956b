#pragma once
// Folder patterns: "{yyyy}/{yyyy}-{mm}-{month}" and the like, rendered for one file's date and
// facts into a folder path below a copy's root.
//
// Tokens: {yyyy} {mm} {dd} (the date in the given zone), {month} (English), {monthLocal} (the
// month locale's name), {camera} and {tag} (the profile's), {cardFolder} (the folder holding the
// file on the source), {place} ("No location" without one). Other text in braces stays as written.

#include <optional>
#include <string>
#include <string_view>

#include "engine/backup/records/camera_profile.hpp"
#include "engine/core/dates.hpp"

namespace vessik {

/// The relative folder for a file: the pattern's levels with tokens replaced, spaces collapsed,
/// " -_" trimmed from both ends and made safe; levels that come out empty are dropped, and when
/// none is left the year alone. Never fails and never returns an empty path; the result never
/// holds an empty, "." or ".." level. timeZone is an Olson id (empty: the local zone; unknown:
/// GMT); monthLocale an ICU locale id. Formatters and calendars are cached per thread.
std::string renderFolderPattern(std::string_view pattern, Date date, const CameraProfile& profile,
                                std::string_view timeZone, std::string_view cardFolder,
                                std::string_view monthLocale,
                                const std::optional<std::string>& place);

/// The {cardFolder} of a file: the last folder of its relative path ("DCIM/100GOPRO/A.MP4" ->
/// "100GOPRO"); empty for a file at the source's top.
std::string_view cardFolderOf(std::string_view rel);

/// Text made safe as one path component: "/", ":", "\" and NUL become "-", then blanks and then
/// dots are trimmed from both ends. May be empty.
std::string safeNameComponent(std::string_view text);

/// The standalone month name (1 to 12) in that locale with its first letter upper-cased by the
/// locale's rules ("mai" -> "Mai"); the English name when the locale has none. Cached per thread.
std::string localMonthName(int month, std::string_view locale);

/// "January" ... "December" for 1 to 12.
std::string_view englishMonthName(int month);

}  // namespace vessik
