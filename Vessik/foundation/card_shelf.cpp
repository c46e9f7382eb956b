/*
 * Holds two maps keyed by mount path, one of run results and one of counts of new files. A change
 * is made on a copy and handed to assignDone or assignNewCounts, which compares, stores and emits
 * that map's own signal. Writing an equal value is therefore silent.
 */
#include "Vessik/foundation/card_shelf.hpp"

#include <set>

#include "Vessik/foundation/gui_thread.hpp"

namespace vessik::app {

CardShelf::CardShelf(Clock& clock, QObject* parent) : QObject(parent), clock_(clock) {}

void CardShelf::assignDone(std::map<Key, Done> next) {
  assertGuiThread();
  if (next == done_) return;
  done_ = std::move(next);
  Q_EMIT doneChanged();
}

void CardShelf::assignNewCounts(std::map<Key, int> next) {
  assertGuiThread();
  if (next == newCounts_) return;
  newCounts_ = std::move(next);
  Q_EMIT newCountsChanged();
}

void CardShelf::record(const std::filesystem::path& card, const RunSummary& summary,
                       const std::vector<Destination>& destinations, std::optional<Date> at) {
  Key key = card.string();
  // An earlier good result must not outlive a later run that was not safe, so the entry goes.
  if (std::holds_alternative<RunVerdict::NotSafe>(summary.verdict.value)) {
    auto next = done_;
    next.erase(key);
    assignDone(std::move(next));
    return;
  }
  auto next = done_;
  next[key] = Done{summary.verdict, at.value_or(clock_.now()),
                   static_cast<int>(summary.verifiedCopies.size()), summary, destinations};
  // Results are stored before counts: with 5 new files counted, a slot on doneChanged still reads
  // 5, and one on newCountsChanged reads 0.
  assignDone(std::move(next));
  auto counts = newCounts_;
  counts[key] = 0;
  assignNewCounts(std::move(counts));
}

void CardShelf::update(const Key& card, const Done& done) {
  // A late update cannot bring back a card that was pruned.
  if (!done_.contains(card)) return;
  auto next = done_;
  next[card] = done;
  assignDone(std::move(next));
}

void CardShelf::setNewCount(std::optional<int> count, const std::filesystem::path& card) {
  auto next = newCounts_;
  if (count)
    next[card.string()] = *count;
  else
    next.erase(card.string());
  assignNewCounts(std::move(next));
}

void CardShelf::prune(const std::vector<MountedVolume>& volumes) {
  std::set<Key> present;
  // Keys are compared as text, so "/media/a" and "/media/a/" would be different cards.
  for (const auto& v : volumes) present.insert(v.url.string());
  std::map<Key, Done> keptDone;
  for (const auto& [key, done] : done_)
    if (present.count(key)) keptDone.emplace(key, done);
  std::map<Key, int> keptCounts;
  for (const auto& [key, count] : newCounts_)
    if (present.count(key)) keptCounts.emplace(key, count);
  assignDone(std::move(keptDone));
  assignNewCounts(std::move(keptCounts));
}

}  // namespace vessik::app
