// TidyView in this process over a Tidier whose state the test sets: what lasts across stage
// changes, and which changes move the columns.

#include <QtQml/qqmlextensionplugin.h>

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QUrl>

#include "tests/Vessik/script_error_failures.hpp"
#include "tidy_fakes.hpp"

Q_IMPORT_QML_PLUGIN(Vessik_LookPlugin)
Q_IMPORT_QML_PLUGIN(Vessik_TidyPlugin)

using namespace vessik;
using namespace vessik::app;
using namespace vessik::app::test;

namespace {

/// A window showing a TidyView over bench's Tidier at 1240 by 800.
struct Shown {
  QQmlEngine engine;
  QQuickWindow window;
  QQuickItem* view = nullptr;

  Shown(Tidier& tidier, bool reduceMotion) {
    engine.addImportPath("qrc:/qt/qml");
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Vessik.Tidy\nTidyView {}", QUrl());
    view = qobject_cast<QQuickItem*>(component.createWithInitialProperties(
        {{"tidier", QVariant::fromValue(static_cast<QObject*>(&tidier))},
         {"reduceMotion", reduceMotion}}));
    if (!view) qWarning() << component.errorString();
    view->setParentItem(window.contentItem());
    view->setSize({1240, 800});
    window.resize(1240, 800);
    window.show();
    QCoreApplication::processEvents();
  }
  ~Shown() { delete view; }

  static QQuickItem* named(QQuickItem* item, const QString& name) {
    if (item->objectName() == name) return item;
    for (QQuickItem* child : item->childItems())
      if (QQuickItem* found = named(child, name)) return found;
    return nullptr;
  }
  double columnWidth(int column) const {
    QQuickItem* item = named(view, "column" + QString::number(column));
    return item ? item->width() : -1;
  }
};

TidyState stageOf(TidyStage stage) {
  TidyState state;
  state.stage = stage;
  state.source = "/x/Trip";
  state.sourceName = "Trip";
  state.scan = Shared<TidyScan>(std::make_shared<const TidyScan>());
  return state;
}

}  // namespace

class TidyViewTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { vessik::app::test::failOnScriptErrors(); }

  void theOpenedFirstColumnStaysOpenAcrossStages() {
    Bench bench;
    bench.tidier->restore(stageOf(TidyStage::plan));
    Shown shown(*bench.tidier, true);
    QVERIFY(shown.view->setProperty("peekCheckIn", true));
    for (TidyStage stage : {TidyStage::carry, TidyStage::handBack, TidyStage::idle,
                            TidyStage::checkIn, TidyStage::plan}) {
      bench.tidier->restore(stageOf(stage));
      QCoreApplication::processEvents();
      QVERIFY(shown.view->property("peekCheckIn").toBool());
    }
    // Opened in plan: 305.6 wide rather than the folded 200.
    QCOMPARE(qRound(shown.columnWidth(1) * 10), 3056);
  }

  void withoutMotionTheColumnsJumpToTheirNewWidths() {
    Bench bench;
    bench.tidier->restore(stageOf(TidyStage::checkIn));
    Shown shown(*bench.tidier, true);
    QCOMPARE(qRound(shown.columnWidth(1) * 10), 5862);
    bench.tidier->restore(stageOf(TidyStage::plan));
    QCOMPARE(shown.columnWidth(1), 200.0);
    QCOMPARE(qRound(shown.columnWidth(2) * 10), 5102);
  }

  void aStageChangeMovesTheColumnsAndAWindowResizeDoesNot() {
    Bench bench;
    bench.tidier->restore(stageOf(TidyStage::checkIn));
    Shown shown(*bench.tidier, false);
    // A new width of the window alone: the columns take their widths at once.
    shown.view->setWidth(1040);
    QCOMPARE(qRound(shown.columnWidth(2) * 10), qRound(1.45 * 1040 / 8.25 * 10));
    // A new stage: the columns set out from where they were.
    const double before = shown.columnWidth(1);
    bench.tidier->restore(stageOf(TidyStage::plan));
    QCOMPARE(shown.columnWidth(1), before);
  }

  void aStageChangeMovesTintsOpacitiesAndContentsWithTheWidths() {
    const auto tint = [](const Shown& shown, int column) {
      return Shown::named(Shown::named(shown.view, "column" + QString::number(column)), "tint");
    };
    const auto content = [](const Shown& shown, int column) {
      return Shown::named(Shown::named(shown.view, "column" + QString::number(column)), "content");
    };
    Bench bench;
    bench.tidier->restore(stageOf(TidyStage::checkIn));
    Shown moving(*bench.tidier, false);
    const double tintBefore = tint(moving, 1)->opacity();
    QCOMPARE(tintBefore, 0.5);  // check in is the current step
    bench.tidier->restore(stageOf(TidyStage::plan));
    // Right after the change everything sets out from where it was.
    QCOMPARE(tint(moving, 1)->opacity(), tintBefore);
    QCOMPARE(tint(moving, 2)->opacity(), 0.0);
    QCOMPARE(content(moving, 2)->opacity(), 0.0);

    // Without motion everything is at its new value at once.
    Bench still;
    still.tidier->restore(stageOf(TidyStage::checkIn));
    Shown jumping(*still.tidier, true);
    still.tidier->restore(stageOf(TidyStage::plan));
    QCOMPARE(tint(jumping, 1)->opacity(), 0.0);
    QCOMPARE(tint(jumping, 2)->opacity(), 0.5);
    QCOMPARE(content(jumping, 2)->opacity(), 1.0);
  }

  void atTheNarrowestWidthTheLastColumnsContentsStayInTheWindow() {
    Bench bench;
    bench.tidier->restore(stageOf(TidyStage::handBack));
    Shown shown(*bench.tidier, true);
    shown.view->setWidth(1040);
    QCoreApplication::processEvents();
    // The minimum widths make the row 1055.3 wide; the receipt keeps 16 points from the edge.
    QVERIFY(shown.columnWidth(1) + shown.columnWidth(2) + shown.columnWidth(3) +
                shown.columnWidth(4) >
            1040);
    QQuickItem* content = Shown::named(Shown::named(shown.view, "column4"), "content");
    const QRectF placed = content->mapRectToItem(shown.view, content->boundingRect());
    QVERIFY2(placed.right() <= 1040 - 16, qPrintable(QString::number(placed.right())));
  }

  void theTopBarsDotIsFivePointsAcross() {
    Bench bench;
    bench.tidier->restore(stageOf(TidyStage::plan));
    Shown shown(*bench.tidier, true);
    QQuickItem* dot = Shown::named(shown.view, "dot");
    QVERIFY(dot && dot->isVisible());
    QCOMPARE(dot->width(), 5.0);
    QCOMPARE(dot->height(), 5.0);
  }

  // A real copy of a few small files through the screens: the plan's go button starts it, the
  // carry screen pauses and resumes it while it runs, and the hand back follows with no Undo.
  void aRealCopyThroughTheScreens() {
    Bench bench;
    const fs::path shoot = bench.photos("Shoot", {{"a.jpg", 0}, {"b.jpg", 1}, {"c.jpg", 1}});
    bench.gate->kinds = {"carry"};
    Shown shown(*bench.tidier, true);
    bench.tidier->checkIn(shoot);
    QVERIFY(bench.settle());
    QCOMPARE(bench.state().stage, TidyStage::plan);
    QQuickItem* go = Shown::named(shown.view, "go");
    QVERIFY(go && go->isEnabled());
    QCOMPARE(go->property("text").toString(), QString("Copy 3 files"));
    QVERIFY(QMetaObject::invokeMethod(go, "clicked"));

    QVERIFY(bench.held("carry", 1));
    QQuickItem* pause = Shown::named(shown.view, "pause");
    QVERIFY(pause && pause->isVisible());
    QVERIFY(QMetaObject::invokeMethod(pause, "clicked"));
    QVERIFY(bench.state().paused);
    QCOMPARE(pause->property("text").toString(), QString("Resume"));
    QVERIFY(QMetaObject::invokeMethod(pause, "clicked"));
    QVERIFY(!bench.state().paused);
    bench.gate->release("carry");
    QVERIFY(bench.settle());

    QCOMPARE(bench.state().stage, TidyStage::handBack);
    QQuickItem* handBack = Shown::named(shown.view, "HandBack");
    QVERIFY(handBack && handBack->isVisible());
    QQuickItem* undo = Shown::named(handBack, "undo");
    QVERIFY(!undo || !undo->isVisible());
    int copies = 0;
    for (const auto& entry : fs::recursive_directory_iterator(bench.folders.path("Shoot tidied")))
      if (entry.is_regular_file() && entry.path().extension() == ".jpg") ++copies;
    QCOMPARE(copies, 3);
    QVERIFY(fs::exists(shoot / "a.jpg"));

    // The receipt's save panel proposes the receipt's name; a cancel writes nothing, an answer
    // writes the receipt where the panel points.
    auto* dialog = handBack->property("receiptDialog").value<QObject*>();
    QVERIFY(dialog);
    const QString name = bench.tidier->handBackView().value("receiptName").toString();
    QCOMPARE(name, QString("Tidied Shoot.txt"));
    const QString into = QString::fromStdString(bench.folders.path("receipts").string());
    QDir().mkpath(into);
    QVERIFY(QMetaObject::invokeMethod(handBack, "saveReceipt"));
    QVERIFY(dialog->property("visible").toBool());
    QCOMPARE(dialog->property("selectedFile").toUrl().fileName(), name);
    QCOMPARE(dialog->property("defaultSuffix").toString(), QString("txt"));
    QVERIFY(QMetaObject::invokeMethod(dialog, "rejected"));
    QVERIFY(QDir(into).entryList(QDir::Files).isEmpty());
    // The panel answers with a file URL; a space and a "#" in it survive the way back.
    QVERIFY(QMetaObject::invokeMethod(handBack, "saveReceipt"));
    dialog->setProperty("selectedFile", QUrl::fromLocalFile(into + "/Trip #2 receipt.txt"));
    QVERIFY(QMetaObject::invokeMethod(dialog, "accepted"));
    QCOMPARE(QDir(into).entryList(QDir::Files), QStringList{"Trip #2 receipt.txt"});
  }
};

QTEST_MAIN(TidyViewTest)
#include "tidy_view_tests.moc"
