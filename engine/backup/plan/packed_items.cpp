/*
 * Packs backup items into one run of bytes plus a fixed record each, and makes them whole again on
 * demand. push_back writes the rel and then just those texts and numbers that can't be worked out
 * from other fields, with flags telling which were written. partsAt walks the same bytes in the
 * same order and fills the gaps, and the readers of whole items and files build on it. Places are
 * kept once in a table the items share, and are referred to by number.
 */
#include "engine/backup/plan/packed_items.hpp"

#include <limits>

#include "engine/backup/camera/file_names.hpp"
#include "engine/core/packed_text.hpp"
#include "engine/core/text.hpp"

namespace vessik {

namespace {

// The key written over key, its room kept.
void assignDerivedGroupKey(std::string& key, std::string_view rel, std::string_view stem) {
  // For rel "DCIM/100/A1.JPG" and stem "A1" the key is "DCIM/100/a1"; without a folder it is
  // "/a1", so the slash is there either way.
  const std::size_t slash = rel.rfind('/');
  key.assign(slash == std::string_view::npos ? std::string_view{} : rel.substr(0, slash));
  key += '/';
  key += lowercased(stem);
}

// The optional text written over to, its room kept.
void assignText(std::optional<std::string>& to, const std::optional<std::string_view>& text) {
  if (!text) {
    to.reset();
  } else if (to) {
    // Assigning into a string that is already there can reuse its buffer, which a reset and
    // emplace would give up.
    to->assign(*text);
  } else {
    to.emplace(*text);
  }
}

}  // namespace

std::string derivedGroupKey(std::string_view rel, std::string_view stem) {
  std::string key;
  assignDerivedGroupKey(key, rel, stem);
  return key;
}

// One item taken apart: the texts are views into bytes_, so they hold until bytes_ next changes.
// An unset groupKey means the key is group or, failing that, follows from fileRel and stem.
struct PackedItems::Parts {
  std::string_view rel, fileRel, name, stem, ext;
  std::optional<std::string_view> groupKey, group, fingerprint;
  std::optional<Date> captureDate;
  std::uint32_t filePlace = 0;
  std::int64_t fileSize = 0;
};

PackedItems::PackedItems(std::initializer_list<BackupItem> items) {
  reserve(items.size());
  for (const BackupItem& item : items) push_back(item);
}

void PackedItems::reserve(std::size_t count) { records_.reserve(count); }

void PackedItems::raw(const void* data, std::size_t n) { packed::appendRaw(bytes_, data, n); }

void PackedItems::put(std::string_view text) { packed::appendText(bytes_, text); }

// Numbers start at 1, with 0 for no place: with two places known, a new one gets 3 and lies at
// places_[2]. A place seen before keeps its number.
std::uint32_t PackedItems::placeNumber(const std::optional<std::string>& place) {
  if (!place) return 0;
  auto [at, added] =
      placeNumbers_.try_emplace(*place, static_cast<std::uint32_t>(places_.size() + 1));
  if (added) places_.push_back(*place);
  return at->second;
}

void PackedItems::push_back(const BackupItem& item) {
  const SourceFile& file = item.file;
  Record record;
  record.at = bytes_.size();
  record.size = item.size;
  record.date = item.date.secondsSince1970;
  record.fileDate = file.fileDate.secondsSince1970;
  record.place = placeNumber(item.place);

  std::uint16_t flags = item.dateSource == DateSource::fileModified ? fileModified : 0;
  if (file.rel != item.rel) flags |= otherFileRel;
  if (file.name != lastPathComponent(file.rel)) flags |= otherName;
  // A stem and ext that together spell the name are kept as one length: "IMG_1.JPG" with "IMG_1"
  // and ".JPG" gives 5 + 4 = 9, so 5 is stored. The size limit keeps that length within its 16
  // bits.
  const bool split = file.name.size() <= std::numeric_limits<std::uint16_t>::max() &&
                     item.stem.size() + item.ext.size() == file.name.size() &&
                     file.name.starts_with(item.stem) && file.name.ends_with(item.ext);
  if (split) {
    record.stemLength = static_cast<std::uint16_t>(item.stem.size());
  } else {
    flags |= otherSplit;
  }
  // Has to follow the same rule as groupKeyAt and assign, from file.rel rather than item.rel, or a
  // key left out here would be read back differently.
  const std::string derived = file.group ? *file.group : derivedGroupKey(file.rel, item.stem);
  if (item.groupKey != derived) flags |= otherGroupKey;
  if (file.group) flags |= group;
  if (file.fingerprint) flags |= fingerprint;
  if (file.captureDate) flags |= captureDate;
  // fillPlaces lends places to items without one, and such an item never gets filePlaceSame, so a
  // loan to the item doesn't show up as its file's place.
  if (file.place && file.place == item.place) {
    flags |= filePlaceSame;
  } else if (file.place) {
    flags |= filePlaceOther;
  }
  if (file.size != item.size) flags |= otherFileSize;
  record.flags = flags;

  // No tag or offset marks a field, so partsAt must read in exactly this order, under the same
  // flags.
  put(item.rel);
  if (flags & otherFileRel) put(file.rel);
  if (flags & otherName) put(file.name);
  if (flags & otherSplit) {
    put(item.stem);
    put(item.ext);
  }
  if (flags & otherGroupKey) put(item.groupKey);
  if (flags & group) put(*file.group);
  if (flags & fingerprint) put(*file.fingerprint);
  if (flags & captureDate) raw(&file.captureDate->secondsSince1970, sizeof(double));
  if (flags & filePlaceOther) {
    const std::uint32_t place = placeNumber(file.place);
    raw(&place, sizeof place);
  }
  if (flags & otherFileSize) raw(&file.size, sizeof file.size);
  // Added last: if an append throws, no record points at a half-written item.
  records_.push_back(record);
}

void PackedItems::clear() {
  records_.clear();
  bytes_.clear();
  places_.clear();
  placeNumbers_.clear();
}

void PackedItems::shrink() {
  records_.shrink_to_fit();
  bytes_.shrink_to_fit();
}

PackedItems::Parts PackedItems::partsAt(std::size_t i) const {
  const Record& record = records_[i];
  Parts parts;
  const char* at = bytes_.data() + record.at;
  at = packed::readText(at, parts.rel);
  parts.fileRel = parts.rel;
  if (record.flags & otherFileRel) at = packed::readText(at, parts.fileRel);
  if (record.flags & otherName) {
    at = packed::readText(at, parts.name);
  } else {
    parts.name = lastPathComponent(parts.fileRel);
  }
  if (record.flags & otherSplit) {
    at = packed::readText(at, parts.stem);
    at = packed::readText(at, parts.ext);
  } else {
    parts.stem = parts.name.substr(0, record.stemLength);
    parts.ext = parts.name.substr(record.stemLength);
  }
  if (record.flags & otherGroupKey) at = packed::readText(at, parts.groupKey.emplace());
  if (record.flags & group) at = packed::readText(at, parts.group.emplace());
  if (record.flags & fingerprint) at = packed::readText(at, parts.fingerprint.emplace());
  if (record.flags & captureDate)
    at = packed::readNumber(at, parts.captureDate.emplace().secondsSince1970);
  if (record.flags & filePlaceSame) parts.filePlace = record.place;
  if (record.flags & filePlaceOther) at = packed::readNumber(at, parts.filePlace);
  parts.fileSize = record.size;
  if (record.flags & otherFileSize) packed::readNumber(at, parts.fileSize);
  return parts;
}

// rel is written first for each item, so no flags are needed to find it. The view holds until
// bytes_ next changes.
std::string_view PackedItems::relAt(std::size_t i) const {
  std::string_view rel;
  packed::readText(bytes_.data() + records_[i].at, rel);
  return rel;
}

std::string_view PackedItems::stemAt(std::size_t i) const { return partsAt(i).stem; }

std::string_view PackedItems::extAt(std::size_t i) const { return partsAt(i).ext; }

DateSource PackedItems::dateSourceAt(std::size_t i) const {
  return records_[i].flags & fileModified ? DateSource::fileModified : DateSource::embedded;
}

const std::string* PackedItems::placeAt(std::size_t i) const {
  const std::uint32_t number = records_[i].place;
  return number == 0 ? nullptr : &places_[number - 1];
}

std::string PackedItems::groupKeyAt(std::size_t i) const {
  const Parts parts = partsAt(i);
  if (parts.groupKey) return std::string(*parts.groupKey);
  if (parts.group) return std::string(*parts.group);
  return derivedGroupKey(parts.fileRel, parts.stem);
}

void PackedItems::assignFile(const Record& record, const Parts& parts, SourceFile& file) const {
  file.rel.assign(parts.fileRel);
  file.name.assign(parts.name);
  file.size = parts.fileSize;
  file.captureDate = parts.captureDate;
  file.fileDate = Date{record.fileDate};
  assignText(file.fingerprint, parts.fingerprint);
  assignText(file.group, parts.group);
  assignText(file.place, placeTextOf(parts.filePlace));
}

std::optional<std::string_view> PackedItems::placeTextOf(std::uint32_t number) const {
  if (number == 0) return std::nullopt;
  return places_[number - 1];
}

SourceFile PackedItems::fileAt(std::size_t i) const {
  SourceFile file;
  fileAt(i, file);
  return file;
}

void PackedItems::fileAt(std::size_t i, SourceFile& file) const {
  assignFile(records_[i], partsAt(i), file);
}

BackupItem PackedItems::operator[](std::size_t i) const {
  BackupItem item;
  assign(i, item);
  return item;
}

// Optionals the record lacks are reset, so an item reused in a loop can keep its buffers yet
// carries none of them over from the one before.
void PackedItems::assign(std::size_t i, BackupItem& item) const {
  const Record& record = records_[i];
  const Parts parts = partsAt(i);
  item.rel.assign(parts.rel);
  assignFile(record, parts, item.file);
  item.size = record.size;
  item.date = Date{record.date};
  item.dateSource = dateSourceAt(i);
  item.stem.assign(parts.stem);
  item.ext.assign(parts.ext);
  if (parts.groupKey) {
    item.groupKey.assign(*parts.groupKey);
  } else if (parts.group) {
    item.groupKey.assign(*parts.group);
  } else {
    assignDerivedGroupKey(item.groupKey, parts.fileRel, parts.stem);
  }
  assignText(item.place, placeTextOf(record.place));
}

BackupItem PackedItems::const_iterator::operator*() const { return (*items_)[i_]; }

// Compares items made whole, not bytes: place numbers depend on the order in which places were
// first met, so one place can have different numbers in two lists.
bool PackedItems::operator==(const PackedItems& other) const {
  if (size() != other.size()) return false;
  for (std::size_t i = 0; i < size(); ++i) {
    if ((*this)[i] != other[i]) return false;
  }
  return true;
}

}  // namespace vessik
