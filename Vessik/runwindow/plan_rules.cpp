/*
 * Carries plan column questions from QML to plain C++ functions and back. Arguments arrive as
 * QString or QVariant, the helpers in the unnamed namespace turn them into engine values, a free
 * function mostly decides the answer, and the result goes back as text, a list or a map. No state
 * is kept between calls, so each answer depends on what is passed in, plus the home folder or
 * current language where those are read. Input that cannot be read is dropped or replaced by a
 * default instead of raising an error.
 */
#include "plan_rules.hpp"

#include <QDir>
#include <QQmlEngine>
#include <cmath>

#include "Vessik/run/run_values.hpp"
#include "Vessik/runwords/plan_column.hpp"

namespace vessik::app {

namespace {

// QML's undefined arrives as an invalid QVariant and its null as a valid one that is null, so both
// tests are needed.
bool hasValue(const QVariant& value) { return value.isValid() && !value.isNull(); }

std::string text(const QString& value) { return value.toStdString(); }
QString qtext(const std::string& value) { return QString::fromStdString(value); }

// A name that is not a known layout counts as month.
FolderLayout layoutOf(const QString& name) {
  return folderLayoutNamed(name.toStdString()).value_or(FolderLayout::month);
}

// Built in layers: `other` first, then the known preset if the id matches one, then the map's own
// make and prefix. The test is contains(), not hasValue(), so a key that is present but null or
// empty still overrides the preset with empty text.
CameraPreset presetOf(const QVariant& value) {
  const QVariantMap map = value.toMap();
  CameraPreset preset = CameraPreset::other();
  if (const CameraPreset* known = CameraPreset::withId(map.value("id").toString().toStdString()))
    preset = *known;
  if (map.contains("make")) preset.make = text(map.value("make").toString());
  if (map.contains("prefix")) preset.prefix = text(map.value("prefix").toString());
  return preset;
}

// An absent or null model leaves the field at its default, which is kept apart from a model given
// as empty text.
FolderCamera folderCameraOf(const QVariant& value) {
  const QVariantMap map = value.toMap();
  FolderCamera camera;
  camera.preset = presetOf(map.value("preset"));
  if (hasValue(map.value("model"))) camera.model = text(map.value("model").toString());
  return camera;
}

// Entries that variantTarget cannot read are left out, so the result can be shorter than the list.
std::vector<CopyTarget> targetsOf(const QVariant& list) {
  std::vector<CopyTarget> targets;
  for (const QVariant& item : list.toList())
    if (const std::optional<CopyTarget> target = variantTarget(item)) targets.push_back(*target);
  return targets;
}

std::vector<MountedVolume> volumesOf(const QVariant& list) {
  std::vector<MountedVolume> volumes;
  for (const QVariant& item : list.toList())
    if (const std::optional<MountedVolume> volume = variantMountedVolume(item))
      volumes.push_back(*volume);
  return volumes;
}

std::string targetWords(const CopyTarget& target, const std::vector<MountedVolume>& volumes) {
  return targetText(target, volumes, CopyTarget::thisComputer(), QDir::homePath().toStdString());
}

}  // namespace

// Made without a parent because the QML engine takes ownership of what a singleton's create()
// returns.
PlanRulesSingleton* PlanRulesSingleton::create(QQmlEngine*, QJSEngine*) {
  return new PlanRulesSingleton;
}

// The app:: prefix is needed here and in the methods below: unqualified, the name would find this
// member instead of the free function.
QString PlanRulesSingleton::filedTitle(const QString& layout, const QString& shootTag) const {
  return qtext(app::filedTitle(layoutOf(layout), text(shootTag)));
}

QString PlanRulesSingleton::layoutChoiceTitle(const QString& layout) const {
  return qtext(app::layoutChoiceTitle(layoutOf(layout)));
}

// The profile's name comes first, then one name for each other camera in the order given. An
// unknown mode counts as askFirst.
QString PlanRulesSingleton::namesMeta(const QString& profileName, const QVariant& camera,
                                      const QVariant& otherNames, bool isNewCamera, bool remember,
                                      const QString& mode) const {
  std::vector<std::string> names{text(profileName)};
  const QVariantMap given = otherNames.toMap();
  for (const QVariant& other : camera.toMap().value("others").toList()) {
    const QString id = other.toMap().value("id").toString();
    // Looks for a name given under the camera's id. A key with empty text still counts as given;
    // only a missing key passes nullopt, leaving otherCameraName to work from the camera itself.
    const std::optional<std::string> name =
        given.contains(id) ? std::optional(text(given.value(id).toString())) : std::nullopt;
    names.push_back(otherCameraName(name, folderCameraOf(other)));
  }
  return qtext(app::namesMeta(names, isNewCamera, remember,
                              runModeNamed(text(mode)).value_or(RunMode::askFirst)));
}

QString PlanRulesSingleton::modelName(const QVariant& other) const {
  const FolderCamera camera = folderCameraOf(other);
  return qtext(app::modelName(camera.model, camera.preset));
}

// Only an absent camera gives "" directly. A camera without a preset or prefix still goes through
// presetPrefixValue with empty text, since a missing level reads as an empty map.
QString PlanRulesSingleton::presetPrefix(const QVariant& camera) const {
  if (!hasValue(camera)) return "";
  return qtext(
      presetPrefixValue(text(camera.toMap().value("preset").toMap().value("prefix").toString())));
}

QString PlanRulesSingleton::questionStep(bool blocked, int openQuestions) const {
  return qtext(app::questionStep(blocked, openQuestions));
}

// Keeps only the lines after the last one whose role is "done". With "done" at index 2 of four
// lines, first becomes 3 and just the last line is returned; with "done" at the very end the list
// is empty, and without one the whole chat is kept.
QVariantList PlanRulesSingleton::questionChat(const QVariant& chat) const {
  const QVariantList lines = chat.toList();
  qsizetype first = 0;
  for (qsizetype i = 0; i < lines.size(); ++i)
    if (lines[i].toMap().value("role").toString() == "done") first = i + 1;
  return lines.mid(first);
}

QStringList PlanRulesSingleton::questionItemLines(const QVariant& items) const {
  std::vector<std::string> list;
  for (const QVariant& item : items.toList()) list.push_back(text(item.toString()));
  QStringList lines;
  for (const std::string& line : app::questionItemLines(list)) lines.append(qtext(line));
  return lines;
}

// A null QVariant means there is nothing to send, which QML can tell apart from an empty string.
QVariant PlanRulesSingleton::replyToSend(const QString& draft, bool hasSuggestion) const {
  const std::optional<std::string> reply = app::replyToSend(text(draft), hasSuggestion);
  return reply ? QVariant(qtext(*reply)) : QVariant();
}

bool PlanRulesSingleton::sendEnabled(const QString& draft, bool hasSuggestion) const {
  return app::sendEnabled(text(draft), hasSuggestion);
}

int PlanRulesSingleton::shownChecks(int count, bool all) const {
  return app::shownChecks(count, all);
}

QString PlanRulesSingleton::checksToggleTitle(int count, bool all) const {
  return qtext(app::checksToggleTitle(count, all));
}

QString PlanRulesSingleton::targetText(const QVariant& target, const QVariant& volumes) const {
  const std::optional<CopyTarget> copy = variantTarget(target);
  return copy ? qtext(targetWords(*copy, volumesOf(volumes))) : QString();
}

// A target that cannot be read is not this computer, so absent input gives false.
bool PlanRulesSingleton::isThisComputer(const QVariant& target) const {
  const std::optional<CopyTarget> copy = variantTarget(target);
  return copy && *copy == CopyTarget::thisComputer();
}

// Builds the rows first and then their titles in one call, as a list indexed like the rows. Every
// row gets kind, title, id and selected; only a target row also carries its target.
QVariantList PlanRulesSingleton::copyChooser(int copy, const QVariant& targets,
                                             const QVariant& choices,
                                             const QVariant& volumes) const {
  const std::vector<MountedVolume> mounted = volumesOf(volumes);
  const std::vector<CopyTarget> copies = targetsOf(targets);
  const std::vector<ChooserRow> chooser = app::copyChooser(copy, copies, targetsOf(choices));
  const std::vector<std::string> titles =
      chooserTitles(chooser, copies, mounted,
                    [&](const CopyTarget& target) { return targetWords(target, mounted); });
  QVariantList rows;
  for (std::size_t i = 0; i < chooser.size(); ++i) {
    const ChooserRow& row = chooser[i];
    QVariantMap map{{"selected", row.selected}};
    switch (row.kind) {
      case ChooserRow::Kind::target:
        // row.target is dereferenced in this case alone; the other two kinds use fixed words and
        // ids and ignore titles[i].
        map.insert("kind", "target");
        map.insert("target", targetVariant(*row.target));
        map.insert("title", qtext(titles[i]));
        map.insert("id", qtext(row.target->id()));
        break;
      case ChooserRow::Kind::chooseFolder:
        map.insert("kind", "chooseFolder");
        map.insert("title", QString::fromUtf8("Choose a folder…"));
        map.insert("id", "chooseFolder");
        break;
      case ChooserRow::Kind::noSecondCopy:
        map.insert("kind", "noSecondCopy");
        map.insert("title", "No second copy");
        map.insert("id", "noSecondCopy");
        break;
    }
    rows.append(map);
  }
  return rows;
}

QString PlanRulesSingleton::chooserHeading(int copy, int copyCount) const {
  return qtext(app::chooserHeading(copy, copyCount));
}

// An absent report counts as no media, as does one without a media value.
QString PlanRulesSingleton::goLineExtra(int copyCount, const QVariant& secondCopyChoices,
                                        const QVariant& report) const {
  const double media = hasValue(report) ? report.toMap().value("media").toDouble() : 0;
  // QML numbers are doubles, and converting NaN or infinity to an integer is undefined in C++, so
  // those become 0 first; 12.7 would become 12.
  switch (app::goLineExtra(copyCount, !secondCopyChoices.toList().isEmpty(),
                           std::isfinite(media) ? static_cast<long long>(media) : 0)) {
    case GoExtra::addSecondCopy:
      return "addSecondCopy";
    case GoExtra::backToOneCopy:
      return "backToOneCopy";
    case GoExtra::none:
      break;
  }
  return "none";
}

QVariantList PlanRulesSingleton::monthStyles(const QString& layout) const {
  QVariantList styles;
  // What is offered depends on the current language as well as the layout, so the list can differ
  // between locales.
  for (MonthStyle style : monthStylesOffered(layoutOf(layout), currentLanguageCode())) {
    const std::string_view name = rawValue(style);
    // A string_view need not end in a null character, so its length is passed along.
    styles.append(QVariantMap{{"style", QString::fromUtf8(name.data(), name.size())},
                              {"title", qtext(monthExample(style))}});
  }
  return styles;
}

QString PlanRulesSingleton::moreFoldersLine(int more) const {
  return qtext(app::moreFoldersLine(more));
}

QString PlanRulesSingleton::morePlacesNote(int places) const {
  return qtext(app::morePlacesNote(places));
}

// The names are cut in one call, not row by row. An entry without a folder goes in as empty text
// and is not skipped, so the names keep the positions of the entries.
QStringList PlanRulesSingleton::cutFolderRows(const QVariant& folders, int chars) const {
  std::vector<std::string> names;
  for (const QVariant& row : folders.toList())
    names.push_back(text(row.toMap()["folder"].toString()));
  QStringList rows;
  for (const std::string& row : app::cutFolderRows(names, chars)) rows << qtext(row);
  return rows;
}

QString PlanRulesSingleton::placeCountLabel(const QString& found, const QString& draft,
                                            int count) const {
  return qtext(app::placeCountLabel(text(found), text(draft), count));
}

QString PlanRulesSingleton::placeReadingLine(int done, int total) const {
  return qtext(app::placeReadingLine(done, total));
}

}  // namespace vessik::app
