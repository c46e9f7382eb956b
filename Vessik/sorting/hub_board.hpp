#pragma once
// The board drawn while a folder is sorted: the folder is the hub, each collection the sort is
// forming a destination on a ring around it, and every file just looked at a plane flying to its
// collection. Notes arrive one by one; the board regroups them at most every 0.4 s, keeps each
// destination on its spot of the ring, and lands on the plan once the sort has one. GUI thread
// only; time comes from the Clock so tests drive it.

#include <QObject>
#include <QVariantList>
#include <optional>
#include <vector>

#include "Vessik/foundation/clock.hpp"
#include "Vessik/sortwords/hub_layout.hpp"
#include "engine/collections/shoot_collections.hpp"
#include "engine/notes/file_note.hpp"

namespace vessik::app {

class HubBoard : public QObject {
  Q_OBJECT
  Q_PROPERTY(QVariantList destinations READ destinationList NOTIFY destinationsChanged)
  Q_PROPERTY(QVariantList flights READ flightList NOTIFY flightsChanged)
  Q_PROPERTY(int seen READ seen NOTIFY seenChanged)
  Q_PROPERTY(bool landed READ landed NOTIFY landedChanged)
  Q_PROPERTY(bool reduceMotion MEMBER reduceMotion)

 public:
  /// clock: the wall clock when null.
  explicit HubBoard(Clock* clock = nullptr, QObject* parent = nullptr);
  ~HubBoard() override;

  const std::vector<HubDestination>& destinations() const { return destinations_; }
  const std::vector<HubFlight>& flights() const { return flights_; }
  int seen() const { return seen_; }
  bool landed() const { return landed_; }
  const std::vector<FileNote>& notes() const { return notes_; }
  /// Regroups started since the board was made (for tests and the tool).
  int regroups() const { return regroups_; }
  bool regroupQueued() const { return regroupQueued_; }

  /// Set by the board's view from the desktop's setting: regroups then make no planes.
  bool reduceMotion = false;

  /// Clears the board for a new sort. A regroup already scheduled stays scheduled.
  void begin();
  /// Takes a new note and schedules a regroup (at once for the first note after begin).
  void arrive(const FileNote& note);
  /// Regroups every note into destinations now and sends the waiting notes' planes.
  void regroup();
  /// Lays the plan's collections out as the final destinations, grounds every plane, and sets
  /// landed. A regroup that comes due afterwards keeps the plan's destinations.
  void land(const ShootCollections& plan);
  /// Lays collections out as destinations, keeping the slots of those already on the board.
  void layout(const std::vector<FootageCollection>& collections);

  QVariantList destinationList() const;
  QVariantList flightList() const;

 Q_SIGNALS:
  void destinationsChanged();
  void flightsChanged();
  void seenChanged();
  void landedChanged();

 private:
  void setSeen(int seen);
  void setFlights(std::vector<HubFlight> flights);

  Clock& clock_;
  std::vector<HubDestination> destinations_;
  std::vector<HubFlight> flights_;
  int seen_ = 0;
  bool landed_ = false;
  std::vector<FileNote> notes_;
  std::vector<FileNote> waiting_;
  std::optional<Date> lastGroup_;  // none: the distant past
  bool regroupQueued_ = false;
  std::optional<Clock::Ticket> ticket_;
  int regroups_ = 0;
};

}  // namespace vessik::app
