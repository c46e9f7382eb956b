#include "engine/backup/plan/held_files.hpp"

#include <algorithm>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

namespace vessik {

namespace {

constexpr std::size_t entriesAPart = 4096;

}  // namespace

std::uint64_t HeldFiles::hashOf(Key kind, std::int64_t size, std::string_view text) {
  std::uint64_t h = std::hash<std::string_view>{}(text);
  h ^= static_cast<std::uint64_t>(size) * 0x9E3779B97F4A7C15ULL + static_cast<std::uint64_t>(kind);
  // A full mix, so that both halves depend on every input bit: the low bits pick the slot, the
  // high bits are kept to tell keys apart without reading the entry.
  h ^= h >> 30;
  h *= 0xBF58476D1CE4E5B9ULL;
  h ^= h >> 27;
  h *= 0x94D049BB133111EBULL;
  h ^= h >> 31;
  return h;
}

void HeldFiles::insert(std::uint64_t hash, std::uint32_t ref) {
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = hash & mask;
  while (slots_[i] != 0) i = (i + 1) & mask;
  slots_[i] = (hash & 0xFFFFFFFF00000000ULL) | (static_cast<std::uint64_t>(ref) + 1);
  ++used_;
}

void HeldFiles::regrow(std::size_t slots, std::uint32_t refs) {
  // Every entry indexed again: the slots keep no key whole.
  slots_.assign(slots, 0);
  used_ = 0;
  for (std::uint32_t r = 0; r < refs; ++r) index(r);
}

void HeldFiles::reserve(std::size_t keys) {
  std::size_t slots = std::max<std::size_t>(64, slots_.size());
  while ((used_ + keys) * 2 > slots) slots *= 2;
  if (slots != slots_.size()) regrow(slots, static_cast<std::uint32_t>(refs_.size()));
}

void HeldFiles::index(std::uint32_t ref) {
  const PackedEntries::Texts texts = textsOf(refs_[ref]);
  const std::int64_t size = sizeOf(refs_[ref]);
  const std::size_t keys = texts.fingerprint ? 3 : 2;
  if ((used_ + keys) * 2 > slots_.size()) {
    regrow(std::max<std::size_t>(64, slots_.size() * 2), ref);
  }
  insert(hashOf(Key::hash, size, texts.sha256), ref);
  insert(hashOf(Key::name, size, texts.originalName), ref);
  if (texts.fingerprint) insert(hashOf(Key::fingerprint, size, *texts.fingerprint), ref);
  sizes_.insert(size);
}

void HeldFiles::addShared(std::shared_ptr<const PackedEntries> part,
                          const std::vector<std::uint32_t>& positions) {
  if (positions.empty()) return;
  const auto partIndex = static_cast<std::uint32_t>(parts_.size());
  parts_.push_back(std::move(part));
  ownParts_.push_back(false);
  lastIsOwn_ = false;
  refs_.reserve(refs_.size() + positions.size());
  for (std::uint32_t position : positions) {
    refs_.push_back(Ref{partIndex, position});
    index(static_cast<std::uint32_t>(refs_.size() - 1));
  }
}

void HeldFiles::add(const ManifestEntry& entry) {
  // A copy of this value may share the own part: it then gets one of its own. Parts stay small,
  // so that a card's worth of placed files never waits on a buffer doubling (twice its size).
  if (!lastIsOwn_ || parts_.back().use_count() > 1 || parts_.back()->count() >= entriesAPart) {
    // The part an adopt let go, when no copy of this value shares it: its memory is written over.
    if (spare_ && spare_.use_count() == 1) {
      parts_.push_back(std::move(spare_));
    } else {
      // With room for a part's worth of entries like this one, a megabyte or so at most: grown as
      // it filled, its text was copied into new pages at every doubling.
      auto part = std::make_shared<PackedEntries>();
      const ManifestEntry* const like[] = {&entry};
      const std::size_t texts = entry.path.size() + entry.originalName.size() + entry.camera.size();
      part->reserveFor(like, std::min(entriesAPart, (std::size_t{1} << 20) / (texts + 256)));
      parts_.push_back(std::move(part));
    }
    spare_.reset();
    ownParts_.push_back(true);
    lastIsOwn_ = true;
  }
  // Made here as a mutable part: only this value appends to it.
  auto& own = const_cast<PackedEntries&>(*parts_.back());
  own.add(entry);
  refs_.push_back(Ref{static_cast<std::uint32_t>(parts_.size() - 1),
                      static_cast<std::uint32_t>(own.count() - 1)});
  index(static_cast<std::uint32_t>(refs_.size() - 1));
}

void HeldFiles::adopt(std::shared_ptr<const PackedEntries> part) {
  if (!part || ownFrom_ == refs_.size()) return;
  // The part's entries by path and hash: it may hold entries not copied in here (of other sizes)
  // and lack some that were (already in the manifest). Sorted pairs, one allocation however many.
  std::vector<std::pair<std::uint64_t, std::uint32_t>> positions;
  positions.reserve(part->count());
  const auto keyOf = [](std::string_view path, std::string_view sha) {
    return std::hash<std::string_view>{}(path) ^
           (std::hash<std::string_view>{}(sha)*0x9E3779B97F4A7C15ULL);
  };
  for (std::size_t i = 0; i < part->count(); ++i) {
    std::string_view path, sha;
    part->keyAt(i, path, sha);
    positions.emplace_back(keyOf(path, sha), static_cast<std::uint32_t>(i));
  }
  std::sort(positions.begin(), positions.end());
  const auto partIndex = static_cast<std::uint32_t>(parts_.size());
  std::vector<std::size_t> left;  // copied-in entries the part lacks
  for (std::size_t i = ownFrom_; i < refs_.size(); ++i) {
    Ref& ref = refs_[i];
    if (!ownParts_[ref.part]) continue;
    const PackedEntries::Texts mine = textsOf(ref);
    const std::uint64_t key = keyOf(mine.path, mine.sha256);
    const auto from = std::lower_bound(positions.begin(), positions.end(),
                                       std::pair<std::uint64_t, std::uint32_t>(key, 0));
    const auto to = std::upper_bound(from, positions.end(),
                                     std::pair(key, std::numeric_limits<std::uint32_t>::max()));
    const auto same = std::find_if(from, to, [&](const auto& found) {
      const PackedEntries::Texts theirs = part->textsAt(found.second);
      return theirs.path == mine.path && theirs.sha256 == mine.sha256 &&
             part->sizeAt(found.second) == sizeOf(ref) &&
             theirs.originalName == mine.originalName && theirs.fingerprint == mine.fingerprint;
    });
    if (same == to) {
      left.push_back(i);
      continue;
    }
    ref = Ref{partIndex, same->second};
  }
  parts_.push_back(std::move(part));
  ownParts_.push_back(false);
  // What the part lacks moves into a part of its own, so that every part copied into goes.
  std::shared_ptr<PackedEntries> rest;
  if (!left.empty()) {
    rest = std::make_shared<PackedEntries>();
    const auto restIndex = static_cast<std::uint32_t>(parts_.size());
    for (std::size_t i : left) {
      const Ref old = refs_[i];
      rest->add(parts_[old.part]->entryAt(old.position));
      refs_[i] = Ref{restIndex, static_cast<std::uint32_t>(rest->count() - 1)};
    }
  }
  // The largest part copied into that no copy of this value shares is kept, emptied, for the
  // entries added next: a run adds some between every two manifest writes, and would otherwise
  // grow a new part (and fault in its pages) each time.
  std::shared_ptr<const PackedEntries> largest;
  for (std::size_t p = 0; p < ownParts_.size(); ++p) {
    if (ownParts_[p] && parts_[p].use_count() == 1 &&
        (!largest || parts_[p]->count() > largest->count())) {
      largest = std::move(parts_[p]);
    }
    if (ownParts_[p]) parts_[p].reset();
    ownParts_[p] = false;
  }
  if (largest) {
    spare_ = std::const_pointer_cast<PackedEntries>(std::move(largest));
    spare_->clear();
  }
  // Kept apart from the parts add fills, so that a later adopt leaves it alone.
  if (rest) {
    parts_.push_back(std::move(rest));
    ownParts_.push_back(false);
  }
  lastIsOwn_ = false;
  ownFrom_ = refs_.size();
}

template <typename Found>
void HeldFiles::each(Key kind, std::int64_t size, std::string_view text, const Found& found) const {
  if (slots_.empty() || !sizes_.contains(size)) return;
  const std::uint64_t hash = hashOf(kind, size, text);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask; slots_[i] != 0; i = (i + 1) & mask) {
    if ((slots_[i] ^ hash) >> 32 != 0) continue;
    const auto ref = static_cast<std::uint32_t>((slots_[i] & 0xFFFFFFFFULL) - 1);
    if (sizeOf(refs_[ref]) != size) continue;
    const PackedEntries::Texts texts = textsOf(refs_[ref]);
    const bool same = kind == Key::hash   ? texts.sha256 == text
                      : kind == Key::name ? texts.originalName == text
                                          : texts.fingerprint == text;
    if (same) found(ref, texts);
  }
}

bool HeldFiles::seemsToHold(std::int64_t size, const std::optional<std::string>& fingerprint,
                            std::string_view name) const {
  return !lookalikes(size, fingerprint, name, 1).empty();
}

std::vector<std::uint32_t> HeldFiles::lookalikeRefs(std::int64_t size,
                                                    const std::optional<std::string>& fingerprint,
                                                    std::string_view name, std::size_t limit,
                                                    std::size_t among) const {
  std::vector<std::uint32_t> refs;
  // Entries with a fingerprint are compared by it when the file has one, the others by name.
  each(Key::name, size, name, [&](std::uint32_t ref, const PackedEntries::Texts& texts) {
    if (ref < among && (!fingerprint || !texts.fingerprint)) refs.push_back(ref);
  });
  if (fingerprint) {
    each(Key::fingerprint, size, *fingerprint, [&](std::uint32_t ref, const PackedEntries::Texts&) {
      if (ref < among) refs.push_back(ref);
    });
  }
  std::sort(refs.begin(), refs.end());
  if (refs.size() > limit) refs.resize(limit);
  return refs;
}

std::vector<std::string> HeldFiles::lookalikes(std::int64_t size,
                                               const std::optional<std::string>& fingerprint,
                                               std::string_view name, std::size_t limit) const {
  std::vector<std::string> paths;
  for (std::uint32_t ref : lookalikeRefs(size, fingerprint, name, limit, refs_.size())) {
    paths.emplace_back(textsOf(refs_[ref]).path);
  }
  return paths;
}

std::optional<HeldEntry> HeldFiles::first(Key kind, std::int64_t size,
                                          std::string_view text) const {
  std::optional<std::uint32_t> best;
  each(kind, size, text, [&](std::uint32_t ref, const PackedEntries::Texts&) {
    if (!best || ref < *best) best = ref;
  });
  if (!best) return std::nullopt;
  const PackedEntries::Texts texts = textsOf(refs_[*best]);
  return HeldEntry{std::string(texts.sha256), std::string(texts.path)};
}

std::optional<HeldEntry> HeldFiles::withFingerprint(std::int64_t size,
                                                    std::string_view fingerprint) const {
  return first(Key::fingerprint, size, fingerprint);
}

std::optional<HeldEntry> HeldFiles::withHash(std::int64_t size, std::string_view sha) const {
  return first(Key::hash, size, sha);
}

std::vector<ManifestEntry> HeldFiles::entriesOfSize(std::int64_t size) const {
  std::vector<ManifestEntry> out;
  for (const Ref& ref : refs_) {
    if (sizeOf(ref) == size) out.push_back(parts_[ref.part]->entryAt(ref.position));
  }
  return out;
}

bool HeldFiles::operator==(const HeldFiles& other) const {
  if (refs_.size() != other.refs_.size()) return false;
  for (std::size_t i = 0; i < refs_.size(); ++i) {
    const Ref a = refs_[i], b = other.refs_[i];
    if (parts_[a.part]->entryAt(a.position) != other.parts_[b.part]->entryAt(b.position)) {
      return false;
    }
  }
  return true;
}

}  // namespace vessik
