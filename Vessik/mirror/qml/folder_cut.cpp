/*
 * Cuts all names in one call, since how a row is cut depends on the others; a row without "name"
 * goes in as empty text.
 */
#include "folder_cut.hpp"

#include <string>
#include <vector>

#include "Vessik/runwords/plan_column.hpp"

namespace vessik::app {

QStringList FolderCutSingleton::rows(const QVariant& folders, int chars) const {
  std::vector<std::string> names;
  for (const QVariant& row : folders.toList())
    names.push_back(row.toMap().value("name").toString().toStdString());
  QStringList out;
  for (const std::string& name : cutFolderRows(names, chars)) out << QString::fromStdString(name);
  return out;
}

}  // namespace vessik::app
