#pragma once
// What the tidy commands share: the folder patterns of --by, the options built from the command
// line, where a card's tidy goes, and the error line that ends a tidy command's output.

#include <exception>
#include <filesystem>
#include <optional>
#include <string>

#include "engine/tidy/tidy_plan_records.hpp"
#include "tools/vessik-engine/options.hpp"

namespace vessik::tool {

/// --by date|camera|place as a folder pattern; nullopt for anything else.
std::optional<std::string> tidyPattern(const std::string& by);

/// Options for a plan: the pattern of --by, --undated folder|fileDate (folder when absent), no
/// prefixes kept off, the local time zone, month names in en_US_POSIX. Throws
/// std::invalid_argument for a bad --by or --undated.
TidyOptions tidyOptions(const Options& options, TidyMode mode);

/// Where the default target of a tidy of a camera card goes: $HOME/Pictures ("/Pictures" without
/// a HOME). The app asks the desktop for the user's Pictures folder instead.
std::filesystem::path cardHome();

/// {"streamError":{"code":"...","message":"..."}} for a tidy, engine or other error.
void printTidyError(const std::exception& error);

}  // namespace vessik::tool
