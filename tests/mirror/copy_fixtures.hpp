#pragma once
// Helpers for the tests of copying work (carry, mirror, fill): an event recorder, manifest
// entries for files written by the test, and what a drive holds afterwards.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/backup/records/engine_context.hpp"
#include "engine/backup/records/engine_event.hpp"
#include "engine/backup/store/job_journal.hpp"
#include "engine/backup/store/manifest.hpp"
#include "engine/core/file_ops.hpp"
#include "engine/core/sha256.hpp"
#include "support/test_support.hpp"

namespace vessik::test {

/// Syncs nothing: for tests that carry hundreds of files and are about records, not durability.
struct NoSyncs : FileOps {
  int fullSync(int) override { return 0; }
};

/// Records every event of an operation, in order.
struct Events {
  std::vector<EngineEvent> list;

  std::function<void(const EngineEvent&)> emit() {
    return [this](const EngineEvent& e) { list.push_back(e); };
  }
  /// The case names, in order: "file", "progress", ...
  std::vector<std::string> kinds() const {
    std::vector<std::string> out;
    for (const auto& e : list) out.push_back(e.name());
    return out;
  }
  std::vector<FileEvent> files() const {
    std::vector<FileEvent> out;
    for (const auto& e : list) {
      if (e.kind() == EngineEvent::Kind::file) out.push_back(e.get<EngineEvent::Kind::file>());
    }
    return out;
  }
  std::vector<int> retryAttempts() const {
    std::vector<int> out;
    for (const auto& e : list) {
      if (e.kind() == EngineEvent::Kind::retry) {
        out.push_back(e.get<EngineEvent::Kind::retry>().attempt);
      }
    }
    return out;
  }
};

/// Writes content at root/rel and gives the manifest entry that records it.
inline ManifestEntry recorded(const std::filesystem::path& root, const std::string& rel,
                              const std::string& content, const std::string& camera = "Cam") {
  writeFile(root / rel, content);
  ManifestEntry entry;
  entry.sha256 = sha256Hex(content);
  entry.path = rel;
  entry.size = static_cast<std::int64_t>(content.size());
  entry.captureDate = Date{1714731300};
  entry.camera = camera;
  entry.runId = "20240503-101500-0badf00d";
  entry.originalName = std::filesystem::path(rel).filename().string();
  return entry;
}

/// Every file below root (hidden ones and manifests included) by relative path.
inline std::map<std::string, std::string> filesUnder(const std::filesystem::path& root) {
  std::map<std::string, std::string> out;
  for (const auto& item : std::filesystem::recursive_directory_iterator(root)) {
    if (!item.is_regular_file()) continue;
    out[item.path().lexically_relative(root).generic_string()] = readFile(item.path());
  }
  return out;
}

/// The relative paths of the partial files below root.
inline std::vector<std::string> partialsUnder(const std::filesystem::path& root) {
  std::vector<std::string> out;
  for (const auto& [rel, content] : filesUnder(root)) {
    if (rel.size() > 15 && rel.compare(rel.size() - 15, 15, ".vessik-partial") == 0) {
      out.push_back(rel);
    }
  }
  return out;
}

/// The journal files (name -> decoded journal) of a journal folder.
inline std::map<std::string, JobJournal> journalsIn(const std::filesystem::path& folder) {
  std::map<std::string, JobJournal> out;
  if (!std::filesystem::exists(folder)) return out;
  for (const auto& item : std::filesystem::directory_iterator(folder)) {
    if (item.path().extension() != ".json") continue;
    out[item.path().filename().string()] = decodeJobJournal(readFile(item.path()));
  }
  return out;
}

/// Where a copying process dies in a test: after the first chunk of a file, at its second
/// read-back (the first is made to fail), or as its file event goes out (it is placed).
enum class DieAt { writing, readingBack, placing };

/// Runs job in a child process given hooks and an event sink that end it (_exit) when the copy of
/// the file named rel reaches the step. True when the child died there.
inline bool diesInChild(DieAt at, const std::string& rel,
                        const std::function<void(EngineHooks, Emit)>& job) {
  EngineHooks hooks;
  if (at == DieAt::writing) {
    hooks.afterChunk = [rel](const std::string& r) {
      if (r == rel) ::_exit(0);
    };
  } else if (at == DieAt::readingBack) {
    hooks.corruptWrite = [rel](const std::string& r, int, int attempt) {
      if (r != rel) return false;
      if (attempt > 1) ::_exit(0);
      return true;
    };
  }
  Emit events = [at, rel](const EngineEvent& e) {
    if (at == DieAt::placing && e.kind() == EngineEvent::Kind::file &&
        e.get<EngineEvent::Kind::file>().sourcePath == rel) {
      ::_exit(0);
    }
  };
  std::fflush(stdout);
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    try {
      job(hooks, events);
    } catch (...) {
    }
    ::_exit(1);  // the step was never reached
  }
  int status = 0;
  return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace vessik::test
