#pragma once
// The run's records as the run window reads them in QML: engine records in their JSON form, and
// a card, a camera, a desk card and a copy in small maps of their own. Also what a window's
// fixture gives back, read the same way. Never fails.

#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include "Vessik/runwords/notch_state.hpp"
#include "Vessik/runwords/run_state.hpp"
#include "engine/core/json.hpp"

namespace vessik::app {

/// A JSON value as QML reads it: objects as maps, arrays as lists, null as a null QVariant.
QVariant jsonVariant(const json::Value& value);
/// The other way round; what has no JSON form (a colour, an item) becomes null.
json::Value variantJson(const QVariant& value);

/// {"url": the mount point's path, "name"}.
QVariantMap volumeVariant(const MountedVolume& volume);
/// {"preset": {"id", "make", "prefix"}, "model", "make", "displayName", "keepsNames",
/// "others": [{"id", "model", "preset"}]}; absent texts are null.
QVariantMap cameraVariant(const CardCamera& camera);
/// {"label", "url", "volumeUUID", "volumeName", "relative"}; absent texts are null.
QVariantMap targetVariant(const CopyTarget& target);
/// The other way round; none without a url.
std::optional<CopyTarget> variantTarget(const QVariant& value);
/// {"url", "name", "uuid", "freeBytes"} of a mounted volume; absent values are null.
QVariantMap mountedVolumeVariant(const MountedVolume& volume);
/// The other way round (fields left out keep their defaults); none without a url.
std::optional<MountedVolume> variantMountedVolume(const QVariant& value);
/// {"volume", "title", "make", "volumeName", "autopilot"}.
QVariantMap deskCardVariant(const DeskCard& card);
/// {"copy", "label", "url"}, url a plain path.
QVariantMap destinationVariant(const Destination& destination);
/// {"kind", "fraction", "title", "detail", "trailing", "stepKey"}, and for a stamp "verdict",
/// "copies" and "stampText"; null for none. trailing is null when absent.
QVariant notchVariant(const std::optional<NotchState>& notch);
/// The verdict's case name: "clearCard", "partial" or "notSafe".
QString verdictCaseName(const RunVerdict& verdict);

}  // namespace vessik::app
