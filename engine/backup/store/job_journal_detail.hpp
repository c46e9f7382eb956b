#pragma once
// What the journal's save shares with the replay and recovery of dead jobs' journals.
// Internal to the store.

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/backup/store/file_identity.hpp"
#include "engine/backup/store/job_journal.hpp"

namespace vessik::journal_detail {

/// A journal's file is its job id followed by this.
inline constexpr std::string_view journalExtension = ".json";

/// Writes the journal atomically to file; false (logged) when it could not.
bool writeJournal(const JobJournal& journal, const std::filesystem::path& file);

/// A made file's identity as a journal keeps it: its inode and generation, else (tmpfs, FAT) its
/// birth time, which no write changes and no other file made at the name shares; nullopt where its
/// file system keeps neither.
/// Written into buffer, which is returned cut to the text (empty for none).
std::string_view madeText(const FileIdentity& identity, std::span<char, 48> buffer);
std::optional<std::string> madeText(const FileIdentity& identity);

}  // namespace vessik::journal_detail
