/*
 * Brings texts into one canonical Unicode form, so that differently composed spellings compare
 * equal and sort together, with a shortcut for ASCII.
 */
#include "engine/collections/plain_order.hpp"

#include <algorithm>
#include <numeric>

#include "engine/core/text.hpp"

namespace vessik::Collections {

namespace {
bool isAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}
}  // namespace

std::string plainKey(std::string_view text) {
  return isAscii(text) ? std::string(text) : nfc(text);
}

bool plainEqual(std::string_view a, std::string_view b) {
  if (a == b) return true;
  // NFC leaves ASCII unchanged, so two differing ASCII texts stay different and need no composing.
  if (isAscii(a) && isAscii(b)) return false;
  return nfc(a) == nfc(b);
}

void sortPlain(std::vector<std::string>& texts) {
  // Compose each text once rather than at every comparison.
  std::vector<std::string> keys;
  keys.reserve(texts.size());
  for (const auto& text : texts) keys.push_back(plainKey(text));
  std::vector<std::size_t> order(texts.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Sorts indices rather than texts, because keys[i] belongs to texts[i] only while neither list
  // is rearranged.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
  std::vector<std::string> sorted;
  sorted.reserve(texts.size());
  for (std::size_t i : order) sorted.push_back(std::move(texts[i]));
  texts = std::move(sorted);
}

}  // namespace vessik::Collections
