#pragma once
// The app's static QML modules; include once in each program that shows the app's scenes.

#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Vessik_LookPlugin)
Q_IMPORT_QML_PLUGIN(Vessik_RunWindowPlugin)
Q_IMPORT_QML_PLUGIN(Vessik_AppPlugin)
Q_IMPORT_QML_PLUGIN(Vessik_MirrorPlugin)
Q_IMPORT_QML_PLUGIN(Vessik_SortingPlugin)
Q_IMPORT_QML_PLUGIN(Vessik_TidyPlugin)
Q_IMPORT_QML_PLUGIN(Vessik_OnboardingPlugin)
Q_IMPORT_QML_PLUGIN(Vessik_SharingPlugin)
Q_IMPORT_QML_PLUGIN(Vessik_LibraryPlugin)
Q_IMPORT_QML_PLUGIN(Vessik_SettingsPlugin)
Q_IMPORT_QML_PLUGIN(Vessik_FrontDeskPlugin)
