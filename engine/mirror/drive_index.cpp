#include "engine/mirror/drive_index.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <mutex>
#include <tuple>

#include "engine/core/atomic_file.hpp"
#include "engine/core/json_fields.hpp"
#include "engine/core/log.hpp"
#include "engine/core/safe_path.hpp"

namespace fs = std::filesystem;

namespace vessik {

namespace {

// Which index files this process has read or written whole, so that a save does not read the
// file again to learn whether it may replace it.
struct FileIdentity {
  dev_t dev;
  ino_t ino;
  off_t size;
  std::int64_t seconds;
  long nanoseconds;
  bool operator==(const FileIdentity&) const = default;
};

std::optional<FileIdentity> identityOf(const fs::path& file) {
  struct stat st {};
  if (::lstat(file.c_str(), &st) != 0) return std::nullopt;
  return FileIdentity{st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}

std::mutex knownMutex;
std::map<std::string, FileIdentity>& knownReadable() {
  static std::map<std::string, FileIdentity> files;
  return files;
}

void rememberReadable(const fs::path& file) {
  auto identity = identityOf(file);
  std::lock_guard lock(knownMutex);
  if (identity) {
    knownReadable()[file.string()] = *identity;
  } else {
    knownReadable().erase(file.string());
  }
}

bool isKnownReadable(const fs::path& file, const FileIdentity& identity) {
  std::lock_guard lock(knownMutex);
  auto it = knownReadable().find(file.string());
  return it != knownReadable().end() && it->second == identity;
}

std::optional<DriveIndex> readIndexFile(const fs::path& file) {
  auto bytes = readWholeFile(file);
  if (!bytes) return std::nullopt;
  try {
    return decodeDriveIndex(*bytes);
  } catch (const json::DecodeError&) {
    return std::nullopt;
  }
}

// Whether a new index may be written over whatever lies at file now. A file that cannot be read
// is the user's to look at: it is moved aside, never replaced.
bool mayReplace(const fs::path& file) {
  auto identity = identityOf(file);
  if (!identity) return errno == ENOENT;
  if (isKnownReadable(file, *identity)) return true;
  if (readIndexFile(file)) return true;
  return moveAsideUnreadable(file).has_value();
}

}  // namespace

template <>
inline constexpr auto json::codec<DriveIndex::Entry> =
    json::record(json::field("size", &DriveIndex::Entry::size),
                 json::field("modified", &DriveIndex::Entry::modified),
                 json::field("sha256", &DriveIndex::Entry::sha256),
                 json::field("sample", &DriveIndex::Entry::sample));

template <>
inline constexpr auto json::codec<DriveIndex> = json::record(json::field("entries",
                                                                         &DriveIndex::entries));

json::Value toJson(const DriveIndex& index) { return json::encode(index); }

std::string encodeDriveIndex(const DriveIndex& index) {
  std::string out;
  out.reserve(32 + index.entries.size() * 200);
  out += R"({"entries":{)";
  bool first = true;
  for (const auto& [path, entry] : index.entries) {
    if (!first) out += ',';
    first = false;
    json::appendString(out, path, true);
    out += R"(:{"size":)";
    out += std::to_string(entry.size);
    if (!std::isfinite(entry.modified)) throw json::JsonError("number is not finite");
    out += R"(,"modified":)";
    out += json::Value(entry.modified).dump();  // the general writer's spelling of a double
    if (entry.sha256) {
      out += R"(,"sha256":)";
      json::appendString(out, *entry.sha256, true);
    }
    if (entry.sample) {
      out += R"(,"sample":)";
      json::appendString(out, *entry.sample, true);
    }
    out += '}';
  }
  out += "}}";
  return out;
}

DriveIndex driveIndexFromJson(const json::Value& value) {
  DriveIndex index = json::decode<DriveIndex>(value);
  // A key names a file on the drive; one that would lead off it is never used.
  std::erase_if(index.entries,
                [](const auto& entry) { return !isContainedRelativePath(entry.first); });
  return index;
}

DriveIndex decodeDriveIndex(std::string_view bytes) {
  using Event = json::Value::parse_event_t;
  if (json::nestsDeeperThan(bytes, json::maxDepth)) {
    throw json::DecodeError(json::DecodeError::Kind::dataCorrupted, {},
                            "The given data was not valid JSON.");
  }
  std::map<std::string, DriveIndex::Entry> entries;
  std::optional<json::DecodeError> failure;
  bool inEntries = false;  // inside the top object's "entries" object
  std::string key;
  auto callback = [&](int depth, Event event, json::Value& parsed) {
    if (depth == 1 && event == Event::key) {
      inEntries = false;
      key = parsed.get<std::string>();
      return true;
    }
    if (depth == 1 && event == Event::object_start) {
      inEntries = key == "entries";
      return true;
    }
    if (!inEntries || depth != 2) return true;
    if (event == Event::key) {
      key = parsed.get<std::string>();
      return true;
    }
    if (event == Event::object_end || event == Event::array_end || event == Event::value) {
      try {
        entries.insert_or_assign(key, json::decode<DriveIndex::Entry>(parsed, {"entries", key}));
      } catch (const json::DecodeError& error) {
        if (!failure) failure = error;
      }
      return false;  // decoded: not kept in the tree
    }
    return true;
  };
  json::Value top = json::Value::parse(bytes.begin(), bytes.end(), callback,
                                       /*allow_exceptions=*/false);
  if (top.is_discarded()) {
    throw json::DecodeError(json::DecodeError::Kind::dataCorrupted, {},
                            "The given data was not valid JSON.");
  }
  if (failure) throw *failure;
  DriveIndex index = json::decode<DriveIndex>(top);  // "entries" there and an object
  index.entries = std::move(entries);
  std::erase_if(index.entries,
                [](const auto& entry) { return !isContainedRelativePath(entry.first); });
  return index;
}

DriveIndex DriveIndex::load(const fs::path& root) {
  const fs::path file = root / fileName;
  auto index = readIndexFile(file);
  if (!index) return {};
  rememberReadable(file);
  return std::move(*index);
}

void DriveIndex::write(const fs::path& root, const DriveIndex& index) {
  const fs::path file = root / fileName;
  // A root that is gone is never made again. A drive's mount folder can outlive the drive:
  // callers writing to a drive pass its root as held open (AnchoredFolder) and still there.
  std::error_code ec;
  if (!fs::is_directory(root, ec)) return;
  std::string bytes;
  try {
    bytes = encodeDriveIndex(index);
  } catch (const std::exception& e) {
    logf("could not encode the drive index for {}: {}", root.string(), e.what());
    return;
  }
  if (!mayReplace(file)) return;
  try {
    writeFileAtomically(file, bytes);
    rememberReadable(file);
  } catch (const std::exception& e) {
    logf("could not save the drive index {}: {}", file.string(), e.what());
  }
}

}  // namespace vessik
