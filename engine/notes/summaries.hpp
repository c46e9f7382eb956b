#pragma once
// "Vessik Notes/summaries.json": the remembered sentence of each day, keyed by the day's id.

#include <filesystem>
#include <map>
#include <string>

#include "engine/notes/library_notes.hpp"

namespace vessik::LibraryNotes {

using Summaries = std::map<std::string, Summary>;

/// The summaries kept under root's notes folder. Never fails: a missing, unreadable or malformed
/// file (one bad entry spoils it all) gives an empty map.
Summaries readSummaries(const std::filesystem::path& root);

/// The file's text: one pretty object, keys sorted, "/" written as "\/".
std::string summariesText(const Summaries& summaries);

}  // namespace vessik::LibraryNotes
