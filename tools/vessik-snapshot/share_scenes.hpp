#pragma once
// The share pictures' scenes, drawn as the written pictures are (×2, dark, whatever the
// appearance): "ticket-card" {data, format, time} (with a time, the run clip's frame at that
// moment), "ticket-paper" {data, stamp}, "share-carry" {data, t} (the run clip's carry scene,
// 380 × 430) and "sort-card" {data, t} (the sort's card at t of its clip).

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

namespace vessik::app::snapshot {

struct ShareSceneResult {
  bool ok = false;
  QString error;
  QStringList lines;  // "size WxH", then "text: …" per drawn text when asked
};

/// Nothing when `scene` is not a share scene.
std::optional<ShareSceneResult> renderShareScene(const QString& scene, const QVariantMap& fixture,
                                                 const QString& out, bool texts);

}  // namespace vessik::app::snapshot
