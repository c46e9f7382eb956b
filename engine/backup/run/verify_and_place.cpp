// No file counts as backed up until it was read back from its drive and found equal to what was
// read from the source. Then, and only then, it gets its final name and its records.

#include <unistd.h>

#include "engine/backup/camera/file_names.hpp"
#include "engine/backup/run/run_context.hpp"
#include "engine/backup/store/file_tools.hpp"

namespace fs = std::filesystem;

namespace vessik {

namespace {

constexpr int readBackAttempts = 3;

// The file's path below the copy's root, "/" between components.
std::string pathBelow(const fs::path& root, const fs::path& file) {
  std::string prefix = root.string();
  while (prefix.size() > 1 && prefix.back() == '/') prefix.pop_back();
  prefix += '/';
  const std::string path = file.string();
  return path.compare(0, prefix.size(), prefix) == 0 ? path.substr(prefix.size()) : path;
}

}  // namespace

std::string RunContext::readBackHash(const PartialWriter& writer, const std::string& rel,
                                     int attempt) const {
  const EngineHooks& hooks = context.hooks;
  if (hooks.corruptWrite && hooks.corruptWrite(rel, writer.dest.copy, attempt)) {
    damageFirstByte(writer.partial);
  }
  return readBackOf(writer.partial);
}

std::string RunContext::readBackOf(const fs::path& file) const {
  try {
    return sha256OfFile(file, request.chunkSize);
  } catch (const std::exception&) {
    return {};  // unreadable counts as different
  }
}

bool RunContext::verifyAndPlace(PartialWriter& writer, const BackupItem& item,
                                const std::string& sha, const fs::path& readFrom, bool manifestNow,
                                std::optional<std::string> firstReadBack) {
  const Destination& dest = writer.dest;
  for (int attempt = 1;; ++attempt) {
    const std::string readBack = attempt == 1 && firstReadBack
                                     ? *std::move(firstReadBack)
                                     : readBackHash(writer, item.rel, attempt);
    if (readBack == sha) break;

    ::unlink(writer.partial.c_str());
    emit(EngineEvent::retry(RetryEvent{dest.copy, item.rel, attempt}));
    if (attempt == readBackAttempts) {
      unlist(writer.partial);
      state.journal.save(context.journalDirectory);
      setCheck(dest.copy, item.rel, CopyCheck::mismatch);
      state.failed.push_back(FailedFile{item.rel, dest.copy});
      emitFile(dest.copy, item.rel, sha, CopyCheck::mismatch);
      return false;
    }
    copyFileInChunks(readFrom, writer.partial, request.chunkSize);
  }

  const fs::path placed = placeFile(writer.partial, writer.target);
  unlist(writer.partial);
  ManifestEntry entry{sha,
                      pathBelow(dest.url, placed),
                      item.size,
                      item.date,
                      request.profileForPath(item.rel).name,
                      request.jobId,
                      item.file.name,
                      item.file.fingerprint};
  // Until the copy's manifest holds the entry, the journal does: an interruption before the
  // manifest is written leaves a record the next run's replay turns into the entry.
  if (!manifestNow) state.journal.placed.push_back(JournalPlaced::make(dest.url.string(), entry));
  state.journal.save(context.journalDirectory);

  Manifest& manifest = prepared.manifests[dest.copy];
  manifest.entries.push_back(entry);
  if (manifestNow) {
    try {
      Manifest::appendEntries(manifest.entries, dest.url);
    } catch (...) {
      manifest.entries.pop_back();
      throw;
    }
  }
  prepared.bySize[dest.copy][item.size].push_back(entry);

  setCheck(dest.copy, item.rel, CopyCheck::ok);
  emitFile(dest.copy, item.rel, sha, CopyCheck::ok, std::move(entry.path));
  return true;
}

}  // namespace vessik
