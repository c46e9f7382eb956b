#pragma once
// From planned files (each with the target folder and kind its caller chose) to a tidy plan:
// final names, numbers for clashes (a photo and its sidecar keep one number), files already in
// place, duplicates already at their target, names cut to fit, new folders and folder counts.
// Reads the file system (existence, sizes, hashes of possible duplicates); writes nothing.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/tidy/tidy_plan_records.hpp"
#include "engine/tidy/tidy_scan_records.hpp"

namespace vessik::Tidy {

struct PlannedFile {
  TidyFile file;
  std::string folder;                            // target-relative
  TidyMove::Kind kind = TidyMove::Kind::placed;  // placed or undated
};

using PrefixRule = std::function<std::string(const TidyFile&)>;

/// The plan. Never fails: what cannot be read counts as absent, a size as 0, a hash as different.
/// A bundle that finds no free number up to 9999, and a file whose name cannot be cut to fit, get
/// no move (and stay where they are).
TidyPlan buildPlan(const std::vector<PlannedFile>& planned, const TidyScan& scan,
                   const std::filesystem::path& target, TidyMode mode, std::string_view scope,
                   const PrefixRule& prefixRule);

/// Whether base + extension fits as a name here: at most 252 UTF-16 code units, and at most 235
/// bytes so that a number and the ".vessik-partial" of an unfinished copy still fit in the 255
/// bytes a Linux name may hold.
bool nameFits(std::string_view base, std::string_view ext);

/// text without its last character (grapheme cluster).
std::string dropLastCharacter(std::string_view text);

}  // namespace vessik::Tidy
