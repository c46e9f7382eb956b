# Precompiled headers. The standard library, fmt and the JSON layer (nlohmann/json under
# engine/core/json_fields.hpp) cost about a third of every compile, GoogleTest as much again in
# the tests. Each group of targets built with the same flags parses them once: one library of the
# group builds the header, the others reuse it.
# -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON builds without them (to check that every file includes
# what it uses).

set(VESSIK_PCH_engine
  <algorithm> <chrono> <cstdint> <cstdio> <filesystem> <functional> <map> <memory> <mutex>
  <optional> <set> <stdexcept> <string> <string_view> <unordered_map> <utility> <vector>
  <fmt/format.h> <nlohmann/json.hpp>
  ${PROJECT_SOURCE_DIR}/engine/core/json.hpp ${PROJECT_SOURCE_DIR}/engine/core/json_fields.hpp)
set(VESSIK_PCH_gtest ${VESSIK_PCH_engine} <gtest/gtest.h> <gmock/gmock.h>)
# The app's groups add Qt's most used headers, which cost most of an app file's compile. The build
# defines QT_NO_KEYWORDS (the code says Q_EMIT, Q_SIGNALS and Q_SLOTS), so Qt's `emit` macro cannot
# clash with the engine's names. The qt group holds only what its owner's definitions allow
# (QtCore and QtDBus): a header that tests a definition the using file has and the owner had not
# makes the compiler drop the precompiled header (-Winvalid-pch says so). qqmlprivate.h is most of
# what a compiled QML file's unit reads.
set(VESSIK_PCH_qt ${VESSIK_PCH_engine}
  <QByteArray> <QCoreApplication> <QDir> <QEventLoop> <QFile> <QFileInfo> <QJsonArray>
  <QJsonDocument> <QJsonObject> <QJsonValue> <QMetaMethod> <QObject> <QPointer> <QProcess>
  <QStandardPaths> <QString> <QStringList> <QTemporaryDir> <QTimer> <QUrl> <QVariant>
  <QVariantList> <QVariantMap> <QDBusConnection> <QDBusMessage> <QDBusVariant>)
set(VESSIK_PCH_quick ${VESSIK_PCH_qt}
  <QColor> <QFont> <QFontMetricsF> <QGuiApplication> <QImage> <QPainter> <QPainterPath>
  <QJSEngine> <QQmlComponent> <QQmlContext> <QQmlEngine> <QQuickItem> <QQuickPaintedItem>
  <QQuickWindow> <QtQml/qqmlprivate.h>)

# vessik_precompile(<target> <group>): <target> uses the precompiled header of <group> (engine,
# gtest, qt or quick). The group's owner below builds it and the others reuse it: they must share
# its compile flags and every definition it was built with (they may add their own).
set(VESSIK_PCH_OWNER_engine vessik_engine)
set(VESSIK_PCH_OWNER_gtest vessik_test_support)
set(VESSIK_PCH_OWNER_qt vessik_pch_qt)
set(VESSIK_PCH_OWNER_quick vessik_look_qml)
function(vessik_precompile target group)
  if(target STREQUAL VESSIK_PCH_OWNER_${group})
    # Through a header of our own, rewritten only when the list changes: CMake gives the header it
    # generates the time of the first file listed, so a changed list alone would not rebuild.
    set(includes "")
    foreach(header ${VESSIK_PCH_${group}})
      if(NOT header MATCHES "^<")
        set(header "\"${header}\"")
      endif()
      string(APPEND includes "#include ${header}\n")
    endforeach()
    file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/precompiled/${group}.hpp CONTENT "${includes}")
    target_precompile_headers(${target} PRIVATE ${PROJECT_BINARY_DIR}/precompiled/${group}.hpp)
  else()
    # At the end of the configure: the owner may be defined later (folders go in name order).
    cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY \"${PROJECT_SOURCE_DIR}\" CALL
      target_precompile_headers ${target} REUSE_FROM ${VESSIK_PCH_OWNER_${group}})")
  endif()
endfunction()
