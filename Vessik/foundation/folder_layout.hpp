#pragma once
// How copies are filed (six folder layouts) and how the month is written in their folder names,
// and the readings of a stored pattern back into a layout and a month style.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace vessik::app {

enum class FolderLayout { month, day, custom, dayTag, asShot, place };
enum class MonthStyle { english, local, numbers };

inline constexpr std::array<FolderLayout, 6> allFolderLayouts{
    FolderLayout::month,  FolderLayout::day,    FolderLayout::custom,
    FolderLayout::dayTag, FolderLayout::asShot, FolderLayout::place};
inline constexpr std::array<MonthStyle, 3> allMonthStyles{MonthStyle::english, MonthStyle::local,
                                                          MonthStyle::numbers};

/// The stored value (the case name).
std::string_view rawValue(FolderLayout layout);
std::string_view rawValue(MonthStyle style);
std::optional<FolderLayout> folderLayoutNamed(std::string_view text);
std::optional<MonthStyle> monthStyleNamed(std::string_view text);

/// The layout's pattern with English month names ("{yyyy}/{yyyy}-{mm}-{month}" for month).
std::string_view pattern(FolderLayout layout);
/// The layout's pattern written in the month style: local turns every "{month}" into
/// "{monthLocal}"; numbers removes every "-{month}", then every "{month}" left.
std::string pattern(FolderLayout layout, MonthStyle style);

/// The layout a stored pattern was made from; month when none fits. Never fails.
FolderLayout folderLayoutFromPattern(std::string_view folderPattern);
/// The month style a stored pattern was made with; english when it cannot tell. Never fails.
MonthStyle monthStyleFromPattern(std::string_view folderPattern);

/// A sample month for the style: "August", the current locale's eighth standalone month name
/// with a capital first letter, or "08".
std::string monthExample(MonthStyle style);

/// A camera name as a file-name prefix: upper-cased, letters and digits only, at most 6 of them.
/// May be empty.
std::string prefixFromName(std::string_view name);

}  // namespace vessik::app
