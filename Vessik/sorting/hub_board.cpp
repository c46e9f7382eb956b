/*
 * Gathers looked-at notes and turns them into ring destinations and planes. Each note joins both
 * the full list and the waiting list, and a single clock callback then regroups for however many
 * notes came in meanwhile. A regroup guesses collections from the full list, lays them out, and
 * makes planes from the waiting list only. Landing swaps the guesses for the plan's collections,
 * and from then on a late callback just empties the waiting list.
 */
#include "Vessik/sorting/hub_board.hpp"

#include <QUuid>
#include <QVariantMap>
#include <algorithm>

#include "engine/collections/footage_guess.hpp"

namespace vessik::app {

namespace {

std::string newFlightId() {
  return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
}

}  // namespace

HubBoard::HubBoard(Clock* clock, QObject* parent)
    : QObject(parent), clock_(clock ? *clock : Clock::system()) {}

// The scheduled callback captures this, so it must not outlive the board.
HubBoard::~HubBoard() {
  if (ticket_) clock_.cancel(*ticket_);
}

// The old destinations go first, so the new sort's layout inherits no slots from them. If a
// callback is still pending, the first new notes wait for that one.
void HubBoard::begin() {
  if (!destinations_.empty()) {
    destinations_.clear();
    Q_EMIT destinationsChanged();
  }
  setFlights({});
  setSeen(0);
  if (landed_) {
    landed_ = false;
    Q_EMIT landedChanged();
  }
  notes_.clear();
  waiting_.clear();
  lastGroup_.reset();
}

void HubBoard::arrive(const FileNote& note) {
  notes_.push_back(note);
  waiting_.push_back(note);
  setSeen(static_cast<int>(notes_.size()));
  if (regroupQueued_) return;
  // With the last regroup at 10.0 s and a note at 10.1 s, the delay is 0.3 s; a note at 11.0 s
  // gives -0.6, raised to 0.
  double delay = 0;
  if (lastGroup_)
    delay = hub::regroupInterval - (clock_.now().secondsSince1970 - lastGroup_->secondsSince1970);
  regroupQueued_ = true;
  ticket_ = clock_.schedule(std::max(delay, 0.0), [this] {
    ticket_.reset();
    regroupQueued_ = false;
    // Once landed the board shows the plan: a regroup that comes due late must not put guessed
    // destinations back. Its waiting notes never fly.
    if (landed_) {
      waiting_.clear();
      return;
    }
    regroup();
  });
}

void HubBoard::regroup() {
  ++regroups_;
  lastGroup_ = clock_.now();
  const std::vector<FootageCollection> guess = Collections::guess(notes_, *lastGroup_);
  layout(guess);
  const std::map<std::string, std::string> target = collectionOfPaths(guess);
  const Date now = clock_.now();
  std::vector<HubFlight> flights = flightsInAir(flights_, now);
  if (!reduceMotion) {
    std::vector<std::string> paths;
    // Notes past the cap get no plane, as the waiting list is cleared below, but they still count
    // in the guess.
    paths.reserve(std::min<std::size_t>(waiting_.size(), hub::maxFlights));
    for (const FileNote& note : waiting_) {
      if (paths.size() == static_cast<std::size_t>(hub::maxFlights)) break;
      paths.push_back(note.path);
    }
    for (HubFlight& flight :
         takeOffs(paths, static_cast<int>(flights.size()), target, now, newFlightId))
      flights.push_back(std::move(flight));
  }
  setFlights(std::move(flights));
  waiting_.clear();
}

// Listeners to landedChanged already find the plan's destinations and no planes.
void HubBoard::land(const ShootCollections& plan) {
  layout(plan.collections);
  setFlights({});
  if (!landed_) {
    landed_ = true;
    Q_EMIT landedChanged();
  }
}

void HubBoard::layout(const std::vector<FootageCollection>& collections) {
  std::vector<HubDestination> next = hubLayout(destinations_, collections);
  if (next == destinations_) return;
  destinations_ = std::move(next);
  Q_EMIT destinationsChanged();
}

void HubBoard::setSeen(int seen) {
  if (seen_ == seen) return;
  seen_ = seen;
  Q_EMIT seenChanged();
}

void HubBoard::setFlights(std::vector<HubFlight> flights) {
  // Every change of the planes is told, even to an equal list: the drawing restarts from it.
  flights_ = std::move(flights);
  Q_EMIT flightsChanged();
}

QVariantList HubBoard::destinationList() const {
  QVariantList out;
  for (const HubDestination& d : destinations_) {
    QVariantMap item;
    item["id"] = QString::fromStdString(d.id);
    item["code"] = QString::fromStdString(d.code);
    item["name"] = QString::fromStdString(d.name);
    item["count"] = d.count;
    item["slot"] = d.slot;
    // The slot indexes the angle table directly, so it must lie within it.
    item["angle"] = hubSlotAngles()[static_cast<std::size_t>(d.slot)];
    out.append(item);
  }
  return out;
}

QVariantList HubBoard::flightList() const {
  QVariantList out;
  for (const HubFlight& f : flights_) {
    QVariantMap item;
    item["id"] = QString::fromStdString(f.id);
    item["destination"] = QString::fromStdString(f.destination);
    item["start"] = f.start.secondsSince1970;
    out.append(item);
  }
  return out;
}

}  // namespace vessik::app
