/*
 * Appends each entry's date, texts and fingerprint flag to one byte buffer, while two vectors
 * running in step hold its starting offset and its size. Readers jump to that offset and walk the
 * texts in order, since nothing records where a single text begins. The order written by add is
 * therefore the one textsAt, keyAt and entryAt must follow. None of them checks the index.
 */
#include "engine/backup/store/packed_entries.hpp"

#include <cstring>

#include "engine/core/packed_text.hpp"

namespace vessik {

void PackedEntries::raw(const void* data, std::size_t n) { packed::appendRaw(bytes_, data, n); }

void PackedEntries::put(const std::string& text) { packed::appendText(bytes_, text); }

// An entry is its capture date's bytes, its texts, then a byte saying whether a fingerprint
// follows.
void PackedEntries::add(const ManifestEntry& entry, Date captureDate) {
  starts_.push_back(bytes_.size());
  sizes_.push_back(entry.size);
  raw(&captureDate.secondsSince1970, sizeof(double));
  // The hash and path come first so that keyAt can stop after two texts.
  for (const std::string* text :
       {&entry.sha256, &entry.path, &entry.camera, &entry.runId, &entry.originalName}) {
    put(*text);
  }
  const char has = entry.fingerprint ? 1 : 0;
  raw(&has, 1);
  if (entry.fingerprint) put(*entry.fingerprint);
}

void PackedEntries::reserveFor(std::size_t fileBytes) {
  // An estimate: a file of 1,000,000 bytes gets room for 600,000 packed bytes and 3,906 entries;
  // more still fit, by growing.
  bytes_.reserve(fileBytes / 5 * 3);
  starts_.reserve(fileBytes / 256);
  sizes_.reserve(fileBytes / 256);
}

void PackedEntries::reserveFor(std::span<const ManifestEntry* const> entries, std::size_t times) {
  constexpr std::size_t length = sizeof(std::uint32_t);
  std::size_t bytes = 0;
  for (const ManifestEntry* entry : entries) {
    // Must match what add appends: with 8-byte doubles, 100 bytes of text and no fingerprint take
    // 8 + 20 + 100 + 1 = 129.
    bytes += sizeof(double) + 5 * length + entry->sha256.size() + entry->path.size() +
             entry->camera.size() + entry->runId.size() + entry->originalName.size() + 1;
    if (entry->fingerprint) bytes += length + entry->fingerprint->size();
  }
  bytes_.reserve(bytes_.size() + bytes * times);
  starts_.reserve(starts_.size() + entries.size() * times);
  sizes_.reserve(sizes_.size() + entries.size() * times);
}

void PackedEntries::clear() {
  starts_.clear();
  sizes_.clear();
  bytes_.clear();
}

void PackedEntries::shrink() {
  const auto trim = [](auto& buffer) {
    // Counted in elements: at size 1,000 a buffer is trimmed only above a capacity of 5,346.
    if (buffer.capacity() > buffer.size() / 4 * 5 + 4096) buffer.shrink_to_fit();
  };
  trim(starts_);
  trim(sizes_);
  trim(bytes_);
}

PackedEntries::Texts PackedEntries::textsAt(std::size_t i) const {
  Texts texts;
  const char* at = bytes_.data() + starts_[i] + sizeof(double);
  std::string_view skipped;
  at = packed::readText(at, texts.sha256);
  at = packed::readText(at, texts.path);
  at = packed::readText(at, skipped);  // camera
  at = packed::readText(at, skipped);  // run
  at = packed::readText(at, texts.originalName);
  // The flag is stepped over either way; an absent fingerprint stays empty rather than becoming an
  // empty text.
  if (*at++ != 0) packed::readText(at, texts.fingerprint.emplace());
  return texts;
}

void PackedEntries::keyAt(std::size_t i, std::string_view& path, std::string_view& sha) const {
  const char* at = bytes_.data() + starts_[i] + sizeof(double);
  at = packed::readText(at, sha);
  packed::readText(at, path);
}

ManifestEntry PackedEntries::entryAt(std::size_t i) const {
  const char* at = bytes_.data() + starts_[i];
  ManifestEntry entry;
  entry.size = sizes_[i];
  // Copied bytewise because an entry may start at an offset not aligned for a double.
  std::memcpy(&entry.captureDate.secondsSince1970, at, sizeof(double));
  at += sizeof(double);
  std::string_view text;
  for (std::string* field :
       {&entry.sha256, &entry.path, &entry.camera, &entry.runId, &entry.originalName}) {
    at = packed::readText(at, text);
    field->assign(text);
  }
  if (*at++ != 0) {
    packed::readText(at, text);
    entry.fingerprint.emplace(text);
  }
  return entry;
}

}  // namespace vessik
