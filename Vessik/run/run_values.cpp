#include "Vessik/run/run_values.hpp"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

namespace vessik::app {

namespace {

QVariant optionalText(const std::optional<std::string>& text) {
  return text ? QVariant(QString::fromStdString(*text)) : QVariant();
}

}  // namespace

QVariant jsonVariant(const json::Value& value) {
  if (value.is_null()) return {};
  // Wrapped in an array so that a bare number or text survives the round through the document.
  json::Value wrapped = json::Value::array();
  wrapped.push_back(value);
  const QJsonDocument document =
      QJsonDocument::fromJson(QByteArray::fromStdString(json::writeLine(wrapped)));
  const QVariantList list = document.array().toVariantList();
  return list.isEmpty() ? QVariant() : list.first();
}

json::Value variantJson(const QVariant& value) {
  const QJsonValue wrapped = QJsonValue::fromVariant(value);
  if (wrapped.isUndefined() || wrapped.isNull()) return nullptr;
  QJsonArray array;
  array.append(wrapped);
  try {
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

QVariantMap cameraVariant(const CardCamera& camera) {
  return {{"preset", QVariantMap{{"id", QString::fromStdString(camera.preset.id)},
                                 {"make", QString::fromStdString(camera.preset.make)}}},
          {"model", optionalText(camera.model)},
          {"make", optionalText(camera.make)},
          {"displayName", QString::fromStdString(camera.displayName())}};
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
  return "notSafe";
}

QVariant notchVariant(const std::optional<NotchState>& notch) {
  if (!notch) return {};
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
  if (notch->kind.which == NotchState::Case::stamp) {
    value.insert("verdict", latin(notch->kind.verdict.caseName()));
    value.insert("copies", notch->kind.verdict.copies);
    value.insert("stampText", QString::fromStdString(notch->kind.verdict.stampText()));
  }
  return value;
}

}  // namespace vessik::app
