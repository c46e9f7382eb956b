#pragma once
// The "tidy" scene's model.

#include <QString>
#include <QVariant>
#include <memory>

#include "Vessik/tidy/tidier.hpp"

namespace vessik::app::snapshot {

/// A Tidier holding the fixture's fields (by their names; records in the engine's JSON forms;
/// "volumes": {path: {name, format, free}}); none, with error set, when the fixture is bad.
std::unique_ptr<Tidier> tidierFromFixture(const QVariant& fixture, QString& error);

}  // namespace vessik::app::snapshot
