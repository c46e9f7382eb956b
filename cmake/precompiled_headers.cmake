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
# The Qt Test programs' groups: the qt and quick groups with Qt Test, which reads QT_GUI_LIB,
# QT_WIDGETS_LIB and QT_NETWORK_LIB, so each is built with one program's set of Qt definitions
# (tests/Vessik/CMakeLists.txt) and a program whose set differs keeps its plain group.
set(VESSIK_PCH_qt_test ${VESSIK_PCH_qt} <QTest> <QSignalSpy>)
set(VESSIK_PCH_qt_gui_test ${VESSIK_PCH_qt_test} <QColor> <QGuiApplication> <QImage> <QPainter>)
set(VESSIK_PCH_quick_test ${VESSIK_PCH_quick} <QTest> <QSignalSpy>)
# The app's test programs and test tools compile at -O0 (VESSIK_UNOPTIMISED_FOLDERS below), and
# GCC refuses a header precompiled at another level (`__OPTIMIZE__`): those that take the qt or
# quick group take these twins, built like the app's owners but at -O0.
set(VESSIK_PCH_qt_plain_test ${VESSIK_PCH_qt})
set(VESSIK_PCH_quick_plain_test ${VESSIK_PCH_quick})

# vessik_precompile(<target> <group>): <target> uses the precompiled header of <group> (engine,
# gtest, qt or quick). The group's owner below builds it and the others reuse it: they must share
# its compile flags and every definition it was built with (they may add their own).
set(VESSIK_PCH_OWNER_engine vessik_engine)
set(VESSIK_PCH_OWNER_gtest vessik_test_support)
set(VESSIK_PCH_OWNER_qt vessik_pch_qt)
set(VESSIK_PCH_OWNER_quick vessik_look_qml)
set(VESSIK_PCH_OWNER_qt_test vessik_pch_qt_test)
set(VESSIK_PCH_OWNER_qt_gui_test vessik_pch_qt_gui_test)
set(VESSIK_PCH_OWNER_quick_test vessik_pch_quick_test)
set(VESSIK_PCH_OWNER_qt_plain_test vessik_pch_qt_plain_test)
set(VESSIK_PCH_OWNER_quick_plain_test vessik_pch_quick_plain_test)

# Whether <target> links, directly or through other targets, each of <qt-targets>: sets <out> to
# the list of those it reaches.
function(vessik_links_reached target out)
  set(queue ${target})
  set(seen "")
  set(reached "")
  while(queue)
    list(POP_FRONT queue current)
    if(current IN_LIST seen OR NOT TARGET ${current})
      continue()
    endif()
    list(APPEND seen ${current})
    get_target_property(imported ${current} IMPORTED)
    set(links "")
    if(current STREQUAL target)
      get_target_property(links ${current} LINK_LIBRARIES)
    endif()
    get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
    foreach(item IN LISTS links interface)
      # A static library's private links come as $<LINK_ONLY:...>: they give no definitions. Other
      # items may be generator expressions too: take every name in them.
      string(REGEX REPLACE "\\$<LINK_ONLY:[^>]*>" "" item "${item}")
      string(REGEX MATCHALL "[A-Za-z0-9_.+-]+(::[A-Za-z0-9_.+-]+)?" names "${item}")
      foreach(name ${names})
        if(TARGET ${name})
          get_target_property(aliased ${name} ALIASED_TARGET)
          if(aliased)
            set(name ${aliased})
          endif()
          list(APPEND queue ${name})
        endif()
      endforeach()
    endforeach()
  endwhile()
  foreach(qt ${ARGN})
    if(${qt} IN_LIST seen)
      list(APPEND reached ${qt})
    endif()
  endforeach()
  set(${out} ${reached} PARENT_SCOPE)
endfunction()

# The folders of the app's tests and of the tools that only tests and developers run: their own
# code compiles at -O0 in an optimised build, a quarter less to compile (Qt Test's and the models'
# templates, generated once per batch), while the app they drive stays as built.
set(VESSIK_UNOPTIMISED_FOLDERS ${PROJECT_SOURCE_DIR}/tests/Vessik
  ${PROJECT_SOURCE_DIR}/tools/vessik-app-tool ${PROJECT_SOURCE_DIR}/tools/vessik-snapshot)
function(vessik_in_unoptimised_folder target out)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(inside OFF)
  foreach(folder ${VESSIK_UNOPTIMISED_FOLDERS})
    cmake_path(IS_PREFIX folder "${source_dir}" prefix)
    if(prefix)
      set(inside ON)
    endif()
  endforeach()
  set(${out} ${inside} PARENT_SCOPE)
endfunction()
function(vessik_unoptimised target)
  target_compile_options(${target} PRIVATE $<$<NOT:$<CONFIG:Debug>>:-O0>)
endfunction()

# At the end of the configure, when its links are known: a Qt Test program of the qt or quick
# group takes the group with Qt Test built with its Qt definitions, if there is one; another
# program of those folders takes the group's twin. Every user of those groups compiles at -O0.
function(vessik_reuse_precompiled target group)
  get_target_property(definitions ${target} COMPILE_DEFINITIONS)
  vessik_in_unoptimised_folder(${target} unoptimised)
  if(group MATCHES "^(qt|quick)$" AND TARGET vessik_pch_qt_test
     AND NOT "${definitions}" MATCHES "QT_TESTCASE_")
    vessik_links_reached(${target} qt Qt6::Test Qt6::Gui Qt6::Quick Qt6::Widgets Qt6::Network)
    if("Qt6::Test" IN_LIST qt AND NOT "Qt6::Widgets" IN_LIST qt)
      if(group STREQUAL "quick" AND "Qt6::Quick" IN_LIST qt)
        set(group quick_test)
      elseif(group STREQUAL "qt" AND NOT "Qt6::Quick" IN_LIST qt AND NOT "Qt6::Network" IN_LIST qt)
        if("Qt6::Gui" IN_LIST qt)
          set(group qt_gui_test)
        else()
          set(group qt_test)
        endif()
      endif()
    endif()
  endif()
  if(unoptimised AND group MATCHES "^(qt|quick)$" AND TARGET vessik_pch_${group}_plain_test)
    set(group ${group}_plain_test)
  endif()
  if(group MATCHES "_test$")
    vessik_unoptimised(${target})
  endif()
  target_precompile_headers(${target} REUSE_FROM ${VESSIK_PCH_OWNER_${group}})
endfunction()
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
      vessik_reuse_precompiled ${target} ${group})")
  endif()
endfunction()

# A program or library whose moc output all goes into its own .cpp files (a Q_OBJECT class
# declared in the .cpp, which includes its .moc) still compiles an empty moc unit: without the
# precompiled header it takes a fraction of a second instead of loading the 150 MB header. Any
# header among the sources, or beside a .cpp under its name, may hold a class for moc: that target
# keeps the header on its unit.
function(vessik_light_moc_units folder)
  vessik_targets_under(${folder} targets)
  foreach(target ${targets})
    get_target_property(automoc ${target} AUTOMOC)
    get_target_property(pch ${target} PRECOMPILE_HEADERS)
    get_target_property(pch_from ${target} PRECOMPILE_HEADERS_REUSE_FROM)
    if(NOT automoc OR (NOT pch AND NOT pch_from))
      continue()
    endif()
    get_target_property(dir ${target} SOURCE_DIR)
    get_target_property(sources ${target} SOURCES)
    set(light ON)
    foreach(source ${sources})
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${dir} OUTPUT_VARIABLE path)
      cmake_path(GET path EXTENSION LAST_ONLY extension)
      cmake_path(REMOVE_EXTENSION path LAST_ONLY OUTPUT_VARIABLE stem)
      if(extension MATCHES "^\\.(h|hpp)$" OR EXISTS ${stem}.hpp OR EXISTS ${stem}.h
         OR NOT extension STREQUAL ".cpp")
        set(light OFF)
        break()
      endif()
    endforeach()
    if(light)
      get_target_property(binary_dir ${target} BINARY_DIR)
      set_source_files_properties(${binary_dir}/${target}_autogen/mocs_compilation.cpp
        TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
  endforeach()
endfunction()

# After the precompiled headers are handed out: the targets of those folders without one compile
# at -O0 too.
function(vessik_unoptimised_folders)
  vessik_targets_under(${PROJECT_SOURCE_DIR} targets)
  foreach(target ${targets})
    vessik_in_unoptimised_folder(${target} unoptimised)
    get_target_property(pch ${target} PRECOMPILE_HEADERS)
    get_target_property(pch_from ${target} PRECOMPILE_HEADERS_REUSE_FROM)
    if(unoptimised AND NOT pch AND NOT pch_from)
      vessik_unoptimised(${target})
    endif()
  endforeach()
endfunction()
