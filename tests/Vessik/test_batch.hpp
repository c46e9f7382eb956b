#pragma once
// A batch program: several Qt Test files of a folder compiled as one unit, one program
// (vessik_qt_test_batches in tests/Vessik/CMakeLists.txt). Each file's main macro
// (VESSIK_APP_TEST_MAIN_ON, QTEST_MAIN, QTEST_GUILESS_MAIN, QTEST_APPLESS_MAIN) registers the
// file's main under the file's name instead of defining `main`; the program's first argument
// names the file whose test class runs, with the same application object and folders as the
// file's own main gave it. One class a process, as before. A file with a main of its own writes it
// `VESSIK_TEST_MAIN(int argc, char** argv) { ... }`.
//
// The name is also left in the environment: a test that starts its own program again with only
// Qt Test's arguments (a case in a child with another environment) runs the same file there.

#include <QtCore/qplugin.h>

#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vessik::app::test {

using BatchMain = int (*)(int argc, char** argv);

struct BatchEntry {
  std::string_view name;  // the file's name without ".cpp"
  BatchMain main;
};

inline std::vector<BatchEntry>& batchEntries() {
  static std::vector<BatchEntry> entries;
  return entries;
}

// The variable the chosen file's name is left in for the program's children.
inline constexpr const char* batchTestVariable = "VESSIK_BATCH_TEST";

inline const BatchEntry* findBatchEntry(std::string_view name) {
  for (const auto& entry : batchEntries())
    if (entry.name == name) return &entry;
  return nullptr;
}

inline bool registerBatchMain(std::string_view file, BatchMain main) {
  if (file.ends_with(".cpp")) file.remove_suffix(4);
  batchEntries().push_back({file, main});
  return true;
}

inline std::set<std::string>& importedPlugins() {
  static std::set<std::string> names;
  return names;
}

// Registers a static plugin the first time a file of the program imports it.
template <class Plugin>
bool importPluginOnce(const char* name, Plugin plugin) {
  if (importedPlugins().insert(name).second) qRegisterStaticPluginFunction(plugin());
  return true;
}

}  // namespace vessik::app::test

#define VESSIK_BATCH_JOIN2(a, b) a##b
#define VESSIK_BATCH_JOIN(a, b) VESSIK_BATCH_JOIN2(a, b)
// Registers the body of a main (which sees argc and argv) under the name of the file it is in.
#define VESSIK_BATCH_MAIN(...)                                         \
  static const bool VESSIK_BATCH_JOIN(vessikBatchEntry, __COUNTER__) = \
      ::vessik::app::test::registerBatchMain(__FILE_NAME__,            \
                                             [](int argc, char** argv) -> int { __VA_ARGS__ });

// A file's own main: `VESSIK_TEST_MAIN(int argc, char** argv) { ... }`, registered.
#define VESSIK_BATCH_MAIN_FUNCTION(function, ...)                      \
  static int function(__VA_ARGS__);                                    \
  static const bool VESSIK_BATCH_JOIN(function, Entry) =               \
      ::vessik::app::test::registerBatchMain(__FILE_NAME__, function); \
  static int function(__VA_ARGS__)
#define VESSIK_TEST_MAIN(...) \
  VESSIK_BATCH_MAIN_FUNCTION(VESSIK_BATCH_JOIN(vessikTestMain, __COUNTER__), __VA_ARGS__)

// Qt Test's mains all expand through this one: the same body, registered.
// clang-format off
#undef QTEST_MAIN_WRAPPER
#define QTEST_MAIN_WRAPPER(TestObject, ...)                               \
  VESSIK_BATCH_MAIN(                                                      \
      TESTLIB_SELFCOVERAGE_START(#TestObject)                             \
      QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>();  \
      __VA_ARGS__                                                         \
      TestObject tc;                                                      \
      QTEST_SET_MAIN_SOURCE_PATH                                          \
      return QTest::qExec(&tc, argc, argv);)
// clang-format on

// Several files of a program import the same QML modules: each is registered once.
#undef Q_IMPORT_PLUGIN
#define Q_IMPORT_PLUGIN(PLUGIN)                                                 \
  extern const QT_PREPEND_NAMESPACE(QStaticPlugin) qt_static_plugin_##PLUGIN(); \
  static const bool VESSIK_BATCH_JOIN(vessikImportedPlugin, __COUNTER__) =      \
      ::vessik::app::test::importPluginOnce(#PLUGIN, [] { return qt_static_plugin_##PLUGIN(); });

// Qt Quick Test's main with a set-up, registered; the source folder is the program's, as before.
#ifdef QT_QMLTEST_LIB  // Qt Quick Test
#include <QtQuickTest/quicktest.h>
#ifdef QUICK_TEST_SOURCE_DIR
#define VESSIK_QUICK_TEST_SOURCE_DIR QUICK_TEST_SOURCE_DIR
#else
#define VESSIK_QUICK_TEST_SOURCE_DIR nullptr
#endif
// clang-format off
#undef QUICK_TEST_MAIN_WITH_SETUP
#define QUICK_TEST_MAIN_WITH_SETUP(name, QuickTestSetupClass)                   \
  VESSIK_BATCH_MAIN(                                                            \
      QTEST_SET_MAIN_SOURCE_PATH                                                \
      QuickTestSetupClass setup;                                                \
      return quick_test_main_with_setup(argc, argv, #name,                      \
                                        VESSIK_QUICK_TEST_SOURCE_DIR, &setup);)
// clang-format on
#endif

// `<program> <file name> [Qt Test's arguments]`: runs that file's test class. Without a file's
// name first, the file named in the environment (a child of such a run) takes every argument.
int main(int argc, char** argv) {
  using vessik::app::test::batchTestVariable;
  using vessik::app::test::findBatchEntry;
  if (argc >= 2) {
    if (const auto* entry = findBatchEntry(argv[1])) {
      setenv(batchTestVariable, argv[1], 1);
      argv[1] = argv[0];
      return entry->main(argc - 1, argv + 1);
    }
  }
  if (const char* name = std::getenv(batchTestVariable)) {
    if (const auto* entry = findBatchEntry(name)) return entry->main(argc, argv);
  }
  std::fprintf(stderr, "usage: %s <test> [Qt Test arguments]; its tests:\n", argv[0]);
  for (const auto& entry : vessik::app::test::batchEntries())
    std::fprintf(stderr, "  %.*s\n", static_cast<int>(entry.name.size()), entry.name.data());
  return 2;
}
