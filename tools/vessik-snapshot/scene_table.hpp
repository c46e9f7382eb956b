#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <vector>

namespace vessik::app::snapshot {

// The type a fixture key takes.
enum class KeyType { string, number, boolean, list, any, look, object, run };

struct SceneKey {
  QString name;
  KeyType type;
  bool nullable = false;  // null stands for the key left out
};

struct Scene {
  QString name;
  QString qmlFile;  // under qrc:/vessik-snapshot/scenes/
  std::vector<SceneKey> keys;
  QStringList plays = {};  // motions a fixture's "play" may start
};

const std::vector<Scene>& scenes();
const Scene* sceneNamed(const QString& name);
QString keyTypeName(KeyType type);

// Reads a fixture (JSON text, or the path of a file holding it) against a scene's keys.
// Numbers may be written as the strings "nan", "inf" and "-inf". On failure returns false and
// sets `error` to a reason.
bool readFixture(const Scene& scene, const QString& textOrPath, QVariantMap& fixture,
                 QString& error);

}  // namespace vessik::app::snapshot
