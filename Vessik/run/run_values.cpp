/*
 * Turns run and engine records into QVariant values for QML, and rebuilds JSON values, copy
 * targets and mounted volumes from them. JSON makes the trip as text, written by one library and
 * parsed by the other, while the small records are mapped key by key. The functions share no state
 * and may be called in any order. The keys written by targetVariant and mountedVolumeVariant must
 * match those read by variantTarget and variantMountedVolume, because a missing key raises no
 * error and reads as an absent value.
 */
#include "Vessik/run/run_values.hpp"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

namespace vessik::app {

namespace {

// An absent text becomes an invalid QVariant, not an empty string, so optionalString can turn it
// back into nullopt.
QVariant optionalText(const std::optional<std::string>& text) {
  return text ? QVariant(QString::fromStdString(*text)) : QVariant();
}

}  // namespace

QVariant jsonVariant(const json::Value& value) {
  if (value.is_null()) return {};
  // Wrapped in an array so that a bare number or text survives the round through the document.
  json::Value wrapped = json::Value::array();
  // The number 5 travels as the text [5] and comes back as the first element of the list.
  wrapped.push_back(value);
  const QJsonDocument document =
      QJsonDocument::fromJson(QByteArray::fromStdString(json::writeLine(wrapped)));
  const QVariantList list = document.array().toVariantList();
  // A text that Qt cannot parse leaves an empty document, whose array is empty, so failure ends as
  // a null QVariant.
  return list.isEmpty() ? QVariant() : list.first();
}

json::Value variantJson(const QVariant& value) {
  const QJsonValue wrapped = QJsonValue::fromVariant(value);
  // Values Qt cannot express in JSON end here as null, before any text is written.
  if (wrapped.isUndefined() || wrapped.isNull()) return nullptr;
  QJsonArray array;
  array.append(wrapped);
  try {
    // The same array wrapping as in jsonVariant, in the other direction; a parse error is caught
    // below and also gives null.
    const json::Value parsed =
        json::parseUnordered(QJsonDocument(array).toJson(QJsonDocument::Compact).toStdString());
    return parsed.empty() ? json::Value(nullptr) : parsed.at(0);
  } catch (const std::exception&) {
    return nullptr;
  }
}

QVariantMap volumeVariant(const MountedVolume& volume) {
  return {{"url", QString::fromStdString(volume.url.string())},
          {"name", QString::fromStdString(volume.name)}};
}

namespace {

QVariantMap presetVariant(const CameraPreset& preset) {
  return {{"id", QString::fromStdString(preset.id)},
          {"make", QString::fromStdString(preset.make)},
          {"prefix", QString::fromStdString(preset.prefix)}};
}

// QVariantMap::value gives an invalid QVariant for a missing key, so a field left out reads as
// nullopt rather than as an empty text.
std::optional<std::string> optionalString(const QVariant& value) {
  if (value.isNull() || !value.isValid()) return std::nullopt;
  return value.toString().toStdString();
}

}  // namespace

QVariantMap cameraVariant(const CardCamera& camera) {
  QVariantList others;
  for (const FolderCamera& other : camera.others)
    others.append(QVariantMap{{"id", QString::fromStdString(other.id())},
                              {"model", optionalText(other.model)},
                              {"preset", presetVariant(other.preset)}});
  return {{"preset", presetVariant(camera.preset)},
          {"model", optionalText(camera.model)},
          {"make", optionalText(camera.make)},
          {"displayName", QString::fromStdString(camera.displayName())},
          {"keepsNames", camera.keepsNames},
          {"others", others}};
}

QVariantMap targetVariant(const CopyTarget& target) {
  return {{"label", QString::fromStdString(target.label)},
          {"url", QString::fromStdString(target.url.string())},
          {"volumeUUID", optionalText(target.volumeUUID)},
          {"volumeName", optionalText(target.volumeName)},
          {"relative", QString::fromStdString(target.relative)}};
}

std::optional<CopyTarget> variantTarget(const QVariant& value) {
  const QVariantMap map = value.toMap();
  const QString url = map.value("url").toString();
  // The url is the one required field. A missing label or relative becomes an empty text, and a
  // missing drive UUID or name becomes nullopt.
  if (url.isEmpty()) return std::nullopt;
  return CopyTarget{map.value("label").toString().toStdString(), url.toStdString(),
                    optionalString(map.value("volumeUUID")),
                    optionalString(map.value("volumeName")),
                    map.value("relative").toString().toStdString()};
}

QVariantMap mountedVolumeVariant(const MountedVolume& volume) {
  return {{"url", QString::fromStdString(volume.url.string())},
          {"name", QString::fromStdString(volume.name)},
          {"uuid", optionalText(volume.uuid)},
          {"freeBytes",
           volume.freeBytes ? QVariant(static_cast<double>(*volume.freeBytes)) : QVariant()}};
}

std::optional<MountedVolume> variantMountedVolume(const QVariant& value) {
  const QVariantMap map = value.toMap();
  const QString url = map.value("url").toString();
  if (url.isEmpty()) return std::nullopt;
  MountedVolume volume;
  volume.url = url.toStdString();
  volume.name = map.value("name").toString().toStdString();
  volume.uuid = optionalString(map.value("uuid"));
  const QVariant free = map.value("freeBytes");
  bool ok = false;
  const double bytes = free.toDouble(&ok);
  // The range test comes before the cast because converting a double outside the int64 range,
  // which ends near 9.22e18, is undefined. NaN fails both comparisons. A rejected value leaves
  // freeBytes at its default, and the volume is still returned.
  if (!free.isNull() && free.isValid() && ok && bytes >= 0 && bytes < 9.2e18)
    volume.freeBytes = static_cast<std::int64_t>(bytes);
  return volume;
}

QVariantMap deskCardVariant(const DeskCard& card) {
  return {{"volume", volumeVariant(card.volume)},
          {"title", QString::fromStdString(card.title)},
          {"make", QString::fromStdString(card.make)},
          {"volumeName", optionalText(card.volumeName)},
          {"autopilot", card.autopilot}};
}

QVariantMap destinationVariant(const Destination& destination) {
  return {{"copy", destination.copy},
          {"label", QString::fromStdString(destination.label)},
          {"url", QString::fromStdString(destination.url.string())}};
}

QString verdictCaseName(const RunVerdict& verdict) {
  if (std::holds_alternative<RunVerdict::ClearCard>(verdict.value)) return "clearCard";
  if (std::holds_alternative<RunVerdict::Partial>(verdict.value)) return "partial";
  // Whatever is neither ClearCard nor Partial is named notSafe, so an alternative added to the
  // verdict later would show as notSafe until it gets its own line.
  return "notSafe";
}

QVariant notchVariant(const std::optional<NotchState>& notch) {
  if (!notch) return {};
  // The length is passed along because a string_view need not end in a zero byte.
  auto latin = [](std::string_view text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
  };
  QVariantMap value{
      {"kind", latin(notch->kind.caseName())},
      {"fraction", notch->kind.fraction},
      {"title", QString::fromStdString(notch->title)},
      {"detail", QString::fromStdString(notch->detail)},
      {"trailing",
       notch->trailing ? QVariant(QString::fromStdString(*notch->trailing)) : QVariant()},
      {"stepKey", QString::fromStdString(notch->kind.stepKey())}};
  // These three keys are left out for the other kinds, so QML finds them undefined there, not
  // null.
  if (notch->kind.which == NotchState::Case::stamp) {
    value.insert("verdict", latin(notch->kind.verdict.caseName()));
    value.insert("copies", notch->kind.verdict.copies);
    value.insert("stampText", QString::fromStdString(notch->kind.verdict.stampText()));
  }
  return value;
}

}  // namespace vessik::app
