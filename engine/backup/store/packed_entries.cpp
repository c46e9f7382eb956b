#include "engine/backup/store/packed_entries.hpp"

#include <cstring>

namespace vessik {

namespace {

// Each text is its length (4 bytes) and its bytes; the fingerprint follows a byte saying whether
// there is one. The capture date's bytes come first.
const char* view(const char* at, std::string_view& text) {
  std::uint32_t n = 0;
  std::memcpy(&n, at, sizeof n);
  at += sizeof n;
  text = std::string_view(at, n);
  return at + n;
}

}  // namespace

void PackedEntries::raw(const void* data, std::size_t n) {
  bytes_.append(static_cast<const char*>(data), n);
}

void PackedEntries::put(const std::string& text) {
  const auto n = static_cast<std::uint32_t>(text.size());
  raw(&n, sizeof n);
  bytes_ += text;
}

void PackedEntries::add(const ManifestEntry& entry) {
  starts_.push_back(bytes_.size());
  sizes_.push_back(entry.size);
  raw(&entry.captureDate.secondsSince1970, sizeof(double));
  for (const std::string* text :
       {&entry.sha256, &entry.path, &entry.camera, &entry.runId, &entry.originalName}) {
    put(*text);
  }
  const char has = entry.fingerprint ? 1 : 0;
  raw(&has, 1);
  if (entry.fingerprint) put(*entry.fingerprint);
}

void PackedEntries::reserveFor(std::size_t fileBytes) {
  bytes_.reserve(fileBytes / 5 * 3);
  starts_.reserve(fileBytes / 256);
  sizes_.reserve(fileBytes / 256);
}

void PackedEntries::reserveFor(std::span<const ManifestEntry* const> entries) {
  constexpr std::size_t length = sizeof(std::uint32_t);
  std::size_t bytes = bytes_.size();
  for (const ManifestEntry* entry : entries) {
    bytes += sizeof(double) + 5 * length + entry->sha256.size() + entry->path.size() +
             entry->camera.size() + entry->runId.size() + entry->originalName.size() + 1;
    if (entry->fingerprint) bytes += length + entry->fingerprint->size();
  }
  bytes_.reserve(bytes);
  starts_.reserve(starts_.size() + entries.size());
  sizes_.reserve(sizes_.size() + entries.size());
}

void PackedEntries::clear() {
  starts_.clear();
  sizes_.clear();
  bytes_.clear();
}

void PackedEntries::shrink() {
  const auto trim = [](auto& buffer) {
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
  at = view(at, texts.sha256);
  at = view(at, texts.path);
  at = view(at, skipped);  // camera
  at = view(at, skipped);  // run
  at = view(at, texts.originalName);
  if (*at++ != 0) view(at, texts.fingerprint.emplace());
  return texts;
}

void PackedEntries::keyAt(std::size_t i, std::string_view& path, std::string_view& sha) const {
  const char* at = bytes_.data() + starts_[i] + sizeof(double);
  at = view(at, sha);
  view(at, path);
}

ManifestEntry PackedEntries::entryAt(std::size_t i) const {
  const char* at = bytes_.data() + starts_[i];
  ManifestEntry entry;
  entry.size = sizes_[i];
  std::memcpy(&entry.captureDate.secondsSince1970, at, sizeof(double));
  at += sizeof(double);
  std::string_view text;
  for (std::string* field :
       {&entry.sha256, &entry.path, &entry.camera, &entry.runId, &entry.originalName}) {
    at = view(at, text);
    field->assign(text);
  }
  if (*at++ != 0) {
    view(at, text);
    entry.fingerprint.emplace(text);
  }
  return entry;
}

}  // namespace vessik
