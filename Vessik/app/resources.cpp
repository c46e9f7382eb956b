/*
 * Picks the resources folder afresh on each call; only the candidate beside the binary is looked
 * for on disk, the other two are returned unchecked.
 */
#include "Vessik/app/resources.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace vessik::app {

QString resourcesFolder() {
  const QString given = qEnvironmentVariable("VESSIK_RESOURCES");
  if (!given.isEmpty()) return given;
  const QDir binary(QCoreApplication::applicationDirPath());
  if (QFileInfo(binary.filePath("resources")).isDir()) return binary.filePath("resources");
  return QDir::cleanPath(binary.filePath("../share/vessik"));
}

}  // namespace vessik::app
