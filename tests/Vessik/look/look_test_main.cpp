#include <QGuiApplication>
#include <QTest>

#include "look_tests.hpp"

// Runs every test class of the kit in one process; a failure in any makes the exit non-zero.
int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  int failures = 0;
  for (const auto& make : vessik::app::test::lookTestClasses()) {
    std::unique_ptr<QObject> tests = make();
    failures += QTest::qExec(tests.get(), argc, argv);
  }
  return failures == 0 ? 0 : 1;
}
