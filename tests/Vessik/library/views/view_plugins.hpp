#pragma once
// The QML modules the views' tests load, linked in once a program (a batch program holds several
// of these files).

#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Vessik_LookPlugin)
Q_IMPORT_QML_PLUGIN(Vessik_RunWindowPlugin)
Q_IMPORT_QML_PLUGIN(Vessik_SharingPlugin)
Q_IMPORT_QML_PLUGIN(Vessik_LibraryPlugin)
