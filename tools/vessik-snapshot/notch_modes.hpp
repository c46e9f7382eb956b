#pragma once
// The pill's state, its window's place and the tray menu's items, printed from JSON: what the
// status surfaces' tests check without a window.

#include <QJsonObject>
#include <QString>
#include <QVariant>

namespace vessik::app::snapshot {

// The run's notch state (visible or not) as the run model gives it to QML, from a run object of
// the keys the state reads: stage, card, phoneName, ejected, progress {bytesDone, bytesTotal,
// secondsLeft}, phoneLocked, phoneNeedsTrust, catchingUp, report, summary, mode, camera
// {preset}, destinations [{copy, label}], cameraProfile {name}, currentQuestion {kind},
// deskTitle, notchClosedStep. False with `error` on an unknown key or a wrong value.
bool notchOfRun(const QJsonObject& run, QVariant& notch, QVariant& closedStep, QString& error);
// A state given whole: {kind, fraction, verdict, copies, title, detail, trailing}.
bool notchOfState(const QJsonObject& state, QVariant& notch, QString& error);

// --notch-state RUN: one JSON object with "visible", or null. Exit status.
int printNotchState(const QString& textOrPath);
// --notch-place JSON: "hidden" or "screen <i> rect <x>,<y>,<w>,<h> rebuild <yes|no>".
int printNotchPlace(const QString& textOrPath);
// --menu JSON: one line per item.
int printMenu(const QString& textOrPath);

}  // namespace vessik::app::snapshot
