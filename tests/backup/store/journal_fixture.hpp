#pragma once
// A journal folder and two copies, the first attached and the second not, for journal tests.

#include <filesystem>
#include <string>

#include "engine/backup/store/job_journal.hpp"
#include "engine/core/sha256.hpp"
#include "support/test_support.hpp"

namespace vessik::test {

struct JournalFixture {
  TempDir dir;
  std::filesystem::path journals = dir / "Journal";
  std::filesystem::path attached = dir / "C1";
  std::filesystem::path detached = dir / "C2";

  JournalFixture() {
    std::filesystem::create_directories(journals);
    std::filesystem::create_directories(attached);
    std::filesystem::create_directories(detached);
  }

  /// Like a volume inspector: the folder exists and lies on the attached copy.
  FolderFilter filter = [this](const std::filesystem::path& folder) {
    return std::filesystem::is_directory(folder) &&
           folder.string().rfind(attached.string(), 0) == 0;
  };

  /// A placed record for rel under root; the file is written with content unless write is false.
  JournalPlaced placed(const std::filesystem::path& root, const std::string& rel,
                       const std::string& content, bool write = true) const {
    if (write) writeFile(root / rel, content);
    JournalPlaced record;
    record.copyRoot = root.string();
    record.sha256 = sha256Hex(content);
    record.path = rel;
    record.size = static_cast<std::int64_t>(content.size());
    record.captureDate = Date{1714731300};
    record.camera = "Cam";
    record.runId = "old-run";
    record.originalName = std::filesystem::path(rel).filename().string();
    return record;
  }

  std::optional<JobJournal> journal(const std::string& name) const {
    auto bytes = readWholeFileIfAny(journals / name);
    if (!bytes) return std::nullopt;
    return decodeJobJournal(*bytes);
  }

 private:
  static std::optional<std::string> readWholeFileIfAny(const std::filesystem::path& path) {
    if (!std::filesystem::exists(path)) return std::nullopt;
    return readFile(path);
  }
};

}  // namespace vessik::test
