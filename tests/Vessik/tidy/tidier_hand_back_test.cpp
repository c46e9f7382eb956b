// The hand back and the refine sheet as the Tidier serves them, over a real in-place tidy: the
// receipt file, the undo's states, the refine buttons, and a split, its undo and its reveal.

#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>

#include "Vessik/tidy/tidier.hpp"
#include "app_test.hpp"
#include "engine/core/atomic_file.hpp"
#include "tidy/tidy_fakes.hpp"

namespace vessik::app::test {

namespace {

// The month folder all three photos land in, relative to the tidied root and spelled as the
// receipt and the refine state spell it.
const std::string month = "2024/2024-05-May";

// The mode is set after the check-in has settled because a check-in puts the mode back to copy.
// The settle after it waits for the new plan, since a carry does nothing while one is being made.
fs::path tidiedInPlace(Bench& b) {
  const fs::path a = b.photos("A", {{"a1.jpg", 0}, {"a2.jpg", 1}, {"a3.jpg", 2}});
  b.tidier->checkIn(a);
  b.settle();
  b.tidier->setMode(TidyMode::inPlace);
  b.settle();
  b.tidier->carry();
  b.settle();
  return a;
}

// A file that can't be opened gives "(missing)" rather than empty bytes, so a failed comparison
// tells an absent receipt from an empty one.
QByteArray contents(const fs::path& file) {
  QFile f(QString::fromStdString(file.string()));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

// Counts by the .jpg extension at every depth, so the photos are found wherever a split put them
// and other files under the root don't add to the number.
int filesUnder(const fs::path& root) {
  int n = 0;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.is_regular_file() && entry.path().extension() == ".jpg") ++n;
  return n;
}

}  // namespace

class TidierHandBackTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void theHandBackOfAnInPlaceTidy_itsReceiptAndItsUndo() {
    Bench b;
    const fs::path a = tidiedInPlace(b);
    QVariantMap view = b.tidier->handBackView();
    QCOMPARE(view["headline"].toString(), QString("3 files are in 1 folders."));
    QCOMPARE(view["confirmation"].toMap()["text"].toString(),
             QString("Every move logged. All 3 files are accounted for."));
    QCOMPARE(view["rows"].toList().size(), 1);
    QVERIFY(view["showUndo"].toBool());
    QCOMPARE(view["split"].toMap()["button"].toString(),
             QString("Split a folder into subfolders…"));
    QCOMPARE(view["receiptName"].toString(), QString("Tidied A.txt"));
    (void)b.tidier->handBackView();
    // The view was asked for twice but the suggestions were worked out once: the second call
    // reuses the first result.
    QCOMPARE(b.tidier->suggestionCounts(), 1);

    // Cancelled: nothing written. Saved twice: the date line follows the clock.
    const fs::path receipt = b.folders.path("receipt.txt");
    QVERIFY(!b.tidier->saveReceipt(""));
    QVERIFY(b.tidier->saveReceipt(QString::fromStdString(receipt.string())));
    const QByteArray first = contents(receipt);
    // Compared before the clock moves below, because the receipt's text holds a date line.
    QCOMPARE(first, QByteArray::fromStdString(b.tidier->receiptText()));
    QVERIFY(first.startsWith(QByteArray::fromStdString("Vessik tidied " + a.string() + "\nInto ")));
    // The last move ends the text with no newline after it: the old place on the left, the new one
    // relative to the root on the right.
    QVERIFY(first.endsWith(QByteArray::fromStdString("a3.jpg  ->  " + month + "/a3.jpg")));
    // 400 days is a year and at least 34 days more, so the date changes even in a form that leaves
    // out the year.
    b.clock.set(Date{b.clock.now().secondsSince1970 + 86400 * 400});
    QVERIFY(b.tidier->saveReceipt(QString::fromStdString(receipt.string())));
    QVERIFY(contents(receipt) != first);
    // A place that can't be written: false, and the screen's words stay.
    writeFileAtomically(b.folders.path("obstacle"), "x");
    // obstacle is a plain file, so a receipt "inside" it fails whatever the user's permissions
    // are.
    QVERIFY(!b.tidier->saveReceipt(
        QString::fromStdString((b.folders.path("obstacle") / "r.txt").string())));

    b.tidier->revealTidied();
    QCOMPARE(b.desktop->revealed.back(), (std::vector<fs::path>{a}));

    // Holding the undo at the gate keeps it running long enough to look at the view halfway.
    b.gate->kinds = {"undo"};
    b.tidier->undo();
    QVERIFY(b.held("undo", 1));
    view = b.tidier->handBackView();
    // The undo stays shown while it runs and just its title changes; it goes once the undo is
    // done.
    QVERIFY(view["showUndo"].toBool());
    QCOMPARE(view["undoTitle"].toString(), QString("Undoing…"));
    b.gate->release("undo");
    QVERIFY(b.settle());
    view = b.tidier->handBackView();
    QVERIFY(view["undone"].toBool());
    QCOMPARE(view["headline"].toString(), QString("3 files are back where they were."));
    QVERIFY(!view.contains("rows") && !view.contains("split") && !view["showUndo"].toBool());
  }

  void refineFromTheHandBack_splitShowUndoAndClose() {
    Bench b;
    const fs::path a = tidiedInPlace(b);
    b.tidier->refineTidied(QString::fromStdString(month));
    QCOMPARE(b.state().refining->root, a);
    QCOMPARE(b.state().refining->folder, std::optional<std::string>(month));
    QVariantMap view = b.tidier->refineView();
    QCOMPARE(view["state"].toString(), QString("choosing"));
    // One row, because all the photos sit in the one month folder.
    QCOMPARE(b.tidier->refineRows()->count(), 1);
    QCOMPARE(view["choices"].toList().size(), 6);
    QVERIFY(!view["choices"].toList()[5].toMap()["available"].toBool());

    b.tidier->chooseRefineSplit(QString("day"));
    view = b.tidier->refineView();
    // The photos were shot on days 0, 1 and 2, so a split by day makes three folders of one file
    // each.
    QCOMPARE(view["headline"].toString(),
             QString("Split 2024-05-May into 3 folders, one for each day."));
    QCOMPARE(view["buttons"].toMap()["splitTitle"].toString(),
             QString("Split 3 files into 3 folders"));
    b.gate->kinds = {"refine-apply"};
    b.tidier->applyRefining();
    QVERIFY(b.held("refine-apply", 1));
    view = b.tidier->refineView();
    QCOMPARE(view["state"].toString(), QString("applying"));
    // Disabled while the split runs, so a second one can't be started over it.
    QVERIFY(!view["buttons"].toMap()["splitEnabled"].toBool());
    b.gate->release("refine-apply");
    QVERIFY(b.settle());
    view = b.tidier->refineView();
    QCOMPARE(view["state"].toString(), QString("applied"));
    QCOMPARE(view["doneLine"].toString(), QString("Split. 3 files moved into 3 folders."));
    QCOMPARE(view["now"].toMap()["detail"].toString(), QString("3 files"));
    // One count came from the scan the sheet opened with and one from the split; the choices and
    // views in between added none.
    QCOMPARE(b.tidier->refineRowCounts(), 2);  // the re-pathed scan's rows
    b.tidier->revealRefined();
    QCOMPARE(b.desktop->revealed.back(), (std::vector<fs::path>{a / month}));

    // Another choice clears the finished split; the split itself stays on disk.
    b.tidier->chooseRefineSplit(QString("type"));
    QCOMPARE(b.tidier->refineView()["state"].toString(), QString("choosing"));
    QVERIFY(!b.tidier->refineView().contains("doneLine"));
    // The empty folder stands for the tidied root itself, so the reveal below shows a rather than
    // a / month.
    b.tidier->chooseRefineFolder("");
    b.tidier->revealRefined();
    QCOMPARE(b.desktop->revealed.back(), (std::vector<fs::path>{a}));

    // Closed mid-split: the split finishes, nothing is lost.
    b.tidier->setRefining(std::nullopt);
    // With no folder named the Tidier picks one itself, and its plan is there at once, with no
    // settle needed.
    b.tidier->refineTidied(QVariant());
    QVERIFY(b.state().refining && b.state().refining->folder);
    QVERIFY(!b.state().refining->plan->moves.empty());
    b.gate->kinds = {"refine-apply"};
    b.tidier->applyRefining();
    QVERIFY(b.held("refine-apply", 1));
    // Closing the sheet while the job is held clears the refine state but does not stop the job,
    // which still has its files to move after the release.
    b.tidier->setRefining(std::nullopt);
    b.gate->release("refine-apply");
    QVERIFY(b.settle());
    QVERIFY(!b.state().refining);
    QCOMPARE(filesUnder(a), 3);
    QVERIFY(b.tidier->refineView().isEmpty());
  }
};

}  // namespace vessik::app::test

using vessik::app::test::TidierHandBackTest;
VESSIK_APP_TEST_MAIN(TidierHandBackTest)
#include "tidier_hand_back_test.moc"
