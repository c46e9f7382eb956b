#include "engine/mirror/drive_index.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <mutex>
#include <numeric>
#include <tuple>

#include "engine/core/atomic_file.hpp"
#include "engine/core/json_fields.hpp"
#include "engine/core/log.hpp"
#include "engine/core/record_file.hpp"
#include "engine/core/safe_path.hpp"
#include "engine/core/sha256.hpp"

namespace fs = std::filesystem;

namespace vessik {

namespace {

// Which index files this process has read or written whole, so that a save does not read the
// file again to learn whether it may replace it.
struct IndexFileState {
  dev_t dev;
  ino_t ino;
  off_t size;
  std::int64_t seconds;
  long nanoseconds;
  bool operator==(const IndexFileState&) const = default;
};

std::optional<IndexFileState> identityOf(const fs::path& file) {
  struct stat st {};
  if (::lstat(file.c_str(), &st) != 0) return std::nullopt;
  return IndexFileState{st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}

std::mutex knownMutex;
std::map<std::string, IndexFileState>& knownReadable() {
  static std::map<std::string, IndexFileState> files;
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

bool isKnownReadable(const fs::path& file, const IndexFileState& identity) {
  std::lock_guard lock(knownMutex);
  auto it = knownReadable().find(file.string());
  return it != knownReadable().end() && it->second == identity;
}

void decodeIndexEntries(std::string_view bytes,
                        const std::function<void(std::string&&, DriveIndex::Entry&&)>& sink);

std::optional<DriveIndex> readIndexFile(const fs::path& file) {
  auto bytes = readRecordFile(file, DriveIndex::largestFile);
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
  if (auto bytes = readRecordFile(file, DriveIndex::largestFile)) {
    try {
      decodeIndexEntries(*bytes, [](std::string&&, DriveIndex::Entry&&) {});
      return true;
    } catch (const json::DecodeError&) {
    }
  }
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

namespace {

constexpr std::string_view indexHead = R"({"entries":{)";
constexpr std::string_view indexTail = "}}";

// One entry as the general compact writer writes it, with its separator when not the first.
void appendIndexEntry(std::string& out, bool first, std::string_view path, std::int64_t size,
                      double modified, std::optional<std::string_view> sha256,
                      std::optional<std::string_view> sample) {
  if (!first) out += ',';
  json::appendString(out, path, true);
  out += R"(:{"size":)";
  out += std::to_string(size);
  if (!std::isfinite(modified)) throw json::JsonError("number is not finite");
  out += R"(,"modified":)";
  out += json::Value(modified).dump();  // the general writer's spelling of a double
  if (sha256) {
    out += R"(,"sha256":)";
    json::appendString(out, *sha256, true);
  }
  if (sample) {
    out += R"(,"sample":)";
    json::appendString(out, *sample, true);
  }
  out += '}';
}

PackedDriveIndex packed(const DriveIndex& index) {
  PackedDriveIndex out;
  for (const auto& [path, entry] : index.entries) out.put(path, entry);
  return out;
}

}  // namespace

std::string encodeDriveIndex(const DriveIndex& index) {
  std::string out;
  packed(index).encode([&out](std::string_view piece) { out += piece; });
  return out;
}

DriveIndex driveIndexFromJson(const json::Value& value) {
  DriveIndex index = json::decode<DriveIndex>(value);
  // A key names a file on the drive; one that would lead off it is never used.
  std::erase_if(index.entries,
                [](const auto& entry) { return !isContainedRelativePath(entry.first); });
  return index;
}

namespace {

// Hands each decoded entry whose path stays on the drive to sink, in file order (a repeated path
// again: the last one counts), as decodeDriveIndex describes. Throws json::DecodeError.
void decodeIndexEntries(std::string_view bytes,
                        const std::function<void(std::string&&, DriveIndex::Entry&&)>& sink) {
  using Event = json::Value::parse_event_t;
  if (json::nestsDeeperThan(bytes, json::maxDepth)) {
    throw json::DecodeError(json::DecodeError::Kind::dataCorrupted, {},
                            "The given data was not valid JSON.");
  }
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
        auto entry = json::decode<DriveIndex::Entry>(parsed, {"entries", key});
        // A key names a file on the drive; one that would lead off it is never used.
        if (!failure && isContainedRelativePath(key)) sink(std::move(key), std::move(entry));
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
  json::decode<DriveIndex>(top);  // "entries" there and an object
}

}  // namespace

DriveIndex decodeDriveIndex(std::string_view bytes) {
  DriveIndex index;
  decodeIndexEntries(bytes, [&](std::string&& path, DriveIndex::Entry&& entry) {
    index.entries.insert_or_assign(std::move(path), std::move(entry));
  });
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
  PackedDriveIndex::write(root, packed(index));
}

void DriveIndex::removeStaleTemporaries(const fs::path& root) {
  vessik::removeStaleTemporaries(root, [](std::string_view name) { return name == fileName; });
}

}  // namespace vessik

namespace vessik {

namespace {

constexpr std::uint32_t emptySlot = UINT32_MAX;
enum Forms : std::uint8_t { hasSha = 1, shaPacked = 2, hasSample = 4, samplePacked = 8 };
constexpr std::string_view sampledPrefix = "sample:";
constexpr std::size_t pieceBytes = std::size_t{1} << 20;

// Appends a hash to texts: packed when it is well-formed (after prefix), else as it is. Returns
// the bytes appended and whether they are packed.
std::pair<std::uint32_t, bool> putHash(std::string& texts, std::string_view text,
                                       std::string_view prefix) {
  if (text.starts_with(prefix)) {
    if (auto digest = digestFromHex(text.substr(prefix.size()))) {
      texts.append(reinterpret_cast<const char*>(digest->data()), digest->size());
      return {static_cast<std::uint32_t>(digest->size()), true};
    }
  }
  texts += text;
  return {static_cast<std::uint32_t>(text.size()), false};
}

// A hash as it was put: packed ones spelled out again into scratch.
std::string_view hashText(std::string_view held, bool packed, std::string_view prefix,
                          std::string& scratch) {
  if (!packed) return held;
  Sha256Digest digest;
  std::copy(held.begin(), held.end(), digest.begin());
  scratch.assign(prefix);
  scratch += hexString(digest);
  return scratch;
}

}  // namespace

std::string_view PackedDriveIndex::pathOf(const Record& record) const {
  return std::string_view(texts_).substr(record.text, record.pathLength);
}

std::size_t PackedDriveIndex::slotOf(std::string_view path) const {
  const std::size_t mask = table_.size() - 1;
  std::size_t slot = std::hash<std::string_view>{}(path)&mask;
  while (table_[slot] != emptySlot && pathOf(records_[table_[slot]]) != path) {
    slot = (slot + 1) & mask;
  }
  return slot;
}

void PackedDriveIndex::grow() {
  table_.assign(std::max<std::size_t>(64, table_.size() * 2), emptySlot);
  for (std::uint32_t i = 0; i < records_.size(); ++i) table_[slotOf(pathOf(records_[i]))] = i;
}

std::optional<DriveIndex::Entry> PackedDriveIndex::find(std::string_view path) const {
  if (table_.empty()) return std::nullopt;
  const std::uint32_t number = table_[slotOf(path)];
  if (number == emptySlot) return std::nullopt;
  const Record& record = records_[number];
  DriveIndex::Entry entry{record.size, record.modified, std::nullopt, std::nullopt};
  std::string scratch;
  std::string_view held = std::string_view(texts_).substr(record.text + record.pathLength);
  if (record.forms & hasSha) {
    entry.sha256 = std::string(
        hashText(held.substr(0, record.shaLength), record.forms & shaPacked, "", scratch));
    held.remove_prefix(record.shaLength);
  }
  if (record.forms & hasSample) {
    entry.sample = std::string(hashText(held.substr(0, record.sampleLength),
                                        record.forms & samplePacked, sampledPrefix, scratch));
  }
  return entry;
}

void PackedDriveIndex::put(std::string_view path, const DriveIndex::Entry& entry) {
  if ((records_.size() + 1) * 2 > table_.size()) grow();
  const std::size_t slot = slotOf(path);
  Record record;
  record.size = entry.size;
  record.modified = entry.modified;
  // A replaced entry's texts stay behind unused: an index is replaced in few of its entries.
  record.text = texts_.size();
  record.pathLength = static_cast<std::uint32_t>(path.size());
  texts_ += path;
  if (entry.sha256) {
    auto [length, packed] = putHash(texts_, *entry.sha256, "");
    record.shaLength = length;
    record.forms |= hasSha | (packed ? shaPacked : 0);
  }
  if (entry.sample) {
    auto [length, packed] = putHash(texts_, *entry.sample, sampledPrefix);
    record.sampleLength = length;
    record.forms |= hasSample | (packed ? samplePacked : 0);
  }
  if (table_[slot] != emptySlot) {
    records_[table_[slot]] = record;  // keeps its number, and so its place in order_
    return;
  }
  table_[slot] = static_cast<std::uint32_t>(records_.size());
  records_.push_back(record);
}

void PackedDriveIndex::reserveMore(std::size_t entries, std::size_t pathBytes) {
  records_.reserve(records_.size() + entries);
  texts_.reserve(texts_.size() + pathBytes + entries * sizeof(Sha256Digest));
  std::size_t slots = std::max<std::size_t>(64, table_.size());
  while ((records_.size() + entries) * 2 > slots) slots *= 2;
  if (slots > table_.size()) {
    table_.resize(slots / 2);  // grow() doubles it
    grow();
  }
}

DriveIndex PackedDriveIndex::unpacked() const {
  DriveIndex index;
  for (const Record& record : records_) {
    const std::string_view path = pathOf(record);
    index.entries.emplace(std::string(path), *find(path));
  }
  return index;
}

const std::vector<std::uint32_t>& PackedDriveIndex::sortedOrder() const {
  if (order_.size() == records_.size()) return order_;
  const auto byPath = [this](std::uint32_t x, std::uint32_t y) {
    return pathOf(records_[x]) < pathOf(records_[y]);
  };
  // Only the records added since the last write are sorted; the rest are merged in order.
  const std::size_t before = order_.size();
  for (std::size_t i = before; i < records_.size(); ++i) {
    order_.push_back(static_cast<std::uint32_t>(i));
  }
  const auto middle = order_.begin() + static_cast<std::ptrdiff_t>(before);
  std::sort(middle, order_.end(), byPath);
  std::inplace_merge(order_.begin(), middle, order_.end(), byPath);
  return order_;
}

void PackedDriveIndex::encode(const std::function<void(std::string_view)>& sink) const {
  std::string out;
  out.reserve(pieceBytes + 8192);
  out += indexHead;
  std::string sha;
  std::string sample;
  bool first = true;
  for (std::uint32_t number : sortedOrder()) {
    const Record& record = records_[number];
    std::string_view held = std::string_view(texts_).substr(record.text + record.pathLength);
    std::optional<std::string_view> shaText;
    std::optional<std::string_view> sampleText;
    if (record.forms & hasSha) {
      shaText = hashText(held.substr(0, record.shaLength), record.forms & shaPacked, "", sha);
      held.remove_prefix(record.shaLength);
    }
    if (record.forms & hasSample) {
      sampleText = hashText(held.substr(0, record.sampleLength), record.forms & samplePacked,
                            sampledPrefix, sample);
    }
    appendIndexEntry(out, first, pathOf(record), record.size, record.modified, shaText, sampleText);
    first = false;
    if (out.size() >= pieceBytes) {
      sink(out);
      out.clear();
    }
  }
  out += indexTail;
  sink(out);
}

PackedDriveIndex PackedDriveIndex::decode(std::string_view bytes) {
  PackedDriveIndex index;
  bool sorted = true;  // as written: the order is known without a sort
  decodeIndexEntries(bytes, [&](std::string&& path, DriveIndex::Entry&& entry) {
    if (!index.records_.empty() && !(index.pathOf(index.records_.back()) < path)) sorted = false;
    index.put(path, entry);
  });
  if (sorted) {
    index.order_.resize(index.records_.size());
    std::iota(index.order_.begin(), index.order_.end(), 0u);
  }
  return index;
}

PackedDriveIndex PackedDriveIndex::load(const fs::path& root) {
  const fs::path file = root / DriveIndex::fileName;
  auto bytes = readRecordFile(file, DriveIndex::largestFile);
  if (!bytes) return {};
  try {
    PackedDriveIndex index = decode(*bytes);
    rememberReadable(file);
    return index;
  } catch (const json::DecodeError&) {
    return {};
  }
}

void PackedDriveIndex::write(const fs::path& root, const PackedDriveIndex& index) {
  const fs::path file = root / DriveIndex::fileName;
  // A root that is gone is never made again. A drive's mount folder can outlive the drive:
  // callers writing to a drive pass its root as held open (AnchoredFolder) and still there.
  std::error_code ec;
  if (!fs::is_directory(root, ec)) return;
  if (!mayReplace(file)) return;
  // A writer killed mid-save leaves its temporary beside the index; nothing else would take it.
  DriveIndex::removeStaleTemporaries(root);
  try {
    writeFileAtomically(file, [&index](const ByteSink& write) { index.encode(write); });
    rememberReadable(file);
  } catch (const json::JsonError& e) {
    logf("could not encode the drive index for {}: {}", root.string(), e.what());
  } catch (const std::exception& e) {
    logf("could not save the drive index {}: {}", file.string(), e.what());
  }
}

}  // namespace vessik
