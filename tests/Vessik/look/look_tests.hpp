#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <vector>

namespace vessik::app::test {

using TestFactory = std::function<std::unique_ptr<QObject>()>;

// Test classes add themselves here at static initialisation.
std::vector<TestFactory>& lookTestClasses();

template <typename T>
struct RegisterTests {
  RegisterTests() {
    lookTestClasses().push_back([] { return std::make_unique<T>(); });
  }
};

}  // namespace vessik::app::test
