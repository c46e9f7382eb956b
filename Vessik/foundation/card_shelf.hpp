#pragma once
// For each plugged card: the result of its last run in this process and its last count of new
// files. Memory only; cards that are no longer mounted are forgotten at the next prune. GUI
// thread only.

#include <QObject>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Vessik/foundation/clock.hpp"
#include "engine/backup/records/destination.hpp"
#include "engine/backup/records/run_summary.hpp"
#include "engine/devices/mounted_volume.hpp"

namespace vessik::app {

class CardShelf : public QObject {
  Q_OBJECT

 public:
  struct Done {
    RunVerdict verdict;
    Date at;
    int copies = 0;  // copies the run verified
    // The run's summary and its copies, so a later fill between two of them can bring the
    // result up.
    RunSummary run = {};
    std::vector<Destination> destinations = {};
    bool operator==(const Done&) const = default;
  };

  /// Keys are the paths of the cards' mount points.
  using Key = std::string;

  explicit CardShelf(Clock& clock = Clock::system(), QObject* parent = nullptr);

  const std::map<Key, Done>& done() const { return done_; }
  const std::map<Key, int>& newCounts() const { return newCounts_; }

  /// A run on the card ended: a result that is not safe removes the card's result (its count
  /// stays); clear or partial stores it and sets the card's new count to 0.
  /// at: when the run ended; now when absent.
  void record(const std::filesystem::path& card, const RunSummary& summary,
              const std::vector<Destination>& destinations = {},
              std::optional<Date> at = std::nullopt);
  /// Replaces the stored result of a card that has one (its count stays); nothing otherwise.
  void update(const Key& card, const Done& done);
  /// Stores the card's count of new files, or removes it when count is nullopt.
  void setNewCount(std::optional<int> count, const std::filesystem::path& card);
  /// Forgets every card not among volumes; silent when nothing goes.
  void prune(const std::vector<MountedVolume>& volumes);

 Q_SIGNALS:
  void doneChanged();
  void newCountsChanged();

 private:
  void assignDone(std::map<Key, Done> next);
  void assignNewCounts(std::map<Key, int> next);

  Clock& clock_;
  std::map<Key, Done> done_;
  std::map<Key, int> newCounts_;
};

}  // namespace vessik::app
