#pragma once
// The prepared items packed: each item's numbers in one small record, its texts one after the
// other in one buffer, and what most items derive from their rel (the name, the group key) held
// only where it differs. A card of many small files holds a fifth of the memory of BackupItem
// values this way; an item is made whole only when a step needs all of it.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/backup/plan/backup_item.hpp"

namespace vessik {

class PackedItems {
 public:
  PackedItems() = default;
  PackedItems(std::initializer_list<BackupItem> items);

  /// Room for that many items (their texts grow the buffer as they come).
  void reserve(std::size_t count);
  /// Appends the item; every field is given back as it was.
  void push_back(const BackupItem& item);
  void clear();
  /// Gives back room left unused.
  void shrink();

  std::size_t size() const { return records_.size(); }
  bool empty() const { return records_.empty(); }

  /// Item i made whole.
  BackupItem operator[](std::size_t i) const;
  /// Item i made whole over item, whatever it held: its texts' room is kept.
  void assign(std::size_t i, BackupItem& item) const;

  /// Fields of item i without making it; texts point into this and are valid while it is
  /// unchanged.
  std::string_view relAt(std::size_t i) const;
  std::string_view stemAt(std::size_t i) const;
  std::string_view extAt(std::size_t i) const;
  /// Item i's source file made whole, without the item's own texts.
  SourceFile fileAt(std::size_t i) const;
  /// The same over file, whatever it held: its texts' room is kept.
  void fileAt(std::size_t i, SourceFile& file) const;
  std::int64_t sizeAt(std::size_t i) const { return records_[i].size; }
  Date dateAt(std::size_t i) const { return Date{records_[i].date}; }
  DateSource dateSourceAt(std::size_t i) const;
  /// The item's place, or nullptr when it has none.
  const std::string* placeAt(std::size_t i) const;
  std::string groupKeyAt(std::size_t i) const;
  /// Item i, which has no place, takes the place of item lender (its source file's own place is
  /// left as it was).
  void lendPlace(std::size_t i, std::size_t lender) { records_[i].place = records_[lender].place; }

  /// Walks the items made whole, one at a time.
  class const_iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = BackupItem;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = BackupItem;

    const_iterator(const PackedItems* items, std::size_t i) : items_(items), i_(i) {}
    BackupItem operator*() const;
    const_iterator& operator++() {
      ++i_;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++i_;
      return before;
    }
    bool operator==(const const_iterator& other) const { return i_ == other.i_; }

   private:
    const PackedItems* items_;
    std::size_t i_;
  };
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size()}; }

  /// Equal when every item is equal, however each was packed.
  bool operator==(const PackedItems& other) const;

 private:
  // What an item keeps of its own beyond its rel and stem length: each bit is a text (or number)
  // in the buffer after the rel, in this order.
  enum Flag : std::uint16_t {
    fileModified = 1 << 0,    // the date source (else embedded)
    otherFileRel = 1 << 1,    // the source file's rel differs from the item's
    otherName = 1 << 2,       // the name is not the last component of the source file's rel
    otherSplit = 1 << 3,      // stem and ext are not the name cut at its stem length
    otherGroupKey = 1 << 4,   // the group key is not the one derived from the file
    group = 1 << 5,           // the source file's group
    fingerprint = 1 << 6,     // the source file's fingerprint
    captureDate = 1 << 7,     // the source file's capture date
    filePlaceSame = 1 << 8,   // the source file's place is the item's as packed
    filePlaceOther = 1 << 9,  // the source file's place is another (its number follows)
    otherFileSize = 1 << 10,  // the source file's size differs from the item's
  };
  struct Record {
    std::uint64_t at = 0;  // where its texts start in bytes_
    std::int64_t size = 0;
    double date = 0;
    double fileDate = 0;
    std::uint32_t place = 0;       // 1 + its place among places_, 0: none
    std::uint16_t stemLength = 0;  // the stem is the name's first stemLength bytes
    std::uint16_t flags = 0;
  };
  // The parts of item i read from the buffer.
  struct Parts;
  Parts partsAt(std::size_t i) const;
  void assignFile(const Record& record, const Parts& parts, SourceFile& file) const;
  std::optional<std::string_view> placeTextOf(std::uint32_t number) const;

  std::uint32_t placeNumber(const std::optional<std::string>& place);
  void put(std::string_view text);
  void raw(const void* data, std::size_t n);

  std::vector<Record> records_;
  std::string bytes_;
  // Each distinct place once: a card's files share a few.
  std::vector<std::string> places_;
  std::unordered_map<std::string, std::uint32_t> placeNumbers_;
};

}  // namespace vessik
