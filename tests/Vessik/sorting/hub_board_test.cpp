// The hub board: coalesced regroups on the clock, planes, reduce motion and landing.

#include "Vessik/sorting/hub_board.hpp"

#include <QSignalSpy>
#include <QTest>

#include "Vessik/foundation/clock.hpp"
#include "app_test.hpp"

namespace vessik::app {

namespace {

/// A dated photo; notes of one day and place group into one collection.
FileNote photo(const std::string& path, double taken = 1'741'000'000) {
  FileNote note(path, FileNote::Kind::photo, 1000, Date{taken});
  note.taken = Date{taken};
  return note;
}

ShootCollections planOf(std::vector<FootageCollection> collections) {
  return ShootCollections{"", std::move(collections), Date{0.0}};
}

FootageCollection collectionOf(const std::string& id, std::vector<std::string> paths) {
  return FootageCollection(id, "Name " + id, id.substr(0, 3), FootageCollection::Source::files,
                           std::move(paths));
}

}  // namespace

class HubBoardTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void theFirstArrivalRegroupsAtOnceAndLaterOnesCoalesce() {
    ManualClock clock;
    HubBoard board(&clock);
    board.begin();
    QSignalSpy seen(&board, &HubBoard::seenChanged);
    board.arrive(photo("a.jpg"));
    QCOMPARE(board.regroups(), 0);  // after the current work, not inside arrive
    clock.advance(0);
    QCOMPARE(board.regroups(), 1);
    QVERIFY(!board.destinations().empty());
    QCOMPARE(board.flights().size(), std::size_t(1));

    // Ten notes within 0.1 s: one regroup, 0.4 s after the previous one started.
    for (int i = 0; i < 10; ++i) {
      clock.advance(0.01);
      board.arrive(photo("b" + std::to_string(i) + ".jpg"));
    }
    QCOMPARE(board.regroups(), 1);
    clock.advance(0.29);
    QCOMPARE(board.regroups(), 1);
    clock.advance(0.02);
    QCOMPARE(board.regroups(), 2);
    QCOMPARE(board.seen(), 11);
    QCOMPARE(seen.count(), 11);
    // The first plane left 0.4 s ago and is still up; ten more follow, 1.1/35 s apart.
    QCOMPARE(board.flights().size(), std::size_t(11));
    const auto& flights = board.flights();
    QVERIFY(std::abs(flights[2].start.secondsSince1970 - flights[1].start.secondsSince1970 -
                     1.1 / 35) < 1e-6);
  }

  void aThousandArrivalsOverTwoSecondsRegroupAtMostSixTimes() {
    ManualClock clock;
    HubBoard board(&clock);
    board.begin();
    for (int i = 0; i < 1000; ++i) {
      board.arrive(photo("p" + std::to_string(i) + ".jpg"));
      clock.advance(0.002);
    }
    clock.advance(1);  // the last scheduled regroup
    QVERIFY2(board.regroups() <= 6, std::to_string(board.regroups()).c_str());
    QCOMPARE(board.seen(), 1000);
    QVERIFY(board.flights().size() <= std::size_t(hub::maxFlights));
  }

  void reduceMotionLaysOutButSendsNoPlanes() {
    ManualClock clock;
    HubBoard board(&clock);
    board.reduceMotion = true;
    board.begin();
    board.arrive(photo("a.jpg"));
    clock.advance(0);
    QCOMPARE(board.regroups(), 1);
    QVERIFY(!board.destinations().empty());
    QVERIFY(board.flights().empty());
  }

  void landingKeepsSlotsGroundsPlanesAndWinsOverALateRegroup() {
    ManualClock clock;
    HubBoard board(&clock);
    board.begin();
    board.layout({collectionOf("a", {"1"}), collectionOf("b", {"2"}), collectionOf("c", {"3"})});
    QCOMPARE(board.destinations()[1].slot, 1);
    board.arrive(photo("x.jpg"));  // a regroup is due now
    QVERIFY(board.regroupQueued());

    QSignalSpy landed(&board, &HubBoard::landedChanged);
    QSignalSpy flights(&board, &HubBoard::flightsChanged);
    const ShootCollections plan =
        planOf({collectionOf("new", {"9"}), collectionOf("b", {"2", "4"})});
    board.land(plan);
    QVERIFY(board.landed());
    QCOMPARE(landed.count(), 1);
    QCOMPARE(flights.count(), 1);
    QVERIFY(board.flights().empty());
    QCOMPARE(board.destinations().size(), std::size_t(2));
    QCOMPARE(board.destinations()[0].id, std::string("b"));
    QCOMPARE(board.destinations()[0].slot, 1);
    QCOMPARE(board.destinations()[0].count, 2);
    QCOMPARE(board.destinations()[1].slot, 0);  // the lowest slot "a" freed

    // The regroup that comes due after landing leaves the plan's destinations alone.
    const auto before = board.destinations();
    clock.advance(1);
    QVERIFY(!board.regroupQueued());
    QCOMPARE(board.regroups(), 0);
    QVERIFY(board.destinations() == before);
    board.land(plan);
    QVERIFY(board.landed());
    QCOMPARE(landed.count(), 1);

    // A new sort clears it all.
    board.begin();
    QVERIFY(!board.landed());
    QVERIFY(board.destinations().empty());
    QCOMPARE(board.seen(), 0);
  }
};

}  // namespace vessik::app

VESSIK_APP_TEST_MAIN(vessik::app::HubBoardTest)
#include "hub_board_test.moc"
