#pragma once
// FolderCut: the folder rows of a drive card cut as the plan's rows are, where they read alike,
// so two folders that differ only before a long shared part do not read the same.

#include <QObject>
#include <QQmlEngine>
#include <QStringList>

namespace vessik::app {

class FolderCutSingleton : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(FolderCut)
  QML_SINGLETON
 public:
  explicit FolderCutSingleton(QObject* parent = nullptr) : QObject(parent) {}
  /// The rows' names (each a map with "name") as rows `chars` characters wide show them.
  Q_INVOKABLE QStringList rows(const QVariant& folders, int chars) const;
};

}  // namespace vessik::app
