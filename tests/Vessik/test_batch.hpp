#pragma once
// A batch program: several Qt Test files of a folder compiled as one unit, one program
// (vessik_qt_test_batches in tests/Vessik/CMakeLists.txt). Each file's main macro
// (VESSIK_APP_TEST_MAIN_ON, QTEST_MAIN, QTEST_GUILESS_MAIN, QTEST_APPLESS_MAIN) registers the
// file's main under the file's name instead of defining `main`; the program's first argument
// names the file whose test class runs, with the same application object and folders as the
// file's own main gave it. One class a process, as before.

#include <QTest>
#include <cstdio>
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

inline bool registerBatchMain(std::string_view file, BatchMain main) {
  if (file.ends_with(".cpp")) file.remove_suffix(4);
  batchEntries().push_back({file, main});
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

// `<program> <file name> [Qt Test's arguments]`: runs that file's test class.
int main(int argc, char** argv) {
  if (argc >= 2) {
    for (const auto& entry : vessik::app::test::batchEntries()) {
      if (entry.name == argv[1]) {
        argv[1] = argv[0];
        return entry.main(argc - 1, argv + 1);
      }
    }
  }
  std::fprintf(stderr, "usage: %s <test> [Qt Test arguments]; its tests:\n", argv[0]);
  for (const auto& entry : vessik::app::test::batchEntries())
    std::fprintf(stderr, "  %.*s\n", static_cast<int>(entry.name.size()), entry.name.data());
  return 2;
}
