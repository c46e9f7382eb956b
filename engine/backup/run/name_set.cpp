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
  while (slots_[i] != 0 && at(slots_[i]) != name) i = (i + 1) & mask;
  return i;
}

bool NameSet::contains(std::string_view name) const {
  return !slots_.empty() && slots_[find(name)] != 0;
}

bool NameSet::insert(std::string_view name) {
  if ((used_ + 1) * 2 > slots_.size()) {
    // Grown by placing every name again: the slots keep only where each starts.
    std::vector<std::uint32_t> old(std::max<std::size_t>(16, slots_.size() * 2), 0);
    old.swap(slots_);
    for (std::uint32_t slot : old) {
      if (slot != 0) slots_[find(at(slot))] = slot;
    }
  }
  const std::size_t i = find(name);
  if (slots_[i] != 0) return false;
  slots_[i] = static_cast<std::uint32_t>(texts_.size() + 1);
  texts_.append(name).push_back('\0');
  ++used_;
  return true;
}

}  // namespace vessik
