#pragma once
// The sorter's values as the sort sheet reads them in QML, made the same way for the real
// sorter and its stand-in.

#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <optional>
#include <utility>

#include "Vessik/sortwords/sort_state.hpp"
#include "engine/collections/shoot_collections.hpp"

namespace vessik::app {

/// {kind, done, total, message}; kind is the state's case name.
QVariantMap sortStateValue(const SortState& state);
/// The state back from that map (or any map with a known kind); idle for anything else.
SortState sortStateFrom(const QVariantMap& value);
/// One row per collection in order: {id, name, code, source, count}.
QVariantList planRowsValue(const std::optional<ShootCollections>& plan);
/// {id, name, files, months, years}, or null.
QVariant splitQuestionValue(const std::optional<SplitQuestion>& question);
/// {looked, total}, or null.
QVariant partialValue(const std::optional<std::pair<int, int>>& partial);

}  // namespace vessik::app
