/*
 * Flattens the sorter's values into variant maps and lists for QML, and reads a state back from
 * such a map. The two state functions work as a pair: the kind words tested in sortStateFrom must
 * match the case names that toJson writes. The other functions go one way only.
 */
#include "Vessik/sorting/sort_values.hpp"

namespace vessik::app {

QVariantMap sortStateValue(const SortState& state) {
  const json::Value value = toJson(state);
  QVariantMap out;
  // A case without values is a bare JSON string such as "finding"; one with values is an object
  // keyed by its case, so {"looking": {…}} gives "looking".
  out["kind"] =
      QString::fromStdString(value.is_string() ? value.get<std::string>() : value.begin().key());
  out["done"] = state.done;
  out["total"] = state.total;
  out["message"] = QString::fromStdString(state.message);
  return out;
}

SortState sortStateFrom(const QVariantMap& value) {
  const QString kind = value.value("kind").toString();
  const int done = value.value("done").toInt();
  const int total = value.value("total").toInt();
  if (kind == "finding") return SortState::finding();
  if (kind == "looking") return SortState::looking(done, total);
  if (kind == "naming") return SortState::naming(done, total);
  if (kind == "planning") return SortState::planning();
  if (kind == "stopped") return SortState::stopped(done, total);
  if (kind == "failed") return SortState::failed(value.value("message").toString().toStdString());
  // "idle" has no test of its own and lands here with unknown kinds, so a new state without a line
  // above would silently read back as idle.
  return SortState::idle();
}

QVariantList planRowsValue(const std::optional<ShootCollections>& plan) {
  QVariantList rows;
  // No plan and a plan without collections both give an empty list, so the rows alone cannot tell
  // them apart.
  if (!plan) return rows;
  for (const FootageCollection& c : plan->collections) {
    QVariantMap row;
    row["id"] = QString::fromStdString(c.id);
    row["name"] = QString::fromStdString(c.name);
    row["code"] = QString::fromStdString(c.code);
    row["source"] = QString::fromUtf8(sourceName(c.source));
    row["count"] = static_cast<int>(c.paths.size());
    rows.append(row);
  }
  return rows;
}

QVariant splitQuestionValue(const std::optional<SplitQuestion>& question) {
  if (!question) return QVariant::fromValue(nullptr);
  QVariantMap out;
  out["id"] = QString::fromStdString(question->id);
  out["name"] = QString::fromStdString(question->name);
  out["files"] = question->files;
  out["months"] = question->months;
  out["years"] = question->years;
  return out;
}

// The pair is (looked, total): (40, 100) becomes looked 40 and total 100, the keys
// SortWordsSingleton::partialLine reads.
QVariant partialValue(const std::optional<std::pair<int, int>>& partial) {
  if (!partial) return QVariant::fromValue(nullptr);
  QVariantMap out;
  out["looked"] = partial->first;
  out["total"] = partial->second;
  return out;
}

}  // namespace vessik::app
