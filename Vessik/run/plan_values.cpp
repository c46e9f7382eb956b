// What the plan column reads and writes of the run model, as QML values.
#include "Vessik/devices/volume_watcher.hpp"
#include "Vessik/run/run_model.hpp"
#include "Vessik/run/run_values.hpp"
#include "Vessik/runwords/plan_lines.hpp"

namespace vessik::app {

namespace {

// The switch has no default, so a compiler can warn when a role is added without a name. The
// return after it answers for a value outside the enum.
QString roleName(PlanChatLine::Role role) {
  switch (role) {
    case PlanChatLine::Role::vessik:
      return "vessik";
    case PlanChatLine::Role::user:
      return "user";
    case PlanChatLine::Role::done:
      return "done";
  }
  return "vessik";
}

QString rowName(PlanRow row) {
  switch (row) {
    case PlanRow::to:
      return "to";
    case PlanRow::filed:
      return "filed";
    case PlanRow::names:
      return "names";
    case PlanRow::camera:
      return "camera";
  }
  return "to";
}

// Converts by length, because a string_view need not end in a null character. The QString holds
// its own copy of the text.
QString raw(std::string_view value) {
  return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

}  // namespace

// The id goes out as text: a number in QML is a double, exact for whole numbers only up to 2^53,
// while chat ids are 64-bit.
QVariantList RunModel::planChatValue() const {
  QVariantList lines;
  for (const PlanChatLine& line : state_.planChat)
    lines.append(QVariantMap{{"id", QString::number(line.id)},
                             {"role", roleName(line.role)},
                             {"text", QString::fromStdString(line.text)},
                             {"viaModel", line.viaModel}});
  return lines;
}

// No suggestion gives an invalid QVariant, which QML sees as undefined. Option 0 is a real
// suggestion, so a reader must test for undefined and not for a false value.
QVariant RunModel::suggestedOptionValue() const {
  return state_.suggestedOption ? QVariant(*state_.suggestedOption) : QVariant();
}

QVariant RunModel::openPlanRowValue() const {
  return state_.openPlanRow ? QVariant(rowName(*state_.openPlanRow)) : QVariant();
}

QVariantList RunModel::targetsValue() const {
  QVariantList list;
  for (const CopyTarget& target : state_.targets) list.append(targetVariant(target));
  return list;
}

QString RunModel::layoutName() const { return raw(rawValue(state_.layout)); }

// A name that folderLayoutNamed does not know is ignored and the layout stays as it was. The month
// style and mode setters below work the same way.
void RunModel::setLayoutName(const QString& layout) {
  if (const std::optional<FolderLayout> named = folderLayoutNamed(layout.toStdString()))
    setLayout(*named);
}

QString RunModel::monthStyleName() const { return raw(rawValue(state_.monthStyle)); }

void RunModel::setMonthStyleName(const QString& style) {
  if (const std::optional<MonthStyle> named = monthStyleNamed(style.toStdString()))
    setMonthStyle(*named);
}

QString RunModel::modeName() const { return raw(rawValue(state_.mode)); }

void RunModel::setModeName(const QString& mode) {
  if (const std::optional<RunMode> named = runModeNamed(mode.toStdString())) setMode(*named);
}

QVariantMap RunModel::otherNamesValue() const {
  QVariantMap names;
  for (const auto& [key, name] : state_.otherNames)
    names.insert(QString::fromStdString(key), QString::fromStdString(name));
  return names;
}

// Has a value only while places are being read: loadPhonePlaces starts it at 0 of the file count,
// and the end of the reading clears it.
QVariant RunModel::phonePlacesValue() const {
  if (!state_.phonePlaces) return {};
  return QVariantMap{{"done", state_.phonePlaces->done}, {"total", state_.phonePlaces->total}};
}

QVariant RunModel::planAdviceValue() const {
  if (!state_.planAdvice) return {};
  const auto& tag = state_.planAdvice->output.tag;
  // Advice without a tag still gives a map, with an invalid tag inside, so it can be told from no
  // advice at all.
  return QVariantMap{{"tag", tag ? QVariant(QString::fromStdString(*tag)) : QVariant()},
                     {"source", raw(agent::rawValue(state_.planAdvice->source))}};
}

QVariantList RunModel::copyChoicesValue() const {
  QVariantList list;
  for (const CopyTarget& target : copyChoices()) list.append(targetVariant(target));
  return list;
}

QVariantList RunModel::volumesValue() const {
  QVariantList list;
  for (const MountedVolume& volume : mountedVolumes()) list.append(mountedVolumeVariant(volume));
  return list;
}

bool RunModel::waitingForPlacesValue() const { return waitingForPlaces(state_); }

// The arguments come in the opposite order to the setTarget called here, which takes the copy
// first. A value that variantTarget cannot read changes nothing.
void RunModel::setTarget(const QVariant& target, int copy) {
  if (const std::optional<CopyTarget> chosen = variantTarget(target)) setTarget(copy, *chosen);
}

}  // namespace vessik::app
