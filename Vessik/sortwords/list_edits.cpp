#include "Vessik/sortwords/list_edits.hpp"

#include <algorithm>
#include <string_view>
#include <unordered_map>

namespace vessik::app {

namespace {

constexpr std::size_t none = static_cast<std::size_t>(-1);

// Which values of a (all distinct) form a longest increasing run: those stay, the rest move.
std::vector<bool> longestIncreasing(const std::vector<std::size_t>& a) {
  std::vector<std::size_t> tails;  // positions in a: the least tail of each run length
  std::vector<std::size_t> parent(a.size(), none);
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto at = std::lower_bound(tails.begin(), tails.end(), a[i],
                                     [&](std::size_t t, std::size_t v) { return a[t] < v; });
    if (at != tails.begin()) parent[i] = *(at - 1);
    if (at == tails.end())
      tails.push_back(i);
    else
      *at = i;
  }
  std::vector<bool> kept(a.size(), false);
  for (std::size_t i = tails.empty() ? none : tails.back(); i != none; i = parent[i])
    kept[i] = true;
  return kept;
}

}  // namespace

std::vector<ListEdit> listEdits(const std::vector<std::string>& before,
                                const std::vector<std::string>& after) {
  std::vector<ListEdit> edits;
  if (before == after) return edits;

  std::vector<std::size_t> match(before.size(), none);
  std::vector<bool> matched(after.size(), false);
  // A search that narrows or widens keeps the order: one list holds the other in order, matched
  // in one walk.
  const bool narrower = after.size() <= before.size();
  const std::vector<std::string>& longer = narrower ? before : after;
  const std::vector<std::string>& shorter = narrower ? after : before;
  std::vector<std::size_t> within(shorter.size(), none);
  for (std::size_t i = 0, j = 0; i < longer.size() && j < shorter.size(); ++i)
    if (longer[i] == shorter[j]) within[j++] = i;
  if (shorter.empty() || within.back() != none) {
    for (std::size_t j = 0; j < shorter.size(); ++j) {
      match[narrower ? within[j] : j] = narrower ? j : within[j];
      matched[narrower ? j : within[j]] = true;
    }
  } else {
    // Otherwise the nth entry of a key in before is the nth entry of that key in after.
    struct Places {
      std::vector<std::size_t> at;
      std::size_t taken = 0;
    };
    std::unordered_map<std::string_view, Places> places;
    places.reserve(after.size());
    for (std::size_t i = 0; i < after.size(); ++i) places[after[i]].at.push_back(i);
    for (std::size_t i = 0; i < before.size(); ++i) {
      const auto it = places.find(before[i]);
      if (it == places.end() || it->second.taken == it->second.at.size()) continue;
      match[i] = it->second.at[it->second.taken++];
      matched[match[i]] = true;
    }
  }

  // Removals, bottom up, a run at a time.
  for (std::size_t end = before.size(); end > 0;) {
    if (match[end - 1] != none) {
      --end;
      continue;
    }
    std::size_t start = end - 1;
    while (start > 0 && match[start - 1] == none) --start;
    edits.push_back({ListEdit::Kind::remove, start, end - start, 0});
    end = start;
  }

  // Moves: what stays keeps a longest run in after's order; each other entry moves, smallest
  // place in after first, just before the first entry already in order that follows it.
  std::vector<std::size_t> rows;  // the rows left, by their place in after
  for (const std::size_t m : match)
    if (m != none) rows.push_back(m);
  if (std::is_sorted(rows.begin(), rows.end())) rows.clear();  // nothing moves
  const std::vector<bool> kept = longestIncreasing(rows);
  std::vector<bool> placed(after.size(), false);
  std::vector<std::size_t> moving;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (kept[i])
      placed[rows[i]] = true;
    else
      moving.push_back(rows[i]);
  }
  std::sort(moving.begin(), moving.end());
  for (const std::size_t value : moving) {
    const auto from = std::find(rows.begin(), rows.end(), value);
    const auto at = static_cast<std::size_t>(from - rows.begin());
    rows.erase(from);
    const auto next = std::find_if(rows.begin(), rows.end(),
                                   [&](std::size_t r) { return placed[r] && r > value; });
    const auto to = static_cast<std::size_t>(next - rows.begin());
    rows.insert(next, value);
    placed[value] = true;
    if (to != at) edits.push_back({ListEdit::Kind::move, at, 0, to});
  }

  // Insertions, top down, a run at a time.
  for (std::size_t start = 0; start < after.size();) {
    if (matched[start]) {
      ++start;
      continue;
    }
    std::size_t end = start + 1;
    while (end < after.size() && !matched[end]) ++end;
    edits.push_back({ListEdit::Kind::insert, start, end - start, 0});
    start = end;
  }
  return edits;
}

}  // namespace vessik::app
