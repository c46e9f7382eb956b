// The packed name set: open addressing over one buffer of texts.

#include "engine/backup/run/name_set.hpp"

#include <algorithm>
#include <functional>

namespace vessik {

std::string_view NameSet::at(std::uint32_t slot) const {
  const std::size_t start = slot - 1;
  return std::string_view(texts_).substr(start, texts_.find('\0', start) - start);
}

std::size_t NameSet::find(std::string_view name) const {
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = std::hash<std::string_view>{}(name)&mask;
  while (slots_[i] != 0 && (slots_[i] == erased || !holdsAt(slots_[i], name))) i = (i + 1) & mask;
  return i;
}

bool NameSet::holdsAt(std::uint32_t slot, std::string_view name) const {
  // Compared where it starts, then its end checked: no search for the end of every name passed.
  const std::size_t start = slot - 1;
  return texts_.size() - start > name.size() && texts_[start + name.size()] == '\0' &&
         std::string_view(texts_).substr(start, name.size()) == name;
}

bool NameSet::contains(std::string_view name) const {
  return !slots_.empty() && slots_[find(name)] != 0;
}

bool NameSet::insert(std::string_view name) {
  if ((filled_ + 1) * 2 > slots_.size()) {
    // Grown, or rid of the slots of names taken out, by placing every name again: the slots keep
    // only where each starts. Doubled while the names alone would fill a third: a set that only
    // grows doubles, one whose names are mostly taken out keeps its size.
    std::size_t size = std::max<std::size_t>(16, slots_.size());
    while ((used_ + 1) * 3 > size) size *= 2;
    std::vector<std::uint32_t> old(size, 0);
    old.swap(slots_);
    for (std::uint32_t slot : old) {
      if (slot != 0 && slot != erased) slots_[find(at(slot))] = slot;
    }
    filled_ = used_;
  }
  const std::size_t i = find(name);
  if (slots_[i] != 0) return false;
  slots_[i] = static_cast<std::uint32_t>(texts_.size() + 1);
  texts_.append(name).push_back('\0');
  ++used_;
  ++filled_;
  return true;
}

bool NameSet::erase(std::string_view name) {
  if (slots_.empty()) return false;
  const std::size_t i = find(name);
  if (slots_[i] == 0) return false;
  slots_[i] = erased;
  --used_;
  return true;
}

void NameSet::clear() {
  // The buffers are kept: a set cleared is filled again, as a batch's names are.
  texts_.clear();
  std::fill(slots_.begin(), slots_.end(), 0);
  used_ = 0;
  filled_ = 0;
}

}  // namespace vessik
