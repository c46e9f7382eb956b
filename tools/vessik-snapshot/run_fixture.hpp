#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>

namespace vessik::app::snapshot {

// Sets a fake run's values from a fixture's "run" object. Keys are the fake's names: state and
// words as the run gives them, "stage" by its case name, records in the engine's JSON form read
// over the record's defaults ("card" {url, name}, "camera" with its preset by id, "summary",
// "report", "inventory"), and a function's name ("copyTile") for what it gives ({"1": tile}).
// An unknown key or a value of the wrong type sets `error` and returns false. What the fake logs
// while it is set up is not kept.
bool applyRunFixture(QObject* fake, const QJsonObject& run, QString& error);

// The stage's index for its case name ("idle" … "blocked"), or -1.
int stageIndex(const QString& name);

}  // namespace vessik::app::snapshot
